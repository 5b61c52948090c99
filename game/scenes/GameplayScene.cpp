// The gameplay scene: level controller, board, bench, portal, the HUD and its popups.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Camera.h"
#include "engine/Rendering.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/bench/Bench.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/GridPositioningManager.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/scenes/Scenes.h"
#include "game/templates/BoardTemplates.h"
#include "game/templates/PlayTemplates.h"
#include "game/templates/PowerupTemplates.h"
#include "game/templates/ShopTemplates.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/AddTimeOnLoseUI.h"
#include "game/ui/BuyItemPopup.h"
#include "game/ui/CapacityProgressUI.h"
#include "game/ui/CoinBarUI.h"
#include "game/ui/ColorMatchFeedback.h"
#include "game/ui/PlanStrip.h"
#include "game/ui/FirstSteps.h"
#include "game/ui/PauseScreen.h"
#include "game/systems/Stars.h"
#include "game/ui/UIController.h"
#include "game/ui/WinCelebration.h"

namespace game {

using engine::GameObject;

namespace {

// Sizes of the pieces, in cells of the board (a dinosaur stands on one cell and takes the board's
// scale wherever it goes): the tallest look with room to spare, and the reach of a body turned any
// way from its centre.
constexpr float kDinosaurHeight = 0.95f;
constexpr float kDinosaurReach = 0.7f;
// The portal keeps its own size: its ring and base around the spawn point, in scene units.
constexpr glm::vec3 kPortalMin{-0.9f, 0.0f, -0.35f};
constexpr glm::vec3 kPortalMax{0.9f, 1.95f, 0.35f};
// Free room kept between the pieces and the HUD bars or the screen's sides, in parts of the screen.
constexpr float kScreenGap = 0.015f;

// Lays the level out for the screen it is played on. When the board is placed, the bench and the
// portal are set back from its first row far enough that a dinosaur on the bench never hides behind
// the heads of the first row, and the portal's base never behind a dinosaur on the bench, whatever
// the board's scale; the bench's rows are fitted to the board's width. Every frame the camera is
// framed so that the board, the bench and the portal lie between the HUD bars, which keeps every
// dinosaur clear of the bars (a press that starts on a bar never reaches the board) at any window
// shape.
class PlayAreaLayout : public engine::Component {
public:
    ENGINE_TYPE(PlayAreaLayout)

    GameplayLayout layout;
    float baseSlotSpacing = 1.5f;
    engine::Ref<LevelController> level;
    engine::Ref<GridPositioningManager> positioning;
    engine::Ref<engine::GameObject> boardEdge;
    engine::Ref<engine::GameObject> benchSlots;
    engine::Ref<engine::GameObject> portalSpawn;
    std::vector<engine::Ref<engine::GameObject>> hudBars;
    engine::Ref<FirstSteps> firstSteps;  // its card, while shown, is kept clear of the pieces too

    void OnDestroy() override {
        if (positioning) positioning->OnGridPositioned.Remove(this, &PlayAreaLayout::OnBoardPlaced);
    }
    void Update() override { FrameCamera(); }

    // Each new board: the bench and the portal are set back for its scale before they are built.
    void OnBoardPlaced() {
        if (!level || !positioning || !boardEdge || !benchSlots || !portalSpawn) return;
        const LevelData* data = level->GetLevelData();
        Bench* bench = level->GetBench();
        engine::Camera* camera = engine::Camera::main();
        if (!data || !bench || !camera) return;
        const float s = positioning->transform().localScale.x;
        if (!(s > 0.0f)) return;
        const float height = kDinosaurHeight * s;
        const float reach = kDinosaurReach * s;
        const glm::vec3 eye = camera->transform().position();
        // Where the line from the camera over a point at depth z and height h meets the ground: what
        // stands there, lower, is hidden behind the point on screen.
        const auto behind = [&](float z, float h) { return eye.y > h ? z + h * (z - eye.z) / (eye.y - h) : z + 100.0f; };
        const float gap = 0.15f * s;
        const float edge = boardEdge->transform().position().z;

        bench->slotSpacing = std::max(baseSlotSpacing, 1.3f * reach);
        bench->minSlotSpacing = std::min(bench->slotSpacing, 1.15f * reach);
        bench->maxRowWidth = positioning->targetWorldSize * (1.0f - 2.0f * positioning->screenMarginPercentage / 100.0f);
        const int rows = std::max(1, bench->LayoutFor(data->benchSlots).rows);

        // Front row: clear of the first row's heads, and no nearer the board than the default.
        const float firstRowFront = edge - 0.5f * s + reach;
        const float front = std::max(edge + (layout.benchZ - layout.boardEdgeZ), behind(firstRowFront, height) + reach + gap);
        const auto rowGap = [&](float z) { return behind(z + reach, height) + reach + gap - z; };
        float rowSpacing = rowGap(front);
        rowSpacing = rowGap(front + rowSpacing * static_cast<float>(std::max(0, rows - 2)));  // the last pair needs most
        bench->rowSpacing = rowSpacing;
        const float back = front + rowSpacing * static_cast<float>(rows - 1);
        const float portal = std::max(back + (layout.portalZ - layout.benchZ), behind(back + reach, height) - kPortalMin.z + gap);

        benchSlots->transform().SetPosition({0.0f, 0.0f, front});
        portalSpawn->transform().SetPosition({0.0f, 0.0f, portal});
    }

private:
    std::vector<glm::vec3> framedPoints_;

    void FrameCamera() {
        engine::Camera* camera = engine::Camera::main();
        if (!camera || !positioning || !positioning->IsInitialized()) return;
        const glm::vec2 screen(static_cast<float>(world().screenWidth()), static_cast<float>(world().screenHeight()));
        if (screen.x <= 0.0f || screen.y <= 0.0f) return;

        std::vector<glm::vec3>& points = framedPoints_;  // kept: this runs every frame
        points.clear();
        const auto addBox = [&points](glm::vec3 lo, glm::vec3 hi) {
            for (int i = 0; i < 8; ++i)
                points.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
        };
        const float s = positioning->transform().localScale.x;
        const glm::vec3 board = positioning->transform().position();
        if (const LevelData* data = level ? level->GetLevelData() : nullptr) {
            const glm::vec2 size(static_cast<float>(data->gridSize.x), static_cast<float>(data->gridSize.y));
            addBox({board.x, board.y, board.z - s * size.y}, {board.x + s * size.x, board.y + kDinosaurHeight * s, board.z});
        }
        const glm::vec3 reach(kDinosaurReach * s, 0.0f, kDinosaurReach * s);
        if (Bench* bench = level ? level->GetBench() : nullptr)
            for (const auto& slot : bench->slots)
                if (slot) {
                    const glm::vec3 p = slot->transform().position();
                    addBox(p - reach, p + reach + glm::vec3(0.0f, kDinosaurHeight * s, 0.0f));
                }
        if (portalSpawn) {
            const glm::vec3 p = portalSpawn->transform().position();
            addBox(p + kPortalMin, p + kPortalMax);
        }
        if (points.empty()) return;

        // The free band between the bars at the top and the bars at the bottom.
        glm::vec2 lo(0.0f), hi = screen;
        for (const auto& bar : hudBars) {
            if (!bar) continue;
            const engine::Rect r = engine::RectTransform::ScreenRectOf(*bar);
            if (r.center().y > screen.y * 0.5f)
                hi.y = std::min(hi.y, r.yMin());
            else
                lo.y = std::max(lo.y, r.yMax());
        }
        // A new player's card takes its side of the free band: the pieces keep to the larger part left.
        // Only until play starts (the card goes with the overlay): from the frame of the start tap
        // on, a tap lands where the board stands for the rest of the level.
        const bool waiting = level && level->CurrentState() != GameState::Playing;
        if (engine::GameObject* card = firstSteps && waiting ? firstSteps->card.get() : nullptr)
            if (card->activeInHierarchy()) {
                const engine::Rect r = engine::RectTransform::ScreenRectOf(*card);
                const glm::vec2 cuts[4][2] = {{lo, {hi.x, std::min(hi.y, r.yMin())}},
                                              {{lo.x, std::max(lo.y, r.yMax())}, hi},
                                              {lo, {std::min(hi.x, r.xMin()), hi.y}},
                                              {{std::max(lo.x, r.xMax()), lo.y}, hi}};
                float best = -1.0f;
                glm::vec2 keepLo = lo, keepHi = hi;
                for (const auto& cut : cuts) {
                    const glm::vec2 size = glm::max(cut[1] - cut[0], glm::vec2(0.0f));
                    if (size.x * size.y > best) {
                        best = size.x * size.y;
                        keepLo = cut[0];
                        keepHi = cut[1];
                    }
                }
                lo = keepLo;
                hi = keepHi;
            }
        const glm::vec2 margin = screen * kScreenGap;
        // A landscape window frames the play area as large as the bars allow: the camera zooms in,
        // rather than leaving the board at its portrait size in a narrow column.
        camera->FrameInside(points, lo + margin, hi - margin, screen.x > screen.y);
    }
};

// What the portal says, over it: the stage's count in the gap between the pause button and the coin
// strip, the plan on a strip of its own below them, and the floating texts over everything. The
// count and the strip count as bars, so no dinosaur is framed under them.
void BuildPortalInfo(engine::World& world, GameObject* canvas, LevelController* level,
                     std::vector<engine::Ref<GameObject>>& bars) {
    GameObject* holder = world.CreateObject("CapacityDisplay", canvas);
    auto* holderRect = holder->AddComponent<engine::RectTransform>();
    holderRect->anchorMin = holderRect->anchorMax = ui::kTop.min;
    holderRect->pivot = ui::kTop.pivot;
    holderRect->sizeDelta = {196, 58};
    holderRect->SetAnchoredPosition({-76, -112});
    bars.push_back(holder);
    auto* capacity = holder->AddComponent<CapacityProgressUI>();
    GameObject* panel = ui::Panel(world, holder, "CapacityPanel", ui::kStretch, {0, 0}, {0, 0}, {0.12f, 0.16f, 0.28f, 0.85f});
    panel->GetComponent<engine::Image>()->raycastTarget = false;
    engine::Text* count = ui::Label(world, panel, "CapacityText", ui::kTopLeft, {10, -4}, {76, 50}, "0/0", 28.0f,
                                    glm::vec4(1.0f), true);
    count->raycastTarget = false;
    GameObject* track = ui::Panel(world, panel, "CapacitySlider", ui::kTopLeft, {90, -19}, {94, 20}, {0.05f, 0.07f, 0.12f, 0.9f});
    track->GetComponent<engine::Image>()->raycastTarget = false;
    auto* slider = track->AddComponent<engine::Slider>();
    slider->interactable = false;  // it shows the count; a press does not change it
    GameObject* fill = ui::Panel(world, track, "CapacityFill", ui::kStretch, {0, 0}, {0, 0}, glm::vec4(1.0f));
    fill->GetComponent<engine::Image>()->raycastTarget = false;
    slider->fillRect = fill->GetComponent<engine::RectTransform>();
    slider->targetGraphic = track->GetComponent<engine::Image>();
    capacity->capacityPanel = panel;
    capacity->capacityText = count;
    capacity->capacitySlider = slider;
    capacity->fillImage = fill->GetComponent<engine::Image>();

    GameObject* strip = ui::Panel(world, canvas, "PlanStrip", ui::kTop, {0, -176}, {508, 52}, {0.12f, 0.16f, 0.28f, 0.55f});
    strip->GetComponent<engine::Image>()->raycastTarget = false;
    bars.push_back(strip);
    GameObject* chips = world.CreateObject("PlanChips", strip);
    chips->AddComponent<engine::RectTransform>()->Stretch({8, 4}, {8, 4});
    chips->AddComponent<PlanStrip>()->portalController = level ? level->portalController : engine::Ref<PortalController>();

    GameObject* layer = world.CreateObject("FeedbackLayer", canvas);
    layer->AddComponent<engine::RectTransform>()->Stretch();
    auto* feedback = layer->AddComponent<ColorMatchFeedback>();
    feedback->worldCanvas = canvas->GetComponent<engine::Canvas>();
    feedback->feedbackParent = layer;
    // Letters a player reads at a glance over the portal on a phone.
    feedback->feedbackPrefab = {"Feedback Text", [](engine::World& w) {
                                    GameObject* o = w.CreateObject("Feedback Text");
                                    o->AddComponent<engine::RectTransform>()->sizeDelta = {420.0f, 70.0f};
                                    auto* text = o->AddComponent<engine::Text>();
                                    text->fontSize = 46.0f;
                                    text->bold = true;
                                    text->alignment = engine::TextAnchor::MiddleCenter;
                                    text->raycastTarget = false;
                                    return o;
                                }};
}

UIController* BuildHud(engine::World& world, LevelController* level, std::vector<engine::Ref<GameObject>>& bars,
                       engine::Ref<FirstSteps>& firstStepsOut) {
    GameObject* canvas = ui::Canvas(world, "GameCanvas");
    // The bars keep their share of the screen however wide or tall the window is.
    canvas->GetComponent<engine::Canvas>()->screenMatch = engine::CanvasScreenMatch::Expand;
    // The popups have a canvas of their own over the HUD's: a popup's shade covers every control of
    // the HUD and takes every press on them (the pause screen and the settings lie higher still).
    GameObject* popups = ui::Canvas(world, "PopupCanvas", 5);
    popups->GetComponent<engine::Canvas>()->screenMatch = engine::CanvasScreenMatch::Expand;
    auto* hud = canvas->AddComponent<UIController>();
    hud->gameCanvas = canvas->GetComponent<engine::Canvas>();
    hud->popupCanvas = popups->GetComponent<engine::Canvas>();
    hud->winPopupPrefab = PopupTemplate(true);
    hud->losePopupPrefab = PopupTemplate(false);

    GameObject* top = ui::Panel(world, canvas, "TopBar", ui::kTop, {0, -16}, {508, 92}, {0.12f, 0.16f, 0.28f, 0.78f});
    hud->levelText = ui::Label(world, top, "LevelText", ui::kTopLeft, {22, -10}, {200, 72}, "Level", 34.0f,
                               glm::vec4(1.0f), true, engine::TextAnchor::MiddleLeft);
    // A relaxed clock caps a win at one star: said where the player looks at the clock, before it matters.
    if (Stars::RelaxedTimer())
        ui::Label(world, top, "RelaxedNote", ui::kTopLeft, {22, -68}, {210, 20}, "Relaxed timer: 1 star at most", 15.0f,
                  glm::vec4(1.0f, 0.85f, 0.5f, 1.0f), false, engine::TextAnchor::MiddleLeft);
    // The countdown grows about its middle, which sits in the middle of the bar's height, so at
    // twice its size in the last seconds it still fits inside the bar.
    constexpr ui::Anchor kTopRightAboutCentre{{1.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
    hud->timerText = ui::Label(world, top, "TimerText", kTopRightAboutCentre, {-72, -46}, {96, 72}, "0", 40.0f,
                               glm::vec4(1.0f), true);
    // The balance in the middle of the bar, between the level and the countdown.
    GameObject* coin = ui::Panel(world, top, "CoinIcon", ui::kTop, {-34, -26}, {40, 40}, {1.0f, 0.78f, 0.15f, 1.0f}, "Coin");
    coin->GetComponent<engine::Image>()->raycastTarget = false;
    hud->coinsText = ui::Label(world, top, "CoinsText", ui::kTop, {34, -10}, {92, 72}, "0", 30.0f,
                               glm::vec4(1.0f, 0.9f, 0.55f, 1.0f), true, engine::TextAnchor::MiddleLeft);

    GameObject* bottom = ui::Panel(world, canvas, "BottomBar", ui::kBottom, {0, 16}, {508, 84}, {0.12f, 0.16f, 0.28f, 0.7f});
    ui::Label(world, bottom, "Hint", ui::kCentre, {0, 0}, {kBarMiddleWidth, 64}, "Match the portal's colour", 23.0f,
              glm::vec4(1.0f, 1.0f, 1.0f, 0.9f))
        ->wrap = true;
    const PowerupButtons powerups = BuildPowerupButtons(world, bottom);  // on the bar, so they come and go with it and never cover the board
    bottom->SetActive(false);
    hud->BottomBar = bottom;
    bars = {top, bottom};

    // Before the overlay, so the overlay and a new player's card lie over the portal's strips.
    BuildPortalInfo(world, canvas, level, bars);

    GameObject* overlay = ui::Panel(world, canvas, "TapToStart", ui::kStretch, {0, 0}, {0, 0}, {0.05f, 0.08f, 0.15f, 0.45f}, "");
    auto* startButton = overlay->AddComponent<engine::Button>();
    startButton->colors.normalColor = glm::vec4(1.0f);
    // In the bottom bar's place, which is free until play starts: never over the board's dinosaurs.
    ui::Label(world, overlay, "TapToStartText", ui::kBottom, {0, 16}, {508, 84}, "Tap to start", 56.0f,
              glm::vec4(1.0f), true);
    engine::Ref<LevelController> levelRef(level);
    startButton->onClick.Add([levelRef] {
        if (levelRef) levelRef->StartPlaying();
    });
    hud->tapToStart = overlay;

    // The purchase popup and the extra-time offer that opens it when a level is lost.
    GameObject* purchase = world.Instantiate(BuyItemPopupTemplate(), popups);
    auto* addTime = world.CreateObject("AddTimeOnLoseUI")->AddComponent<AddTimeOnLoseUI>();
    addTime->buyItemPopup = purchase->GetComponent<BuyItemPopup>();
    addTime->addTimeIcon = "Clock";
    powerups.SellRefillsThrough(purchase->GetComponent<BuyItemPopup>());

    // The coin bar's buttons on a short strip under the top bar, beside the balance it shows; the
    // strip counts as a bar, so the board is framed clear of it. Its popups open over everything.
    GameObject* coinStrip = ui::Panel(world, canvas, "CoinStrip", ui::kTop, {146, -112}, {216, 58}, {0.12f, 0.16f, 0.28f, 0.6f});
    bars.push_back(coinStrip);
    CoinBarUI* coinBar = BuildCoinBar(world, coinStrip, popups, {0, 0}, hud->coinsText.get());
    // The purchase popup sells coin packs itself: the coin bar lies under its shade.
    if (auto* buy = purchase->GetComponent<BuyItemPopup>(); buy && buy->getCoinsButton) coinBar->packButtons.push_back(buy->getCoinsButton);

    // The pause button under the top bar's left end, in any window shape (a bar too, so the board stays clear of it), and
    // the pause screen it opens, over the whole HUD.
    engine::Button* pause = ui::Button(world, canvas, "PauseButton", ui::kTop, {-222, -112}, {64, 58}, "II",
                                       glm::vec4(0.12f, 0.16f, 0.28f, 0.75f), 28.0f);
    bars.push_back(&pause->gameObject());
    auto* pauseScreen = world.Instantiate(PauseScreenTemplate())->GetComponent<PauseScreen>();
    pauseScreen->level = level;
    engine::Ref<PauseScreen> pauseRef(pauseScreen);
    pause->onClick.Add([pauseRef] {
        if (pauseRef) pauseRef->Pause();
    });

    // A new player's help: the pointing hand on level 1, a card for each new kind of board.
    auto* firstSteps = world.CreateObject("FirstSteps", canvas)->AddComponent<FirstSteps>();
    firstSteps->level = level;
    firstSteps->hud = hud;
    firstSteps->canvas = canvas;
    firstStepsOut = firstSteps;
    return hud;
}

}  // namespace

void BuildGameplay(engine::World& world, const GameplayLayout& layout) {
    AddPersistentInstances(world);
    world.CreateObject("EventSystem")->AddComponent<engine::EventSystem>();

    GameObject* cameraObject = world.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->backgroundColor = {0.56f, 0.80f, 0.95f, 1.0f};
    // What a 540 x 960 portrait screen shows across stays in view in a narrower window.
    camera->minHorizontalFieldOfView = 2.0f * glm::degrees(std::atan(std::tan(glm::radians(30.0f)) * 540.0f / 960.0f));
    world.CreateObject("Sun")->AddComponent<engine::Light>()->type = engine::LightType::Directional;
    GameObject* ground = world.CreateObject("Ground");
    ground->transform().localPosition = {0.0f, -0.02f, 0.0f};
    ground->AddComponent<engine::MeshRenderer>()->mesh = "Ground";

    auto* level = world.CreateObject("LevelController")->AddComponent<LevelController>();
    // After the level controller: the ledger hears the portal's sequence end after the level does.
    world.CreateObject("CoinsRewardsSystem")->AddComponent<CoinsRewardsSystem>();

    BoardSettings board;
    board.cameraDistance = layout.cameraDistance;
    board.cameraTiltAngle = layout.cameraTiltAngle;
    board.targetWorldSize = layout.targetWorldSize;
    GameObject* boardObject = world.Instantiate(BoardTemplate(board));
    GameObject* boardEdge = world.CreateObject("BoardEdge");
    boardEdge->transform().localPosition = {0.0f, 0.0f, layout.boardEdgeZ};
    if (auto* positioning = boardObject->GetComponent<GridPositioningManager>())
        positioning->SetAlignmentTarget(boardEdge, true);

    GameObject* slots = world.CreateObject("BenchSlots");
    slots->transform().localPosition = {0.0f, 0.0f, layout.benchZ};
    auto* bench = world.CreateObject("Bench")->AddComponent<Bench>();
    bench->benchSlotPrefab = BenchSlotTemplate();
    bench->slotsParent = slots;

    GameObject* spawn = world.CreateObject("PortalSpawnPoint");
    spawn->transform().localPosition = {0.0f, 0.0f, layout.portalZ};
    spawn->transform().localRotation = engine::Euler(0.0f, 180.0f, 0.0f);  // facing the board
    auto* portal = world.CreateObject("PortalController")->AddComponent<PortalController>();
    portal->portalPrefab = PortalTemplate();
    portal->portalSpawnPoint = spawn;
    portal->levelController = level;

    GameObject* anchor = world.CreateObject("BoardAnchor");
    anchor->transform().localPosition = {0.0f, 0.0f, layout.boardAnchorZ};

    level->grid = boardObject->GetComponent<GridController>();
    level->bench = bench;
    level->portalController = portal;
    level->boardAnchor = anchor;
    std::vector<engine::Ref<GameObject>> bars;
    engine::Ref<FirstSteps> firstSteps;
    level->uiController = BuildHud(world, level, bars, firstSteps);
    world.Instantiate(WinCelebrationTemplate());

    auto* fit = world.CreateObject("PlayAreaLayout")->AddComponent<PlayAreaLayout>();
    fit->layout = layout;
    fit->baseSlotSpacing = bench->slotSpacing;
    fit->level = level;
    fit->positioning = boardObject->GetComponent<GridPositioningManager>();
    fit->boardEdge = boardEdge;
    fit->benchSlots = slots;
    fit->portalSpawn = spawn;
    fit->hudBars = bars;
    fit->firstSteps = firstSteps;
    if (fit->positioning) fit->positioning->OnGridPositioned.Add(fit, &PlayAreaLayout::OnBoardPlaced);
}

}  // namespace game
