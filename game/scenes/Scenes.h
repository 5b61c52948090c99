// The game's scenes, registered with the world under their names.
#pragma once

#include <string>

#include "engine/World.h"

namespace game {

inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr const char* kGameplayScene = "Gameplay";
inline constexpr const char* kLevelEditorScene = "LevelEditor";
inline constexpr const char* kStartScene = kMainMenuScene;

void RegisterScenes(engine::World& world);

}  // namespace game
