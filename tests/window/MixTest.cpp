// The mix: every sound of the game at once stays under full scale, and a sound alone is heard as made.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/World.h"
#include "platform/assets/Sounds.h"
#include "platform/sdl/MixerAudio.h"

namespace {

constexpr int kFullScale = 32767;

// Every clip of the game: each effect and popup sound `copies` times over (overlapping players of
// the sound pool), the music loops once each.
struct Crowd {
    std::vector<std::shared_ptr<engine::AudioClip>> clips;
    std::vector<bool> loops;
};
Crowd LoudestCase(int copies) {
    Crowd crowd;
    for (const std::string& name : assets::ClipNames()) {
        const auto clip = assets::MakeClip(name);
        const bool music = assets::IsMusic(name);
        for (int i = 0; i < (music ? 1 : copies); ++i) {
            crowd.clips.push_back(clip);
            crowd.loops.push_back(music);
        }
    }
    return crowd;
}

int Peak(const std::vector<int16_t>& pcm) {
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// ---- the mixing code itself, without a device ----------------------------------------------------

TEST(SoundMix, EverySoundAtOnceAtFullVolumeStaysUnderFullScale) {
    const Crowd crowd = LoudestCase(3);
    platform::SoundMix mix(22050, 1);
    for (size_t i = 0; i < crowd.clips.size(); ++i)
        ASSERT_NE(mix.Play(platform::MixerAudio::Convert(*crowd.clips[i], 22050, 1, 1.0f), 1.0f, crowd.loops[i]), 0);
    std::vector<int16_t> out;
    std::vector<int16_t> block(512);
    for (int b = 0; b < 22050 * 3 / 512; ++b) {  // three seconds, as the device asks for it
        mix.Render(block.data(), block.size());
        out.insert(out.end(), block.begin(), block.end());
    }
    const int peak = Peak(out);
    EXPECT_LE(peak, static_cast<int>(platform::SoundMix::kCeiling * kFullScale) + 1);
    EXPECT_LT(peak, kFullScale);
    // Held under the ceiling, not turned down to a whisper.
    EXPECT_GT(peak, kFullScale / 2);
}

TEST(SoundMix, ASoundAloneIsHeardAsMadeAtItsVolume) {
    for (const char* name : {"pop", "thud", "win", "bgm3"}) {
        const auto clip = assets::MakeClip(name);
        const std::vector<int16_t> pcm = platform::MixerAudio::Convert(*clip, 22050, 1, 1.0f);
        for (float volume : {1.0f, 0.4f}) {
            platform::SoundMix mix(22050, 1);
            ASSERT_NE(mix.Play(pcm, volume, false), 0);
            std::vector<int16_t> out(pcm.size() + 100);
            mix.Render(out.data(), out.size());
            int worst = 0;
            for (size_t i = 0; i < pcm.size(); ++i)
                worst = std::max(worst, std::abs(out[i] - static_cast<int>(std::lround(pcm[i] * volume))));
            EXPECT_LE(worst, 1) << name << " at volume " << volume;
            for (size_t i = pcm.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << name << ": silence after the end";
        }
    }
}

TEST(SoundMix, AfterALoudMomentTheLevelComesBack) {
    const auto pop = assets::MakeClip("pop");
    const std::vector<int16_t> pcm = platform::MixerAudio::Convert(*pop, 22050, 1, 1.0f);
    platform::SoundMix mix(22050, 1);
    for (int i = 0; i < 8; ++i) mix.Play(pcm, 1.0f, false);  // eight at once: held down hard
    std::vector<int16_t> out(22050);
    mix.Render(out.data(), out.size());  // one second: the pops end, the limiter lets go
    ASSERT_NE(mix.Play(pcm, 1.0f, false), 0);
    out.assign(pcm.size(), 0);
    mix.Render(out.data(), out.size());
    EXPECT_EQ(Peak(out), Peak(pcm));
}

TEST(SoundMix, VoicesStopPauseAndHold) {
    const std::vector<int16_t> tone(2000, 10000);
    platform::SoundMix mix(22050, 1);
    const int a = mix.Play(tone, 1.0f, true);
    const int b = mix.Play(tone, 0.5f, true);
    std::vector<int16_t> out(10);
    mix.Render(out.data(), out.size());
    EXPECT_EQ(out[5], 15000);
    mix.SetPaused(a, true);
    mix.Render(out.data(), out.size());
    EXPECT_EQ(out[5], 5000);
    mix.SetHeld(true);  // the window lost focus: nothing plays, nothing moves on
    mix.Render(out.data(), out.size());
    EXPECT_EQ(out[5], 0);
    mix.SetHeld(false);
    mix.SetPaused(a, false);
    mix.SetVolume(b, 0.25f);
    mix.Render(out.data(), out.size());
    EXPECT_EQ(out[5], 12500);
    mix.Stop(a);
    mix.Stop(b);
    EXPECT_FALSE(mix.IsPlaying(a));
    mix.Render(out.data(), out.size());
    EXPECT_EQ(out[5], 0);
    // A sound that runs out ends by itself; a loop goes round.
    const int once = mix.Play(std::vector<int16_t>(5, 100), 1.0f, false);
    const int round = mix.Play(std::vector<int16_t>{1, 2, 3}, 1.0f, true);
    out.assign(7, 0);
    mix.Render(out.data(), out.size());
    EXPECT_EQ(out, (std::vector<int16_t>{101, 102, 103, 101, 102, 3, 1}));
    EXPECT_FALSE(mix.IsPlaying(once));
    EXPECT_TRUE(mix.IsPlaying(round));
}

// A loop switched off ends with its round; new samples for a voice keep its moment in the sound.
TEST(SoundMix, LoopAndSamplesOfAPlayingVoiceChange) {
    platform::SoundMix mix(22050, 1);
    const int loop = mix.Play(std::vector<int16_t>{1, 2, 3, 4}, 1.0f, true);
    std::vector<int16_t> out(6);
    mix.Render(out.data(), out.size());
    EXPECT_EQ(out, (std::vector<int16_t>{1, 2, 3, 4, 1, 2}));
    mix.SetLoop(loop, false);
    mix.Render(out.data(), out.size());
    EXPECT_EQ(out, (std::vector<int16_t>{3, 4, 0, 0, 0, 0})) << "the round ends, then silence";
    EXPECT_FALSE(mix.IsPlaying(loop));

    // Twice as fast at sample 4 of 8: the same moment is sample 2 of the 4 of the faster sound.
    const int voice = mix.Play(std::vector<int16_t>{10, 11, 12, 13, 14, 15, 16, 17}, 1.0f, false);
    out.assign(4, 0);
    mix.Render(out.data(), out.size());
    mix.Replace(voice, std::make_shared<const std::vector<int16_t>>(std::vector<int16_t>{20, 22, 24, 26}), 0.5);
    EXPECT_EQ(mix.Length(voice), 4u);
    mix.Render(out.data(), out.size());
    EXPECT_EQ(out, (std::vector<int16_t>{24, 26, 0, 0}));
    EXPECT_EQ(mix.Length(voice), 0u) << "ended";

    // A sound under way starts where it is.
    const int late = mix.Play(std::vector<int16_t>{5, 6, 7}, 1.0f, false, 2);
    mix.Render(out.data(), out.size());
    EXPECT_EQ(out, (std::vector<int16_t>{7, 0, 0, 0}));
    EXPECT_FALSE(mix.IsPlaying(late));
    EXPECT_EQ(mix.Play(std::vector<int16_t>{5, 6, 7}, 1.0f, false, 3), 0) << "already over";
}

// ---- through the sound device, as the game plays ------------------------------------------------

// SDL's disk driver writes what the mixer makes to a file, as fast as it can.
class DiskDevice : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = std::filesystem::temp_directory_path() / ("ql-mix-" + std::to_string(::getpid()) + ".raw");
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(file_, ec);
    }
    std::uintmax_t Size() const {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(file_, ec);
        return ec ? 0 : size;
    }
    // Waits until the file holds `bytes` (the device runs on its own thread).
    bool WaitFor(std::uintmax_t bytes) const {
        for (int i = 0; i < 2000 && Size() < bytes; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Size() >= bytes;
    }
    std::vector<int16_t> Recording() const {
        std::ifstream in(file_, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> pcm(bytes.size() / 2);
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
        return pcm;
    }
    std::filesystem::path file_;
};

// A tone of `seconds` at 22050 frames a second, the mix's own rate, so it plays sample for sample.
std::shared_ptr<engine::AudioClip> Tone(const char* name, float seconds) {
    return engine::AudioClip::Create(name, std::vector<float>(static_cast<size_t>(seconds * 22050.0f), 0.25f), 1, 22050);
}

// What the game changes on a playing source reaches the voice that sounds it.
TEST_F(DiskDevice, LoopPitchAndRestartsOfAPlayingSourceReachTheMix) {
    engine::World world;
    world.MakeCurrent();
    platform::MixerAudio audio;
    ASSERT_TRUE(audio.Open()) << "the disk sound driver did not open";
    auto* source = world.CreateObject("Music")->AddComponent<engine::AudioSource>();
    source->clip = Tone("music", 0.1f);
    source->loop = true;
    audio.Suspend();  // nothing moves on until asked
    source->Play();
    const int voice = audio.MainVoiceOf(*source);
    ASSERT_NE(voice, 0);
    const size_t samples = audio.mix()->Length(voice);

    // Twice the pitch: the same voice, half the samples.
    source->pitch = 2.0f;
    world.Frame(0.01f);
    EXPECT_EQ(audio.MainVoiceOf(*source), voice);
    EXPECT_NEAR(static_cast<double>(audio.mix()->Length(voice)), samples / 2.0, 2.0);

    // Play again with a one-shot still sounding: the main clip restarts, the one-shot goes on.
    source->PlayOneShot(Tone("roar", 5.0f));
    ASSERT_EQ(audio.mix()->VoiceCount(), 2);
    source->Play();
    EXPECT_EQ(audio.mix()->VoiceCount(), 2) << "the one-shot was cut off by the restart";
    EXPECT_NE(audio.MainVoiceOf(*source), voice);
    source->Stop();
    EXPECT_EQ(audio.mix()->VoiceCount(), 0) << "Stop ends both";

    // A loop switched to one-shot ends with its round, and a source destroyed leaves nothing behind.
    source->Play();
    source->loop = false;
    world.Frame(0.01f);
    audio.Resume();
    for (int i = 0; i < 400 && audio.mix()->VoiceCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(audio.mix()->VoiceCount(), 0) << "the clip switched to one-shot still loops";
    source->loop = true;
    source->Play();
    world.Destroy(&source->gameObject());
    world.Frame(0.01f);
    EXPECT_EQ(audio.mix()->VoiceCount(), 0);
    audio.Close();
}

// The first scene starts its music before the window opens the sound device: the device plays it.
TEST_F(DiskDevice, SourcesAlreadyPlayingStartWhenTheDeviceOpens) {
    engine::World world;
    world.MakeCurrent();
    auto* music = world.CreateObject("Music")->AddComponent<engine::AudioSource>();
    music->clip = Tone("music", 1.0f);
    music->loop = true;
    music->Play();
    auto* done = world.CreateObject("Done")->AddComponent<engine::AudioSource>();
    done->clip = Tone("pop", 0.05f);
    done->Play();
    world.Frame(0.1f);  // the pop is over by the game clock; the music is a tenth of a second in
    ASSERT_FALSE(done->isPlaying());

    platform::MixerAudio audio;
    ASSERT_TRUE(audio.Open()) << "the disk sound driver did not open";
    audio.Suspend();
    EXPECT_NE(audio.MainVoiceOf(*music), 0) << "the music is silent";
    EXPECT_EQ(audio.MainVoiceOf(*done), 0);
    EXPECT_EQ(audio.mix()->VoiceCount(), 1);
    audio.Close();
}

TEST_F(DiskDevice, EveryGameSoundAtOnceNeverReachesFullScale) {
    engine::World world;
    platform::MixerAudio audio;
    ASSERT_TRUE(audio.Open()) << "the disk sound driver did not open";
    const Crowd crowd = LoudestCase(2);
    audio.Suspend();  // every sound starts on the same sample
    for (size_t i = 0; i < crowd.clips.size(); ++i) {
        auto* source = world.CreateObject("Player")->AddComponent<engine::AudioSource>();
        source->clip = crowd.clips[i];
        source->loop = crowd.loops[i];
        source->Play();
    }
    // The device has been writing silence since it opened: three seconds more, of mono 16-bit.
    const std::uintmax_t before = Size();
    audio.Resume();
    const bool recorded = WaitFor(before + 22050u * 2u * 3u);
    audio.Close();
    ASSERT_TRUE(recorded) << "the device wrote too little";
    const std::vector<int16_t> pcm = Recording();
    int atFullScale = 0;
    for (int16_t s : pcm)
        if (std::abs(static_cast<int>(s)) >= kFullScale) ++atFullScale;
    EXPECT_EQ(atFullScale, 0) << "samples at full scale in " << pcm.size();
    EXPECT_GT(Peak(pcm), kFullScale / 2) << "the sounds were not heard";
}

}  // namespace
