// Audio: playback on the game clock, one-shots, and what a backend's device is told.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::Recorder;

namespace {

// Turns each callback into one line of text, verb first and source name second, so a test can
// compare the whole sequence of calls in one assertion, order and repeats included.
class RecordingDevice : public AudioDevice {
public:
    Recorder rec;
    void OnPlay(AudioSource& s) override { rec.Add("play " + s.name()); }
    void OnStop(AudioSource& s) override { rec.Add("stop " + s.name()); }
    void OnPause(AudioSource& s) override { rec.Add("pause " + s.name()); }
    void OnUnPause(AudioSource& s) override { rec.Add("unpause " + s.name()); }
    void OnPlayOneShot(AudioSource& s, const AudioClip& clip, float volume) override {
        // The volume arrives with the source's own volume already multiplied in: a source at 0.5
        // playing a one-shot at 0.8 is recorded as "0.40". Two decimals hide float noise from the
        // string comparison.
        char v[16];
        std::snprintf(v, sizeof v, "%.2f", volume);
        rec.Add("oneshot " + s.name() + " " + clip.name + " " + v);
    }
    void OnChanged(AudioSource& s) override { rec.Add("changed " + s.name()); }
};

// A silent mono clip of the given length at 1000 frames per second.
std::shared_ptr<AudioClip> Clip(const std::string& name, float seconds) {
    // The cast truncates, so half a frame is added first; otherwise a product that lands just
    // under a whole number would lose a frame. 0.25 s gives 250 frames.
    return AudioClip::Create(name, std::vector<float>(static_cast<size_t>(seconds * 1000.0f + 0.5f), 0.0f), 1, 1000);
}

// The device is registered through a static call, so it is shared beyond this fixture. TearDown
// runs before the members are destroyed, which means the static pointer is cleared while the
// recorder still exists.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { AudioDevice::SetAudioDevice(&device); }
    void TearDown() override { AudioDevice::SetAudioDevice(nullptr); }

    // The default clip lasts 30 frames at normal pitch. Passing nullptr gives a source without a
    // clip, which the warning test relies on.
    AudioSource* MakeSource(const std::string& name, std::shared_ptr<AudioClip> clip = Clip("pop", 0.5f)) {
        auto* s = world.CreateObject(name)->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        return s;
    }
    // Frames until the source stops playing (at most `limit`).
    int FramesUntilSilent(const AudioSource& s, int limit = 600) {
        int frames = 0;
        while (s.isPlaying() && frames < limit) {
            host.Step();
            ++frames;
        }
        return frames;
    }

    // Declaration order matters: the host is built from the world, and reverse destruction takes
    // down the host, then the world, then the device.
    RecordingDevice device;
    World world;
    platform::HeadlessPlatform host{world};  // fixed 1/60 s step
};

TEST_F(AudioTest, ClipLengthComesFromFramesAndFrequency) {
    // 44100 interleaved samples over 2 channels are 22050 frames, and at 44100 frames per second
    // that is half a second.
    auto stereo = AudioClip::Create("bgm1", std::vector<float>(2 * 22050, 0.0f), 2, 44100);
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->frameCount(), 22050u);
    EXPECT_FLOAT_EQ(stereo->length(), 0.5f);

    ScopedLogCapture log;
    // Three samples cannot be split evenly over two channels, and zero channels or a zero
    // frequency leave no valid length. Each case returns null, and together they log three errors.
    EXPECT_EQ(AudioClip::Create("broken", std::vector<float>(3, 0.0f), 2, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("silent", {}, 0, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("slow", {}, 1, 0), nullptr);
    EXPECT_EQ(log->Count(LogLevel::Error), 3u);
}

TEST_F(AudioTest, ClipSamplesAreStoredAsPcmAndLoudOnesClip) {
    // Values are limited to the range -1 to 1, then scaled by 32767 and rounded: 0.5 becomes
    // 16383.5 and is stored as 16384, while -7 ends at -32767 rather than -32768. A NaN turns into
    // silence.
    auto clip = AudioClip::Create("mix", {0.5f, -1.0f, 3.0f, -7.0f, std::nanf("")}, 1, 22050);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples, (std::vector<int16_t>{16384, -32767, 32767, -32767, 0}));
    // Rounding makes the way back inexact, 16384 / 32767 being about 0.500015, hence the
    // tolerance. Full scale divides to exactly 1.
    EXPECT_NEAR(clip->Sample(0), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(clip->Sample(2), 1.0f);
}

struct PlaybackCase {
    float pitch;
    int framesPlaying;  // at 60 frames per second, for a 0.5 s clip
};

// GoogleTest finds this overload by the argument's type and uses it to describe the parameter in
// its output instead of dumping raw bytes.
void PrintTo(const PlaybackCase& c, std::ostream* os) { *os << "pitch " << c.pitch; }

class AudioPlaybackTest : public AudioTest, public ::testing::WithParamInterface<PlaybackCase> {};

TEST_P(AudioPlaybackTest, ClipPlaysForItsLengthOverPitchInGameTime) {
    AudioSource* s = MakeSource("sfx");
    s->pitch = GetParam().pitch;
    host.RunFrames(7);  // playing starts mid-run, not at time zero
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    // The count is 30 frames divided by the size of the pitch; the sign has no effect on it, so -2
    // lasts 15 frames just like 2.
    EXPECT_EQ(FramesUntilSilent(*s), GetParam().framesPlaying);
    // A clip that runs out goes back to position zero, and the device gets no stop call for it:
    // the only recorded line is the play.
    EXPECT_EQ(s->time(), 0.0f);
    EXPECT_EQ(device.rec.Lines(), (std::vector<std::string>{"play sfx"}));
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioPlaybackTest,
                         ::testing::Values(PlaybackCase{1.0f, 30}, PlaybackCase{2.0f, 15}, PlaybackCase{-2.0f, 15},
                                           PlaybackCase{0.5f, 60}),
                         [](const ::testing::TestParamInfo<PlaybackCase>& info) {
                             // Test names may not contain a point or a minus sign, so the pitch is
                             // written in hundredths: 0.5 becomes Pitch50 and -2 becomes
                             // MinusPitch200. Two cases with the same pitch would clash.
                             const int hundredths = static_cast<int>(info.param.pitch * 100.0f);
                             return (hundredths < 0 ? "MinusPitch" : "Pitch") + std::to_string(std::abs(hundredths));
                         });

TEST_F(AudioTest, PositionAdvancesWithPitchAndFreezesWhilePaused) {
    AudioSource* s = MakeSource("sfx", Clip("long", 2.0f));
    s->Play();
    host.RunFrames(30);
    EXPECT_NEAR(s->time(), 0.5f, 1e-4f);
    s->pitch = 2.0f;  // counts from the next frame on
    host.RunFrames(15);  // a quarter second of game time is half a second of clip
    EXPECT_NEAR(s->time(), 1.0f, 1e-4f);
    // The new pitch reaches the device as one call, not as one for each of the 15 frames.
    EXPECT_EQ(device.rec.With("changed"), (std::vector<std::string>{"changed sfx"}));

    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    // At this pitch 60 frames would cover two seconds of clip, more than is left, so a position
    // that kept moving would show.
    host.RunFrames(60);
    EXPECT_NEAR(s->time(), 1.0f, 1e-4f);
    s->UnPause();
    EXPECT_EQ(FramesUntilSilent(*s), 30);  // the last second of clip at double speed
    EXPECT_EQ(device.rec.Lines(),
              (std::vector<std::string>{"play sfx", "changed sfx", "pause sfx", "unpause sfx"}));
}

TEST_F(AudioTest, LoopKeepsPlayingUntilStop) {
    AudioSource* s = MakeSource("music");
    s->loop = true;
    s->Play();
    host.RunFrames(40);  // 0.667 s into a 0.5 s loop
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 1.0f / 6.0f, 1e-4f);
    // Another 600 frames are 20 more rounds. Starting over is not announced: the final list holds
    // a single play line.
    host.RunFrames(600);
    EXPECT_TRUE(s->isPlaying());

    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    s->Stop();  // already stopped: the device hears it once
    EXPECT_EQ(device.rec.Lines(), (std::vector<std::string>{"play music", "stop music"}));
}

TEST_F(AudioTest, LoopSwitchedOffEndsAtTheEndOfTheCurrentRound) {
    AudioSource* s = MakeSource("music");
    s->loop = true;
    s->Play();
    host.RunFrames(40);  // 10 frames into the second round
    s->loop = false;
    // The loop flag counts when the end of a round is reached, so the 30-frame clip still plays
    // its remaining 20 frames.
    EXPECT_EQ(FramesUntilSilent(*s), 20);
}

TEST_F(AudioTest, OneShotsAreTrackedApartFromTheMainClip) {
    AudioSource* s = MakeSource("ui");
    s->volume = 0.5f;
    // The first one-shot lasts 15 frames and the second 30. After 5 + 10 frames the first is over
    // while the second has 20 left, which the last run uses up.
    s->PlayOneShot(Clip("bloop1", 0.25f), 0.8f);
    host.RunFrames(5);
    s->PlayOneShot(Clip("bloop2", 0.5f));
    EXPECT_FALSE(s->isPlaying());  // isPlaying is about the main clip
    EXPECT_EQ(s->ActiveOneShotCount(), 2);
    host.RunFrames(10);  // the first one's 15 frames are up
    EXPECT_EQ(s->ActiveOneShotCount(), 1);
    host.RunFrames(20);
    EXPECT_EQ(s->ActiveOneShotCount(), 0);
    EXPECT_EQ(device.rec.Lines(), (std::vector<std::string>{"oneshot ui bloop1 0.40", "oneshot ui bloop2 0.50"}));

    s->PlayOneShot(Clip("bloop3", 1.0f));
    // Stop is reported to the device even though the main clip never played here.
    s->Stop();  // ends one-shots too
    EXPECT_EQ(s->ActiveOneShotCount(), 0);
    EXPECT_EQ(device.rec.Lines().back(), "stop ui");
}

TEST_F(AudioTest, SourcesStopWhenDeactivatedOrDestroyedAndPlayOnAwakeRestarts) {
    GameObject* o = world.CreateObject("bgm");
    AudioSource* s;
    {
        // Playing on awake needs the clip and flags, yet they are assigned only after AddComponent
        // has returned. The inner block closes the build scope before the source is checked.
        World::BuildScope build(world);
        s = o->AddComponent<AudioSource>();
        s->clip = Clip("bgm1", 0.5f);
        s->loop = true;
        s->playOnAwake = true;
    }
    EXPECT_TRUE(s->isPlaying());
    // Deactivating stops the source rather than pausing it, so activating it again produces a new
    // play line, not an unpause.
    o->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    o->SetActive(true);
    EXPECT_TRUE(s->isPlaying());

    AudioSource* other = MakeSource("sfx");
    other->Play();
    world.Destroy(other);
    host.Step();
    EXPECT_EQ(device.rec.Lines(),
              (std::vector<std::string>{"play bgm", "stop bgm", "play bgm", "play sfx", "stop sfx"}));
}

TEST_F(AudioTest, PlayWithoutAClipOrWhileInactiveIsReportedAndIgnored) {
    ScopedLogCapture log;
    AudioSource* empty = MakeSource("empty", nullptr);
    empty->Play();
    empty->PlayOneShot(nullptr);
    // This source does have a clip, so being inactive is the only reason left for refusing to
    // play.
    AudioSource* hidden = MakeSource("hidden");
    hidden->gameObject().SetActive(false);
    hidden->Play();
    EXPECT_FALSE(empty->isPlaying());
    EXPECT_FALSE(hidden->isPlaying());
    EXPECT_EQ(empty->ActiveOneShotCount(), 0);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "AudioSource on 'empty': Play was called without a clip"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "AudioSource on 'empty': PlayOneShot was called without a clip"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "AudioSource on 'hidden': cannot play while disabled or inactive"));
    // Refused calls end at the warning and never reach the device.
    EXPECT_TRUE(device.rec.Lines().empty());
}

}  // namespace

// The window opens its sound device after the first scene started its music: the device is told
// about every source still playing, and only those.
TEST_F(AudioTest, ADeviceInstalledLateHearsWhatIsAlreadyPlaying) {
    AudioDevice::SetAudioDevice(nullptr);
    // Installing a device names no world, so this one is made current before the late device looks
    // for playing sources.
    world.MakeCurrent();
    AudioSource* music = MakeSource("music", Clip("bgm", 2.0f));
    music->loop = true;
    music->Play();
    // 0.05 s is 3 frames, so this source has finished well before the 12 frames are over, while
    // the music has reached 0.2 s.
    AudioSource* pop = MakeSource("pop", Clip("pop", 0.05f));
    pop->Play();
    MakeSource("idle");
    host.RunFrames(12);
    ASSERT_FALSE(pop->isPlaying());

    RecordingDevice late;
    AudioDevice::SetAudioDevice(&late);
    EXPECT_EQ(late.rec.Lines(), std::vector<std::string>{"play music"});
    EXPECT_GT(music->time(), 0.15f) << "it plays on from where it is";
    // The late device is a local. Putting the fixture's device back keeps the static pointer from
    // referring to a destroyed object until TearDown.
    AudioDevice::SetAudioDevice(&device);
}
