// MixerAudio: the engine's AudioDevice on the sound device that SDL2_mixer opens.
//
// Each AudioSource's main clip plays as one voice of a SoundMix (looping or once); one-shots are
// voices of their own. A change to a playing source's volume, mute, loop or pitch reaches its voice
// (a new pitch swaps in the clip converted at it, at the same moment of the clip); Play restarts
// the main clip and leaves the source's one-shots sounding; sources already playing when the
// device opens start on it where they are. Clips are converted once to the device's format (resampled, channels
// matched, pitch baked in by resampling) and cached per clip and pitch. The mix is fed to the device
// through the mixer's music hook, so every voice is summed in one place and goes through one
// limiter: a crowd of sounds at once is held under full scale instead of clipping. Without a sound
// device the game runs silent: Open() logs one warning and the device is never installed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Audio.h"

namespace platform {

// SoundMix: voices of signed 16-bit interleaved samples, summed in floating point, then a peak
// limiter. The limiter's level follows the loudest sample at once and lets go over about a quarter
// of a second; while it is above the ceiling the whole mix is scaled down to the ceiling, so no
// sample ever reaches full scale, however many voices play. A mix that stays under the ceiling
// comes out sample for sample as the voices were made. Render runs on the device's thread, the rest
// on the game's; every call is safe from either. No device needed, so tests drive it directly.
class SoundMix {
public:
    static constexpr float kCeiling = 0.89f;         // of full scale, about -1 dB
    static constexpr float kReleaseSeconds = 0.25f;  // the limiter lets go over this time constant
    static constexpr int kMaxVoices = 32;            // one more is refused

    using Pcm = std::shared_ptr<const std::vector<int16_t>>;

    SoundMix(int rate, int channels);

    // A new voice from the start of `pcm` (whole frames); its id, or 0 when refused (no samples,
    // or kMaxVoices already playing). A voice that is not looping ends by itself.
    // `startFrame` skips that many frames of it (a sound already under way).
    int Play(Pcm pcm, float volume, bool loop, size_t startFrame = 0);
    int Play(std::vector<int16_t> pcm, float volume, bool loop, size_t startFrame = 0) {
        return Play(std::make_shared<const std::vector<int16_t>>(std::move(pcm)), volume, loop, startFrame);
    }
    void Stop(int voice);                      // an ended or unknown voice is ignored
    void SetVolume(int voice, float volume);   // 0..1
    void SetPaused(int voice, bool paused);    // a paused voice keeps its place
    void SetLoop(int voice, bool loop);        // a loop switched off ends at the end of this round
    // New samples for a voice (the same sound at another pitch): its place moves to the same
    // moment of the sound, `scale` × the frames it had played.
    void Replace(int voice, Pcm pcm, double scale);
    void SetHeld(bool held);                   // every voice keeps its place; silence comes out
    bool IsPlaying(int voice) const;
    size_t Length(int voice) const;            // samples of the voice's sound; 0 once it ended
    int VoiceCount() const;
    int channels() const { return channels_; }

    // Writes `frames` frames (frames × channels samples) of the mix and moves every voice on.
    void Render(int16_t* out, size_t frames);

private:
    struct Voice {
        int id;
        Pcm pcm;
        size_t position;  // next sample
        float volume;
        bool loop;
        bool paused;
    };
    Voice* Find(int voice);

    const int channels_;
    const float release_;   // the limiter level's fall per frame
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<float> sum_;
    float level_ = 0.0f;    // the limiter's level, in sample units
    bool held_ = false;
    int nextId_ = 1;
};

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
    // Holds every voice while the game clock stands still (the window lost focus), so sound and
    // the engine's playback clock stay in step; Resume lets them go on. Voices the engine had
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
    // The voice of a source's main clip (0: none) and the mix, for tests.
    int MainVoiceOf(const engine::AudioSource& source) const;
    const SoundMix* mix() const { return mix_.get(); }

private:
    struct MainVoice {
        int voice = 0;
        int pitch = 100;  // hundredths, as converted
    };
    struct Converted {
        SoundMix::Pcm pcm;         // a playing voice keeps its own hold on the samples
        size_t sourceSamples = 0;  // guards against a new clip at a freed clip's address
    };
    SoundMix::Pcm PcmFor(const engine::AudioClip& clip, float pitch);
    static int Hundredths(float pitch);
    static float VolumeOf(const engine::AudioSource& source);
    // Remembers whose voice it is (so Stop finds its one-shots too), forgetting voices that ended.
    void Own(int voice, const engine::AudioSource& source);

    bool open_ = false;
#ifdef __EMSCRIPTEN__
    unsigned device_ = 0;  // SDL's audio device in the browser
#endif
    int rate_ = 22050;
    int channels_ = 1;
    std::unique_ptr<SoundMix> mix_;
    std::map<std::pair<const engine::AudioClip*, int>, Converted> converted_;  // clip, pitch in hundredths
    std::unordered_map<const engine::AudioSource*, MainVoice> mainVoice_;
    std::vector<std::pair<int, const engine::AudioSource*>> owners_;  // voice, whose sound it is
};

}  // namespace platform
