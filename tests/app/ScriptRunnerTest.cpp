// The scripted runner's lines for what a script alone cannot bring about.
#include <sstream>

#include "app/ScriptRunner.h"
#include "tests/game/PlayFixture.h"

namespace game_test {
namespace {

class ScriptRunnerTest : public PlayFixture {};

// Every tapped dinosaur goes to the portal only when the stage takes its colour, so play never
// boards a wrong one; the portal still reports it, and the runner must print it in its own form.
TEST_F(ScriptRunnerTest, AWrongColourBoardingPrintsItsColourAndTheStage) {
    content.WriteLevel(1, game::LevelJson::ToJson(PlayLevel(2, 2, {Dino(0, 0), Dino(1, 0, DinosaurColor::Blue)},
                                                              {Stage(DinosaurColor::Red, 2)}),
                                                    true));
    engine::Settings::SetInt(game::GameManager::LEVEL_KEY, 1);
    std::ostringstream out;
    app::ScriptRunner runner(world, platform, out);
    ASSERT_TRUE(runner.OpenLevel()) << out.str();
    auto* portal = world.FindFirstObjectOfType<game::PortalController>();
    ASSERT_NE(portal, nullptr);
    out.str("");
    portal->ProcessDinosaurBoarding(DinosaurColor::Blue);
    EXPECT_EQ(out.str(), "boarded Blue wrong (stage Red)\n");
}

}  // namespace
}  // namespace game_test
