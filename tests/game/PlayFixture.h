// The real gameplay scene for one level written into a throw-away content folder, opened the way a
// player opens it (main menu, then StartGame) and driven headless through the player's input path:
// presses and releases on the screen points of cells, bench slots and HUD buttons.
//
// What the level does is recorded as lines ("stage Red", "capacity 1/2", "boarded Red correct",
// "bench 0: Blue"), every sound a player starts is logged with its frame, and every tap a dinosaur
// handles is counted with its outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameManager.h"
#include "game/data/LevelJson.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/bench/Bench.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/scenes/Scenes.h"
#include "game/ui/UIController.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/Recorder.h"
#include "support/TempContent.h"
#include "tests/game/BoardFixture.h"

namespace game_test {

using game::GameState;
using game::ShipData;

inline ShipData Stage(DinosaurColor color, int capacity) { return ShipData{color, 0, capacity}; }

// A playable level: board, dinosaurs, stages, timer and bench.
inline LevelData PlayLevel(int columns, int rows, std::vector<DinosaurData> dinosaurs, std::vector<ShipData> stages,
                           float timeLimit = 60.0f, int benchSlots = 3) {
    LevelData level = Level(columns, rows, std::move(dinosaurs));
    for (size_t i = 0; i < stages.size(); ++i) stages[i].arrivalOrder = static_cast<int>(i);
    level.busSequence = std::move(stages);
    level.timeLimit = timeLimit;
    level.benchSlots = benchSlots;
    return level;
}

// Every sound a player starts (Play or PlayOneShot), with the frame it started in.
class SoundLog : public engine::AudioDevice {
public:
    struct Entry {
        std::string name;
        uint64_t frame;
    };
    void OnPlay(engine::AudioSource& source) override { Add(source.clip ? source.clip->name : std::string()); }
    void OnPlayOneShot(engine::AudioSource&, const engine::AudioClip& clip, float) override { Add(clip.name); }

    const std::vector<Entry>& Entries() const { return entries_; }
    // How often `name` started in frame `from` or later.
    int CountSince(const std::string& name, uint64_t from = 0) const {
        int n = 0;
        for (const Entry& e : entries_)
            if (e.name == name && e.frame >= from) ++n;
        return n;
    }
    // The frame `name` first started in, from frame `from` on; 0 when it never did.
    uint64_t FirstFrame(const std::string& name, uint64_t from = 0) const {
        for (const Entry& e : entries_)
            if (e.name == name && e.frame >= from) return e.frame;
        return 0;
    }

private:
    void Add(std::string name) {
        const engine::World* w = engine::World::CurrentOrNull();
        entries_.push_back({std::move(name), w ? w->frameCount() : 0});
    }
    std::vector<Entry> entries_;
};

class PlayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AudioDevice::SetAudioDevice(&sounds);
        tapId_ = game::Dinosaur::OnTapHandled().Add([this](game::Dinosaur*, game::Dinosaur::TapOutcome outcome) {
            taps.Add(outcome == game::Dinosaur::TapOutcome::Moved     ? "moved"
                     : outcome == game::Dinosaur::TapOutcome::Refused ? "refused"
                                                                        : "ignored");
        });
        engine::Random::InitState(11);
        game::RegisterScenes(world);
    }
    void TearDown() override {
        game::Dinosaur::OnTapHandled().Remove(tapId_);
        engine::AudioDevice::SetAudioDevice(nullptr);
    }

    // Writes the level as level `number`, makes it the saved current level and opens it from the
    // main menu. The level controller has loaded it when this returns; play has not started.
    void Open(const LevelData& data, int number = 1) {
        content.WriteLevel(number, game::LevelJson::ToJson(data, true));
        OpenSaved(number);
    }
    // Opens the gameplay scene for the saved level `number` straight away, whether or not its file
    // exists (StartGame would stay in the menu without one).
    void OpenSaved(int number, bool throughMenu = true) {
        engine::Settings::SetInt(game::GameManager::LEVEL_KEY, number);
        if (throughMenu) {
            world.LoadSceneNow(game::kMainMenuScene);
            Step();
            ASSERT_NE(game::GameManager::Instance(), nullptr);
            game::GameManager::Instance()->StartGame();
            Step();  // the scene loads at the end of this frame
        } else {
            world.LoadSceneNow(game::kGameplayScene);
        }
        ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
        Hook();
        Step();  // the level controller loads the level before its first frame
    }

    void Hook() {
        level = world.FindFirstObjectOfType<game::LevelController>();
        ASSERT_NE(level, nullptr);
        portal = level->GetPortalController();
        bench = level->GetBench();
        grid = level->grid.get();
        hud = level->uiController.get();
        portal->OnPortalColorChanged.Add([this](DinosaurColor c) { events.Add("stage " + game::ToString(c)); });
        portal->OnCapacityUpdated.Add([this](int current, int max) {
            events.Add("capacity " + std::to_string(current) + "/" + std::to_string(max));
        });
        portal->OnDinosaurBoarded.Add([this](bool correct, DinosaurColor d, DinosaurColor) {
            events.Add("boarded " + game::ToString(d) + (correct ? " correct" : " wrong"));
        });
        level->OnDinosaurSeated.Add([this](game::Dinosaur* d, game::BenchSlot* slot) {
            events.Add("bench " + std::to_string(slot ? slot->SlotId() : -1) + ": " +
                       (d ? game::ToString(d->Color()) : std::string("?")));
        });
    }

    // ---- frames
    void Step() { platform.Step(); }
    uint64_t Frame() const { return world.frameCount(); }
    void RunSeconds(float seconds) {
        const double end = world.time() + static_cast<double>(seconds) - 1e-6;
        while (world.time() < end) Step();
    }
    // Steps until `done` holds, at most `seconds` of game time; true when it came to hold.
    bool RunUntil(const std::function<bool()>& done, float seconds = 30.0f) {
        const double end = world.time() + static_cast<double>(seconds);
        while (!done()) {
            if (world.time() >= end) return false;
            Step();
        }
        return true;
    }
    // At least one frame, then until nothing moves, boards, releases or waits for a stage change.
    bool RunUntilIdle(float seconds = 60.0f) {
        Step();
        return RunUntil([this] { return !level || level->IsIdle(); }, seconds);
    }

    // ---- input, as a player gives it
    static glm::vec2 ScreenPoint(glm::vec3 worldPoint) {
        return glm::vec2(engine::Camera::main()->WorldToScreenPoint(worldPoint));
    }
    void TapAt(glm::vec2 point) {
        platform.MouseDown(point);
        Step();
        platform.MouseUp(point);
        Step();
    }
    void Start() {
        engine::GameObject* overlay = world.FindObject("TapToStart");
        ASSERT_NE(overlay, nullptr);
        TapAt(engine::RectTransform::ScreenRectOf(*overlay).center());
    }
    void TapCell(int x, int y) { TapAt(ScreenPoint(grid->GetWorldPosition({x, y}))); }
    void TapBench(int slot) { TapAt(ScreenPoint(bench->slots.at(static_cast<size_t>(slot))->transform().position())); }
    // On the middle of a dinosaur's body wherever it stands now (it may be walking).
    void TapDinosaur(const game::Dinosaur& d) {
        const auto* box = d.GetComponent<engine::BoxCollider>();
        TapAt(ScreenPoint(d.transform().TransformPoint(box ? box->center : glm::vec3(0.0f))));
    }
    // Presses and releases on a HUD object through the event system (the middle of its screen rect).
    void Click(const std::string& objectName) {
        engine::GameObject* o = world.FindObject(objectName);
        ASSERT_NE(o, nullptr) << objectName;
        TapAt(engine::RectTransform::ScreenRectOf(*o).center());
    }

    // ---- looking
    // The dinosaur registered on a board cell (not one that has left the board).
    game::Dinosaur* OnCell(int x, int y) const {
        if (!grid->HasDinosaur({x, y})) return nullptr;
        for (game::Dinosaur* d : world.FindObjectsOfType<game::Dinosaur>())
            if (d->GridPosition() == Vector2Int{x, y}) return d;
        return nullptr;
    }
    game::Dinosaur* SeatedOn(int slot) const {
        game::BenchSlot* s = bench->slots.at(static_cast<size_t>(slot)).get();
        return s && s->IsFull() ? s->GetDinosaur() : nullptr;
    }
    std::string TimerText() const { return hud->timerText->text(); }
    size_t PopupCount(const std::string& name) const {
        size_t n = 0;
        for (game::Popup* p : world.FindObjectsOfType<game::Popup>())
            if (p->gameObject().name().rfind(name, 0) == 0) ++n;
        return n;
    }
    // The last line, or "(none)".
    static std::string Last(const std::vector<std::string>& lines) { return lines.empty() ? "(none)" : lines.back(); }
    static int Fired(const game::Dinosaur& d, const std::string& trigger) {
        int n = 0;
        for (const std::string& t : d.animator->firedTriggers())
            if (t == trigger) ++n;
        return n;
    }

    engine::ScopedLogCapture log;  // first: it hears everything the scene says
    testing_support::TempContent content;
    SoundLog sounds;
    testing_support::Recorder events;
    testing_support::Recorder taps;
    engine::World world;
    platform::HeadlessPlatform platform{world};

    game::LevelController* level = nullptr;
    game::PortalController* portal = nullptr;
    game::Bench* bench = nullptr;
    game::GridController* grid = nullptr;
    game::UIController* hud = nullptr;

private:
    engine::Event<game::Dinosaur*, game::Dinosaur::TapOutcome>::Id tapId_ = 0;
};

}  // namespace game_test
