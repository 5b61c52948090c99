/*
 * Drives one level from start to end as a coroutine that is restarted whenever the gameplay scene
 * loads. Play waits for the level data, hands it to the background solver, polls for the answer
 * across frames, then sends the planned taps as queued mouse input. A PuzzleState is advanced
 * beside the real game, one step per tap, and compared with it before the next one. Objects can
 * disappear while the coroutine is suspended, so the level and dinosaur are held through Refs and
 * tested again after waits.
 */
#include "game/solver/AutoplayBot.h"

#include <limits>
#include <optional>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/ui/Canvas.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/scenes/Scenes.h"

namespace game {

using engine::Log;

namespace {

// Frames the bot gives the scene to load its level and to react to the overlay.
constexpr int kSetUpFrames = 30;
// Taps on one dinosaur before the bot gives up on it.
constexpr int kTapAttempts = 3;

// Null both when there is no controller and when it has no level data yet, so Play can poll this
// single result while the scene sets itself up.
LevelController* LoadedLevel(engine::World& world) {
    LevelController* level = world.FindFirstObjectOfType<LevelController>();
    return level && level->GetLevelData() ? level : nullptr;
}

// Projects the collider's centre through the dinosaur's transform, or the object's own origin when
// it has no box. Empty when there is no main camera, which ends the caller's attempts.
std::optional<glm::vec2> ScreenPointOf(const Dinosaur& dinosaur) {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return std::nullopt;
    const auto* box = dinosaur.GetComponent<engine::BoxCollider>();
    const glm::vec3 body = dinosaur.transform().TransformPoint(box ? box->center : glm::vec3(0.0f));
    return glm::vec2(camera->WorldToScreenPoint(body));
}

}  // namespace

AutoplayBot* AutoplayBot::Attach(engine::World& world) {
    if (AutoplayBot* existing = world.FindFirstObjectOfType<AutoplayBot>(true)) return existing;
    engine::GameObject* object = world.CreateObject("AutoplayBot");
    world.DontDestroyOnLoad(object);
    AutoplayBot* bot = object->AddComponent<AutoplayBot>();
    // A scene that is already open has had its load event, so its level is begun by hand here.
    if (world.activeSceneName() == kGameplayScene) bot->BeginLevel();
    return bot;
}

void AutoplayBot::Awake() { world().sceneLoaded.Add(this, &AutoplayBot::OnSceneLoaded); }

// Drops the handler that points at this object, then cancels the solver, which joins the worker
// thread and so blocks until the search notices the flag.
void AutoplayBot::OnDestroy() {
    world().sceneLoaded.Remove(this, &AutoplayBot::OnSceneLoaded);
    solver_.Cancel();
}

void AutoplayBot::OnSceneLoaded(const std::string& name) {
    if (name == kGameplayScene) BeginLevel();
}

void AutoplayBot::BeginLevel() {
    // The old Play goes first: it polls the same solver and writes the same fields, so left
    // running it could take the new level's answer or spoil the counters reset below.
    StopAllTasks();
    solver_.Cancel();  // the last level's answer is of no use any more
    finished_ = false;
    status_ = "waiting";
    plan_.clear();
    tapsMade_ = 0;
    statesSearched_ = 0;
    mismatches_ = 0;
    playSeconds_ = 0.0;
    StartTask(Play());
}

engine::Task AutoplayBot::TapAt(glm::vec2 screenPoint) {
    world().input().QueueMouseButton(0, true, screenPoint);
    // Press and release fall in different frames, so the input is seen held for a frame before it
    // is let go.
    co_await engine::NextFrame();
    world().input().QueueMouseButton(0, false, screenPoint);
    co_await engine::NextFrame();
}

Dinosaur* AutoplayBot::BoardDinosaurOn(const LevelController& level, Vector2Int cell) const {
    if (!level.grid || !level.grid->HasDinosaur(cell)) return nullptr;
    // A dinosaur seated on the bench keeps the first-row cell it left from; the one on the board
    // is the one standing on the cell.
    const glm::vec3 cellPoint = level.grid->GetWorldPosition(cell);
    // Picks the nearest candidate by squared distance on the ground plane, with height ignored: an
    // offset of (3, 2, 4) scores 9 + 16 = 25. Null when no dinosaur qualifies.
    Dinosaur* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    world().ForEachObjectOfType<Dinosaur>([&](Dinosaur& d) {
        // Dinosaurs already activated or boarding may still carry this cell, but they can't be
        // tapped again.
        if (d.GridPosition() != cell || d.isActivated || d.isBoarding) return;
        glm::vec3 offset = d.transform().position() - cellPoint;
        offset.y = 0.0f;
        const float distance = glm::dot(offset, offset);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &d;
        }
    });
    return best;
}

// Compares occupancy cell by cell, then the portal's colour, capacity and boarded count. Dinosaur
// colours on the board and the bench's contents are not compared.
bool AutoplayBot::GameMatches(const LevelController& level, const Puzzle& puzzle, const PuzzleState& state) const {
    if (!level.grid) return false;
    for (int i = 0; i < puzzle.CellCount(); ++i)
        if (level.grid->HasDinosaur(puzzle.CellOf(i)) != state.HasDinosaur(i)) return false;
    const PortalController* portal = level.GetPortalController();
    // Once the last stage is filled the index equals the stage count, for example 3 with three
    // stages, and must not be used to read a stage. The cells alone then decide the result.
    if (!portal || static_cast<size_t>(state.StageIndex()) >= puzzle.Stages().size()) return true;
    const Puzzle::Stage& stage = puzzle.Stages()[static_cast<size_t>(state.StageIndex())];
    return portal->GetCurrentPortalColor() == stage.color && portal->GetCurrentPortalCapacity() == stage.capacity &&
           portal->GetDinosaursOnPortal() == state.StageCount();
}

engine::Task AutoplayBot::Play() {
    engine::World& w = world();
    for (int frame = 0; frame < kSetUpFrames && !LoadedLevel(w); ++frame) co_await engine::NextFrame();
    engine::Ref<LevelController> level(LoadedLevel(w));
    if (!level) {
        Log::Warning("AutoplayBot: the gameplay scene has no level to play");
        status_ = "unknown";
        finished_ = true;
        co_return;
    }

    std::string error;
    const std::optional<Puzzle> puzzle = Puzzle::FromLevel(*level->GetLevelData(), &error);
    if (!puzzle) {
        Log::Warning("AutoplayBot: level " + std::to_string(level->currentLevel) + " cannot be played: " + error);
        status_ = "unknown";
        finished_ = true;
        co_return;
    }
    // The solver thinks on its own thread; the frames go on until its answer comes.
    solver_.Start(*level->GetLevelData(), solverOptions);
    // Poll hands the answer over once, so the waiting lambda stores it here. It lives in the
    // coroutine's frame, which keeps the later reference to its result valid.
    std::optional<BackgroundSolveAnswer> answer;
    co_await engine::Until([this, &answer] {
        answer = solver_.Poll();
        return answer.has_value();
    });
    // A missing level means the scene went away during the solve, which ends the run without a
    // warning. An answer without a result means the puzzle model refused the level.
    if (!level || !answer->result) {
        if (level) Log::Warning("AutoplayBot: level " + std::to_string(level->currentLevel) + " cannot be played: " + answer->error);
        status_ = "unknown";
        finished_ = true;
        co_return;
    }
    const SolveResult& solved = *answer->result;
    status_ = ToString(solved.status);
    statesSearched_ = solved.statesSearched;
    plan_ = solved.taps;
    Log::Info("AutoplayBot: level " + std::to_string(level->currentLevel) + " " + status_ + " (" +
              std::to_string(plan_.size()) + " taps, " + std::to_string(statesSearched_) + " states)");
    if (solved.status != SolveStatus::Solved) {
        finished_ = true;
        co_return;
    }

    // The overlay in front of the level starts it.
    engine::GameObject* canvas = w.FindObject("GameCanvas");
    engine::GameObject* overlay = canvas ? canvas->FindChild("TapToStart") : nullptr;
    if (!overlay) {
        Log::Warning("AutoplayBot: no tap-to-start overlay");
        finished_ = true;
        co_return;
    }
    co_await TapAt(engine::RectTransform::ScreenRectOf(*overlay).center());
    for (int frame = 0; frame < kSetUpFrames && level && level->CurrentState() != GameState::Playing; ++frame)
        co_await engine::NextFrame();
    // The wait above ends either on Playing or after its 30 frames, so the state has to be checked
    // again.
    if (!level || level->CurrentState() != GameState::Playing) {
        Log::Warning("AutoplayBot: the tap on the overlay did not start the level");
        finished_ = true;
        co_return;
    }
    const double startedAt = w.time();

    // Also true when the level is gone or no longer playing, otherwise a level that ended mid-plan
    // would leave the tap loop waiting for an idle moment that might not come.
    const auto idle = [level] { return !level || level->CurrentState() != GameState::Playing || level->IsIdle(); };
    PuzzleState state = puzzle->InitialState();
    for (size_t i = 0; i < plan_.size(); ++i) {
        co_await engine::Until(idle);
        if (!level || level->CurrentState() != GameState::Playing) break;
        if (!GameMatches(*level, *puzzle, state)) {
            // The model is not corrected to follow the game, so a single lasting difference is
            // counted again before later taps.
            ++mismatches_;
            Log::Warning("AutoplayBot: before tap " + std::to_string(i + 1) + " the game differs from the plan");
        }
        const Vector2Int cell = plan_[i];
        engine::Ref<Dinosaur> dinosaur(BoardDinosaurOn(*level, cell));
        // A tap that did not take (the press fell beside the body) is tried again, as a player would.
        bool sent = false;
        for (int attempt = 0; attempt < kTapAttempts && dinosaur && !sent; ++attempt) {
            // Worked out afresh for each attempt, since the body or the camera may have moved
            // during the two frames of the last one.
            const std::optional<glm::vec2> point = ScreenPointOf(*dinosaur);
            if (!point) break;
            Log::Info("AutoplayBot: tap " + cell.ToString());
            co_await TapAt(*point);
            // A dinosaur that no longer exists counts as sent, and testing for that first keeps
            // the flags from being read through an empty Ref.
            sent = !dinosaur || dinosaur->isActivated || dinosaur->isBoarding;
        }
        if (!sent) {
            Log::Warning("AutoplayBot: the dinosaur on " + cell.ToString() + " could not be sent off");
            break;
        }
        ++tapsMade_;
        // Advanced only after a tap that took, so before plan_[2] the model has exactly the first
        // two taps applied.
        state = Apply(*puzzle, state, cell).state;
    }

    const auto over = [level] { return !level || level->CurrentState() != GameState::Playing; };
    co_await engine::Until(over);
    playSeconds_ = w.time() - startedAt;
    if (level) Log::Info("AutoplayBot: level " + std::to_string(level->currentLevel) + " ended " + ToString(level->CurrentState()));
    finished_ = true;
}

}  // namespace game
