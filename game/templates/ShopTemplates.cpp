/*
 * Builds the coin bar, its two popups and the shop panel object by object, and hands each
 * component references to the texts, buttons and images made for it. BuildCoinBar and
 * BuildShopPanel build straight into a given parent; the three template functions return prefabs
 * whose builder runs later, at instantiation. BuildCoinBar instantiates two of these itself and
 * closes them, while BuildShopPanel only stores the third for its list. No click handler is
 * attached here, so a button works only through the component that was given its reference. The
 * bar, the popup and the panel all take their looks from ShopLooks(), and their indices agree
 * because of it.
 */
#include "game/templates/ShopTemplates.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ModelImage.h"
#include "engine/ui/Selectable.h"
#include "game/templates/PlayTemplates.h"
#include "game/ui/BuyCoinsPopup.h"
#include "game/ui/CoinBarUI.h"
#include "game/ui/ShopAppearanceItem.h"
#include "game/ui/ShopPopup.h"
#include "game/ui/ShopUI.h"

namespace game {

using engine::GameObject;
using engine::World;

namespace {

// Anchor and pivot lie on the same edge, so x is the distance between the piece's own edge and the
// parent's. With kRight a negative x moves inwards: x = -12 and width 120 cover the strip from 132
// to 12 pixels off the parent's right end.
constexpr ui::Anchor kLeft{{0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.5f}};
constexpr ui::Anchor kRight{{1.0f, 0.5f}, {1.0f, 0.5f}, {1.0f, 0.5f}};
const glm::vec4 kCard{1.0f, 0.97f, 0.88f, 1.0f};
const glm::vec4 kInk{0.35f, 0.3f, 0.3f, 1.0f};
const glm::vec4 kTitle{0.95f, 0.55f, 0.1f, 1.0f};
const glm::vec4 kGold{1.0f, 0.78f, 0.15f, 1.0f};
const glm::vec4 kGreen{0.3f, 0.75f, 0.35f, 1.0f};
const glm::vec4 kGrey{0.55f, 0.6f, 0.7f, 1.0f};
const glm::vec4 kTile{0.93f, 0.87f, 0.74f, 1.0f};
// The alpha of 0.55 dims what lies behind a popup but still lets it show through.
const glm::vec4 kShade{0.05f, 0.08f, 0.15f, 0.55f};

// A picture of a look's dinosaur, in the game's green, that never takes a click.
engine::ModelImage* Look(World& w, GameObject* parent, const std::string& name, ui::Anchor anchor, glm::vec2 at,
                         glm::vec2 size, const std::string& model) {
    // The object gets its own RectTransform here, filled from the three parts of the anchor. With
    // a stretching anchor, size is added to the parent's size, so {0, 0} fills the parent exactly,
    // as ShopEntryTemplate does with its picture.
    GameObject* o = w.CreateObject(name, parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->anchorMin = anchor.min;
    rt->anchorMax = anchor.max;
    rt->pivot = anchor.pivot;
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(at);
    auto* image = o->AddComponent<engine::ModelImage>();
    image->mesh = model;
    image->color = glm::vec4(0.45f, 0.78f, 0.4f, 1.0f);  // a friendly green, softer than the board's
    // Looks are laid over button faces, as in the coin bar and the shop popup; a tap on the
    // picture has to reach the button beneath it.
    image->raycastTarget = false;
    return image;
}

// A full-screen shade (it swallows taps behind the popup) with a card in the middle.
GameObject* Shade(World& w, GameObject* root, glm::vec2 cardSize, GameObject** card) {
    // The RectTransform and the Image are added here, so root must arrive without either. Anchors
    // from 0 to 1 with no extra size make the shade as large as root's parent: that parent, not
    // this function, decides how much of the screen is covered. The card is handed back through
    // the last argument, which must not be null.
    auto* rt = root->AddComponent<engine::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    root->AddComponent<engine::Image>()->color = kShade;
    *card = ui::Panel(w, root, "Card", ui::kCentre, {0, 0}, cardSize, kCard, "Panel");
    return root;
}

}  // namespace

// A look's position in this list is its appearance index. BuildCoinBar, ShopPopupTemplate and
// BuildShopPanel each walk it from the front, so reordering or inserting a look shifts the index
// in all three at once.
const std::vector<ShopLook>& ShopLooks() {
    // Built at the first call and kept for the rest of the program, so callers may hold the
    // returned reference.
    static const std::vector<ShopLook> looks = {{"Default", "Dinosaur/Default"},
                                                {"Style A", "Dinosaur/Style A"},
                                                {"Style B", "Dinosaur/Style B"},
                                                {"Style C", "Dinosaur/Style C"}};
    return looks;
}

CoinBarUI* BuildCoinBar(World& world, GameObject* parent, GameObject* popupParent, glm::vec2 origin,
                        engine::Text* balanceText) {
    // The holder carries only the component. The coin, the texts and the buttons are children of
    // parent itself, so switching the holder off would not hide them.
    GameObject* holder = world.CreateObject("CoinBar", parent);
    auto* rt = holder->AddComponent<engine::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* bar = holder->AddComponent<CoinBarUI>();
    // With a text supplied, neither a coin icon nor a second balance is made and origin goes
    // unused; the buttons below are placed the same way in both cases.
    if (balanceText) {
        bar->coinText = balanceText;
    } else {
        // origin is the coin's centre, but kLeft places a piece by its left edge, hence the shift
        // by half of the 40-pixel width. The coin then ends at origin + 20, and the balance starts
        // 8 pixels further on, at origin + 28.
        GameObject* coin = ui::Panel(world, parent, "CoinBarIcon", kLeft, origin - glm::vec2(20, 0), {40, 40}, kGold, "Coin");
        coin->GetComponent<engine::Image>()->raycastTarget = false;
        bar->coinText = ui::Label(world, parent, "CoinBarText", kLeft, origin + glm::vec2(28, 0), {150, 56}, "0", 30.0f,
                                  {1.0f, 0.9f, 0.55f, 1.0f}, true, engine::TextAnchor::MiddleLeft);
    }
    // From the right end of the parent: the shop (a dinosaur and its word), then the coin packs.
    bar->shopButton = ui::Button(world, parent, "ShopButton", kRight, {-6, 0}, {112, 48}, "", {0.98f, 0.72f, 0.25f, 1.0f});
    // The first look stands on the button to begin with. The component also receives every model
    // name, in list order, so it can show another one by index.
    bar->shopLook = Look(world, &bar->shopButton->gameObject(), "ShopLook", kLeft, {2, 0}, {46, 46}, ShopLooks()[0].model);
    for (const ShopLook& look : ShopLooks()) bar->lookModels.push_back(look.model);
    ui::Label(world, &bar->shopButton->gameObject(), "ShopLabel", kRight, {-10, 0}, {60, 40}, "Shop", 22.0f,
              glm::vec4(1.0f), true);
    // The shop button covers 118 to 6 pixels from the right end. Starting at -124 with width 84,
    // this one covers 208 to 124, which leaves a gap of 6. Widening the shop button means moving
    // this one too.
    bar->addCoinsButton = ui::Button(world, parent, "AddCoinsButton", kRight, {-124, 0}, {84, 48}, "", kGreen);
    GameObject* packCoin = ui::Panel(world, &bar->addCoinsButton->gameObject(), "PackCoin", kLeft, {8, 0}, {32, 32}, kGold, "Coin");
    // The coin lies on the button's face and must let the tap through to it.
    packCoin->GetComponent<engine::Image>()->raycastTarget = false;
    ui::Label(world, &bar->addCoinsButton->gameObject(), "PackPlus", kRight, {-8, 0}, {34, 44}, "+", 34.0f,
              glm::vec4(1.0f), true);

    // Both popups go under popupParent rather than the bar's parent, because their shades stretch
    // only as far as the object they hang from.
    GameObject* packs = world.Instantiate(BuyCoinsPopupTemplate(), popupParent);
    GameObject* shop = world.Instantiate(ShopPopupTemplate(), popupParent);
    bar->buyCoinsPopupObject = packs;
    bar->shopPopupObject = shop;
    // Closed from the start, whatever the bar's first frame does.
    packs->SetActive(false);
    shop->SetActive(false);
    return bar;
}

// The returned prefab is a name and a builder that captures nothing, so it can outlive this call
// and be instantiated more than once, each time with fresh objects.
engine::Prefab BuyCoinsPopupTemplate() {
    return {"BuyCoinsPopup", [](World& w) {
                GameObject* root = w.CreateObject("BuyCoinsPopup");
                GameObject* card = nullptr;
                Shade(w, root, {440, 600}, &card);
                auto* popup = root->AddComponent<BuyCoinsPopup>();
                popup->titleText = ui::Label(w, card, "Title", ui::kTop, {0, -26}, {400, 60}, "Buy Coins", 40.0f, kTitle, true);
                // Each row points at the popup members that its button and price text belong to,
                // so one loop can fill all of them. The pointers are used only inside this
                // builder, while popup exists.
                struct Row {
                    const char* button;
                    const char* text;
                    int coins;
                    engine::Ref<engine::Button>* buttonRef;
                    engine::Ref<engine::Text>* textRef;
                };
                // The amounts are the popup's own constants, which its purchase table uses as
                // well, so the number drawn on a button is the number of coins it grants.
                const Row rows[] = {
                    {"SmallPackButton", "SmallPackPrice", BuyCoinsPopup::SMALL_PACK_COINS, &popup->smallPackButton, &popup->smallPackText},
                    {"MediumPackButton", "MediumPackPrice", BuyCoinsPopup::MEDIUM_PACK_COINS, &popup->mediumPackButton, &popup->mediumPackText},
                    {"LargePackButton", "LargePackPrice", BuyCoinsPopup::LARGE_PACK_COINS, &popup->largePackButton, &popup->largePackText},
                    {"MegaPackButton", "MegaPackPrice", BuyCoinsPopup::MEGA_PACK_COINS, &popup->megaPackButton, &popup->megaPackText},
                };
                // Buttons are 88 high and each row moves down by 100, so 12 pixels stay free
                // between them: the rows sit at -100, -200, -300 and -400. A fifth row would also
                // need a taller card.
                float y = -100.0f;
                for (const Row& row : rows) {
                    engine::Button* button = ui::Button(w, card, row.button, ui::kTop, {0, y}, {380, 88}, "", kTile);
                    GameObject* face = &button->gameObject();
                    // More coins, a bigger pile.
                    const int pile = row.coins >= 5000 ? 4 : row.coins >= 2000 ? 3 : row.coins >= 1000 ? 2 : 1;
                    // The packs of 500, 1100, 2300 and 5500 coins get one, two, three and four
                    // coins. Each further coin sits 12 to the right and 4 lower; the fourth starts
                    // at 16 + 36 = 52 and ends at 92, just short of the amount, which begins at
                    // 104.
                    for (int i = 0; i < pile; ++i) {
                        GameObject* coin = ui::Panel(w, face, "Coin", kLeft, {16.0f + 12.0f * static_cast<float>(i), 4.0f - 4.0f * static_cast<float>(i)},
                                                     {40, 40}, kGold, "Coin");
                        coin->GetComponent<engine::Image>()->raycastTarget = false;
                    }
                    ui::Label(w, face, "Coins", kLeft, {104, 0}, {150, 60}, std::to_string(row.coins), 32.0f,
                              {0.55f, 0.4f, 0.05f, 1.0f}, true, engine::TextAnchor::MiddleLeft);
                    // The price label on this tag starts empty. BuyCoinsPopup::Initialize writes
                    // the price through the reference stored below, so the popup has to be
                    // initialized before it is shown.
                    GameObject* tag = ui::Panel(w, face, "PriceTag", kRight, {-12, 0}, {120, 56}, kGreen, "Pill");
                    tag->GetComponent<engine::Image>()->raycastTarget = false;
                    *row.textRef = ui::Label(w, tag, row.text, ui::kStretch, {0, 0}, {0, 0}, "", 26.0f, glm::vec4(1.0f), true);
                    *row.buttonRef = button;
                    y -= 100.0f;
                }
                popup->closeButton = ui::Button(w, card, "CloseCoinsPopupButton", ui::kBottom, {0, 26}, {200, 66}, "Close", kGrey);
                return root;
            }};
}

// Like the coin-pack template, this runs only when instantiated. It fills the popup's buttons,
// price texts and status texts at the index of the look they belong to.
engine::Prefab ShopPopupTemplate() {
    return {"ShopPopup", [](World& w) {
                GameObject* root = w.CreateObject("ShopPopup");
                GameObject* card = nullptr;
                Shade(w, root, {480, 760}, &card);
                auto* popup = root->AddComponent<ShopPopup>();
                popup->titleText = ui::Label(w, card, "Title", ui::kTop, {0, -22}, {400, 60}, "Dino Shop", 42.0f, kTitle, true);
                GameObject* coin = ui::Panel(w, card, "ShopCoin", ui::kTop, {-104, -94}, {34, 34}, kGold, "Coin");
                coin->GetComponent<engine::Image>()->raycastTarget = false;
                popup->currentCoinsText = ui::Label(w, card, "ShopCoinsText", ui::kTop, {30, -86}, {160, 48}, "Coins: 0", 26.0f,
                                                    kInk, true, engine::TextAnchor::MiddleLeft);
                const std::vector<ShopLook>& looks = ShopLooks();
                // Bounded by both the list and the popup's slots: a look beyond the last slot gets
                // no button, and a slot without a look keeps its unset reference.
                for (size_t i = 0; i < looks.size() && i < popup->appearanceButtons.size(); ++i) {
                    // Even indices go left and odd ones right; the first two form the upper row.
                    // Index 2 therefore lands at (-108, -386). Columns are 216 apart for 204-wide
                    // buttons and rows 246 apart for 232-high ones, leaving gaps of 12 and 14.
                    // There are only two row positions, so more than four looks need a new
                    // formula.
                    const float x = (i % 2 == 0) ? -108.0f : 108.0f;
                    const float y = (i < 2) ? -140.0f : -386.0f;
                    engine::Button* button = ui::Button(w, card, "AppearanceButton" + std::to_string(i), ui::kTop, {x, y},
                                                        {204, 232}, "", kTile);
                    GameObject* face = &button->gameObject();
                    Look(w, face, "Look", ui::kTop, {0, -6}, {130, 120}, looks[i].model);
                    ui::Label(w, face, "Name", ui::kTop, {0, -126}, {190, 34}, looks[i].name, 24.0f, kInk, true);
                    // Price, status and button must all be stored at the same i that chose the
                    // model and the name, or the popup would show one look's state on another's
                    // tile.
                    popup->appearancePriceTexts[i] =
                        ui::Label(w, face, "Price", ui::kTop, {0, -158}, {190, 30}, "", 22.0f, {0.55f, 0.4f, 0.05f, 1.0f}, true);
                    popup->appearanceStatusTexts[i] =
                        ui::Label(w, face, "Status", ui::kTop, {0, -190}, {190, 30}, "", 22.0f, kInk, true);
                    popup->appearanceButtons[i] = button;
                }
                // What equipping does while a level runs.
                ui::Label(w, card, "Note", ui::kBottom, {0, 102}, {440, 30}, "A new look shows at once, even mid-level", 18.0f, kInk);
                popup->closeButton = ui::Button(w, card, "CloseShopPopupButton", ui::kBottom, {0, 22}, {200, 66}, "Close", kGrey);
                return root;
            }};
}

engine::Prefab ShopEntryTemplate() {
    return {"ShopEntry", [](World& w) {
                GameObject* entry = w.CreateObject("ShopEntry");
                auto* rt = entry->AddComponent<engine::RectTransform>();
                // Anchored and pivoted at the top centre, like the list rect in BuildShopPanel and
                // with the same width of 440, so an entry at y = 0 starts at the list's upper edge
                // and further ones go down by negative y.
                rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 1.0f};
                rt->sizeDelta = {440, 112};
                entry->AddComponent<engine::Image>()->color = kTile;
                entry->GetComponent<engine::Image>()->sprite = "Rounded";
                auto* item = entry->AddComponent<ShopAppearanceItem>();
                GameObject* backdrop = ui::Panel(w, entry, "Picture", kLeft, {8, 0}, {100, 100}, {1.0f, 1.0f, 1.0f, 1.0f}, "Rounded");
                // The picture has two layers, a plain rounded image and a model that fills it, and
                // the item holds a reference to each.
                item->appearanceImage = backdrop->GetComponent<engine::Image>();
                item->appearanceImage->raycastTarget = false;
                item->appearanceModel = Look(w, backdrop, "Look", ui::kStretch, {0, 0}, {0, 0}, "");
                item->nameText = ui::Label(w, entry, "Name", kLeft, {120, 18}, {180, 40}, "", 26.0f, kInk, true,
                                           engine::TextAnchor::MiddleLeft);
                item->priceText = ui::Label(w, entry, "Price", kLeft, {120, -20}, {180, 34}, "", 22.0f,
                                            {0.55f, 0.4f, 0.05f, 1.0f}, false, engine::TextAnchor::MiddleLeft);
                item->buyButton = ui::Button(w, entry, "BuyButton", kRight, {-12, 0}, {120, 64}, "Buy", kGreen, 28.0f);
                // The mark takes exactly the place and size of the buy button, so only one of the
                // two should be visible at a time. It is switched off below, which makes a fresh
                // entry show the button.
                GameObject* owned = ui::Panel(w, entry, "Owned", kRight, {-12, 0}, {120, 64}, {0.2f, 0.45f, 0.85f, 1.0f}, "Pill");
                owned->GetComponent<engine::Image>()->raycastTarget = false;
                item->unlockedIndicator = owned;
                item->stateText = ui::Label(w, owned, "State", ui::kStretch, {0, 0}, {0, 0}, "OWNED", 22.0f, glm::vec4(1.0f), true);
                owned->SetActive(false);
                return entry;
            }};
}

// ShopUI sits on the holder and the panel is a child of it, so hiding the panel leaves the
// component active. openButton is only stored here; the component does the listening.
ShopUI* BuildShopPanel(World& world, GameObject* canvas, engine::Button* openButton) {
    GameObject* holder = world.CreateObject("ShopUI", canvas);
    auto* rt = holder->AddComponent<engine::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* shop = holder->AddComponent<ShopUI>();
    shop->shopButton = openButton;
    for (const ShopLook& look : ShopLooks()) shop->appearanceModels.push_back(look.model);

    GameObject* panel = world.CreateObject("ShopPanel", holder);
    GameObject* card = nullptr;
    Shade(world, panel, {480, 780}, &card);
    shop->shopPanel = panel;
    ui::Label(world, card, "Title", ui::kTop, {0, -22}, {400, 60}, "Shop", 42.0f, kTitle, true);
    GameObject* coin = ui::Panel(world, card, "PanelCoin", ui::kTop, {-104, -94}, {34, 34}, kGold, "Coin");
    coin->GetComponent<engine::Image>()->raycastTarget = false;
    shop->totalCoinsText = ui::Label(world, card, "PanelCoinsText", ui::kTop, {30, -86}, {160, 48}, "Coins: 0", 26.0f, kInk,
                                     true, engine::TextAnchor::MiddleLeft);

    // The list hangs from the card's top edge: starting at 130 and 380 high, it ends 510 pixels
    // down. It is built empty, and the prefab stored below is what its entries are made from.
    GameObject* list = world.CreateObject("AppearanceItems", card);
    auto* listRect = list->AddComponent<engine::RectTransform>();
    listRect->anchorMin = listRect->anchorMax = listRect->pivot = {0.5f, 1.0f};
    listRect->sizeDelta = {440, 380};
    listRect->SetAnchoredPosition({0, -130});
    shop->appearanceItemsParent = list;
    shop->appearanceItemPrefab = ShopEntryTemplate();

    // Retry tokens: the count, the fixed price and the buy button.
    GameObject* tokens = ui::Panel(world, card, "RetryTokens", ui::kBottom, {0, 104}, {440, 96}, kTile, "Rounded");
    // The count here and the price below are literal words, not read from a ledger or a constant,
    // so changing what a token costs does not change them.
    shop->retryTokensText = ui::Label(world, tokens, "RetryTokensText", kLeft, {16, 16}, {260, 40}, "Retry Tokens: 3", 24.0f,
                                      kInk, true, engine::TextAnchor::MiddleLeft);
    shop->retryTokenPriceText = ui::Label(world, tokens, "RetryTokenPrice", kLeft, {16, -20}, {200, 34}, "100 Coins", 22.0f,
                                          {0.55f, 0.4f, 0.05f, 1.0f}, false, engine::TextAnchor::MiddleLeft);
    // What a token is for, above its row.
    engine::Text* info = ui::Label(world, card, "RetryTokenInfo", ui::kBottom, {0, 180}, {440, 48},
                                   "Lost a level? A retry token plays it again and keeps the coins it earned", 17.0f, kInk);
    // The sentence has a box 440 wide and 48 high; wrapping lets it use that height for a second
    // line instead of running on in a single one.
    info->wrap = true;
    // Its face is white: the state colour (green or grey) is the tint.
    shop->buyRetryTokenButton = ui::Button(world, tokens, "BuyRetryTokenButton", kRight, {-12, 0}, {120, 64}, "Buy",
                                           glm::vec4(1.0f), 28.0f);

    // The level coins, for scene controls; closed.
    GameObject* status = ui::Panel(world, card, "ShopStatus", ui::kTop, {0, -520}, {300, 70}, kTile, "Rounded");
    shop->statusPanel = status;
    // Both texts are children of the status panel, so they appear and vanish with it. The
    // references are stored before it is switched off and stay usable while it is hidden.
    shop->currentLevelCoinsText = ui::Label(world, status, "LevelCoinsText", ui::kTop, {0, -4}, {280, 32}, "Level Coins: 0", 20.0f, kInk);
    shop->statusTotalCoinsText = ui::Label(world, status, "StatusTotalText", ui::kBottom, {0, 4}, {280, 32}, "Total: 0", 20.0f, kInk);
    status->SetActive(false);

    shop->closeShopButton = ui::Button(world, card, "CloseShopPanelButton", ui::kBottom, {0, 22}, {200, 66}, "Close", kGrey);
    return shop;
}

}  // namespace game
