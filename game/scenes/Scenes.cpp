#include "game/scenes/Scenes.h"

namespace game {

namespace {

// The main menu. For now it holds only its root; the menu screen comes with the game flow.
void BuildMainMenu(engine::World& world) { world.CreateObject("MainMenu"); }

}  // namespace

void RegisterScenes(engine::World& world) { world.RegisterScene(kMainMenuScene, BuildMainMenu); }

}  // namespace game
