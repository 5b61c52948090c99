// A board scene made only of engine components, for the window tests and the frame benchmark: an
// 8 × 8 board of tiles with 40 dinosaurs in five colours and four looks (outlined, some hidden,
// some running, one hinting), a tunnel with its count, the portal (emission, point light,
// particles), a bench and a HUD canvas (level label, countdown, bottom bar with buttons, a slider).
// It stands in for the game's own level scene wherever a test must not depend on the game.
#pragma once

#include "engine/World.h"

namespace window_tests {

inline constexpr const char* kTestBoardScene = "WindowTestBoard";
inline constexpr const char* kTestModelsScene = "WindowTestModels";      // every model up close
inline constexpr const char* kTestDocumentScene = "WindowTestDocument";  // document UI of every kind
inline constexpr const char* kTestSoundScene = "WindowTestSound";        // music and effects playing
inline constexpr const char* kTestShipScene = "WindowTestShip";          // two ships, one leaving

// Registers the test scenes with the world.
void RegisterTestBoard(engine::World& world);

}  // namespace window_tests
