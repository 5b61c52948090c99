// The main menu: title, start, level editor and quit.
#include "engine/Camera.h"
#include "engine/Rendering.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "game/data/ColorUtility.h"
#include "game/scenes/Scenes.h"
#include "game/templates/PlayTemplates.h"
#include "game/ui/StartScreen.h"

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
    };
    const MenuDinosaur crowd[] = {
        {"Default", {-2.3f, 0.0f, 3.2f}, 160.0f, DinosaurColor::Green},
        {"Style A", {0.0f, 0.0f, 2.4f}, 180.0f, DinosaurColor::Red},
        {"Style B", {2.3f, 0.0f, 3.2f}, 200.0f, DinosaurColor::Blue},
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
        o->AddComponent<engine::Animator>();
    }

    engine::GameObject* canvas = ui::Canvas(world, "MenuCanvas");
    auto* startScreen = canvas->AddComponent<StartScreen>();
    ui::Label(world, canvas, "Title", ui::kTop, {0, -150}, {500, 110}, "Quarry Leap", 72.0f,
              glm::vec4(1.0f, 0.83f, 0.25f, 1.0f), true);
    ui::Label(world, canvas, "Tagline", ui::kTop, {0, -255}, {500, 50}, "Get every dinosaur home", 26.0f,
              glm::vec4(1.0f));

    engine::Button* start = ui::Button(world, canvas, "StartButton", ui::kBottom, {0, 330}, {300, 96}, "Play",
                                       glm::vec4(0.30f, 0.75f, 0.35f, 1.0f), 40.0f);
    engine::Ref<StartScreen> screen(startScreen);
    start->onClick.Add([screen] {
        if (screen) screen->StartGame();
    });

    engine::Button* editor = ui::Button(world, canvas, "EditorButton", ui::kBottom, {0, 220}, {300, 76}, "Level Editor",
                                        glm::vec4(0.35f, 0.55f, 0.85f, 1.0f), 30.0f);
    engine::World* w = &world;
    editor->interactable = world.HasScene(kLevelEditorScene);
    editor->onClick.Add([w] {
        if (w->HasScene(kLevelEditorScene)) w->LoadScene(kLevelEditorScene);
    });

    engine::Button* quit = ui::Button(world, canvas, "QuitButton", ui::kBottom, {0, 125}, {300, 76}, "Quit",
                                      glm::vec4(0.85f, 0.35f, 0.35f, 1.0f), 30.0f);
    quit->onClick.Add([w] { w->RequestQuit(); });
}

}  // namespace game
