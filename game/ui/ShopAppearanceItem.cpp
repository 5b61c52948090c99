/*
 * Fills one shop entry from an appearance record and redraws it when ownership, balance or the
 * worn look may have changed. Initialize binds the record and the shop, then draws; a buy press
 * goes to the shop's BuyAppearance, which redraws the entries after a purchase. The record is held
 * by plain pointer, so UpdateDisplay first checks that the shop and its coins system are still
 * there.
 */
#include "game/ui/ShopAppearanceItem.h"

#include <any>
#include <optional>

#include "engine/ui/Graphic.h"
#include "engine/ui/ModelImage.h"
#include "engine/ui/Selectable.h"
#include "game/ui/ShopUI.h"

namespace game {

namespace {
const glm::vec4 kAffordable{0.0f, 1.0f, 0.0f, 1.0f};
const glm::vec4 kShort{0.5f, 0.5f, 0.5f, 1.0f};

// The look the appearance manager says is worn, or -1 without one.
int WornLook(const engine::World& world) {
    const engine::Component* manager = world.FindComponentByTypeName("AppearanceManager", true);
    if (!manager) return -1;
    const std::optional<std::any> index = const_cast<engine::Component*>(manager)->CallMethod("GetCurrentAppearanceIndex");
    // The pointer form of any_cast gives null for a result that is not an int, where the value
    // form would throw.
    const int* value = index ? std::any_cast<int>(&*index) : nullptr;
    return value ? *value : -1;
}
}  // namespace

// Call it once per entry: each call adds another buy handler to the button.
void ShopAppearanceItem::Initialize(DinosaurAppearance& record, ShopUI* shop) {
    appearance = &record;
    shopUI = shop;
    if (appearanceImage && record.sprite) appearanceImage->sprite = record.sprite.name;
    if (appearanceModel && shop) appearanceModel->mesh = shop->ModelFor(record.id);
    if (nameText) nameText->SetText(record.name);
    if (priceText) priceText->SetText(std::to_string(record.cost) + " Coins");
    if (buyButton) {
        engine::Ref<ShopAppearanceItem> self(this);
        buyButton->onClick.Add([self] {
            if (self && self->appearance && self->shopUI) self->shopUI->BuyAppearance(*self->appearance);
        });
    }
    UpdateDisplay();
}

void ShopAppearanceItem::OnDestroy() {
    if (buyButton) buyButton->onClick.Clear();
}

void ShopAppearanceItem::UpdateDisplay() {
    // The record lives in the coins system's list: gone with it.
    if (!appearance || !shopUI || !shopUI->coinsSystem) return;
    const bool owned = appearance->isUnlocked;
    if (buyButton) {
        buyButton->gameObject().SetActive(!owned);
        if (!owned) {
            const CoinsRewardsSystem* coins = world().FindFirstObjectOfType<CoinsRewardsSystem>(true);
            const bool affordable = coins && coins->CanPurchaseAppearance(*appearance);
            buyButton->interactable = affordable;
            buyButton->colors.normalColor = affordable ? kAffordable : kShort;
        }
    }
    if (unlockedIndicator) unlockedIndicator->SetActive(owned);
    // For a look not owned this still writes "OWNED", which stays unseen because the indicator
    // around it was just switched off.
    if (stateText) stateText->SetText(owned && WornLook(world()) == appearance->id ? "EQUIPPED" : "OWNED");
    const float alpha = owned ? 1.0f : 0.7f;
    if (appearanceImage) appearanceImage->color.a = alpha;
    if (appearanceModel) appearanceModel->color.a = alpha;
}

}  // namespace game
