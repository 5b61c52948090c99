/*
 * Builds the bench slot, the portal and the popups as prefabs, each a name plus a function that
 * assembles the objects when it is run on a world. The popup functions compose their cards from
 * the helpers in namespace ui at the end: Place pins a rectangle, Panel adds an image to it, Label
 * adds a text, and Button is a panel with a label stretched over it. A builder hands its script
 * component pointers to the pieces it works with, so a piece has to be created before it is
 * assigned.
 */
#include "game/templates/PlayTemplates.h"

#include "engine/AudioLibrary.h"
#include "engine/Rendering.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "game/gameplay/bench/BenchSlot.h"
#include "game/gameplay/portals/Portal.h"
#include "game/ui/BuyItemPopup.h"
#include "game/ui/UIController.h"

namespace game {

using engine::GameObject;
using engine::World;

engine::Prefab BenchSlotTemplate() {
    return {"BenchSlot", [](World& w) {
                GameObject* o = w.CreateObject("BenchSlot");
                o->AddComponent<BenchSlot>();
                auto* mesh = o->AddComponent<engine::MeshRenderer>();
                mesh->mesh = "BenchSlot";
                // Made inside the builder, so each slot owns its material and recolouring one
                // leaves the others alone.
                auto material = std::make_shared<engine::Material>();
                material->name = "BenchSlot";
                material->color = {0.93f, 0.80f, 0.55f, 1.0f};
                mesh->sharedMaterial = material;
                return o;
            }};
}

engine::Prefab PortalTemplate() {
    return {"Portal", [](World& w) {
                GameObject* o = w.CreateObject("Portal");
                auto* portal = o->AddComponent<Portal>();
                auto* ring = o->AddComponent<engine::MeshRenderer>();
                ring->mesh = "PortalRing";
                auto material = std::make_shared<engine::Material>();
                material->name = "PortalRing";
                material->color = {0.85f, 0.85f, 0.9f, 1.0f};
                // Emission starts at zero, so the ring adds no glow until this property is
                // changed.
                material->SetColor("_EmissionColor", glm::vec4(0.0f));
                ring->sharedMaterial = material;
                // The ring is the one piece handed to Portal here; the light and the particles
                // below are just children of its object.
                portal->portalMaterial = ring;

                GameObject* light = w.CreateObject("PointLight", o);
                light->transform().localPosition = {0.0f, 1.5f, -1.0f};
                auto* l = light->AddComponent<engine::Light>();
                l->type = engine::LightType::Point;
                l->intensity = 2.0f;
                l->range = 6.0f;

                GameObject* particles = w.CreateObject("Particles", o);
                particles->transform().localPosition = {0.0f, 1.2f, 0.0f};
                auto* ps = particles->AddComponent<engine::ParticleSystem>();
                // 24 particles a second, each living 1.2 seconds, keeps about 29 alive at once.
                ps->emissionRate = 24.0f;
                ps->startLifetime = 1.2f;
                ps->startSize = 0.25f;
                auto* pr = particles->AddComponent<engine::MeshRenderer>();
                pr->mesh = "Particle";
                auto pm = std::make_shared<engine::Material>();
                pm->name = "PortalParticles";
                pm->SetColor("_TintColor", glm::vec4(1.0f));
                pr->sharedMaterial = pm;
                return o;
            }};
}

engine::Prefab PopupTemplate(bool won) {
    // The flag is captured by value because the builder runs after this function has returned.
    return {won ? "WinPopup" : "LosePopup", [won](World& w) {
                GameObject* root = w.CreateObject(won ? "WinPopup" : "LosePopup");
                auto* rt = root->AddComponent<engine::RectTransform>();
                // Anchors at opposite corners with a zero size delta stretch the popup over its
                // whole parent, whatever the parent's size.
                rt->anchorMin = {0, 0};
                rt->anchorMax = {1, 1};
                rt->sizeDelta = {0, 0};
                auto* shade = root->AddComponent<engine::Image>();
                shade->color = {0.05f, 0.08f, 0.15f, 0.55f};  // swallows taps behind the popup
                auto* popup = root->AddComponent<Popup>();
                popup->thudClip = engine::AudioLibrary::Get("thud");
                popup->loseClip = engine::AudioLibrary::Get("lose");
                popup->tapClip = engine::AudioLibrary::Get("tap");

                const glm::vec4 card = won ? glm::vec4(1.0f, 0.97f, 0.88f, 1.0f) : glm::vec4(0.98f, 0.92f, 0.92f, 1.0f);
                // Tall enough for the lines that say what the level paid, or why it was lost.
                GameObject* panel = ui::Panel(w, root, "Card", ui::kCentre, {0, 20}, {420, 470}, card);
                // Offsets run down from the card's top: the title covers 40 to 110 and the
                // subtitle 120 to 170. The buttons start 110 above the bottom, which is 360 down a
                // card 470 tall, so 190 pixels between them stay free for further lines.
                ui::Label(w, panel, "Title", ui::kTop, {0, -40}, {380, 70}, won ? "Level Complete!" : "So Close!",
                          44.0f, won ? glm::vec4(0.95f, 0.55f, 0.1f, 1) : glm::vec4(0.85f, 0.25f, 0.3f, 1), true);
                ui::Label(w, panel, "Subtitle", ui::kTop, {0, -120}, {380, 50},
                          won ? "Every dinosaur made it home" : "Not every dinosaur made it home", 22.0f,
                          glm::vec4(0.35f, 0.3f, 0.3f, 1));
                // With centres at -100 and 100 and a width of 170, the two buttons leave a gap of
                // 30 between them and 25 to each side of the card.
                engine::Button* menu = ui::Button(w, panel, "MainMenuButton", ui::kBottom, {-100, 40}, {170, 70}, "Menu",
                                                  glm::vec4(0.55f, 0.6f, 0.7f, 1));
                engine::Button* again = ui::Button(w, panel, "PlayAgainButton", ui::kBottom, {100, 40}, {170, 70},
                                                   won ? "Next" : "Retry", glm::vec4(0.3f, 0.75f, 0.35f, 1));
                // The click handlers hold a Ref instead of the raw pointer and test it first, so a
                // click does nothing once the Ref is empty.
                engine::Ref<Popup> ref(popup);
                menu->onClick.Add([ref] {
                    if (ref) ref->GoToMainMenu();
                });
                // Both looks call RestartLevel; only the caption differs here, so what "Next"
                // leads to is decided in Popup, not in this handler.
                again->onClick.Add([ref] {
                    if (ref) ref->RestartLevel();
                });
                popup->showSound = won ? Popup::ShowSound::Thud : Popup::ShowSound::Lose;
                return root;
            }};
}

engine::Prefab BuyItemPopupTemplate() {
    return {"BuyItemPopup", [](World& w) {
                GameObject* holder = w.CreateObject("BuyItemPopup");
                auto* hrt = holder->AddComponent<engine::RectTransform>();
                hrt->anchorMin = {0, 0};
                hrt->anchorMax = {1, 1};
                hrt->sizeDelta = {0, 0};
                // The component sits on the holder and not on the shade below it, so closing the
                // popup by switching off the shade leaves the component's own object active.
                auto* popup = holder->AddComponent<BuyItemPopup>();

                GameObject* root = ui::Panel(w, holder, "PurchasePopup", ui::kStretch, {0, 0}, {0, 0},
                                             {0.05f, 0.08f, 0.15f, 0.55f}, "");  // the shade swallows taps behind
                popup->popupRoot = root;
                GameObject* card = ui::Panel(w, root, "Card", ui::kCentre, {0, 20}, {440, 430}, {1.0f, 0.97f, 0.88f, 1.0f});
                const glm::vec4 ink{0.35f, 0.3f, 0.3f, 1.0f};
                // Texts that depend on the item start empty; the popup keeps the pointers to fill
                // them in.
                popup->titleText = ui::Label(w, card, "Title", ui::kTop, {0, -30}, {400, 60}, "", 38.0f,
                                             {0.95f, 0.55f, 0.1f, 1.0f}, true);
                GameObject* icon = ui::Panel(w, card, "ItemIcon", ui::kTop, {0, -100}, {64, 64}, {0.2f, 0.45f, 0.85f, 1.0f}, "Clock");
                popup->itemIcon = icon->GetComponent<engine::Image>();
                // Label turns raycasts off by itself but Panel leaves them as they are, so each
                // decorative image on this card has to do it by hand.
                popup->itemIcon->raycastTarget = false;
                popup->descriptionText = ui::Label(w, card, "Description", ui::kTop, {0, -172}, {400, 44}, "", 24.0f, ink);
                popup->descriptionText->wrap = true;

                // The price: a coin and the number, in the middle of the card.
                GameObject* coin = ui::Panel(w, card, "CostCoin", ui::kTop, {-44, -226}, {40, 40}, {1.0f, 0.78f, 0.15f, 1.0f}, "Coin");
                coin->GetComponent<engine::Image>()->raycastTarget = false;
                // The coin spans -64 to -24 across and this box begins at -24, so left alignment
                // puts the first digit right beside the coin however long the price is. Both are
                // centred 246 below the card's top; move them together.
                popup->costText = ui::Label(w, card, "CostText", ui::kTop, {24, -220}, {96, 52}, "0", 36.0f,
                                            {0.55f, 0.4f, 0.05f, 1.0f}, true, engine::TextAnchor::MiddleLeft);
                popup->currentCoinsText = ui::Label(w, card, "CurrentCoins", ui::kTop, {0, -272}, {240, 36}, "Current: 0",
                                                    22.0f, ink);
                // More coins from here: the coin bar lies under the shade.
                popup->getCoinsButton = ui::Button(w, card, "GetCoinsButton", ui::kTop, {152, -266}, {84, 44}, "",
                                                   {0.3f, 0.75f, 0.35f, 1.0f});
                // The button's own caption is empty. This coin and the plus take its place, pinned
                // 8 pixels inside the left and right edges, so they follow the button if it is
                // resized.
                GameObject* packCoin = ui::Panel(w, &popup->getCoinsButton->gameObject(), "GetCoinsCoin", {{0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.5f}},
                                                 {8, 0}, {30, 30}, {1.0f, 0.78f, 0.15f, 1.0f}, "Coin");
                // The coin lies over the button, so with raycasts off a tap on it lands on the
                // button's image.
                packCoin->GetComponent<engine::Image>()->raycastTarget = false;
                ui::Label(w, &popup->getCoinsButton->gameObject(), "GetCoinsPlus", {{1.0f, 0.5f}, {1.0f, 0.5f}, {1.0f, 0.5f}}, {-8, 0},
                          {34, 40}, "+", 32.0f, glm::vec4(1.0f), true);
                popup->notEnoughCoinsText = ui::Label(w, card, "NotEnoughCoins", ui::kTop, {0, -306}, {420, 32}, "", 20.0f,
                                                      {0.85f, 0.25f, 0.3f, 1.0f}, true);
                // The line keeps its place on the card but starts hidden, as a fresh popup has no
                // purchase to refuse.
                popup->notEnoughCoinsText->gameObject().SetActive(false);

                // Unlike in PopupTemplate, no click handlers are added here; the buttons are only
                // handed to the popup.
                popup->cancelButton = ui::Button(w, card, "CancelButton", ui::kBottom, {-104, 30}, {180, 70}, "Cancel",
                                                 glm::vec4(0.55f, 0.6f, 0.7f, 1));
                // Its image is white or grey by the balance (BuyItemPopup sets it); the green is the tint.
                popup->confirmButton = ui::Button(w, card, "ConfirmButton", ui::kBottom, {104, 30}, {180, 70}, "Confirm",
                                                  glm::vec4(1.0f));
                const glm::vec4 green{0.3f, 0.75f, 0.35f, 1.0f};
                // A reference, so the assignments below change the button itself and not a copy.
                engine::ColorBlock& tint = popup->confirmButton->colors;
                tint.normalColor = green;
                tint.highlightedColor = green * glm::vec4(0.96f, 0.96f, 0.96f, 1.0f);
                // Scaling the green darkens it and keeps its hue: 0.75 * 0.78 gives 0.585 in the
                // green channel. The disabled tint is equally dark, and its alpha of 0.6 tells the
                // two apart.
                tint.pressedColor = green * glm::vec4(0.78f, 0.78f, 0.78f, 1.0f);
                tint.disabledColor = green * glm::vec4(0.78f, 0.78f, 0.78f, 0.6f);
                popup->purchaseSuccessClip = engine::AudioLibrary::Get("bloop3");
                popup->purchaseFailClip = engine::AudioLibrary::Get("error");
                popup->buttonClickClip = engine::AudioLibrary::Get("tap");
                // Done last, once the whole card hangs under the shade, so one switch hides all of
                // it.
                root->SetActive(false);
                return holder;
            }};
}

namespace ui {

namespace {
// Adds the RectTransform, so the object must not have one yet. The position is the offset from the
// anchor to the pivot, with y pointing up, so anchors, pivot and size are set before it. With
// kTop, {0, -30} puts the top edge 30 pixels below the parent's top; with kBottom, {0, 30} puts
// the bottom edge 30 above the parent's bottom.
engine::RectTransform* Place(GameObject* o, Anchor anchor, glm::vec2 position, glm::vec2 size) {
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->anchorMin = anchor.min;
    rt->anchorMax = anchor.max;
    rt->pivot = anchor.pivot;
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(position);
    return rt;
}
}  // namespace

GameObject* Canvas(World& world, const std::string& name, int sortingOrder) {
    GameObject* o = world.CreateObject(name);
    auto* canvas = o->AddComponent<engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    return o;
}

// Returns the object, not the image, so that more pieces can be parented to it; a caller that
// needs the image fetches it with GetComponent.
GameObject* Panel(World& world, GameObject* parent, const std::string& name, Anchor anchor, glm::vec2 position,
                  glm::vec2 size, glm::vec4 color, const std::string& sprite) {
    GameObject* o = world.CreateObject(name, parent);
    Place(o, anchor, position, size);
    auto* image = o->AddComponent<engine::Image>();
    image->color = color;
    image->sprite = sprite;
    return o;
}

// The holder must come without a Canvas or RectTransform, since both are added here, and any scale
// it had is overwritten. A size of {200, 100} at scale 0.01 covers 2 by 1 world units, and the
// font size of 64 shrinks by the same factor. The text comes back empty for the caller to set.
engine::Text* WorldLabel(World& world, GameObject* holder, const std::string& textName, glm::vec2 size, float scale) {
    holder->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::WorldSpace;
    holder->AddComponent<engine::RectTransform>()->sizeDelta = size;
    holder->transform().localScale = glm::vec3(scale);
    GameObject* textObject = world.CreateObject(textName, holder);
    textObject->AddComponent<engine::RectTransform>()->Stretch();
    auto* text = textObject->AddComponent<engine::Text>();
    text->fontSize = 64.0f;
    text->bold = true;
    text->alignment = engine::TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    return text;
}

engine::Text* Label(World& world, GameObject* parent, const std::string& name, Anchor anchor, glm::vec2 position,
                    glm::vec2 size, const std::string& text, float fontSize, glm::vec4 color, bool bold,
                    engine::TextAnchor alignment) {
    GameObject* o = world.CreateObject(name, parent);
    Place(o, anchor, position, size);
    auto* t = o->AddComponent<engine::Text>();
    t->SetText(text);
    t->fontSize = fontSize;
    t->color = color;
    t->bold = bold;
    t->alignment = alignment;
    // Labels never catch taps, so a caption does not block the button it covers.
    t->raycastTarget = false;
    return t;
}

engine::Button* Button(World& world, GameObject* parent, const std::string& name, Anchor anchor, glm::vec2 position,
                       glm::vec2 size, const std::string& text, glm::vec4 color, float fontSize) {
    GameObject* o = Panel(world, parent, name, anchor, position, size, color);
    auto* button = o->AddComponent<engine::Button>();
    // Zero position and size with kStretch make the caption fill the button at any size. It is
    // white whatever the button's colour, so pick a colour that white can be read on.
    Label(world, o, "Label", kStretch, {0, 0}, {0, 0}, text, fontSize, glm::vec4(1.0f), true);
    return button;
}

}  // namespace ui

}  // namespace game
