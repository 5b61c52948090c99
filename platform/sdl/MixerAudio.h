// MixerAudio: the engine's AudioDevice on SDL2_mixer channels.
//
// Each AudioSource's main clip plays on one mixer channel (looping with -1 loops); one-shots take
// any free channel. Clips are converted once to the mixer's format (resampled, channels matched,
// pitch baked in by resampling) and cached per clip and pitch. Without a sound device the game runs
// silent: Open() logs one warning and the device is never installed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"

struct Mix_Chunk;

namespace platform {

class MixerAudio : public engine::AudioDevice {
public:
    MixerAudio() = default;
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // Opens the sound device and installs this as the engine's device; false (one warning) without one.
    bool Open();
    void Close();
    bool IsOpen() const { return open_; }
    // Holds every channel while the game clock stands still (the window lost focus), so sound and
    // the engine's playback clock stay in step; Resume lets them go on. Channels the engine had
    // paused itself stay paused.
    void Suspend();
    void Resume();

    void OnPlay(engine::AudioSource& source) override;
    void OnStop(engine::AudioSource& source) override;
    void OnPause(engine::AudioSource& source) override;
    void OnUnPause(engine::AudioSource& source) override;
    void OnPlayOneShot(engine::AudioSource& source, const engine::AudioClip& clip, float volume) override;
    void OnChanged(engine::AudioSource& source) override;

    // Converts a clip (any rate and channel count) to interleaved signed 16-bit at the target
    // rate and channels; `pitch` > 1 plays faster and higher. Exposed for tests.
    static std::vector<int16_t> Convert(const engine::AudioClip& clip, int rate, int channels, float pitch);

private:
    struct Chunk {
        std::vector<int16_t> pcm;
        Mix_Chunk* chunk = nullptr;
        size_t sourceSamples = 0;  // guards against a new clip at a freed clip's address
    };
    Mix_Chunk* ChunkFor(const engine::AudioClip& clip, float pitch);
    static int VolumeOf(const engine::AudioSource& source, float scale = 1.0f);

    bool open_ = false;
    bool suspended_ = false;
    std::vector<bool> pausedByEngine_;  // per channel
    int rate_ = 22050;
    int channels_ = 2;
    std::map<std::pair<const engine::AudioClip*, int>, Chunk> chunks_;  // clip, pitch in hundredths
    std::unordered_map<const engine::AudioSource*, int> mainChannel_;
    std::vector<const engine::AudioSource*> owner_;  // per channel: whose sound plays there
};

}  // namespace platform
