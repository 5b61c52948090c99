// AutoplayBot: plays the gameplay scene's level with the solver's tap order, through the player's
// own input path.
//
// Contract:
//  - Attach makes one persistent object with the bot (a second Attach returns the first bot). It
//    plays every "Gameplay" scene that loads from then on, and the one already open when attached.
//  - Once the level controller has loaded its level, the bot asks the solver for a winning order.
//    The solver works on its own thread (in the browser: a slice each frame) within solverOptions'
//    time and memory limits; the game keeps running its frames meanwhile and the answer is taken
//    up at a later frame (status
//    "waiting" until then). Without an order it stops there (status "unsolvable" or "unknown") and
//    leaves the level untouched. A new level or the bot's end cancels a solve still running.
//  - With one it taps the tap-to-start overlay, then each planned dinosaur: press, one frame,
//    release, at the screen point of the dinosaur's body (its collider centre, seen by the main
//    camera). Before every tap it waits as a careful player does: no dinosaur moving, no boarding,
//    no tunnel releasing, no stage change pending. Each tap is logged at info level.
//  - Before every tap it also checks the game against the solver's model (which cells hold a
//    dinosaur, the stage's colour and count); a difference is logged as a warning and counted in
//    mismatches(), and play goes on.
//  - finished() turns true when the level ends (won or failed) or when the bot gives up.
// Callers: `quarryleap --autoplay`, the level pack checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Task.h"
#include "engine/World.h"
#include "game/data/Data.h"
#include "game/solver/BackgroundSolver.h"
#include "game/solver/LevelSolver.h"

namespace game {

class Dinosaur;
class LevelController;

class AutoplayBot : public engine::Component {
public:
    ENGINE_TYPE(AutoplayBot)

    static AutoplayBot* Attach(engine::World& world);

    SolverOptions solverOptions;          // the search limits for each level (2 s, 256 MB by default)

    bool finished() const { return finished_; }
    // "solved", "unsolvable" or "unknown" once the solver has answered; "waiting" before.
    std::string status() const { return status_; }
    const std::vector<Vector2Int>& plan() const { return plan_; }
    int tapsMade() const { return tapsMade_; }
    std::uint64_t statesSearched() const { return statesSearched_; }
    int mismatches() const { return mismatches_; }
    // Game time from the tap on the overlay to the end of the level (0 until it ends).
    double playSeconds() const { return playSeconds_; }

    void Awake() override;
    void OnDestroy() override;

private:
    void OnSceneLoaded(const std::string& name);
    void BeginLevel();
    engine::Task Play();
    // Press, one frame, release at a screen point.
    engine::Task TapAt(glm::vec2 screenPoint);
    Dinosaur* BoardDinosaurOn(const LevelController& level, Vector2Int cell) const;
    bool GameMatches(const LevelController& level, const Puzzle& puzzle, const PuzzleState& state) const;

    bool finished_ = false;
    std::string status_ = "waiting";
    std::vector<Vector2Int> plan_;
    int tapsMade_ = 0;
    std::uint64_t statesSearched_ = 0;
    int mismatches_ = 0;
    double playSeconds_ = 0.0;
    BackgroundSolver solver_;
};

}  // namespace game
