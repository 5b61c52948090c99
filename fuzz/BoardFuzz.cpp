// A level file from outside, built by the game's own board: the board never refuses what the reader
// accepted, it stands as the rules' model says, and every dinosaur's way out is a real way.
//
// Properties, for every level the reader accepts and the rules' model can hold:
//  - after the build, the board holds a dinosaur exactly on the cells where the model's first state
//    does (tunnel releases at the start included);
//  - for every cell with a dinosaur, the board finds a way out exactly when the model says it has
//    one, and the way it finds starts on that cell, steps to a neighbour each time over walkable
//    cells only (on the board, no hole, no dinosaur, no tunnel) and ends on the first row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/Camera.h"
#include "engine/Files.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "fuzz/FuzzSupport.h"
#include "game/data/LevelJson.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/solver/Puzzle.h"
#include "game/templates/BoardTemplates.h"
#include "platform/headless/HeadlessPlatform.h"

using game::Vector2Int;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    // The board reads the saved dinosaur look: never the player's settings.
    engine::Files::SetDataFolder(fuzz::ScratchFolder("board").string());
    engine::Settings::Reset();
    return 0;
}

namespace {

constexpr int kMaxCells = 32 * 32;

std::string Cell(Vector2Int c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto level = game::LevelJson::FromJson(text, "Levels/fuzz");
    if (!level) return 0;
    const auto puzzle = game::Puzzle::FromLevel(*level);
    if (!puzzle) return 0;
    // Building a board costs time in the square of its cells (fuzz/findings/board-64x64-slow-build.json:
    // 21 s here for 64 x 64), so the largest boards are left to the level target's model.
    if (puzzle->CellCount() > kMaxCells) return 0;

    engine::World world;
    platform::HeadlessPlatform platform{world};
    engine::GameObject* cameraObject = world.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    cameraObject->AddComponent<engine::Camera>();
    auto* controller = world.CreateObject("LevelController")->AddComponent<game::LevelController>();
    controller->SetEnabled(false);  // it only holds the level's state here
    auto* grid = world.Instantiate(game::BoardTemplate())->GetComponent<game::GridController>();
    fuzz::Check(grid != nullptr, "the board template has no board");
    grid->InitializeGrid(*level, controller);

    const game::PuzzleState& state = puzzle->InitialState();
    const std::vector<std::uint8_t> wayOut = puzzle->WayOutMap(state);
    for (int y = 0; y < puzzle->Height(); ++y) {
        for (int x = 0; x < puzzle->Width(); ++x) {
            const Vector2Int c{x, y};
            const int index = puzzle->IndexOf(c);
            const bool here = grid->HasDinosaur(c);
            fuzz::Check(here == state.HasDinosaur(index),
                        "the board and the rules disagree on a dinosaur at " + Cell(c));
            if (!here) continue;
            const auto path = grid->GetPathToFirstRow(c);
            fuzz::Check(path.has_value() == (wayOut[static_cast<std::size_t>(index)] != 0),
                        "the board and the rules disagree on the way out of " + Cell(c));
            fuzz::Check(grid->IsConnectedToFirstRow(c) == path.has_value(),
                        "the board's two answers on a way out differ at " + Cell(c));
            if (!path) continue;
            fuzz::Check(!path->empty() && path->front() == c, "a way out does not start on its dinosaur at " + Cell(c));
            fuzz::Check(path->back().y == 0, "a way out does not end on the first row from " + Cell(c));
            for (std::size_t i = 1; i < path->size(); ++i) {
                const Vector2Int a = (*path)[i - 1];
                const Vector2Int b = (*path)[i];
                fuzz::Check(std::abs(a.x - b.x) + std::abs(a.y - b.y) == 1,
                            "a way out jumps from " + Cell(a) + " to " + Cell(b));
                fuzz::Check(puzzle->IsValidCell(b) && !grid->HasDinosaur(b) && !grid->HasTunnel(b),
                            "a way out from " + Cell(c) + " crosses " + Cell(b));
            }
        }
    }
    // Frames run over the built board: its tasks and the tunnels' first walks.
    platform.RunFrames(3);
    return 0;
}
