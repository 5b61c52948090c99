/*
 * Teaches a new player through two independent aids: cards chosen from the level's data and a hand
 * that follows a dinosaur on screen. Start subscribes to dinosaur taps and puts up the first
 * unseen card; DismissCard removes it and looks for another. Update then fits the card to the
 * window each frame and decides whether the hand may show, while PlaceHand picks the target and
 * moves the hand. One tap on a dinosaur sets tapped_, which ends the hand for as long as this
 * component lives. OnDestroy must undo the subscription made in Start.
 */
#include "game/ui/FirstSteps.h"
#include "game/ui/Trial.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/data/ColorUtility.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/templates/PlayTemplates.h"
#include "game/ui/UIController.h"

namespace game {

using engine::GameObject;

// These strings name saved settings, so a changed one makes its card count as unseen again for
// players who have had it. The last return is reached only by a value outside the enumerators.
std::string FirstSteps::Key(Card c) {
    switch (c) {
        case Card::Tunnel: return "FirstSteps_Tunnel";
        case Card::Hidden: return "FirstSteps_Hidden";
        case Card::Holes: return "FirstSteps_Holes";
        case Card::OneSlot: return "FirstSteps_OneSlot";
    }
    return "FirstSteps";
}

std::string FirstSteps::Sentence(Card c) {
    switch (c) {
        case Card::Tunnel: return "Tunnels send out a new dinosaur each time the cell in front of them is free.";
        case Card::Hidden: return "A black dinosaur shows its colour once it has a way out.";
        case Card::Holes: return "Holes in the board cannot be crossed: walk around them.";
        case Card::OneSlot: return "This bench has one seat: send only what the portal will soon take.";
    }
    return "";
}

// The order of the tests is the showing order: a level with a tunnel and a one-slot bench gives
// Tunnel, then OneSlot. A level with none of the four gives an empty list.
std::vector<FirstSteps::Card> FirstSteps::CardsFor(const LevelData& data) {
    std::vector<Card> cards;
    if (!data.tunnels.empty()) cards.push_back(Card::Tunnel);
    if (std::any_of(data.dinosaurs.begin(), data.dinosaurs.end(), [](const DinosaurData& d) { return d.isHidden; }))
        cards.push_back(Card::Hidden);
    if (!data.invalidCells.empty()) cards.push_back(Card::Holes);
    if (data.benchSlots == 1) cards.push_back(Card::OneSlot);
    return cards;
}

namespace {

// The card's picture, drawn from plain shapes in a 200 x 120 box.
void DrawPicture(engine::World& w, GameObject* box, FirstSteps::Card c) {
    const glm::vec4 sand(0.93f, 0.86f, 0.7f, 1.0f);
    const glm::vec4 dark(0.25f, 0.22f, 0.2f, 1.0f);
    const glm::vec4 red = ColorUtility::GetColorFromType(DinosaurColor::Red, 0);
    const glm::vec4 blue = ColorUtility::GetColorFromType(DinosaurColor::Blue, 0);
    const auto cell = [&](const std::string& name, glm::vec2 at, glm::vec4 colour, const std::string& sprite = "rounded") {
        return ui::Panel(w, box, name, ui::kCentre, at, {36, 36}, colour, sprite);
    };
    switch (c) {
        case FirstSteps::Card::Tunnel:
            ui::Panel(w, box, "TunnelMouth", ui::kCentre, {-50, 0}, {60, 60}, dark);
            cell("NewDinosaur", {10, 0}, red, "Circle");
            ui::Label(w, box, "Arrow", ui::kCentre, {60, 0}, {50, 50}, "\u2192", 40.0f, dark, true);
            break;
        case FirstSteps::Card::Hidden:
            // Drawn as the board draws a hidden dinosaur: black.
            cell("HiddenDinosaur", {-40, 0}, {0.0f, 0.0f, 0.0f, 1.0f}, "Circle");
            ui::Label(w, box, "Arrow", ui::kCentre, {0, 0}, {50, 50}, "\u2192", 40.0f, dark, true);
            cell("ShownDinosaur", {40, 0}, blue, "Circle");
            break;
        case FirstSteps::Card::Holes:
            // Eight sand cells stand around the hole: steps of 40 with cells of 36 leave gaps of
            // 4, and the middle one is skipped for the dark cell drawn after the loop.
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    if (x != 1 || y != 1)
                        cell("Cell", {(x - 1) * 40.0f, (y - 1) * 40.0f}, sand);
            cell("Hole", {0, 0}, dark);
            break;
        case FirstSteps::Card::OneSlot:
            ui::Panel(w, box, "Seat", ui::kCentre, {0, -10}, {64, 64}, {0.55f, 0.4f, 0.28f, 1.0f});
            cell("Seated", {0, -6}, red, "Circle");
            break;
    }
}

// A hand pointing down, drawn from rounded shapes: palm, thumb and the index finger.
GameObject* MakeHand(engine::World& w, GameObject* parent) {
    GameObject* hand = w.CreateObject("FirstStepsHand", parent);
    auto* rt = hand->AddComponent<engine::RectTransform>();
    rt->sizeDelta = {70, 110};
    const glm::vec4 skin(1.0f, 0.86f, 0.7f, 1.0f);
    const glm::vec4 edge(0.35f, 0.22f, 0.15f, 1.0f);
    const auto part = [&](const char* name, glm::vec2 at, glm::vec2 size, glm::vec4 colour, const char* sprite) {
        GameObject* o = ui::Panel(w, hand, name, ui::kCentre, at, size, colour, sprite);
        o->GetComponent<engine::Image>()->raycastTarget = false;  // taps go through to the dinosaur
    };
    // Each edge shape is 6 units larger than the skin shape on the same centre and is made first,
    // so it shows as a 3 unit outline. The thumb has none.
    part("FingerEdge", {0, -22}, {26, 62}, edge, "Pill");
    part("Finger", {0, -22}, {20, 56}, skin, "Pill");
    part("PalmEdge", {4, 26}, {60, 54}, edge, "rounded");
    part("Palm", {4, 26}, {54, 48}, skin, "rounded");
    part("Thumb", {-24, 20}, {16, 34}, skin, "Pill");
    return hand;
}

}  // namespace

void FirstSteps::Start() {
    // The handler captures this and the event is static, so the id is kept for OnDestroy to remove
    // it; a handler left behind would be called on a dead component. The outcome is ignored: any
    // handled tap counts.
    tapHandler_ = Dinosaur::OnTapHandled().Add([this](Dinosaur*, Dinosaur::TapOutcome) { OnTap(); });
    ShowNextCard();
}

void FirstSteps::OnDestroy() { Dinosaur::OnTapHandled().Remove(tapHandler_); }

void FirstSteps::OnTap() {
    tapped_ = true;
    if (hand) world().Destroy(hand.get());
    hand.reset();
}

void FirstSteps::ShowNextCard() {
    const LevelData* data = level ? level->GetLevelData() : nullptr;
    GameObject* overlay = hud ? hud->tapToStart.get() : nullptr;
    if (!data || !overlay) return;
    // Only the first card whose setting is still 0 is built, then the function returns; when all
    // are set, nothing is shown.
    for (Card c : CardsFor(*data)) {
        if (engine::Settings::GetInt(Key(c), 0) != 0) continue;
        if (!InEditorTrial()) {
            engine::Settings::SetInt(Key(c), 1);  // once per player, however the card is put away
            engine::Settings::Save();
        }
        // Over the overlay, off its middle and its words, so a tap in the middle still starts the level.
        GameObject* panel = ui::Panel(world(), overlay, "FirstStepsCard", ui::kBottom, {0, 110}, {460, 282},
                                      {0.98f, 0.97f, 0.93f, 1.0f});
        panel->AddComponent<engine::Button>()->colors.normalColor = glm::vec4(1.0f);  // a tap on it is no start
        GameObject* picture = world().CreateObject("FirstStepsPicture", panel);
        auto* rt = picture->AddComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 1.0f};
        rt->sizeDelta = {200, 120};
        rt->SetAnchoredPosition({0, -16});
        DrawPicture(world(), picture, c);
        ui::Label(world(), panel, "FirstStepsText", ui::kTop, {0, -140}, {420, 70}, Sentence(c), 23.0f,
                  glm::vec4(0.2f, 0.22f, 0.3f, 1.0f))
            ->wrap = true;
        engine::Button* ok = ui::Button(world(), panel, "GotItButton", ui::kBottom, {0, 14}, {160, 56}, "Got it",
                                        glm::vec4(0.3f, 0.75f, 0.35f, 1.0f), 26.0f);
        // The button's handler holds a Ref, so a tap after this component is gone does nothing.
        engine::Ref<FirstSteps> self(this);
        ok->onClick.Add([self] {
            if (self) self->DismissCard();
        });
        card = panel;
        PlaceCard();
        return;
    }
}

void FirstSteps::PlaceCard() {
    auto* rt = card ? card->GetComponent<engine::RectTransform>() : nullptr;
    GameObject* overlay = card ? card->parent() : nullptr;
    if (!rt || !overlay) return;
    const engine::Rect room = engine::RectTransform::LocalRectOf(*overlay);
    // A wide window has room beside the board: the card stands at its left side, the board beside
    // it. A tall one keeps it above the words at the bottom, the board above it (the camera frames
    // the board clear of the card either way).
    const bool wide = room.width >= 1.2f * room.height;
    const glm::vec2 anchor = wide ? glm::vec2(0.0f, 0.5f) : glm::vec2(0.5f, 0.0f);
    // Anchor and pivot are the same point, so the offset is the gap between matching edges: 24
    // from the left, or 110 from the bottom.
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->SetAnchoredPosition(wide ? glm::vec2(24.0f, 0.0f) : glm::vec2(0.0f, 110.0f));
}

void FirstSteps::DismissCard() {
    if (card) world().Destroy(card.get());
    card.reset();
    ShowNextCard();
}

void FirstSteps::PlaceHand() {
    // The target is kept until it is activated or gone, so the hand does not jump between
    // dinosaurs from frame to frame, even when the portal's colour changes meanwhile.
    if (!pointedAt || pointedAt->isActivated) {
        pointedAt.reset();
        // A dinosaur with a way out; one the portal takes now, if there is one.
        GridController* grid = level ? level->grid.get() : nullptr;
        PortalController* portal = level ? level->GetPortalController() : nullptr;
        if (!grid) return;
        for (Dinosaur* d : world().FindObjectsOfType<Dinosaur>()) {
            if (d->isActivated || d->IsMoving() || !grid->HasDinosaur(d->GridPosition())) continue;
            if (!grid->GetPathToFirstRow(d->GridPosition())) continue;
            const bool taken = portal && d->Color() == portal->GetCurrentPortalColor();
            // The first dinosaur with a path is provisional: a later one of the portal's colour
            // replaces it and ends the search. With blue, green and red free to go and a red
            // portal, blue is picked first and red wins.
            if (!pointedAt || taken) pointedAt = d;
            if (taken) break;
        }
        if (!pointedAt) return;
    }
    engine::Camera* camera = engine::Camera::main();
    engine::Canvas* c = canvas ? canvas->GetComponent<engine::Canvas>() : nullptr;
    if (!camera || !c) return;
    if (!hand) hand = MakeHand(world(), canvas.get());
    const glm::vec3 top = pointedAt->transform().position() + glm::vec3(0.0f, 0.9f * pointedAt->transform().lossyScale().y, 0.0f);
    const glm::vec3 screen = camera->WorldToScreenPoint(top);
    const glm::vec2 centre(static_cast<float>(world().screenWidth()) * 0.5f, static_cast<float>(world().screenHeight()) * 0.5f);
    // A slow bob, on the unscaled clock so it still moves under the pause screen's shade.
    const float bob = 8.0f * std::sin(static_cast<float>(world().unscaledTime()) * 5.0f);
    // Pixels from the screen's centre become canvas units: with a centre at 960 and a scale factor
    // of 2, x 1160 gives 100. The lower bound keeps the division off zero. The lift of 60 makes
    // room for the finger, whose edge reaches 53 units below the hand's middle.
    const glm::vec2 at = (glm::vec2(screen) - centre) / std::max(c->scaleFactor(), 0.0001f) + glm::vec2(0.0f, 60.0f + bob);
    hand->GetComponent<engine::RectTransform>()->SetAnchoredPosition(at);
}

void FirstSteps::Update() {
    PlaceCard();  // the window may have changed shape
    const bool pointing = !tapped_ && level && level->currentLevel == 1 && level->CurrentState() == GameState::Playing;
    if (!pointing) {
        // Outside play the hand is removed, not hidden; PlaceHand makes a new one if play resumes
        // before any tap.
        if (hand) world().Destroy(hand.get());
        hand.reset();
        return;
    }
    PlaceHand();
    if (hand) hand->SetActive(world().timeScale() > 0.0f);  // not over the pause screen
}

}  // namespace game
