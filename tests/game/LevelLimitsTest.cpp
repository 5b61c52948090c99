// Level files the game cannot play soundly: it refuses them as the level editor does, with the
// editor's own line in the refused-level popup, and plays on what it can play.
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

class LevelLimitsTest : public PlayFixture {};

// The 2 x 2 board of every case: one red dinosaur at (0, 1), one stage of red, capacity 1.
std::string LevelFile(const std::string& dinosaurs, const std::string& holes, const std::string& stages,
                      const std::string& timeLimit) {
    return R"({"levelNumber": 1, "gridSize": {"x": 2, "y": 2}, "invalidCells": [)" + holes +
           R"(], "dinosaurs": [)" + dinosaurs + R"(], "tunnels": [], "busSequence": [)" + stages +
           R"(], "timeLimit": )" + timeLimit + R"(, "benchSlots": 3})";
}
const std::string kRed = R"({"x": 0, "y": 1, "color": 0, "isHidden": false})";
const std::string kStage = R"({"color": 0, "arrivalOrder": 0, "capacity": 1})";

TEST_F(LevelLimitsTest, LevelTheEditorRefusesShowsItsLineAndNeverStarts) {
    struct Case {
        const char* what;
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {"negative time limit", LevelFile(kRed, "", kStage, "-5.0"), "Time limit must be greater than 0"},
        {"no time at all", LevelFile(kRed, "", kStage, "0.0"), "Time limit must be greater than 0"},
        {"no stages", LevelFile(kRed, "", "", "30.0"), "Level must have at least one ship"},
        {"negative capacity", LevelFile(kRed, "", R"({"color": 0, "arrivalOrder": 0, "capacity": -3})", "30.0"),
         "Stage 1 has capacity -3"},
        {"empty stage", LevelFile(kRed, "", R"({"color": 0, "arrivalOrder": 0, "capacity": 0})", "30.0"),
         "Stage 1 has capacity 0"},
        {"dinosaur colour 99", LevelFile(R"({"x": 0, "y": 1, "color": 99, "isHidden": false})", "", kStage, "30.0"),
         "Dinosaur at (0, 1) has colour 99, not one of the five (0 to 4)"},
        {"stage colour 5", LevelFile(kRed, "", R"({"color": 5, "arrivalOrder": 0, "capacity": 1})", "30.0"),
         "Stage 1 has colour 5, not one of the five (0 to 4)"},
        {"dinosaur off the board", LevelFile(R"({"x": 2, "y": 1, "color": 0, "isHidden": false})", "", kStage, "30.0"),
         "Dinosaur at (2, 1) is outside the 2 x 2 grid"},
        {"dinosaur on a hole", LevelFile(kRed, R"({"x": 0, "y": 1})", kStage, "30.0"),
         "Dinosaur at (0, 1) stands on a hole"},
        {"stacked dinosaurs", LevelFile(kRed + ", " + kRed + ", " + kRed, "", kStage, "30.0"),
         "3 objects on cell (0, 1)"},
        {"board past the limit",
         R"({"gridSize": {"x": 17, "y": 16}, "dinosaurs": [{"x": 0, "y": 1, "color": 0}], "busSequence": [{"color": 0, "capacity": 1}], "timeLimit": 30.0, "benchSlots": 3})",
         "gridSize 17 x 16 is outside 1 x 1 .. 16 x 16"},
        // Every broken rule counts; the first one is read, the rest are counted.
        {"several faults", LevelFile(kRed, "", R"({"color": 7, "arrivalOrder": 0, "capacity": -1})", "-100.0"),
         "Time limit must be greater than 0 (and 2 more)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        content.WriteLevel(1, c.file);
        OpenSaved(1);
        EXPECT_EQ(level->LoadError(), c.reason);
        engine::GameObject* popup = world.FindObject("LevelErrorPopup");
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->FindChild("Card/Title")->GetComponent<engine::Text>()->text(), "Level 1 can't be played");
        EXPECT_EQ(popup->FindChild("Card/Reason")->GetComponent<engine::Text>()->text(), c.reason);

        // Taps where the overlay and the board would be start nothing: nothing was built.
        TapAt(engine::RectTransform::ScreenRectOf(*popup).center() + glm::vec2(0.0f, 300.0f));
        TapAt(engine::RectTransform::ScreenRectOf(*popup).center() - glm::vec2(0.0f, 300.0f));
        RunSeconds(1.0f);
        EXPECT_EQ(level->CurrentState(), GameState::Paused);
        EXPECT_TRUE(world.FindObjectsOfType<game::Dinosaur>().empty());
        EXPECT_TRUE(bench->slots.empty());

        Click("MainMenuButton");
        Step();
        EXPECT_EQ(world.activeSceneName(), game::kMainMenuScene);
    }
}

// What the game plays soundly is played as before: colour counts that do not match the stages, and
// a dinosaur of a colour no stage takes.
TEST_F(LevelLimitsTest, FaultsTheGamePlaysThroughStillPlay) {
    const std::string green = R"({"x": 1, "y": 1, "color": 1, "isHidden": false})";
    const std::string surplusRed = R"({"x": 1, "y": 0, "color": 0, "isHidden": false})";
    content.WriteLevel(1, LevelFile(kRed + ", " + green + ", " + surplusRed, "", kStage, "30.0"));
    OpenSaved(1);
    EXPECT_EQ(level->LoadError(), "");
    EXPECT_EQ(world.FindObject("LevelErrorPopup"), nullptr);
    Start();
    TapCell(1, 0);
    ASSERT_TRUE(RunUntil([this] { return level->CurrentState() != GameState::Playing; }));
    EXPECT_EQ(level->CurrentState(), GameState::Won);
}

// The largest board the limit allows opens and plays.
TEST_F(LevelLimitsTest, BoardAtTheLimitPlays) {
    content.WriteLevel(1, R"({"gridSize": {"x": 16, "y": 16}, "dinosaurs": [{"x": 15, "y": 15, "color": 0}], "busSequence": [{"color": 0, "capacity": 1}], "timeLimit": 30.0, "benchSlots": 3})");
    OpenSaved(1);
    EXPECT_EQ(level->LoadError(), "");
    Start();
    TapCell(15, 15);
    ASSERT_TRUE(RunUntil([this] { return level->CurrentState() != GameState::Playing; }));
    EXPECT_EQ(level->CurrentState(), GameState::Won);
}

}  // namespace
}  // namespace game_test
