/*
 * Plays clips on the world's clock: a source works out where it is from an anchor (a position and
 * the time it held) plus the pitch, so play state advances even with no audio device. Play, Stop,
 * Pause and PlayOneShot change that state first and then notify the one global device, if set.
 * Volume, pitch, loop and mute are plain fields, so Update compares them with the copies last
 * acted on, moves the anchor and reports the difference. Clips are checked and converted to 16-bit
 * samples when created.
 */
#include "engine/Audio.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

namespace {
// Null means no device; the pointer is borrowed and not deleted here.
AudioDevice* g_device = nullptr;
constexpr double kEpsilon = 1e-6;  // seconds; the same slack the frame clock gives timed waits
constexpr double kForever = std::numeric_limits<double>::infinity();
}  // namespace

// ---------------------------------------------------------------------------------------------
// AudioClip

float AudioClip::length() const {
    if (frequency <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(frameCount()) / static_cast<double>(frequency));
}

// Clamping comes before scaling so that the result fits 16 bits: 0.5 gives 16384, and both 1.0 and
// 3.0 give 32767. The lowest value is -32767, which keeps the range symmetric.
int16_t AudioClip::ToPcm(float value) {
    if (!(value == value)) return 0;  // NaN is silence
    return static_cast<int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int channels,
                                             int frequency) {
    if (channels < 1 || frequency < 1) {
        Log::Error("AudioClip '" + name + "': " + std::to_string(channels) + " channels at " +
                   std::to_string(frequency) + " Hz is not a playable format");
        return nullptr;
    }
    // Five samples in two channels are refused, while an empty list passes and makes a clip of
    // zero length. The channel check above must come first, as it rules out a division by zero.
    if (samples.size() % static_cast<size_t>(channels) != 0) {
        Log::Error("AudioClip '" + name + "': " + std::to_string(samples.size()) + " samples do not fill whole " +
                   std::to_string(channels) + "-channel frames");
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->samples.resize(samples.size());
    std::transform(samples.begin(), samples.end(), clip->samples.begin(), ToPcm);
    clip->channels = channels;
    clip->frequency = frequency;
    return clip;
}

// ---------------------------------------------------------------------------------------------
// AudioDevice

void AudioDevice::SetAudioDevice(AudioDevice* device) {
    g_device = device;
    // A device that opens late (the window's, after the first scene has started its music) hears
    // what is already playing, from where it is now.
    World* world = World::CurrentOrNull();
    if (!device || !world) return;
    for (AudioSource* source : world->FindObjectsOfType<AudioSource>())
        if (source->isPlaying()) device->OnPlay(*source);
}
AudioDevice* AudioDevice::Current() { return g_device; }

// ---------------------------------------------------------------------------------------------
// AudioSource

double AudioSource::Position() const {
    if (!playing_) return 0.0;
    if (paused_) return anchorPosition_;
    return anchorPosition_ + (world().time() - anchorTime_) * std::fabs(static_cast<double>(seenPitch_));
}

double AudioSource::Duration() const {
    if (!clip) return 0.0;
    const double length = clip->length();
    // A looping clip of zero length still lasts 0, so it ends at once instead of playing forever.
    return seenLoop_ && length > 0.0 ? kForever : length;
}

// Folds the play time up to `at` into the anchor, using the seen pitch and loop, so it must run
// before those are overwritten. In a 3 s loop, an unwrapped 7.5 s becomes 1.5 s.
void AudioSource::Rebase(double at) {
    // A Play or UnPause later than `at` has already set a newer anchor; going back before it would
    // subtract time.
    at = std::max(at, anchorTime_);
    double position = paused_ ? anchorPosition_
                              : anchorPosition_ + (at - anchorTime_) * std::fabs(static_cast<double>(seenPitch_));
    const double length = clip ? clip->length() : 0.0;
    if (seenLoop_ && length > 0.0) position = std::fmod(position, length);  // a loop switched off ends this round
    anchorPosition_ = position;
    anchorTime_ = at;
}

bool AudioSource::isPlaying() const {
    if (!playing_ || paused_) return false;
    // Judged by the clock, so a clip that has run out reads as stopped even before Update clears
    // playing_.
    return Position() + kEpsilon < Duration();
}

float AudioSource::time() const {
    if (!playing_ || !clip) return 0.0f;
    const double length = clip->length();
    const double position = Position();
    if (seenLoop_ && length > 0.0) return static_cast<float>(std::fmod(position, length));
    return position + kEpsilon < length ? static_cast<float>(position) : 0.0f;
}

int AudioSource::ActiveOneShotCount() const {
    const double now = world().time();
    int count = 0;
    // Ended entries can stay in the list until the next Update or PlayOneShot, hence the test on
    // each.
    for (const auto& s : oneShots_)
        if (now + kEpsilon < s.endTime) ++count;
    return count;
}

void AudioSource::Play() {
    if (!clip) {
        Log::Warning("AudioSource on '" + name() + "': Play was called without a clip");
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource on '" + name() + "': cannot play while disabled or inactive");
        return;
    }
    // Taking the settings as seen here keeps the next Update from reporting them as a change.
    // Calling Play on a playing source restarts it from zero.
    seenVolume_ = volume;
    seenPitch_ = pitch;
    seenLoop_ = loop;
    seenMute_ = mute;
    playing_ = true;
    paused_ = false;
    anchorPosition_ = 0.0;
    anchorTime_ = world().time();
    toldDevice_ = true;
    if (g_device) g_device->OnPlay(*this);
}

void AudioSource::Stop() {
    // Read before the state is cleared, so that an idle source sends the device nothing.
    const bool sounding = playing_ || !oneShots_.empty();
    playing_ = false;
    paused_ = false;
    anchorPosition_ = 0.0;
    oneShots_.clear();
    if (sounding && g_device) g_device->OnStop(*this);
    if (sounding) toldDevice_ = false;
}

void AudioSource::Pause() {
    if (!isPlaying()) return;
    // Must be read before paused_ is set, because Position then returns the old anchor.
    anchorPosition_ = Position();
    paused_ = true;
    if (g_device) g_device->OnPause(*this);
}

void AudioSource::UnPause() {
    if (!playing_ || !paused_) return;
    paused_ = false;
    // Moving the anchor time to now leaves the length of the pause out of the position.
    anchorTime_ = world().time();
    if (g_device) g_device->OnUnPause(*this);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) {
        Log::Warning("AudioSource on '" + name() + "': PlayOneShot was called without a clip");
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource on '" + name() + "': cannot play while disabled or inactive");
        return;
    }
    const double speed = std::fabs(static_cast<double>(pitch));
    // The end is fixed by the pitch at the call: a 2 s clip at pitch 0.5 lasts 4 s, whatever the
    // pitch does later. At pitch 0 it stays until Stop.
    const double lasts = speed > 0.0 ? oneShot->length() / speed : kForever;
    const double now = world().time();
    std::erase_if(oneShots_, [now](const OneShot& s) { return now + kEpsilon >= s.endTime; });
    oneShots_.push_back({oneShot, now + lasts});
    toldDevice_ = true;
    if (g_device) g_device->OnPlayOneShot(*this, *oneShot, volume * volumeScale);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::Update() {
    const double now = world().time();
    std::erase_if(oneShots_, [now](const OneShot& s) { return now + kEpsilon >= s.endTime; });
    // Still judged by the old settings, so a loop switched off this frame is rebased below before
    // its end can count.
    if (playing_ && !paused_ && Position() + kEpsilon >= Duration()) playing_ = false;  // reached its end
    if (volume == seenVolume_ && pitch == seenPitch_ && loop == seenLoop_ && mute == seenMute_) return;
    // The change was made during the last frame at the latest: the old pitch and loop count up to its start.
    if (playing_) Rebase(now - static_cast<double>(world().deltaTime()));
    seenVolume_ = volume;
    seenPitch_ = pitch;
    seenLoop_ = loop;
    seenMute_ = mute;
    if (playing_ && g_device) g_device->OnChanged(*this);  // Play tells an idle source's settings
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    // Saved first because Stop may clear it. A source still sounding gets OnStop twice here, so a
    // device has to accept a repeated stop.
    const bool told = toldDevice_;
    Stop();
    // Whatever the device still holds of this source (a clip that the game clock saw end a moment
    // before the device did) goes with it, so no voice outlives its source.
    if (told && g_device) g_device->OnStop(*this);
}

}  // namespace engine
