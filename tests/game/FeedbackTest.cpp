// The texts rising over the portal: praise or correction for each boarding, the coins it paid, their
// rise, growth and fade, and what an empty message list does.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/ColorMatchFeedback.h"
#include "tests/game/PlayFixture.h"

namespace {

using game::DinosaurColor;

// Tests reach the scene through `feedback`, so each one calls OpenRedLevel first. Texts are
// recognised by the name of their object, which both the template's texts and the made ones must
// carry.
class Feedback : public game_test::PlayFixture {
protected:
    // Two red dinosaurs and a red stage of two, so each tap in these tests is a right-colour
    // boarding. Opening again replaces the scene, and `feedback` is looked up afresh so that it
    // doesn't point into the old one.
    void OpenRedLevel() {
        Open(game_test::PlayLevel(2, 1, {game_test::Dino(0, 0, DinosaurColor::Red), game_test::Dino(1, 0, DinosaurColor::Red)},
                                  {game_test::Stage(DinosaurColor::Red, 2)}));
        feedback = world.FindFirstObjectOfType<game::ColorMatchFeedback>();
        ASSERT_NE(feedback, nullptr);
    }
    // The texts up now.
    std::vector<engine::Text*> Texts() const {
        std::vector<engine::Text*> out;
        for (engine::Text* t : world.FindObjectsOfType<engine::Text>())
            if (t->gameObject().name() == "Feedback Text") out.push_back(t);
        return out;
    }
    engine::Text* Find(const std::string& text) const {
        for (engine::Text* t : Texts())
            if (t->text() == text) return t;
        return nullptr;
    }
    // Until the first text appears.
    bool WaitForText() {
        return RunUntil([this] { return !Texts().empty(); }, 10.0f);
    }
    game::ColorMatchFeedback* feedback = nullptr;
};

// The tests accept whichever message of the list was shown, so they don't depend on how one is
// picked.
bool OneOf(const std::string& text, const std::vector<std::string>& list) {
    for (const std::string& s : list)
        if (s == text) return true;
    return false;
}

TEST_F(Feedback, ARightColourBoardingPraisesAndShowsTheCoinsPaid) {
    struct Case {
        int coinsPerDinosaur;
        const char* coins;
    };
    // A boarding here pays 5 on top of coinsPerDinosaur: 10 gives 15 and 20 gives 25.
    for (const Case c : {Case{10, "+15 Coins!"}, Case{20, "+25 Coins!"}}) {
        SCOPED_TRACE(c.coins);
        OpenRedLevel();
        // Set after the level opens, because each pass has its own scene, and before the tap that
        // pays.
        world.FindFirstObjectOfType<game::CoinsRewardsSystem>()->coinsPerDinosaur = c.coinsPerDinosaur;
        Start();
        TapCell(0, 0);
        ASSERT_TRUE(WaitForText());
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 2u);
        engine::Text* praise = texts[0];
        EXPECT_TRUE(OneOf(praise->text(), feedback->successMessages)) << praise->text();
        const auto quads = praise->GetCharacterQuads();
        ASSERT_FALSE(quads.empty());
        // Only red, green and blue are compared, so the fade can't affect the result.
        EXPECT_EQ(glm::vec3(quads[0].color), glm::vec3(0, 1, 0)) << "green letters";
        engine::Text* coins = Find(c.coins);
        ASSERT_NE(coins, nullptr) << texts[1]->text();
        EXPECT_GT(coins->transform().position().y, praise->transform().position().y) << "above the praise";
        // Grown to the praise's and the coins' sizes near the end.
        RunSeconds(1.4f);
        // Eased growth at 1.4 of 1.5 s is about 0.987, which gives 1.184 here and 1.086 for the
        // coins, both within 0.02. Linear growth would give 1.12 here and fail.
        EXPECT_NEAR(praise->transform().localScale.x, 1.2f, 0.02f);
        EXPECT_NEAR(coins->transform().localScale.x, 1.1f, 0.02f);
        RunSeconds(0.2f);
        EXPECT_TRUE(Texts().empty()) << "gone after 1.5 s";
    }
}

// Two boardings close together: one praise at a time and one running total of coins, never a heap
// of texts over each other; the total starts again once the last one is gone.
TEST_F(Feedback, BoardingsCloseTogetherShowOnePraiseAndARunningTotal) {
    OpenRedLevel();
    Start();
    TapCell(0, 0);
    TapCell(1, 0);
    ASSERT_TRUE(RunUntil([this] { return Find("+30 Coins!") != nullptr; }, 10.0f)) << "the second boarding's coins join the first's";
    Step();
    const auto texts = Texts();
    std::vector<std::string> shown;
    // A replaced text can still be found while it waits to be destroyed, so those are left out of
    // the count.
    for (engine::Text* t : texts)
        if (!t->gameObject().IsPendingDestroy()) shown.push_back(t->text());
    ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
    EXPECT_TRUE(OneOf(shown[0], feedback->successMessages) || OneOf(shown[1], feedback->successMessages));
    EXPECT_EQ(Find("+15 Coins!"), nullptr);
}

TEST_F(Feedback, IsHalfWayUpHalfGrownAndHalfFadedAtThreeQuartersOfASecond) {
    OpenRedLevel();
    // Called directly, without a boarding, so this is the only text and its time starts here.
    feedback->ShowSequenceCompletedFeedback({0.0f, 0.0f, 6.0f});
    ASSERT_EQ(Texts().size(), 1u);
    engine::Text* text = Texts()[0];
    const float startY = text->transform().position().y;
    EXPECT_FLOAT_EQ(text->transform().localScale.x, 0.0f);
    RunSeconds(0.75f);
    // 0.75 s is half of the 1.5 s life, where the ease curve gives 0.5: 25 of 50 pixels, and a
    // scale of 0.75 out of a full 1.5.
    EXPECT_NEAR(text->transform().position().y - startY, 25.0f, 1.5f) << "a screen canvas rises 50 pixels in all";
    EXPECT_NEAR(text->transform().localScale.x, 0.75f, 0.05f);
    EXPECT_NEAR(engine::CanvasGroup::EffectiveAlpha(text->gameObject()), 0.5f, 0.04f);
}

TEST_F(Feedback, AWrongColourGetsACorrectionInRed) {
    OpenRedLevel();
    // All twelve come within one frame, the hardest case for replacing; the step after them lets
    // the replaced texts go before the count.
    for (int i = 0; i < 12; ++i)
        feedback->ShowColorMatchFeedback({0.0f, 0.0f, 6.0f}, false, DinosaurColor::Blue, DinosaurColor::Red);
    Step();
    ASSERT_EQ(Texts().size(), 1u) << "each correction takes the place of the one before";
    for (engine::Text* t : Texts()) {
        EXPECT_TRUE(OneOf(t->text(), feedback->incorrectMessages)) << t->text();
        EXPECT_EQ(glm::vec3(t->GetCharacterQuads().at(0).color), glm::vec3(1, 0, 0));
    }
    RunSeconds(1.6f);
    for (engine::Text* t : Texts()) ADD_FAILURE() << "still up: " << t->text();
    // Without a template the text is made: red at the top of each letter, white at its foot.
    feedback->feedbackPrefab = {};
    feedback->ShowIncorrectFeedback({0.0f, 0.0f, 6.0f}, DinosaurColor::Blue, DinosaurColor::Red);
    ASSERT_EQ(Texts().size(), 1u);
    RunSeconds(0.5f);
    const auto quads = Texts()[0]->GetCharacterQuads();
    ASSERT_FALSE(quads.empty());
    EXPECT_EQ(glm::vec3(quads[0].color), glm::vec3(1, 0, 0));
    EXPECT_EQ(glm::vec3(quads[0].bottomColor), glm::vec3(1.0f));
    EXPECT_FLOAT_EQ(Texts()[0]->fontSize, 24.0f);
}

TEST_F(Feedback, AnEmptyMessageListShowsNoTextAndKeepsTheCoins) {
    OpenRedLevel();
    // Cleared on the open scene's component, before the boarding that would pick from it.
    feedback->successMessages.clear();
    auto* ledger = world.FindFirstObjectOfType<game::CoinsRewardsSystem>();
    // The check is on the difference, so coins already held don't matter.
    const int before = ledger->GetTotalCoins();
    Start();
    TapCell(0, 0);
    ASSERT_TRUE(WaitForText());
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text(), "+15 Coins!");
    EXPECT_EQ(ledger->GetTotalCoins(), before + 15);
}

TEST(FeedbackCurve, FlatKeysEaseInAndOut) {
    // Between flat keys at (0, 0) and (1, 1) the curve is 3u² - 2u³; at u = 0.25 that is 0.1875 -
    // 0.03125 = 0.15625.
    const auto curve = game::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    for (const float u : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f})
        EXPECT_NEAR(curve.Evaluate(u), 3 * u * u - 2 * u * u * u, 1e-5f) << u;
    // Outside the keys the curve holds its end values instead of following the cubic, which at 2
    // would give -4.
    EXPECT_FLOAT_EQ(curve.Evaluate(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 1.0f);
}

}  // namespace
