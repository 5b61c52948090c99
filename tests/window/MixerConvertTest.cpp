// Clips to the sound device's format: rate, channels and pitch, without a sound device.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sdl/MixerAudio.h"

namespace {

// Channel 0 climbs from 0 towards 1 and any other channel mirrors it below zero, so a sample's
// value tells both where in the clip it came from and which channel it belongs to.
std::shared_ptr<engine::AudioClip> Ramp(int frames, int channels, int rate) {
    std::vector<float> s(static_cast<size_t>(frames * channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(f * channels + c)] = (c == 0 ? 1.0f : -1.0f) * static_cast<float>(f) / static_cast<float>(frames);
    return engine::AudioClip::Create("ramp", std::move(s), channels, rate);
}

struct ConvertCase {
    const char* name;
    int inChannels, inRate, outRate, outChannels;
    float pitch;
    // Always 22050 input frames times outRate / inRate, divided by pitch: at 22050 to 44100 Hz
    // with pitch 2 that is 22050 * 2 / 2 = 22050.
    size_t expectedFrames;
};

class MixerConvert : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(MixerConvert, KeepsTheSoundAtTheDeviceRate) {
    const ConvertCase& c = GetParam();
    const auto clip = Ramp(22050, c.inChannels, c.inRate);
    const std::vector<int16_t> out = platform::MixerAudio::Convert(*clip, c.outRate, c.outChannels, c.pitch);
    // Fatal on failure, because the frame count and the indexing below rely on whole interleaved
    // frames.
    ASSERT_EQ(out.size() % static_cast<size_t>(c.outChannels), 0u);
    const size_t frames = out.size() / static_cast<size_t>(c.outChannels);
    // Two frames of slack leave room for rounding at the ends of the resampled clip.
    EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(c.expectedFrames), 2.0);
    // Halfway through the output is halfway through the ramp, on the first channel.
    const int16_t mid = out[(frames / 2) * static_cast<size_t>(c.outChannels)];
    // Half of full scale, 0.5 * 32767, is about 16384. One frame of a 22050-frame ramp moves the
    // value by about 1.5, so 200 forgives a small shift but not a wrong rate or pitch.
    EXPECT_NEAR(mid, 16384, 200);
    // A mono clip fills every output channel alike; a stereo one keeps its channels apart.
    if (c.outChannels == 2) {
        const int16_t second = out[(frames / 2) * 2 + 1];
        if (c.inChannels == 1) EXPECT_EQ(second, mid);
        else EXPECT_NEAR(second, -16384, 200);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MixerConvert,
    ::testing::Values(ConvertCase{"MonoUpToStereo", 1, 22050, 44100, 2, 1.0f, 44100},
                      ConvertCase{"SameRateMono", 1, 22050, 22050, 1, 1.0f, 22050},
                      ConvertCase{"StereoStaysApart", 2, 44100, 44100, 2, 1.0f, 22050},
                      ConvertCase{"PitchUpIsShorter", 1, 22050, 44100, 2, 2.0f, 22050},
                      ConvertCase{"PitchDownIsLonger", 1, 22050, 22050, 1, 0.5f, 44100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MixerConvert, LoudSamplesClipAndEmptyClipsGiveNothing) {
    const auto loud = engine::AudioClip::Create("loud", {2.0f, -3.0f, 0.0f}, 1, 22050);
    const std::vector<int16_t> out = platform::MixerAudio::Convert(*loud, 22050, 1, 1.0f);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 32767);
    // The negative limit mirrors the positive one, so -3.0 ends at -32767 and not at -32768.
    EXPECT_EQ(out[1], -32767);
    const auto empty = engine::AudioClip::Create("empty", {}, 1, 22050);
    EXPECT_TRUE(platform::MixerAudio::Convert(*empty, 44100, 2, 1.0f).empty());
}

}  // namespace
