// quarryleap-levels: the level designer's command line.
//
//   quarryleap-levels [--data DIR] paths FILE
//       Builds FILE's board headless as the game does (tunnels release at construction) and prints
//       one line per dinosaur of the file, in file order:
//         (x, y): (x, y) (x, y) ...   its way out to the first row, from its own cell
//         (x, y): blocked             no way out
//         (x, y): skipped             the board did not place it (off the board, on a hole, or
//                                     replaced by a later dinosaur on the same cell)
//
// Layout: each sub-command is one Add...Command function that registers its options and sets the
// exit code from its run; new ones (validate, solve, renumber) go beside AddPathsCommand.
// Exit codes: 0 done, 1 bad input (a clear error on stderr), other values for command-line misuse.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "game/data/Data.h"
#include "game/data/LevelJson.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/templates/BoardTemplates.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_BAD_INPUT = 1;

// Options every sub-command takes; applied before a sub-command runs.
struct CommonOptions {
    std::string data;
    void Apply() const {
        if (!data.empty()) engine::Files::SetDataFolder(data);
    }
};

// ---- shared by the sub-commands ------------------------------------------------------------------

// A level file from outside: size-limited read, then the reader's checks (limits included).
std::optional<game::LevelData> ReadLevelFile(const std::string& path) {
    const std::optional<std::string> text = engine::Files::ReadAllText(path, game::LevelLimits::MAX_FILE_BYTES);
    if (!text) return std::nullopt;
    return game::LevelJson::FromJson(*text, path);
}

// The board of one level in a headless world, built the way the gameplay scene builds it.
class HeadlessBoard {
public:
    explicit HeadlessBoard(const game::LevelData& level) {
        engine::GameObject* camera = world_.CreateObject("Main Camera");
        camera->tag = "MainCamera";
        camera->AddComponent<engine::Camera>();
        levelController_ = world_.CreateObject("LevelController")->AddComponent<game::LevelController>();
        grid_ = world_.Instantiate(game::BoardTemplate())->GetComponent<game::GridController>();
        grid_->InitializeGrid(level, levelController_);
    }

    const game::GridController& grid() const { return *grid_; }

private:
    engine::World world_;
    game::LevelController* levelController_ = nullptr;
    game::GridController* grid_ = nullptr;
};

// ---- paths ----------------------------------------------------------------------------------------

std::string PathLine(const game::LevelData& level, size_t index, const game::GridController& grid) {
    const game::DinosaurData& d = level.dinosaurs[index];
    const game::Vector2Int cell{d.x, d.y};
    std::string line = cell.ToString() + ":";

    // The board places a dinosaur only on a valid cell, and a later one on the same cell takes its place.
    bool placed = grid.IsValidCell(cell);
    for (size_t later = index + 1; placed && later < level.dinosaurs.size(); ++later)
        if (level.dinosaurs[later].x == d.x && level.dinosaurs[later].y == d.y) placed = false;
    if (!placed) return line + " skipped";

    const std::optional<std::vector<game::Vector2Int>> path = grid.GetPathToFirstRow(cell);
    if (!path) return line + " blocked";
    for (const game::Vector2Int& step : *path) line += " " + step.ToString();
    return line;
}

int RunPaths(const std::string& file) {
    const std::optional<game::LevelData> level = ReadLevelFile(file);
    if (!level) {
        std::fprintf(stderr, "quarryleap-levels: %s is not a usable level file\n", file.c_str());
        return EXIT_BAD_INPUT;
    }
    const HeadlessBoard board(*level);
    for (size_t i = 0; i < level->dinosaurs.size(); ++i) std::printf("%s\n", PathLine(*level, i, board.grid()).c_str());
    return EXIT_OK;
}

void AddPathsCommand(CLI::App& app, const CommonOptions& common, int& exitCode) {
    CLI::App* command = app.add_subcommand("paths", "Print every dinosaur's way out to the first row");
    auto file = std::make_shared<std::string>();
    command->add_option("FILE", *file, "Level file (JSON)")->required();
    command->callback([file, &common, &exitCode] {
        common.Apply();
        exitCode = RunPaths(*file);
    });
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Quarry Leap level tools: check level files from the command line."};
    CommonOptions common;
    app.add_option("--data", common.data, "Folder of the player's settings (the saved look is only reported)");
    app.require_subcommand(1);

    int exitCode = EXIT_OK;
    AddPathsCommand(app, common, exitCode);

    CLI11_PARSE(app, argc, argv);
    return exitCode;
}
