#include "platform/sdl/MixerAudio.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#ifndef __EMSCRIPTEN__
#include <SDL_mixer.h>
#endif

#include "engine/Log.h"

namespace platform {

namespace {
// The game's clips are mono at this rate: mixing at it keeps every clip's own samples (no stereo
// copy at twice the rate), and the sound system makes what the speakers need of it.
constexpr int kMixRate = 22050;
constexpr int kMixChannels = 1;
[[maybe_unused]] constexpr int kMixFrames = 512;  // about 23 ms a buffer

// The device's thread asks for the next buffer here.
void SDLCALL FeedDevice(void* mix, Uint8* stream, int bytes) {
    auto* m = static_cast<SoundMix*>(mix);
    // Bytes become samples, then frames: 1024 bytes are 512 samples, which is 512 mono frames or
    // 256 stereo ones.
    const size_t samples = static_cast<size_t>(std::max(bytes, 0)) / sizeof(int16_t);
    m->Render(reinterpret_cast<int16_t*>(stream), samples / static_cast<size_t>(m->channels()));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// SoundMix

SoundMix::SoundMix(int rate, int channels)
    : channels_(std::max(channels, 1)),
      release_(std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(std::max(rate, 1))))) {}

// The caller must hold the mutex, and the pointer is good only until the voice list changes.
SoundMix::Voice* SoundMix::Find(int voice) {
    for (Voice& v : voices_)
        if (v.id == voice) return &v;
    return nullptr;
}

// Returns 0 when nothing was started: no whole frame of sound, a start past the end of a clip that
// does not loop, or no free voice. A looping clip wraps its start instead, so frame 2500 of a
// 1000-frame loop begins at 500.
int SoundMix::Play(Pcm pcm, float volume, bool loop, size_t startFrame) {
    const size_t ch = static_cast<size_t>(channels_);
    if (!pcm || pcm->size() < ch) return 0;
    const size_t frames = pcm->size() / ch;
    if (startFrame >= frames) {
        if (!loop) return 0;  // already over
        startFrame %= frames;
    }
    const std::lock_guard lock(mutex_);
    if (static_cast<int>(voices_.size()) >= kMaxVoices) return 0;
    const int id = nextId_++;
    if (nextId_ <= 0) nextId_ = 1;
    voices_.push_back({id, std::move(pcm), startFrame * ch, std::clamp(volume, 0.0f, 1.0f), loop, false});
    return id;
}

void SoundMix::SetLoop(int voice, bool loop) {
    const std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) v->loop = loop;
}

// Swaps the samples under a playing voice and keeps its place. With a scale of 0.5, a voice at
// frame 8000 goes on from frame 4000 of the new buffer. Stop takes the mutex itself, so the empty
// case is handled before the lock is taken here.
void SoundMix::Replace(int voice, Pcm pcm, double scale) {
    const size_t ch = static_cast<size_t>(channels_);
    if (!pcm || pcm->size() < ch) {
        Stop(voice);
        return;
    }
    const std::lock_guard lock(mutex_);
    Voice* v = Find(voice);
    if (!v) return;
    const size_t frames = pcm->size() / ch;
    size_t frame = static_cast<size_t>(static_cast<double>(v->position / ch) * std::max(scale, 0.0));
    if (frame >= frames) frame = v->loop ? frame % frames : frames;  // past the end: it ends now
    v->pcm = std::move(pcm);
    v->position = frame * ch;
}

// Counts samples over all channels, not frames; 0 for a voice that has ended.
size_t SoundMix::Length(int voice) const {
    const std::lock_guard lock(mutex_);
    for (const Voice& v : voices_)
        if (v.id == voice) return v.pcm->size();
    return 0;
}

void SoundMix::Stop(int voice) {
    const std::lock_guard lock(mutex_);
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void SoundMix::SetVolume(int voice, float volume) {
    const std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) v->volume = std::clamp(volume, 0.0f, 1.0f);
}

void SoundMix::SetPaused(int voice, bool paused) {
    const std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) v->paused = paused;
}

// Holds the whole mix: voices keep their positions and their own paused flags, so letting go
// continues exactly where the sound stopped.
void SoundMix::SetHeld(bool held) {
    const std::lock_guard lock(mutex_);
    held_ = held;
}

bool SoundMix::IsPlaying(int voice) const {
    const std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
}

int SoundMix::VoiceCount() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

// Runs under the mutex from start to end, so a voice cannot be changed or removed halfway through
// a buffer.
void SoundMix::Render(int16_t* out, size_t frames) {
    const size_t ch = static_cast<size_t>(channels_);
    const size_t n = frames * ch;
    const std::lock_guard lock(mutex_);
    if (held_ || voices_.empty()) {
        // Nothing sounds: silence, and the limiter lets go as it would over silence.
        std::fill(out, out + n, int16_t{0});
        // One power stands for the per-frame decay of the whole buffer.
        if (!held_) level_ *= std::pow(release_, static_cast<float>(frames));
        return;
    }
    // Summed in float, because several loud voices together can exceed the 16-bit range before the
    // limiter brings them down.
    sum_.assign(n, 0.0f);
    for (Voice& v : voices_) {
        // A paused voice stays in the list, so it still counts as playing and takes up one of the
        // voice slots.
        if (v.paused) continue;
        const std::vector<int16_t>& pcm = *v.pcm;
        // Whole frames only, so a loop never shifts its channels.
        const size_t end = pcm.size() - pcm.size() % ch;
        for (size_t i = 0; i < n; ++i) {
            if (v.position >= end) {
                if (!v.loop) break;
                v.position = 0;
            }
            sum_[i] += static_cast<float>(pcm[v.position++]) * v.volume;
        }
    }
    std::erase_if(voices_, [ch](const Voice& v) { return !v.loop && v.position >= v.pcm->size() - v.pcm->size() % ch; });

    constexpr float kCeilingLevel = kCeiling * 32767.0f;
    for (size_t f = 0; f < frames; ++f) {
        float peak = 0.0f;
        for (size_t c = 0; c < ch; ++c) peak = std::max(peak, std::abs(sum_[f * ch + c]));
        // The level rises at once with a peak, so the gain is down before the peak goes out.
        level_ = std::max(peak, level_ * release_);
        // A level at twice the ceiling gives a gain of 0.5. As the level decays the gain climbs
        // back gradually, and all channels of a frame share it, so the balance between them is
        // kept.
        const float gain = level_ > kCeilingLevel ? kCeilingLevel / level_ : 1.0f;
        for (size_t c = 0; c < ch; ++c) {
            const float s = std::clamp(sum_[f * ch + c] * gain, -kCeilingLevel, kCeilingLevel);
            out[f * ch + c] = static_cast<int16_t>(std::lround(s));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// MixerAudio

MixerAudio::~MixerAudio() { Close(); }

#ifdef __EMSCRIPTEN__
// The browser has no SDL2_mixer: SDL's own audio device pulls the mix straight from the callback
// (the page's audio runs once the player first touches it).
bool MixerAudio::Open() {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Warning(std::string("No sound device (") + SDL_GetError() + "); the game runs silent");
        return false;
    }
    auto mix = std::make_unique<SoundMix>(kMixRate, kMixChannels);
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = kMixChannels;
    want.samples = 1024;  // the browser's audio asks in bigger blocks
    want.callback = FeedDevice;
    want.userdata = mix.get();
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the browser's rate
    if (device_ == 0) {
        engine::Log::Warning(std::string("No sound device (") + SDL_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate_ = kMixRate;
    channels_ = kMixChannels;
    mix_ = std::move(mix);
    SDL_PauseAudioDevice(device_, 0);
    open_ = true;
    engine::AudioDevice::SetAudioDevice(this);
    return true;
}

void MixerAudio::Close() {
    if (!open_) return;
    if (engine::AudioDevice::Current() == this) engine::AudioDevice::SetAudioDevice(nullptr);
    SDL_CloseAudioDevice(device_);  // no buffer is being made from the mix after this
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mix_.reset();
    converted_.clear();
    mainVoice_.clear();
    owners_.clear();
    open_ = false;
}
#else
bool MixerAudio::Open() {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(kMixRate, AUDIO_S16SYS, kMixChannels, kMixFrames) != 0) {
        engine::Log::Warning(std::string("No sound device (") + SDL_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    if (format != AUDIO_S16SYS || channels < 1) {
        engine::Log::Warning("The sound device gave an unusable format; the game runs silent");
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate_ = frequency;
    channels_ = channels;
    mix_ = std::make_unique<SoundMix>(rate_, channels_);
    // Every sound goes through the one mix; the mixer's own channels stay unused.
    Mix_HookMusic(FeedDevice, mix_.get());
    open_ = true;
    engine::AudioDevice::SetAudioDevice(this);
    return true;
}

void MixerAudio::Close() {
    if (!open_) return;
    if (engine::AudioDevice::Current() == this) engine::AudioDevice::SetAudioDevice(nullptr);
    // Unhooked under the mixer's lock: no buffer is being made from the mix after this.
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mix_.reset();
    converted_.clear();
    mainVoice_.clear();
    owners_.clear();
    open_ = false;
}
#endif

std::vector<int16_t> MixerAudio::Convert(const engine::AudioClip& clip, int rate, int channels, float pitch) {
    std::vector<int16_t> out;
    const size_t frames = clip.frameCount();
    if (frames == 0 || clip.frequency <= 0 || rate <= 0 || channels <= 0) return out;
    pitch = std::clamp(std::fabs(pitch), 0.05f, 20.0f);
    // Source frames moved per output frame, with linear blending between neighbours. A 22050 Hz
    // clip at pitch 2 on a 22050 Hz device steps by 2, so 1000 frames become 500. The sign of the
    // pitch is dropped, so a negative one plays forwards.
    const double step = static_cast<double>(clip.frequency) * pitch / static_cast<double>(rate);
    const size_t outFrames = static_cast<size_t>(static_cast<double>(frames) / step);
    out.resize(outFrames * static_cast<size_t>(channels));
    const size_t inChannels = static_cast<size_t>(clip.channels);
    for (size_t f = 0; f < outFrames; ++f) {
        const double at = static_cast<double>(f) * step;
        const size_t i0 = std::min(static_cast<size_t>(at), frames - 1);
        const size_t i1 = std::min(i0 + 1, frames - 1);
        const float t = static_cast<float>(at - static_cast<double>(i0));
        for (int c = 0; c < channels; ++c) {
            // More outputs than inputs repeat the last input channel; fewer take the first ones.
            const size_t ic = std::min(static_cast<size_t>(c), inChannels - 1);
            const float a = clip.samples[i0 * inChannels + ic];
            const float b = clip.samples[i1 * inChannels + ic];
            out[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<int16_t>(std::lround(a + (b - a) * t));
        }
    }
    return out;
}

// Pitch as a whole number, usable as a cache key: 1.234 gives 123. The clamp keeps it within 5 to
// 2000, so dividing by it is always possible.
int MixerAudio::Hundredths(float pitch) { return static_cast<int>(std::lround(std::clamp(std::fabs(pitch), 0.05f, 20.0f) * 100.0f)); }

// Converts once for each clip and rounded pitch, then shares the buffer among voices. The rounded
// pitch is also the one converted with, so the samples match their key.
SoundMix::Pcm MixerAudio::PcmFor(const engine::AudioClip& clip, float pitch) {
    const int hundredths = Hundredths(pitch);
    Converted& c = converted_[{&clip, hundredths}];
    if (c.pcm && c.sourceSamples == clip.samples.size()) return c.pcm;
    // New, or another clip now lives at this address: voices still playing the old samples keep them.
    c.pcm = std::make_shared<const std::vector<int16_t>>(Convert(clip, rate_, channels_, static_cast<float>(hundredths) / 100.0f));
    c.sourceSamples = clip.samples.size();
    return c.pcm;
}

float MixerAudio::VolumeOf(const engine::AudioSource& source) {
    return source.mute ? 0.0f : std::clamp(source.volume, 0.0f, 1.0f);
}

// Entries of finished voices are cleared out here, each time a new voice is recorded, which keeps
// both tables from growing with every sound played.
void MixerAudio::Own(int voice, const engine::AudioSource& source) {
    std::erase_if(owners_, [this](const auto& o) { return !mix_->IsPlaying(o.first); });
    std::erase_if(mainVoice_, [this](const auto& m) { return !mix_->IsPlaying(m.second.voice); });
    owners_.emplace_back(voice, &source);
}

int MixerAudio::MainVoiceOf(const engine::AudioSource& source) const {
    auto it = mainVoice_.find(&source);
    return open_ && it != mainVoice_.end() && mix_->IsPlaying(it->second.voice) ? it->second.voice : 0;
}

void MixerAudio::OnPlay(engine::AudioSource& source) {
    if (!open_ || !source.clip) return;
    // A restart: the main clip from the start; the source's one-shots still sounding go on.
    if (auto it = mainVoice_.find(&source); it != mainVoice_.end()) {
        const int old = it->second.voice;
        mix_->Stop(old);
        std::erase_if(owners_, [old](const auto& o) { return o.first == old; });
        mainVoice_.erase(it);
    }
    // Where the source is now: the start after Play, further on for a source that was already
    // playing before the device opened.
    const int hundredths = Hundredths(source.pitch);
    // Clip time becomes a frame of the converted buffer, which is shorter at a higher pitch: one
    // second at pitch 2 and 22050 Hz is frame 11025.
    const size_t startFrame = static_cast<size_t>(static_cast<double>(source.time()) * rate_ * 100.0 / hundredths);
    // A muted source still gets a voice, at volume 0, so unmuting it later finds the clip at the
    // right place.
    const int voice = mix_->Play(PcmFor(*source.clip, source.pitch), VolumeOf(source), source.loop, startFrame);
    if (voice == 0) return;
    Own(voice, source);
    mainVoice_[&source] = {voice, hundredths};
}

// Ends the main clip and the source's one-shots alike, whereas pausing touches only the main clip.
void MixerAudio::OnStop(engine::AudioSource& source) {
    if (!open_) return;
    std::erase_if(owners_, [this, &source](const auto& o) {
        if (o.second != &source) return false;
        mix_->Stop(o.first);
        return true;
    });
    mainVoice_.erase(&source);
}

void MixerAudio::OnPause(engine::AudioSource& source) {
    auto it = mainVoice_.find(&source);
    if (open_ && it != mainVoice_.end()) mix_->SetPaused(it->second.voice, true);
}

void MixerAudio::OnUnPause(engine::AudioSource& source) {
    auto it = mainVoice_.find(&source);
    if (open_ && it != mainVoice_.end()) mix_->SetPaused(it->second.voice, false);
}

void MixerAudio::Suspend() {
    if (open_) mix_->SetHeld(true);
}

void MixerAudio::Resume() {
    if (open_) mix_->SetHeld(false);
}

// A one-shot keeps the volume and pitch it started with, because later changes to the source are
// passed on only to its main voice.
void MixerAudio::OnPlayOneShot(engine::AudioSource& source, const engine::AudioClip& clip, float volume) {
    if (!open_ || source.mute) return;
    const int voice = mix_->Play(PcmFor(clip, source.pitch), volume, false);
    if (voice != 0) Own(voice, source);
}

void MixerAudio::OnChanged(engine::AudioSource& source) {
    auto it = mainVoice_.find(&source);
    if (!open_ || it == mainVoice_.end()) return;
    MainVoice& main = it->second;
    mix_->SetVolume(main.voice, VolumeOf(source));
    mix_->SetLoop(main.voice, source.loop);
    const int hundredths = Hundredths(source.pitch);
    // Volume and loop apply to the running voice directly, but pitch is baked into the samples, so
    // a new pitch needs another buffer. Going from 1.00 to 2.00 scales the position by 100 / 200.
    // The stored pitch then becomes the base for the next change.
    if (hundredths != main.pitch && source.clip) {
        // The same moment of the clip at the new speed: frames played scale as old / new pitch.
        mix_->Replace(main.voice, PcmFor(*source.clip, source.pitch), static_cast<double>(main.pitch) / hundredths);
        main.pitch = hundredths;
    }
}

}  // namespace platform
