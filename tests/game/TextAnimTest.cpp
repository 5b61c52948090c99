// The typed title: one pop and one sound per visible letter, blanks at no cost, the end raised once
// and the menu's buttons brought in by it; a restart keeps the whole title.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/scenes/Scenes.h"
#include "game/templates/PlayTemplates.h"
#include "game/ui/TextAnim.h"
#include "platform/headless/HeadlessPlatform.h"
#include "tests/game/PlayFixture.h"

namespace {

// Runs the typing effect on a one-label scene, frame by frame. Each test calls Open with a title,
// then StartTypewriterEffect, and steps the headless platform until typing ends. The results are
// read from the label's text and letter scales, the sound log, the order list and the animator's
// fired triggers.
class Typewriter : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AudioDevice::SetAudioDevice(&sounds);
        // The builder runs at each load, not here. It reads text and overwrites title and anim, so
        // both are null until the first Open.
        world.RegisterScene("Title", [this](engine::World& w) {
            engine::GameObject* canvas = game::ui::Canvas(w, "Canvas");
            title = game::ui::Label(w, canvas, "Title", game::ui::kCentre, {0, 0}, {400, 100}, text, 60.0f);
            engine::GameObject* o = w.CreateObject("Typer");
            anim = o->AddComponent<game::TextAnim>();
            anim->textMesh = title;
            anim->animator = o->AddComponent<engine::Animator>();
            anim->popSound = engine::AudioClip::Create("pop", std::vector<float>(100, 0.1f), 1, 44100);
        });
    }
    // The audio device is set globally while sounds belongs to this fixture, so it has to be
    // detached before the fixture is destroyed.
    void TearDown() override { engine::AudioDevice::SetAudioDevice(nullptr); }
    // The text must be stored before the load, because the scene builder copies it into the label.
    // The handler is added after the load, since each load makes a new TextAnim. An order of
    // exactly {"complete"} therefore proves two things: the end was raised once, and showControls
    // was not yet pending at that moment.
    void Open(std::string t) {
        text = std::move(t);
        world.LoadSceneNow("Title");
        platform.Step();
        anim->OnTypewriterComplete.Add([this] {
            order.push_back("complete");
            if (anim->animator->GetTriggerPending("showControls")) order.push_back("controls too early");
        });
    }
    int Fired() const {
        int n = 0;
        for (const auto& t : anim->animator->firedTriggers()) n += t == "showControls";
        return n;
    }
    // The condition is tested before the first step and again after the last, so one that already
    // holds costs no frame and one met on the final frame still counts. The limit is in game time,
    // so a title that never gets there fails instead of hanging.
    template <class F>
    bool RunUntil(F done, float seconds = 10.0f) {
        const double end = world.time() + seconds;
        while (!done() && world.time() < end) platform.Step();
        return done();
    }
    bool RunUntilDone(float seconds = 10.0f) {
        const double end = world.time() + seconds;
        while (anim->IsTyping() && world.time() < end) platform.Step();
        return !anim->IsTyping();
    }

    game_test::SoundLog sounds;
    engine::World world;
    // Built from world, so it must stay declared after it.
    platform::HeadlessPlatform platform{world};
    std::string text;
    engine::Text* title = nullptr;
    game::TextAnim* anim = nullptr;
    std::vector<std::string> order;
};

TEST_F(Typewriter, PopsEachVisibleLetterWithASoundAndSkipsBlanks) {
    Open("A B");
    anim->StartTypewriterEffect();
    // No frame has run yet: the first letter has to appear inside the start call itself.
    EXPECT_EQ(title->text(), "A");
    EXPECT_FLOAT_EQ(title->characterScale(0), 1.5f) << "drawn at full pop size at first";
    platform.Step();
    EXPECT_LT(title->characterScale(0), 1.5f);
    EXPECT_GT(title->characterScale(0), 1.0f);
    ASSERT_TRUE(RunUntil([&] { return title->text() != "A"; }));
    EXPECT_EQ(title->text(), "A B") << "the blank and the B come in the same frame";
    ASSERT_TRUE(RunUntilDone());
    EXPECT_EQ(sounds.CountSince("pop"), 2);
    EXPECT_FLOAT_EQ(title->characterScale(0), 1.0f);
    // Scales are indexed by character with blanks included, so in "A B" the B is 2, not 1.
    EXPECT_FLOAT_EQ(title->characterScale(2), 1.0f);
    EXPECT_EQ(order, std::vector<std::string>{"complete"});
    EXPECT_EQ(Fired(), 1);
}

TEST_F(Typewriter, AnEmptyTitleEndsAtOnce) {
    Open("");
    anim->StartTypewriterEffect();
    // There is no step before these checks, so an empty title has to complete within the start
    // call.
    EXPECT_FALSE(anim->IsTyping());
    EXPECT_EQ(order, std::vector<std::string>{"complete"});
    EXPECT_EQ(Fired(), 1);
    EXPECT_EQ(sounds.CountSince("pop"), 0);
}

TEST_F(Typewriter, ARestartWhileTypingTypesTheWholeTitleAgain) {
    Open("Quarry");
    anim->StartTypewriterEffect();
    // Stopping at "Qua" makes the label hold only part of the title. A restart that took its text
    // from the label would end at "Qua" instead of "Quarry".
    ASSERT_TRUE(RunUntil([&] { return title->text() == "Qua"; }));
    anim->StartTypewriterEffect();
    EXPECT_EQ(title->text(), "Q");
    ASSERT_TRUE(RunUntilDone());
    EXPECT_EQ(title->text(), "Quarry");
    EXPECT_EQ(Fired(), 1) << "the first run was stopped before its end";
}

// The real menu: buttons unseen until the title is typed, then in; the dinosaurs' own moves.
class MenuTitle : public game_test::PlayFixture {};

TEST_F(MenuTitle, BringsInEveryButtonWhenTheTitleIsTyped) {
    world.LoadSceneNow(game::kMainMenuScene);
    Step();
    std::vector<engine::Selectable*> controls;
    for (engine::Selectable* s : world.FindObjectsOfType<engine::Selectable>()) controls.push_back(s);
    ASSERT_GE(controls.size(), 3u);
    for (auto* c : controls) EXPECT_FLOAT_EQ(engine::CanvasGroup::EffectiveAlpha(c->gameObject()), 0.0f) << c->gameObject().name();
    auto* title = world.FindObject("Title")->GetComponent<engine::Text>();
    EXPECT_NE(title->text(), "Quarry Leap") << "typing";
    ASSERT_TRUE(RunUntil([&] { return title->text() == "Quarry Leap"; }, 5.0f));
    // The text is whole as soon as the last letter appears; the extra second leaves time for that
    // letter's pop and for the controls to come in.
    RunSeconds(1.0f);
    for (auto* c : controls) EXPECT_FLOAT_EQ(engine::CanvasGroup::EffectiveAlpha(c->gameObject()), 1.0f) << c->gameObject().name();
    // "Quarry Leap" has 11 characters, one of them a space, which leaves 10 pops.
    EXPECT_EQ(sounds.CountSince("pop"), 10) << "one per visible letter";
}

// A press on an empty spot, or the back key, while the title types: the whole title at once and the
// controls come in, without waiting for the last letter; the key does not quit the game.
TEST_F(MenuTitle, APressOrTheBackKeyWhileTypingShowsTheControlsAtOnce) {
    for (const bool key : {false, true}) {
        SCOPED_TRACE(key ? "back key" : "press");
        // Reloading gives the second pass a title that is typing afresh; otherwise the first pass
        // would have finished it.
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
        RunSeconds(0.3f);
        auto* title = world.FindObject("Title")->GetComponent<engine::Text>();
        // Guards the test: if the title were already complete, the input would have nothing to cut
        // short.
        ASSERT_NE(title->text(), "Quarry Leap") << "still typing";
        if (key) {
            world.input().QueueKey(engine::Key::Back);
            Step();
        } else {
            TapAt({5.0f, 5.0f});
        }
        Step();
        EXPECT_EQ(title->text(), "Quarry Leap");
        RunSeconds(0.5f);
        // Looked up again in each pass, because the reload replaced the menu's objects.
        for (engine::Selectable* c : world.FindObjectsOfType<engine::Selectable>())
            EXPECT_FLOAT_EQ(engine::CanvasGroup::EffectiveAlpha(c->gameObject()), 1.0f) << c->gameObject().name();
        EXPECT_FALSE(world.IsQuitRequested());
    }
}

TEST_F(MenuTitle, EachMenuDinosaurPlaysItsOwnMove) {
    struct Case {
        int animType;
        std::vector<std::string> fired;
    };
    world.LoadSceneNow(game::kMainMenuScene);
    Step();
    const auto looks = world.FindObjectsOfType<game::DinoAnimUI>();
    ASSERT_EQ(looks.size(), 3u);
    for (const Case& c : {Case{0, {}}, Case{1, {"dead"}}, Case{2, {"LookAround"}}, Case{7, {}}})
        for (game::DinoAnimUI* look : looks)
            if (look->animType == c.animType) {
                EXPECT_EQ(look->animator->firedTriggers(), c.fired) << c.animType;
            }
    // Every kind the menu does not show is checked on a copy of its first dinosaur.
    for (const Case& c : {Case{0, {}}, Case{1, {"dead"}}, Case{2, {"LookAround"}}, Case{7, {}}}) {
        engine::GameObject* o = world.CreateObject("Copy");
        auto* look = o->AddComponent<game::DinoAnimUI>();
        look->animator = o->AddComponent<engine::Animator>();
        look->animType = c.animType;
        // Both animator and animType are set before this frame, in which the component picks its
        // trigger. Kinds 0 and 7 must leave the list empty.
        Step();
        EXPECT_EQ(look->animator->firedTriggers(), c.fired) << c.animType;
    }
}

}  // namespace
