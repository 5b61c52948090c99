// How the cost of a board grows with its size, the figures behind the one board limit
// (LevelJson::MAX_GRID_SIZE): a square board of side N packed with dinosaurs, every cell but a gap
// in the first row, five colours, one stage per colour.
//
// Up to the limit, through the game's own paths (the level file read, the scene opened):
//   BM_OpenLevel/N       the gameplay scene opening the level, up to its first frame (the board built)
//   BM_FrameOnBoard/N    one frame of the level in play, the board left alone (no drawing: headless)
//   BM_EditorOpen/N      the level editor opening the level for editing (board, checks, verdict asked)
//   BM_EditorTileEdit/N  one tile edit in the editor (a hole made, then taken away: two edits)
// Past the limit too (the reader refuses those files, so the boards are handed over directly):
//   BM_BoardBuild/N      the game's board built from the record
//   BM_EditorBoard/N     the editor's board built from the record, as every edit rebuilds it
//
// The frames drawn in a window are measured by bench/board_limit_window.sh (a whole-process run).
// The goal: the game plays at 60 fps at 540 x 960 and the editor opens in under a second, so the
// open must grow with the cell count, not faster.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/Camera.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "game/core/GameManager.h"
#include "game/data/LevelJson.h"
#include "game/editor/EditorGridController.h"
#include "game/editor/LevelEditor.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/templates/BoardTemplates.h"
#include "game/scenes/Scenes.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

namespace fs = std::filesystem;

game::LevelData PackedLevel(int size) {
    game::LevelData level;
    level.levelNumber = 1;
    level.gridSize = {size, size};
    level.timeLimit = 3600.0f;
    level.benchSlots = 5;
    int placed[game::DINOSAUR_COLOR_COUNT] = {};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (y == 0 && x < (size + 1) / 2) continue;  // the way out
            const int colour = (x + 2 * y) % game::DINOSAUR_COLOR_COUNT;
            level.dinosaurs.push_back({x, y, static_cast<game::DinosaurColor>(colour), false});
            ++placed[colour];
        }
    for (int c = 0; c < game::DINOSAUR_COLOR_COUNT; ++c)
        if (placed[c] > 0) level.busSequence.push_back({static_cast<game::DinosaurColor>(c), c, placed[c]});
    return level;
}

// A content folder holding the packed level as level 1, and a data folder, for one run.
struct Content {
    fs::path root;
    explicit Content(int size) {
        engine::Log::ClearSinks();
        root = fs::temp_directory_path() / ("ql-board-limit-bench-" + std::to_string(size));
        fs::remove_all(root);
        fs::create_directories(root / "Assets/Resources/Levels");
        fs::create_directories(root / "data");
        std::ofstream(root / "Assets/Resources/Levels/level_1.json") << game::LevelJson::ToJson(PackedLevel(size), true);
        engine::Files::SetDataFolder((root / "data").string());
        engine::Resources::SetContentRoot(root.string());
        engine::Settings::Reset();
        engine::Settings::Open((root / "data/settings.json").string());
        engine::Settings::SetInt(game::GameManager::LEVEL_KEY, 1);
        engine::Random::InitState(3);
    }
    ~Content() {
        engine::Settings::Reset();
        fs::remove_all(root);
    }
};

constexpr int kSizes[] = {8, 12, 16, 24, 32, 48, 64};

// Sides the reader takes.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes)
        if (n <= game::LevelJson::MAX_GRID_SIZE) b->Arg(n);
}
void AllSizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
}

void BM_OpenLevel(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Content content(size);
    engine::World world;
    game::RegisterScenes(world);
    platform::HeadlessPlatform run(world);
    for (auto _ : state) {
        world.LoadSceneNow(game::kGameplayScene);
        run.Step();  // the level is read and its board built before the first frame
    }
    state.counters["cells"] = size * size;
}
BENCHMARK(BM_OpenLevel)->Apply(Sizes)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_FrameOnBoard(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Content content(size);
    engine::World world;
    game::RegisterScenes(world);
    platform::HeadlessPlatform run(world);
    world.LoadSceneNow(game::kGameplayScene);
    run.RunFrames(2);
    world.FindFirstObjectOfType<game::LevelController>()->StartPlaying();
    run.RunFrames(30);
    for (auto _ : state) run.Step();
    state.counters["cells"] = size * size;
}
BENCHMARK(BM_FrameOnBoard)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

game::LevelEditor* OpenEditor(engine::World& world, platform::HeadlessPlatform& run) {
    world.LoadSceneNow(game::kLevelEditorScene);
    run.RunFrames(2);
    return world.FindFirstObjectOfType<game::LevelEditor>();
}

void BM_EditorOpen(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Content content(size);
    engine::World world;
    game::RegisterScenes(world);
    game::RegisterLevelEditorScene(world);
    platform::HeadlessPlatform run(world);
    for (auto _ : state) {
        state.PauseTiming();
        game::LevelEditor* editor = OpenEditor(world, run);
        state.ResumeTiming();
        editor->OpenLevelEditing("level_1");
        run.Step();
    }
    state.counters["cells"] = size * size;
}
BENCHMARK(BM_EditorOpen)->Apply(Sizes)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_EditorTileEdit(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Content content(size);
    engine::World world;
    game::RegisterScenes(world);
    game::RegisterLevelEditorScene(world);
    platform::HeadlessPlatform run(world);
    game::LevelEditor* editor = OpenEditor(world, run);
    editor->OpenLevelEditing("level_1");
    run.Step();
    const game::Vector2Int cell{0, 0};  // an empty cell of the way out
    for (auto _ : state) {
        editor->ShowTileOptions(cell);
        editor->SetTileType(game::TileType::Invalid);
        run.Step();
        editor->ShowTileOptions(cell);
        editor->SetTileType(game::TileType::Empty);
        run.Step();
    }
    state.counters["cells"] = size * size;
}
BENCHMARK(BM_EditorTileEdit)->Apply(Sizes)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_BoardBuild(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Content content(size);
    engine::World world;
    engine::GameObject* cam = world.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<engine::Camera>();
    auto* level = world.CreateObject("Level")->AddComponent<game::LevelController>();
    level->SetEnabled(false);  // only the board is built here
    const game::LevelData data = PackedLevel(size);
    for (auto _ : state) {
        engine::GameObject* board = world.Instantiate(game::BoardTemplate());
        board->GetComponent<game::GridController>()->InitializeGrid(data, level);
        state.PauseTiming();
        world.Destroy(board);
        world.Frame(1.0f / 60.0f);
        state.ResumeTiming();
    }
    state.counters["cells"] = size * size;
}
BENCHMARK(BM_BoardBuild)->Apply(AllSizes)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_EditorBoard(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Content content(size);
    engine::World world;
    game::RegisterScenes(world);
    game::RegisterLevelEditorScene(world);
    platform::HeadlessPlatform run(world);
    OpenEditor(world, run);
    auto* grid = world.FindFirstObjectOfType<game::EditorGridController>();
    const game::LevelData data = PackedLevel(size);
    for (auto _ : state) {
        grid->ConstructGrid(data);
        run.Step();
    }
    state.counters["cells"] = size * size;
}
BENCHMARK(BM_EditorBoard)->Apply(AllSizes)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
