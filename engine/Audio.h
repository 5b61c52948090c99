// Audio: clips of PCM samples and the sources that play them.
//
// Contract:
//  - Playback follows the game clock of the source's world, so headless runs can wait "until it
//    stops playing": a non-looping clip plays for length / |pitch| seconds of game time after Play,
//    a looping one until Stop. Pause freezes the position; isPlaying is false while paused.
//  - isPlaying and time are about the main clip only. PlayOneShot sounds are tracked separately
//    (ActiveOneShotCount) and end on their own or with Stop.
//  - Changes to volume, pitch, loop or mute are noticed in the source's next Update: the device
//    hears OnChanged then, and a new pitch or loop counts from the start of that frame.
//  - Disabling, deactivating or destroying a source stops it; playOnAwake starts it again on enable.
//  - The backend listens through one AudioDevice (none = silent); the engine never mixes sound.
//    A device installed while sources play is told to play each of them (OnPlay, at time()).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace engine {

class AudioClip {
public:
    std::string name;
    // Signed 16-bit, interleaved by channel: what sound devices play, at half the memory of floats.
    std::vector<int16_t> samples;
    int channels = 1;
    int frequency = 44100;  // frames per second

    size_t frameCount() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    float length() const;  // seconds
    float Sample(size_t i) const { return static_cast<float>(samples[i]) / 32767.0f; }  // -1..1
    static int16_t ToPcm(float value);  // -1..1 (clamped) to a sample

    // Null (and an error in the log) for a channel count or frequency below 1, or samples that do not
    // fill whole frames. Samples are -1..1; louder ones are clipped.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int channels,
                                             int frequency);
};

class AudioSource;

// What a backend implements to make sources heard; every call-in has an empty default.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual void OnPlay(AudioSource&) {}  // main clip from the start (a restart if it was playing)
    virtual void OnStop(AudioSource&) {}  // main clip and one-shots
    virtual void OnPause(AudioSource&) {}
    virtual void OnUnPause(AudioSource&) {}
    virtual void OnPlayOneShot(AudioSource&, const AudioClip&, float /*volume*/) {}  // source × scale
    virtual void OnChanged(AudioSource&) {}  // volume, pitch, loop or mute

    // The device sources talk to; null means headless and silent. The device must outlive its use.
    static void SetAudioDevice(AudioDevice* device);
    static AudioDevice* Current();
};

class AudioSource : public Component {
public:
    ENGINE_TYPE(AudioSource)
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;  // a muted source still plays, unheard

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);

    bool isPlaying() const;
    float time() const;  // position in the main clip, seconds; 0 when stopped
    int ActiveOneShotCount() const;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    double Position() const;  // seconds into the clip, counting loops
    double Duration() const;  // seconds of clip the current play lasts; infinite when looping
    void Rebase(double at);   // restarts the position count at game time `at` (not before the last one)

    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        double endTime;
    };

    bool playing_ = false;  // Play was called and neither Stop nor the clip's end came
    bool paused_ = false;
    double anchorTime_ = 0.0;      // game time the position count starts from
    double anchorPosition_ = 0.0;  // clip seconds already played at anchorTime_
    float anchorPitch_ = 1.0f;
    std::vector<OneShot> oneShots_;

    // What the device was last told, to notice changes to the public fields.
    float seenVolume_ = 1.0f;
    float seenPitch_ = 1.0f;
    bool seenLoop_ = false;
    bool seenMute_ = false;
    bool toldDevice_ = false;  // played since the last Stop the device heard
};

}  // namespace engine
