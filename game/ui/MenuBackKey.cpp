#include "game/ui/MenuBackKey.h"

#include "engine/Input.h"
#include "game/ui/BuyCoinsPopup.h"
#include "game/ui/LevelMapUI.h"
#include "game/ui/SettingsScreen.h"
#include "game/ui/TextAnim.h"
#include "game/ui/ShopPopup.h"
#include "game/ui/ShopUI.h"

namespace game {

void MenuBackKey::Update() {
    if (!world().input().GetKeyDown(engine::Key::Back)) return;
    // While the title types, the key only finishes it: the player wanted the controls, not to leave.
    if (auto* title = world().FindFirstObjectOfType<TextAnim>(); title && title->IsTyping()) {
        title->Finish();
        return;
    }
    if (!CloseTopmost()) world().RequestQuit();
}

bool MenuBackKey::CloseTopmost() {
    // From the top down: the coin packs open over the shops, the shops and settings over the map.
    if (auto* packs = world().FindFirstObjectOfType<BuyCoinsPopup>()) {
        packs->ClosePopup();
        return true;
    }
    if (auto* popup = world().FindFirstObjectOfType<ShopPopup>()) {
        popup->ClosePopup();
        return true;
    }
    if (auto* shop = world().FindFirstObjectOfType<ShopUI>(); shop && shop->isShopOpen) {
        shop->CloseShop();
        return true;
    }
    if (auto* settings = world().FindFirstObjectOfType<SettingsScreen>()) {
        settings->Close();
        return true;
    }
    if (auto* map = world().FindFirstObjectOfType<LevelMapUI>()) {
        map->Close();
        return true;
    }
    return false;
}

}  // namespace game
