#include "platform/sdl/MixerAudio.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/Log.h"

namespace platform {

namespace {
constexpr int kChannels = 32;
// The game's clips are mono at this rate: mixing at it keeps every clip's own samples (no stereo
// copy at twice the rate), and the sound system makes what the speakers need of it.
constexpr int kMixRate = 22050;
constexpr int kMixChannels = 1;
constexpr int kMixFrames = 512;  // about 23 ms a buffer
}

MixerAudio::~MixerAudio() { Close(); }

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
    Mix_AllocateChannels(kChannels);
    owner_.assign(kChannels, nullptr);
    pausedByEngine_.assign(kChannels, false);
    open_ = true;
    engine::AudioDevice::SetAudioDevice(this);
    return true;
}

void MixerAudio::Close() {
    if (!open_) return;
    if (engine::AudioDevice::Current() == this) engine::AudioDevice::SetAudioDevice(nullptr);
    Mix_HaltChannel(-1);
    for (auto& [key, c] : chunks_)
        if (c.chunk) Mix_FreeChunk(c.chunk);
    chunks_.clear();
    mainChannel_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

std::vector<int16_t> MixerAudio::Convert(const engine::AudioClip& clip, int rate, int channels, float pitch) {
    std::vector<int16_t> out;
    const size_t frames = clip.frameCount();
    if (frames == 0 || clip.frequency <= 0 || rate <= 0 || channels <= 0) return out;
    pitch = std::clamp(std::fabs(pitch), 0.05f, 20.0f);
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

Mix_Chunk* MixerAudio::ChunkFor(const engine::AudioClip& clip, float pitch) {
    const int hundredths = static_cast<int>(std::lround(std::fabs(pitch) * 100.0f));
    Chunk& c = chunks_[{&clip, hundredths}];
    if (c.chunk && c.sourceSamples == clip.samples.size()) return c.chunk;
    if (c.chunk) {
        // Another clip now lives at this address: stop what still plays the old samples.
        for (int ch = 0; ch < static_cast<int>(owner_.size()); ++ch)
            if (Mix_GetChunk(ch) == c.chunk) Mix_HaltChannel(ch);
        Mix_FreeChunk(c.chunk);
        c.chunk = nullptr;
    }
    c.pcm = Convert(clip, rate_, channels_, static_cast<float>(hundredths) / 100.0f);
    c.sourceSamples = clip.samples.size();
    if (c.pcm.empty()) return nullptr;
    c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.pcm.data()), static_cast<Uint32>(c.pcm.size() * sizeof(int16_t)));
    return c.chunk;
}

int MixerAudio::VolumeOf(const engine::AudioSource& source, float scale) {
    if (source.mute) return 0;
    return std::clamp(static_cast<int>(std::lround(source.volume * scale * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

void MixerAudio::OnPlay(engine::AudioSource& source) {
    if (!open_ || !source.clip) return;
    OnStop(source);
    Mix_Chunk* chunk = ChunkFor(*source.clip, source.pitch);
    if (!chunk) return;
    const int channel = Mix_PlayChannel(-1, chunk, source.loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(owner_.size())) return;
    Mix_Volume(channel, VolumeOf(source));
    owner_[static_cast<size_t>(channel)] = &source;
    pausedByEngine_[static_cast<size_t>(channel)] = false;
    mainChannel_[&source] = channel;
}

void MixerAudio::OnStop(engine::AudioSource& source) {
    if (!open_) return;
    for (size_t ch = 0; ch < owner_.size(); ++ch)
        if (owner_[ch] == &source) {
            Mix_HaltChannel(static_cast<int>(ch));
            owner_[ch] = nullptr;
        }
    mainChannel_.erase(&source);
}

void MixerAudio::OnPause(engine::AudioSource& source) {
    auto it = mainChannel_.find(&source);
    if (!open_ || it == mainChannel_.end() || owner_[static_cast<size_t>(it->second)] != &source) return;
    Mix_Pause(it->second);
    pausedByEngine_[static_cast<size_t>(it->second)] = true;
}

void MixerAudio::OnUnPause(engine::AudioSource& source) {
    auto it = mainChannel_.find(&source);
    if (!open_ || it == mainChannel_.end() || owner_[static_cast<size_t>(it->second)] != &source) return;
    pausedByEngine_[static_cast<size_t>(it->second)] = false;
    if (!suspended_) Mix_Resume(it->second);
}

void MixerAudio::Suspend() {
    if (!open_ || suspended_) return;
    suspended_ = true;
    Mix_Pause(-1);
}

void MixerAudio::Resume() {
    if (!open_ || !suspended_) return;
    suspended_ = false;
    for (size_t ch = 0; ch < pausedByEngine_.size(); ++ch)
        if (!pausedByEngine_[ch]) Mix_Resume(static_cast<int>(ch));
}

void MixerAudio::OnPlayOneShot(engine::AudioSource& source, const engine::AudioClip& clip, float volume) {
    if (!open_ || source.mute) return;
    Mix_Chunk* chunk = ChunkFor(clip, source.pitch);
    if (!chunk) return;
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0 || channel >= static_cast<int>(owner_.size())) return;
    Mix_Volume(channel, std::clamp(static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME));
    owner_[static_cast<size_t>(channel)] = &source;
    pausedByEngine_[static_cast<size_t>(channel)] = false;
}

void MixerAudio::OnChanged(engine::AudioSource& source) {
    auto it = mainChannel_.find(&source);
    if (!open_ || it == mainChannel_.end() || owner_[static_cast<size_t>(it->second)] != &source) return;
    Mix_Volume(it->second, VolumeOf(source));
}

}  // namespace platform
