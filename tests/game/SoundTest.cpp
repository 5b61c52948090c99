// The sound controller: names, volumes, the player pool and the level music.
#include <gtest/gtest.h>

#include <set>

#include "engine/AudioLibrary.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "game/core/SoundController.h"
#include "platform/headless/HeadlessPlatform.h"

using namespace game;

namespace {

// Makes a silent mono clip at 1000 samples a second, so a length in seconds turns straight into a
// sample count: 0.2 s gives 200 zeros.
std::shared_ptr<engine::AudioClip> Clip(const std::string& name, float seconds) {
    return engine::AudioClip::Create(name, std::vector<float>(static_cast<size_t>(seconds * 1000), 0.0f), 1, 1000);
}

class SoundTest : public ::testing::Test {
protected:
    // The build scope stays open until the return, so the sounds and volumes are in place before
    // the controller reads them. The duplicate-name test relies on this: it finds the warning
    // right after this call, with no frame run.
    SoundController* Make(std::vector<Sound> sounds, float master = 1, float sfx = 1, float ui = 1) {
        engine::World::BuildScope build(world);
        auto* s = world.CreateObject("Sound")->AddComponent<SoundController>();
        s->sounds = std::move(sounds);
        s->masterVolume = master;
        s->sfxVolume = sfx;
        s->uiVolume = ui;
        return s;
    }
    // Declared before the platform, which holds a reference to it and so must be destroyed first.
    engine::World world;
    platform::HeadlessPlatform run{world};
};

}  // namespace

TEST_F(SoundTest, VolumeIsTheProductOfTheFactors) {
    // As an effect the sound plays at 0.5 (own) x 0.5 (master) x 0.8 (sfx) = 0.2. With the flag
    // true the ui factor 1.0 replaces sfx, which gives 0.25.
    SoundController* s = Make({{"pop", Clip("pop", 0.2f), 0.5f}}, 0.5f, 0.8f, 1.0f);
    s->PlaySound("pop", false);
    ASSERT_EQ(s->activeAudioSources.size(), 1u);
    EXPECT_FLOAT_EQ(s->activeAudioSources[0]->volume, 0.2f);
    s->PlaySound("pop", true);
    EXPECT_FLOAT_EQ(s->activeAudioSources[1]->volume, 0.25f);
}

TEST_F(SoundTest, PoolGrowsOnDemandAndEveryPlayerComesBack) {
    SoundController* s = Make({{"pop", Clip("pop", 0.1f)}});
    // No frame runs between the calls, so no player can finish and be reused: eleven sounds need
    // eleven players.
    for (int i = 0; i < 11; ++i) s->PlaySound("pop");
    EXPECT_EQ(s->activeAudioSources.size(), 11u);
    run.RunSeconds(0.5f);
    EXPECT_EQ(s->activeAudioSources.size(), 0u);
    EXPECT_EQ(s->audioSourcePool.size(), 11u);
    EXPECT_EQ(s->gameObject().GetComponents<engine::AudioSource>().size(), 11u);
}

TEST_F(SoundTest, UnknownAndDuplicateNamesAreReported) {
    // Capture has to begin before the controller is built, because duplicates are reported during
    // the build.
    engine::ScopedLogCapture log;
    SoundController* s = Make({{"pop", Clip("a", 0.1f)}, {"pop", Clip("b", 0.1f)}});
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "Duplicate sound name found: pop"));
    // The first entry wins. The key is the sound's name, so the clips carry different names to
    // tell the two entries apart.
    EXPECT_EQ(s->soundDictionary.at("pop").clip->name, "a");
    s->PlaySound("nope");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "Sound not found: nope"));
    s->PlayBGM("nada");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "BGM sound not found: nada"));
    EXPECT_TRUE(s->activeAudioSources.empty());
}

TEST_F(SoundTest, MusicRestartsOnTheFrontPlayerAndANonLoopingTrackEnds) {
    SoundController* s = Make({{"bgm1", Clip("bgm1", 5.0f), 1, 1, true}, {"bgm2", Clip("bgm2", 0.5f)}});
    s->PlayBGM("bgm1");
    engine::Ref<engine::AudioSource> first = s->currentBGM;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->loop);
    s->PlayBGM("bgm1");
    // The old player joins the back of the pool and the new one comes from the front, so a restart
    // changes players.
    EXPECT_NE(s->currentBGM, first);  // the front of the pool took over
    EXPECT_EQ(s->audioSourcePool.back(), first);
    EXPECT_FALSE(first->isPlaying());

    s->PlayBGM("bgm2");  // not marked loop: plays once and goes back
    run.RunSeconds(1.0f);
    // Empty also proves that the looping bgm1 player was given back when bgm2 replaced it, since
    // it would never end by itself.
    EXPECT_TRUE(s->activeAudioSources.empty());
}

TEST_F(SoundTest, LevelMusicIsOneOfTheFourTracksEachAboutEquallyOften) {
    std::vector<Sound> sounds;
    for (int i = 1; i <= 4; ++i) sounds.push_back({"bgm" + std::to_string(i), Clip("bgm" + std::to_string(i), 1), 1, 1, true});
    SoundController* s = Make(sounds);
    // A fixed seed repeats the same 400 draws on every run, so the count check below cannot fail
    // by chance.
    engine::Random::InitState(7);
    std::map<std::string, int> seen;
    for (int i = 0; i < 400; ++i) {
        s->PlayLevelBGM();
        ASSERT_TRUE(s->currentBGM);
        ++seen[s->currentBGM->clip->name];
    }
    ASSERT_EQ(seen.size(), 4u);
    // An even split is 100 plays each. The bound of 60 allows for random spread but still catches
    // a track that is rarely chosen.
    for (auto& [name, count] : seen) EXPECT_GT(count, 60) << name;
}
