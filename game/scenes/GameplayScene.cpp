// The gameplay scene: level controller, board, bench, portal, the HUD and its popups.
#include <cmath>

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
#include "game/ui/UIController.h"

namespace game {

using engine::GameObject;

namespace {

UIController* BuildHud(engine::World& world, LevelController* level) {
    GameObject* canvas = ui::Canvas(world, "GameCanvas");
    auto* hud = canvas->AddComponent<UIController>();
    hud->gameCanvas = canvas->GetComponent<engine::Canvas>();
    hud->winPopupPrefab = PopupTemplate(true);
    hud->losePopupPrefab = PopupTemplate(false);

    GameObject* top = ui::Panel(world, canvas, "TopBar", ui::kTop, {0, -16}, {508, 92}, {0.12f, 0.16f, 0.28f, 0.78f});
    hud->levelText = ui::Label(world, top, "LevelText", ui::kTopLeft, {22, -10}, {200, 72}, "Level", 34.0f,
                               glm::vec4(1.0f), true, engine::TextAnchor::MiddleLeft);
    hud->timerText = ui::Label(world, top, "TimerText", ui::kTopRight, {-22, -10}, {96, 72}, "0", 40.0f,
                               glm::vec4(1.0f), true);

    GameObject* bottom = ui::Panel(world, canvas, "BottomBar", ui::kBottom, {0, 16}, {508, 84}, {0.12f, 0.16f, 0.28f, 0.7f});
    ui::Label(world, bottom, "Hint", ui::kCentre, {0, 0}, {480, 60}, "Match the portal's colour", 26.0f,
              glm::vec4(1.0f, 1.0f, 1.0f, 0.9f));
    bottom->SetActive(false);
    hud->BottomBar = bottom;

    GameObject* overlay = ui::Panel(world, canvas, "TapToStart", ui::kStretch, {0, 0}, {0, 0}, {0.05f, 0.08f, 0.15f, 0.45f}, "");
    auto* startButton = overlay->AddComponent<engine::Button>();
    startButton->colors.normalColor = glm::vec4(1.0f);
    ui::Label(world, overlay, "TapToStartText", ui::kCentre, {0, -40}, {500, 90}, "Tap to start", 56.0f,
              glm::vec4(1.0f), true);
    engine::Ref<LevelController> levelRef(level);
    startButton->onClick.Add([levelRef] {
        if (levelRef) levelRef->StartPlaying();
    });
    hud->tapToStart = overlay;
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
    level->uiController = BuildHud(world, level);
}

}  // namespace game
