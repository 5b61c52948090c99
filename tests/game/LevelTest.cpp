// The level controller in the real gameplay scene: the waiting phase, the countdown, win and loss,
// extra time, and the boarding of dinosaurs into the portal (approach run, bench pass, stage room).
#include <algorithm>
#include <cmath>

#include "engine/ui/EventSystem.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

using game::Dinosaur;

constexpr double kFrame = platform::HeadlessPlatform::kDefaultStep;

class LevelTest : public PlayFixture {
protected:
    static int SavedLevel() { return engine::Settings::GetInt(game::GameManager::LEVEL_KEY, 1); }
    // The extra-time offer is up: its popup shows, over the level.
    bool OfferShown() const { return world.FindObject("PurchasePopup") != nullptr; }
    game::CoinsRewardsSystem* Coins() const { return world.FindFirstObjectOfType<game::CoinsRewardsSystem>(); }
};

TEST_F(LevelTest, NothingFailsTheLevelBeforeTheTapToStart) {
    // Without slots the bench counts as full the whole time; with one it is full while the portal
    // starts up (the slots are laid out after it). The lose rule holds then, yet it must not count.
    for (int slots : {0, 1}) {
        SCOPED_TRACE("bench slots " + std::to_string(slots));
        Open(PlayLevel(2, 1, {Dino(0, 0, DinosaurColor::Blue), Dino(1, 0)}, {Stage(DinosaurColor::Red, 1)}, 2.0f, slots),
             slots + 1);
        RunSeconds(3.0f);  // longer than the time limit
        EXPECT_EQ(level->CurrentState(), GameState::Paused);
        EXPECT_EQ(TimerText(), "2");
        EXPECT_EQ(PopupCount("LosePopup"), 0u);

        // A tap anywhere on the overlay is the tap to start; with the overlay gone, a tap on a
        // dinosaur reaches it and the waiting level ignores it, silently.
        world.Destroy(world.FindObject("TapToStart"));
        Step();
        TapCell(1, 0);
        EXPECT_EQ(taps.Lines(), (std::vector<std::string>{"ignored"}));
        EXPECT_EQ(sounds.CountSince("pop") + sounds.CountSince("error"), 0);
        EXPECT_NE(OnCell(1, 0), nullptr);
        EXPECT_EQ(level->CurrentState(), GameState::Paused);
        taps.Clear();
    }
}

TEST_F(LevelTest, CountdownShowsWholeSecondsAndFailsAtTheTickThatReachesZero) {
    Open(PlayLevel(1, 1, {Dino(0, 0, DinosaurColor::Blue)}, {Stage(DinosaurColor::Red, 1)}, 3.0f));
    EXPECT_EQ(TimerText(), "3");
    Start();
    const double started = world.time();
    struct Change {
        std::string label;
        double at;
        GameState state;
    };
    std::vector<Change> changes;
    while (world.time() - started < 5.0) {
        const std::string before = TimerText();
        Step();
        if (TimerText() != before) changes.push_back({TimerText(), world.time() - started, level->CurrentState()});
    }
    ASSERT_EQ(changes.size(), 3u);
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].label, std::to_string(2 - static_cast<int>(i)));
        EXPECT_NEAR(changes[i].at, 1.0 + static_cast<double>(i), 1.5 * kFrame) << changes[i].label;
        // The level is lost in the very frame the label reaches 0, not earlier: it pauses at the offer.
        EXPECT_EQ(changes[i].state, i < 2 ? GameState::Playing : GameState::Paused) << changes[i].label;
    }
    EXPECT_TRUE(OfferShown());
    EXPECT_EQ(PopupCount("LosePopup"), 0u);
    // Declined: the loss is final.
    Click("CancelButton");
    EXPECT_EQ(level->CurrentState(), GameState::Failed);
    EXPECT_FALSE(OfferShown());
    EXPECT_EQ(PopupCount("LosePopup"), 1u);
    EXPECT_EQ(PopupCount("WinPopup"), 0u);
    EXPECT_EQ(SavedLevel(), 1);
}

TEST_F(LevelTest, FullBenchLosesOnlyWhileTheStageHasNoRoom) {
    struct Case {
        int redCapacity;     // a red boards first; with capacity 1 the portal is then changing colour
        GameState expected;  // once a blue has sat down on the only slot
    };
    int number = 1;
    // During the colour change a full bench is no loss yet; once Green is on, nothing on the bench
    // or the board can go anywhere, and the level ends.
    for (const Case& c : {Case{2, GameState::Playing}, Case{1, GameState::Playing}}) {
        SCOPED_TRACE("red capacity " + std::to_string(c.redCapacity));
        Open(PlayLevel(3, 1, {Dino(0, 0), Dino(1, 0, DinosaurColor::Blue), Dino(2, 0)},
                       {Stage(DinosaurColor::Red, c.redCapacity), Stage(DinosaurColor::Green, 1)}, 60.0f, 1),
             number++);
        Start();
        TapCell(0, 0);
        ASSERT_TRUE(RunUntil([this] { return portal->GetDinosaursOnPortal() == 1; }));
        events.Clear();
        TapCell(1, 0);
        ASSERT_TRUE(RunUntil([this] { return !events.With("bench").empty(); }));
        EXPECT_EQ(portal->IsStageChangePending(), c.redCapacity == 1);
        EXPECT_EQ(level->CurrentState(), c.expected);
        EXPECT_FALSE(OfferShown());
        EXPECT_EQ(PopupCount("LosePopup"), 0u);
        if (c.redCapacity == 1) {
            ASSERT_TRUE(RunUntil([this] { return !portal->IsStageChangePending(); }));
            RunSeconds(0.2f);
            EXPECT_NE(level->CurrentState(), GameState::Playing) << "the rule is asked again once the new colour is on";
        }
    }
}

// The red is on its way when the time runs out; its arrival completes the sequence afterwards,
// while the offer waits or after it was declined. Arriving while the offer waits wins the level at
// once: the offer goes, nothing is charged and no time bonus is paid. Declined first, it stays lost.
TEST_F(LevelTest, LastStageFillingDuringTheOfferWinsOnlyWithBoughtTime) {
    struct Case {
        const char* what;
        bool declineBeforeArrival;
        const char* answer;  // clicked once the red has arrived (nullptr: none)
        GameState result;
    };
    const Case cases[] = {
        {"declined, then it arrives", true, nullptr, GameState::Failed},
        {"it arrives while the offer waits", false, nullptr, GameState::Won},
    };
    int number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}, 1.0f), number);
        events.Clear();
        const int before = Coins()->GetTotalCoins();  // the store lives on from case to case
        Coins()->AddCoinsPublic(200);
        int completed = 0;
        portal->OnSequenceCompleted.Add([&completed] { ++completed; });
        Start();
        TapCell(0, 0);
        ASSERT_TRUE(RunUntil([this] { return OfferShown(); }));
        EXPECT_EQ(completed, 0) << "the time ran out first";
        if (c.declineBeforeArrival) Click("CancelButton");
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(events.With("boarded"), (std::vector<std::string>{"boarded Red correct"}));
        EXPECT_FALSE(OfferShown()) << "no offer is left open";
        if (c.answer) Click(c.answer);
        RunSeconds(0.5f);
        EXPECT_EQ(level->CurrentState(), c.result);
        EXPECT_EQ(PopupCount("WinPopup"), c.result == GameState::Won ? 1u : 0u);
        EXPECT_EQ(PopupCount("LosePopup"), c.result == GameState::Failed ? 1u : 0u);
        EXPECT_EQ(SavedLevel(), c.result == GameState::Won ? number + 1 : number);
        // Won: nothing paid for time, 15 for the red, 50 for the sequence, no time bonus, 100 for the win.
        EXPECT_EQ(Coins()->GetTotalCoins() - before, c.result == GameState::Won ? 200 + 15 + 50 + 100 : 200 + 15);
        number += 2;
    }
}

// A level that cannot be built is never a dead end: a popup names the level and the reason, the
// overlay no longer starts play, and the popup's Menu button leads back.
TEST_F(LevelTest, RefusedLevelShowsItsReasonAndLeadsBackToTheMenu) {
    struct Case {
        const char* what;
        int number;
        const char* file;    // nullptr: no file at all
        const char* reason;  // what the player reads, from the start
    };
    const Case cases[] = {
        {"no file", 9, nullptr, "there is no level file"},
        {"empty grid", 2, R"({"gridSize": {"x": 0, "y": 3}, "timeLimit": 30.0, "benchSlots": 3})",
         "gridSize 0 x 3 is outside 1 x 1 .. 16 x 16"},
        {"not JSON", 3, "{\"gridSize\": ", "not valid JSON"},
        {"wrong type", 4, R"({"gridSize": {"x": 3, "y": 3}, "timeLimit": "soon"})", "timeLimit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file) content.WriteLevel(c.number, c.file);
        OpenSaved(c.number, c.file != nullptr);  // the menu would not open a level without a file
        EXPECT_EQ(level->LoadError().rfind(c.reason, 0), 0u) << level->LoadError();
        EXPECT_EQ(level->LoadError().find("Level file"), std::string::npos) << "the popup names the level itself";

        engine::GameObject* popup = world.FindObject("LevelErrorPopup");
        ASSERT_NE(popup, nullptr);
        const auto* title = popup->FindChild("Card/Title");
        const auto* reason = popup->FindChild("Card/Reason");
        ASSERT_TRUE(title && reason);
        EXPECT_EQ(title->GetComponent<engine::Text>()->text(),
                  "Level " + std::to_string(c.number) + " can't be played");
        EXPECT_EQ(reason->GetComponent<engine::Text>()->text(), level->LoadError());

        // A tap where the overlay was does not start a level that is not there.
        TapAt(engine::RectTransform::ScreenRectOf(*popup).center() + glm::vec2(0.0f, 300.0f));
        RunSeconds(1.0f);
        EXPECT_EQ(level->CurrentState(), GameState::Paused);
        EXPECT_TRUE(bench->slots.empty());

        Click("MainMenuButton");
        Step();
        EXPECT_EQ(world.activeSceneName(), game::kMainMenuScene);
    }
}

TEST_F(LevelTest, GoodLevelLoadsWithoutAnErrorPopup) {
    Open(PlayLevel(1, 1, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}));
    EXPECT_TRUE(level->LoadError().empty());
    EXPECT_EQ(world.FindObject("LevelErrorPopup"), nullptr);
    Start();
    EXPECT_EQ(level->CurrentState(), GameState::Playing);
}

// A quick click (a touchpad tap) brings the press and the release in the same frame.
TEST_F(LevelTest, QuickClickSendsTheDinosaurOff) {
    Open(PlayLevel(2, 2, {Dino(0, 1), Dino(1, 1, DinosaurColor::Blue)}, {Stage(DinosaurColor::Red, 2)}));
    Start();
    const glm::vec2 point = ScreenPoint(grid->GetWorldPosition({0, 1}));
    platform.MouseDown(point);
    platform.MouseUp(point);
    Step();
    EXPECT_EQ(taps.Lines(), (std::vector<std::string>{"moved"}));
    EXPECT_EQ(OnCell(0, 1), nullptr) << "it has left its cell";
    RunUntilIdle();
    const auto& lines = events.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "boarded Red correct"), lines.end());
}

TEST_F(LevelTest, AQuickClickOnTapToStartStartsTheLevelAndLeavesTheDinosaurUnderIt) {
    Open(PlayLevel(2, 2, {Dino(0, 1), Dino(1, 1, DinosaurColor::Blue)}, {Stage(DinosaurColor::Red, 2)}));
    const glm::vec2 point = ScreenPoint(grid->GetWorldPosition({0, 1}));
    ASSERT_TRUE(engine::EventSystem::IsPointerOverCanvasUI(point)) << "the overlay covers the dinosaur";
    platform.MouseDown(point);
    platform.MouseUp(point);
    Step();
    RunSeconds(1.0f);
    EXPECT_EQ(level->CurrentState(), GameState::Playing);
    EXPECT_TRUE(taps.Lines().empty()) << "the press belonged to the overlay";
    EXPECT_NE(OnCell(0, 1), nullptr);
}

TEST_F(LevelTest, AddedTimeFromTheWaitingPhaseResumesTheCountdown) {
    Open(PlayLevel(1, 1, {Dino(0, 0, DinosaurColor::Blue)}, {Stage(DinosaurColor::Red, 1)}, 3.0f));
    level->AddTime(2.0f);
    EXPECT_EQ(TimerText(), "5");
    level->ResumeAfterAddTime();
    EXPECT_EQ(level->CurrentState(), GameState::Playing);
    std::vector<std::string> labels;
    for (int second = 0; second < 3; ++second) {
        RunSeconds(1.0f + static_cast<float>(kFrame) * (second == 0 ? 2 : 0));
        labels.push_back(TimerText());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"4", "3", "2"}));
}

TEST_F(LevelTest, ResumeAfterAddTimeOutsideThePauseChangesNothing) {
    // Playing: the countdown keeps its rhythm (a restart would move the next tick to 1.5 s).
    Open(PlayLevel(1, 1, {Dino(0, 0, DinosaurColor::Blue)}, {Stage(DinosaurColor::Red, 1)}, 3.0f));
    Start();
    const double started = world.time();
    RunSeconds(0.5f);
    level->AddTime(5.0f);
    level->ResumeAfterAddTime();
    EXPECT_EQ(TimerText(), "8");
    ASSERT_TRUE(RunUntil([this] { return TimerText() == "7"; }, 2.0f));
    EXPECT_NEAR(world.time() - started, 1.0, 1.5 * kFrame);

    // Failed: the time is added to the label, but the level stays lost and nothing counts down.
    Open(PlayLevel(1, 1, {Dino(0, 0, DinosaurColor::Blue)}, {Stage(DinosaurColor::Red, 1)}, 1.0f), 2);
    Start();
    ASSERT_TRUE(RunUntil([this] { return OfferShown(); }));
    Click("CancelButton");
    ASSERT_EQ(level->CurrentState(), GameState::Failed);
    level->AddTime(5.0f);
    level->ResumeAfterAddTime();
    RunSeconds(2.5f);
    EXPECT_EQ(level->CurrentState(), GameState::Failed);
    EXPECT_EQ(TimerText(), "5");
    EXPECT_EQ(PopupCount("LosePopup"), 1u);
}

// ---------------------------------------------------------------------------------------------
// Boarding

class LevelBoardingTest : public LevelTest {};

TEST_F(LevelBoardingTest, WithinTheRadiusTheDinosaurJumpsAtOnceFartherItRunsToTheSphere) {
    struct Case {
        float anchorDistance;  // straight ahead of the dinosaur, towards the portal
        float runSeconds;      // before "bloop2" and the jump
        float stopDistance;    // from where it stood to where it jumps from
    };
    int number = 1;
    for (const Case& c : {Case{3.0f, 0.0f, 0.0f}, Case{8.0f, 0.5f, 3.0f}}) {
        SCOPED_TRACE("anchor " + std::to_string(c.anchorDistance) + " units away");
        Open(PlayLevel(3, 1, {Dino(1, 0), Dino(2, 0)}, {Stage(DinosaurColor::Red, 2)}), number++);
        engine::Ref<Dinosaur> d(OnCell(1, 0));
        ASSERT_TRUE(d);
        const glm::vec3 from = d->transform().position();
        const glm::vec3 ahead{0.0f, 0.0f, 1.0f};
        level->boardAnchor->transform().SetPosition(from + ahead * c.anchorDistance);
        Start();
        TapCell(1, 0);
        const uint64_t tapFrame = Frame();
        const double tappedAt = world.time();
        EXPECT_EQ(level->ActiveBoardings(), 1);
        EXPECT_EQ(d->animator->GetBool("isRunning"), c.runSeconds > 0.0f);

        ASSERT_TRUE(RunUntil([&] { return sounds.CountSince("bloop2", tapFrame) > 0; }, 2.0f));
        EXPECT_NEAR(world.time() - tappedAt, c.runSeconds, 1.5 * kFrame);
        if (c.runSeconds == 0.0f) {
            EXPECT_EQ(sounds.FirstFrame("bloop2", tapFrame), tapFrame);
        }
        ASSERT_TRUE(d);
        EXPECT_EQ(Fired(*d, "jump"), 1);
        const glm::vec3 at = d->transform().position();
        EXPECT_NEAR(glm::distance(at, from + ahead * c.stopDistance), 0.0f, 1e-3f);
        EXPECT_EQ(world.FindObject("RadiusAnchor"), nullptr);
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_FALSE(d);
        EXPECT_EQ(events.With("boarded"), (std::vector<std::string>{"boarded Red correct"}));
        events.Clear();
    }
}

TEST_F(LevelBoardingTest, BenchPassSendsMatchingDinosaursLeftmostFirstWhileTheStageHasRoom) {
    Open(PlayLevel(5, 1,
                   {Dino(0, 0, DinosaurColor::Blue), Dino(1, 0), Dino(2, 0, DinosaurColor::Green), Dino(3, 0), Dino(4, 0)},
                   {Stage(DinosaurColor::Blue, 1), Stage(DinosaurColor::Red, 2), Stage(DinosaurColor::Red, 1)}, 60.0f,
                   4));
    Start();
    events.Clear();
    for (int x = 1; x <= 4; ++x) TapCell(x, 0);
    ASSERT_TRUE(RunUntilIdle());
    std::vector<engine::Ref<Dinosaur>> seated;
    for (int slot = 0; slot < 4; ++slot) seated.emplace_back(SeatedOn(slot));
    ASSERT_TRUE(seated[0] && seated[1] && seated[2] && seated[3]);
    EXPECT_EQ(level->CurrentState(), GameState::Playing);  // a full bench, but the blue stage has room

    TapCell(0, 0);
    ASSERT_TRUE(RunUntil([this] { return !events.With("stage Red").empty(); }));
    // Room for two reds: the ones on slots 0 and 2 leave; green waits, and so does the red on slot 3.
    EXPECT_TRUE(seated[0]->isBoarding);
    EXPECT_TRUE(seated[2]->isBoarding);
    EXPECT_FALSE(bench->slots[0]->IsOccupied());
    EXPECT_FALSE(bench->slots[2]->IsOccupied());
    EXPECT_EQ(SeatedOn(1), seated[1].get());
    EXPECT_EQ(SeatedOn(3), seated[3].get());

    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(events.Lines(), (std::vector<std::string>{
                                  "bench 0: Red", "bench 1: Green", "bench 2: Red", "bench 3: Red",
                                  "boarded Blue correct", "capacity 1/1", "stage Red", "capacity 0/2",
                                  "boarded Red correct", "capacity 1/2", "boarded Red correct", "capacity 2/2",
                                  "stage Red", "capacity 0/1", "boarded Red correct", "capacity 1/1"}));
    EXPECT_EQ(SeatedOn(1), seated[1].get());
    EXPECT_EQ(level->CurrentState(), GameState::Won);
}

TEST_F(LevelBoardingTest, BenchPassSkipsASlotWhoseDinosaurIsStillWalkingToIt) {
    Open(PlayLevel(4, 1, {Dino(0, 0, DinosaurColor::Blue), Dino(1, 0), Dino(2, 0), Dino(3, 0)},
                   {Stage(DinosaurColor::Blue, 1), Stage(DinosaurColor::Red, 3)}));
    Start();
    TapCell(1, 0);
    TapCell(2, 0);
    ASSERT_TRUE(RunUntilIdle());
    TapCell(0, 0);
    ASSERT_TRUE(RunUntil([this] { return portal->GetDinosaursOnPortal() == 1; }));
    RunSeconds(1.5f);  // half a second before the red stage
    TapCell(3, 0);
    engine::Ref<Dinosaur> walker(bench->slots[2]->GetDinosaur());
    ASSERT_TRUE(walker);
    ASSERT_TRUE(RunUntil([this] { return !events.With("stage Red").empty(); }, 1.0f));

    EXPECT_FALSE(bench->slots[0]->IsOccupied());
    EXPECT_FALSE(bench->slots[1]->IsOccupied());
    EXPECT_TRUE(bench->slots[2]->IsOccupied());
    EXPECT_FALSE(bench->slots[2]->IsFull());
    EXPECT_EQ(bench->slots[2]->GetDinosaur(), walker.get());
    EXPECT_TRUE(walker->IsMoving());
    EXPECT_FALSE(walker->isBoarding);

    // Once seated it leaves at once: the stage still has room for it.
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(events.With("bench 2"), (std::vector<std::string>{"bench 2: Red"}));
    EXPECT_EQ(Last(events.With("capacity")), "capacity 3/3");
    EXPECT_EQ(level->CurrentState(), GameState::Won);
}

TEST_F(LevelBoardingTest, QuickTapsNeverOverfillAStageAndTheNewColourBoardsAtTheChange) {
    // Three quick reds for a red stage of two: the third is not sent into a full stage, it waits on
    // the bench. At the change the counter is reset before the blue stage is applied, so the bench
    // pass at the change already sees room for the waiting blue.
    Open(PlayLevel(4, 1, {Dino(0, 0), Dino(1, 0), Dino(2, 0), Dino(3, 0, DinosaurColor::Blue)},
                   {Stage(DinosaurColor::Red, 2), Stage(DinosaurColor::Blue, 1)}),
         3);
    Start();
    events.Clear();
    for (int x = 0; x < 4; ++x) TapCell(x, 0);
    EXPECT_EQ(taps.Lines(), (std::vector<std::string>{"moved", "moved", "moved", "moved"}));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(events.Lines(), (std::vector<std::string>{"bench 0: Red", "bench 1: Blue", "boarded Red correct",
                                                        "capacity 1/2", "boarded Red correct", "capacity 2/2",
                                                        "stage Blue", "capacity 0/1", "boarded Blue correct",
                                                        "capacity 1/1"}));
    EXPECT_EQ(level->CurrentState(), GameState::Won);
    EXPECT_EQ(SavedLevel(), 4);
    EXPECT_EQ(PopupCount("WinPopup"), 1u);
    EXPECT_EQ(PopupCount("LosePopup"), 0u);
    EXPECT_NE(SeatedOn(0), nullptr);  // the third red stays: no red stage is left
}

}  // namespace
}  // namespace game_test
