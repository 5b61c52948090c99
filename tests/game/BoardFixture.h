// A board scene for game tests: a camera tagged MainCamera, a level controller, the board object
// (GridController with the board templates, and a GridPositioningManager unless asked otherwise),
// driven headless through the same input path as a player.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/Camera.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "game/data/Data.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/GridPositioningManager.h"
#include "game/gameplay/grid/cells/CellBase.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/grid/objects/Tunnel.h"
#include "game/templates/BoardTemplates.h"
#include "platform/headless/HeadlessPlatform.h"

namespace game_test {

using game::DinosaurColor;
using game::DinosaurData;
using game::LevelData;
using game::SerializableVector2Int;
using game::TunnelData;
using game::TunnelDinosaur;
using game::Vector2Int;

// A level record in one expression: size, dinosaurs, tunnels, holes.
inline LevelData Level(int columns, int rows, std::vector<DinosaurData> dinosaurs = {},
                       std::vector<TunnelData> tunnels = {}, std::vector<SerializableVector2Int> invalid = {}) {
    LevelData level;
    level.gridSize = {columns, rows};
    level.dinosaurs = std::move(dinosaurs);
    level.tunnels = std::move(tunnels);
    level.invalidCells = std::move(invalid);
    return level;
}

inline DinosaurData Dino(int x, int y, DinosaurColor color = DinosaurColor::Red, bool hidden = false) {
    return {x, y, color, hidden};
}

inline TunnelData TunnelAt(int x, int y, int orientation, std::vector<DinosaurColor> queue) {
    TunnelData tunnel{x, y, orientation, {}};
    for (DinosaurColor c : queue) tunnel.dinosaurs.push_back({c});
    return tunnel;
}

// A board whose editor answer the test chooses; records the cell taps an editor board receives.
class RecordingBoard : public game::GridController {
public:
    bool editor = false;
    std::vector<Vector2Int> tappedCells;
    bool IsEditorVariant() const override { return editor; }
    void CellTapped(Vector2Int cellPos) override { tappedCells.push_back(cellPos); }
};

// The board object of BoardTemplate, with a RecordingBoard in place of the plain GridController.
inline engine::Prefab RecordingBoardTemplate(bool editor) {
    return {"RecordingGrid", [editor](engine::World& world) {
                engine::GameObject* object = world.CreateObject("Grid");
                auto* board = object->AddComponent<RecordingBoard>();
                board->editor = editor;
                board->validCellPrefab = game::ValidCellTemplate();
                board->invalidCellPrefab = game::InvalidCellTemplate();
                board->dinosaurPrefab = game::DinosaurTemplate();
                board->tunnelPrefab = game::TunnelTemplate();
                object->AddComponent<game::GridPositioningManager>();
                return object;
            }};
}

class BoardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Never the player's real settings: a data folder of our own that does not exist.
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("ql-board-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        engine::Files::SetDataFolder(dataDir_.string());
        engine::Settings::Reset();
    }
    void TearDown() override {
        engine::Settings::Reset();
        engine::Files::SetDataFolder("");
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }

    // The scene; `settings` are the board object's per-scene settings. Documents and other objects
    // that the board's tap controllers must know about are made before the level is loaded.
    void BuildScene(const game::BoardSettings& settings = {}, bool withCamera = true,
                    const engine::Prefab& boardTemplate = {}) {
        if (withCamera) {
            engine::GameObject* cameraObject = world.CreateObject("Main Camera");
            cameraObject->tag = "MainCamera";
            camera = cameraObject->AddComponent<engine::Camera>();
        }
        level = world.CreateObject("LevelController")->AddComponent<game::LevelController>();
        // Here it only holds the level's state; its own level loading stays out of the board's tests.
        level->SetEnabled(false);
        grid = world.Instantiate(boardTemplate ? boardTemplate : game::BoardTemplate(settings))
                   ->GetComponent<game::GridController>();
    }

    // Hands the level to the board as the level controller does; the record lives in the fixture.
    void Load(LevelData data) {
        levelData = std::move(data);
        grid->InitializeGrid(levelData, level);
    }

    void Play() { level->gameState = game::GameState::Playing; }

    // The live dinosaur standing on (or last moved to) a cell; null when there is none.
    game::Dinosaur* DinosaurAt(Vector2Int cell) const {
        for (game::Dinosaur* d : world.FindObjectsOfType<game::Dinosaur>())
            if (d->GridPosition() == cell) return d;
        return nullptr;
    }
    game::Tunnel* TunnelOn(Vector2Int cell) const {
        for (game::Tunnel* t : world.FindObjectsOfType<game::Tunnel>())
            if (t->GetTunnelData().x == cell.x && t->GetTunnelData().y == cell.y) return t;
        return nullptr;
    }

    // Screen point of a scene point, through the main camera, as a player would see it.
    static glm::vec2 ScreenPoint(glm::vec3 world) { return glm::vec2(engine::Camera::main()->WorldToScreenPoint(world)); }
    glm::vec2 CellPoint(Vector2Int cell) const { return ScreenPoint(grid->GetWorldPosition(cell)); }
    // The middle of a dinosaur's body (its collider's centre).
    static glm::vec2 BodyPoint(const game::Dinosaur& dinosaur) {
        const auto* box = dinosaur.GetComponent<engine::BoxCollider>();
        return ScreenPoint(dinosaur.transform().TransformPoint(box ? box->center : glm::vec3(0.0f)));
    }

    // Press at one point, hold for `seconds` of game time (whole frames), release at another.
    // Returns the game time between the press frame and the release frame.
    double PressHoldRelease(glm::vec2 press, float seconds, glm::vec2 release) {
        const int frames = static_cast<int>(std::lround(seconds / platform.step()));
        platform.MouseDown(press);
        platform.Step();
        const double pressedAt = world.time();
        platform.RunFrames(frames - 1);
        platform.MouseUp(release);
        platform.Step();
        return world.time() - pressedAt;
    }

    engine::ScopedLogCapture log;  // first: it hears everything the scene says
    engine::World world;
    platform::HeadlessPlatform platform{world};
    engine::Camera* camera = nullptr;
    game::LevelController* level = nullptr;
    game::GridController* grid = nullptr;
    LevelData levelData;

private:
    std::filesystem::path dataDir_;
    static inline int counter_ = 0;
};

}  // namespace game_test
