// The game's scenes, registered with the world under their names. Each builder creates and wires
// its objects with their per-scene settings.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/World.h"

namespace game {

inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr const char* kGameplayScene = "Gameplay";
inline constexpr const char* kLevelEditorScene = "LevelEditor";
inline constexpr const char* kStartScene = kMainMenuScene;

// Where the pieces of the level stand (scene units). The board's first row lines up with
// boardEdgeZ; the bench and the portal stand beyond it.
struct GameplayLayout {
    float cameraDistance = 18.0f;
    float cameraTiltAngle = 60.0f;
    float targetWorldSize = 10.0f;
    float boardEdgeZ = 1.5f;
    float benchZ = 3.0f;
    float boardAnchorZ = 4.0f;
    float portalZ = 6.0f;
};

void RegisterScenes(engine::World& world);
void BuildMainMenu(engine::World& world);
void BuildGameplay(engine::World& world, const GameplayLayout& layout = {});
// The level editor's scene lives in the editor library: its users register it (the game does).
void RegisterLevelEditorScene(engine::World& world);
void BuildLevelEditor(engine::World& world);

// The single persistent instances every scene brings (a later copy removes itself): the game
// manager, the sound controller, the appearance manager (with the four looks) and the save notice.
void AddPersistentInstances(engine::World& world);

}  // namespace game
