// The hot paths of play: one board change (every dinosaur re-runs its way-out search) and the
// headless frame loop while a whole level plays.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "game/core/GameManager.h"
#include "game/data/LevelJson.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/scenes/Scenes.h"
#include "game/templates/BoardTemplates.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

// A size × size board with `count` dinosaurs, rows filled from the back so most have to search.
game::LevelData CrowdedLevel(int size, int count, int stageCapacity) {
    game::LevelData level;
    level.gridSize = {size, size};
    level.timeLimit = 600.0f;
    level.benchSlots = 5;
    int placed = 0;
    // With size 10 and count 60 this fills y = 9 down to y = 4 and leaves y = 3 to 0 empty. Both
    // loops test the count, so the last row may end partly filled.
    for (int y = size - 1; y >= 0 && placed < count; --y)
        for (int x = 0; x < size && placed < count; ++x, ++placed)
            level.dinosaurs.push_back({x, y, static_cast<game::DinosaurColor>(placed % 2), false});
    // Colours alternate as dinosaurs are placed, so each stage must hold half the count for the
    // two to take them all: 60 dinosaurs need a capacity of 30, 40 need 20.
    level.busSequence.push_back({game::DinosaurColor::Red, 0, stageCapacity});
    level.busSequence.push_back({game::DinosaurColor::Green, 1, stageCapacity});
    return level;
}

void BM_BoardChange(benchmark::State& state) {
    engine::Log::ClearSinks();
    engine::World world;
    engine::GameObject* cam = world.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<engine::Camera>();
    auto* level = world.CreateObject("Level")->AddComponent<game::LevelController>();
    level->SetEnabled(false);  // this bench drives the board alone
    engine::GameObject* board = world.Instantiate(game::BoardTemplate());
    auto* grid = board->GetComponent<game::GridController>();
    const game::LevelData data = CrowdedLevel(10, 60, 30);
    grid->InitializeGrid(data, level);
    for (auto _ : state) grid->MoveOutDinosaur({-1, -1});  // nothing leaves; every dinosaur re-checks
    state.counters["dinosaurs"] = static_cast<double>(world.FindObjectsOfType<game::Dinosaur>().size());
}
BENCHMARK(BM_BoardChange)->Unit(benchmark::kMicrosecond);

void BM_FrameWhileALevelPlays(benchmark::State& state) {
    engine::Log::ClearSinks();
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "ql-play-bench";
    fs::create_directories(root / "Assets/Resources/Levels");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the game looks for it.
    std::ofstream(root / "Assets/Resources/Levels/level_1.json") << game::LevelJson::ToJson(CrowdedLevel(8, 40, 20), true);
    engine::Resources::SetContentRoot(root.string());
    // Settings move to a file in the scratch folder, so the progress this run writes stays out of
    // any other settings file.
    engine::Settings::Reset();
    engine::Settings::Open((root / "settings.json").string());

    engine::World world;
    game::RegisterScenes(world);
    platform::HeadlessPlatform run(world);
    world.LoadSceneNow(game::kMainMenuScene);
    run.Step();
    game::GameManager::Instance()->StartGame();
    run.RunFrames(2);
    // Both pointers belong to the current attempt. startLevel looks them up again after each
    // StartGame, since the old objects may be gone with their scene.
    game::LevelController* level = nullptr;
    game::GridController* grid = nullptr;
    int wins = 0;
    // A fresh attempt of the level, started as the overlay would.
    auto startLevel = [&] {
        level = world.FindFirstObjectOfType<game::LevelController>();
        grid = world.FindFirstObjectOfType<game::GridController>();
        level->StartPlaying();
    };
    startLevel();
    std::mt19937 pick(3);
    int frame = 0;
    for (auto _ : state) {
        if (level->CurrentState() != game::GameState::Playing) {
            state.PauseTiming();  // only frames of play count
            wins += level->CurrentState() == game::GameState::Won;
            // The scratch folder holds only level_1.json, so every new attempt is pointed back at
            // level 1, whatever a win did to the setting.
            engine::Settings::SetInt("CurrentLevel", 1);
            game::GameManager::Instance()->StartGame();
            run.RunFrames(2);
            startLevel();
            state.ResumeTiming();
        }
        if (++frame % 20 == 0) {
            // Tap one dinosaur that has a way out, as a player keeps doing.
            auto dinos = world.FindObjectsOfType<game::Dinosaur>();
            // Picks are random and may repeat, so a frame can end without a tap even when some
            // dinosaur could leave. With no dinosaurs left the body never runs, which also keeps
            // the modulo from dividing by zero.
            for (size_t tries = 0; tries < dinos.size(); ++tries) {
                game::Dinosaur* d = dinos[pick() % dinos.size()];
                if (d->IsMoving() || d->isActivated || !grid->IsConnectedToFirstRow(d->GridPosition())) continue;
                // The tap goes in as mouse input, so the cell's world position must first become a
                // screen point.
                const glm::vec3 p = engine::Camera::main()->WorldToScreenPoint(grid->GetWorldPosition(d->GridPosition()));
                run.MouseDown({p.x, p.y});
                // A step between press and release lets one frame see the button down; the step at
                // the end of the iteration then sees it come up.
                run.Step();
                run.MouseUp({p.x, p.y});
                break;
            }
        }
        run.Step();
    }
    state.SetItemsProcessed(state.iterations());  // frames
    state.counters["levels_won"] = wins;
    // Settings let go of the scratch file before its folder is deleted.
    engine::Settings::Reset();
    fs::remove_all(root);
}
// The fixed count gives a single run of 20,000 iterations, long enough for 1,000 chances to tap at
// one in every 20.
BENCHMARK(BM_FrameWhileALevelPlays)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace

BENCHMARK_MAIN();
