// The main menu: title, start, level editor and quit.
#include "engine/Camera.h"
#include "engine/Rendering.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "game/data/ColorUtility.h"
#include "game/ui/DailyButton.h"
#include "game/scenes/Scenes.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/templates/PlayTemplates.h"
#include "game/templates/ShopTemplates.h"
#include "game/ui/LevelMapUI.h"
#include "game/ui/MenuBackKey.h"
#include "game/ui/SettingsScreen.h"
#include "game/ui/StartScreen.h"
#include "game/ui/TextAnim.h"

namespace game {

void BuildMainMenu(engine::World& world) {
    AddPersistentInstances(world);
    world.CreateObject("EventSystem")->AddComponent<engine::EventSystem>();

    engine::GameObject* cameraObject = world.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->backgroundColor = {0.56f, 0.80f, 0.95f, 1.0f};
    cameraObject->transform().localPosition = {0.0f, 6.0f, -9.0f};
    cameraObject->transform().LookAt({0.0f, 1.0f, 0.0f});
    world.CreateObject("Sun")->AddComponent<engine::Light>()->type = engine::LightType::Directional;
    auto* ground = world.CreateObject("Ground")->AddComponent<engine::MeshRenderer>();
    ground->mesh = "Ground";

    // A few dinosaurs waiting on the sand, facing the player.
    struct MenuDinosaur {
        const char* look;
        glm::vec3 position;
        float turn;
        DinosaurColor color;
        int animType;  // what each one does when the menu opens
    };
    const MenuDinosaur crowd[] = {
        {"Default", {-2.3f, 0.0f, 3.2f}, 160.0f, DinosaurColor::Green, 2},
        {"Style A", {0.0f, 0.0f, 2.4f}, 180.0f, DinosaurColor::Red, 0},
        {"Style B", {2.3f, 0.0f, 3.2f}, 200.0f, DinosaurColor::Blue, 2},
    };
    for (const MenuDinosaur& d : crowd) {
        engine::GameObject* o = world.CreateObject("MenuDinosaur");
        o->transform().localPosition = d.position;
        o->transform().localRotation = engine::Euler(0.0f, d.turn, 0.0f);
        o->transform().localScale = glm::vec3(1.6f);
        auto* body = o->AddComponent<engine::MeshRenderer>();
        body->mesh = std::string("Dinosaur/") + d.look;
        body->material().color = ColorUtility::GetColorFromType(d.color, 0);
        body->material().SetFloat("_OutlineWidth", 0.0007f);
        auto* look = o->AddComponent<DinoAnimUI>();
        look->animator = o->AddComponent<engine::Animator>();
        look->animType = d.animType;
    }

    engine::GameObject* canvas = ui::Canvas(world, "MenuCanvas");
    // A landscape window keeps the whole column on screen, as the HUD does.
    canvas->GetComponent<engine::Canvas>()->screenMatch = engine::CanvasScreenMatch::Expand;
    auto* startScreen = canvas->AddComponent<StartScreen>();
    engine::Text* title = ui::Label(world, canvas, "Title", ui::kTop, {0, -150}, {500, 110}, "Quarry Leap", 72.0f,
              glm::vec4(1.0f, 0.83f, 0.25f, 1.0f), true);
    // The title types itself out as the menu opens; the buttons come in when it is done.
    engine::GameObject* intro = world.CreateObject("TitleTypewriter");
    auto* typewriter = intro->AddComponent<TextAnim>();
    typewriter->textMesh = title;
    typewriter->animator = intro->AddComponent<engine::Animator>();
    typewriter->startOnFirstFrame = true;
    typewriter->startDelay = 0.3f;  // the menu settles first
    intro->AddComponent<MenuControlsReveal>()->animator = typewriter->animator;
    ui::Label(world, canvas, "Tagline", ui::kTop, {0, -255}, {500, 50}, "Get every dinosaur home", 26.0f,
              glm::vec4(1.0f));

    engine::Button* start = ui::Button(world, canvas, "StartButton", ui::kBottom, {-80, 330}, {220, 96}, "Play",
                                       glm::vec4(0.30f, 0.75f, 0.35f, 1.0f), 40.0f);
    engine::Ref<StartScreen> screen(startScreen);
    engine::World* menuWorld = &world;
    start->onClick.Add([screen, menuWorld] {
        // After the last level there is nothing new to play: Play opens the map to replay one.
        if (LevelMapUI::EveryLevelDone()) {
            LevelMapUI::Open(*menuWorld);
            return;
        }
        if (screen) screen->StartGame();
    });
    engine::Button* levels = ui::Button(world, canvas, "LevelsButton", ui::kBottom, {115, 330}, {150, 96}, "Levels",
                                        glm::vec4(0.98f, 0.62f, 0.2f, 1.0f), 32.0f);
    levels->onClick.Add([menuWorld] { LevelMapUI::Open(*menuWorld); });
    BuildDailyButton(world, canvas, {0, 440});  // today's level, with the streak of days won
    if (LevelMapUI::EveryLevelDone())
        ui::Label(world, canvas, "AllLevelsDone", ui::kBottom, {0, 530}, {500, 70},
                  "Every level is done! Play any of them again from the map.", 26.0f, glm::vec4(1.0f, 0.95f, 0.6f, 1.0f),
                  true)
            ->wrap = true;
    engine::Button* settings = ui::Button(world, canvas, "SettingsButton", ui::kBottom, {0, 125}, {300, 76}, "Settings",
                                          glm::vec4(0.45f, 0.5f, 0.6f, 1.0f), 30.0f);
    settings->onClick.Add([menuWorld] { SettingsScreen::Open(*menuWorld); });

    engine::Button* editor = ui::Button(world, canvas, "EditorButton", ui::kBottom, {0, 220}, {300, 76}, "Level Editor",
                                        glm::vec4(0.35f, 0.55f, 0.85f, 1.0f), 30.0f);
    engine::World* w = &world;
    editor->interactable = world.HasScene(kLevelEditorScene);
    editor->onClick.Add([w] {
        if (w->HasScene(kLevelEditorScene)) w->LoadScene(kLevelEditorScene);
    });

    engine::Button* quit = ui::Button(world, canvas, "QuitButton", ui::kBottom, {0, 30}, {300, 76}, "Quit",
                                      glm::vec4(0.85f, 0.35f, 0.35f, 1.0f), 30.0f);
    quit->onClick.Add([w] { w->RequestQuit(); });
    canvas->AddComponent<MenuBackKey>();  // Escape closes what is open before it quits

    // The coin bar along the top with its two popups, and the shop panel behind its own button. They
    // have a canvas of their own that keeps its share of any window, over the menu's.
    auto* ledger = world.CreateObject("CoinsRewardsSystem")->AddComponent<CoinsRewardsSystem>();
    for (size_t i = 1; i < ShopLooks().size(); ++i)
        ledger->availableAppearances.push_back({static_cast<int>(i), ShopLooks()[i].name, {}, {}, static_cast<int>(i) * 1000, false});
    engine::GameObject* shopCanvas = ui::Canvas(world, "ShopCanvas", 5);
    shopCanvas->GetComponent<engine::Canvas>()->screenMatch = engine::CanvasScreenMatch::Expand;
    engine::GameObject* coinStrip = ui::Panel(world, shopCanvas, "CoinStrip", ui::kTop, {0, -14}, {508, 64},
                                              {0.12f, 0.16f, 0.28f, 0.55f});
    engine::Button* openShop = ui::Button(world, shopCanvas, "OpenShopPanelButton", ui::kTop, {0, -92}, {200, 56}, "Shop",
                                          glm::vec4(0.98f, 0.62f, 0.2f, 1.0f), 28.0f);
    BuildShopPanel(world, shopCanvas, openShop);
    BuildCoinBar(world, coinStrip, shopCanvas, {34, 0});
}

}  // namespace game
