/*
 * Keeps one map of clips by name for the whole process. Register replaces an entry, Find only
 * looks, and Get stores the silent clip it makes, so a second Get returns the same object.
 */
#include "engine/AudioLibrary.h"

#include <map>

namespace engine {

namespace {
std::map<std::string, std::shared_ptr<AudioClip>>& Clips() {
    static std::map<std::string, std::shared_ptr<AudioClip>> clips;
    return clips;
}
}  // namespace

void AudioLibrary::Register(const std::string& name, std::shared_ptr<AudioClip> clip) {
    if (clip) Clips()[name] = std::move(clip);
}

std::shared_ptr<AudioClip> AudioLibrary::Find(const std::string& name) {
    auto it = Clips().find(name);
    return it == Clips().end() ? nullptr : it->second;
}

std::shared_ptr<AudioClip> AudioLibrary::Get(const std::string& name, float placeholderSeconds) {
    if (auto clip = Find(name)) return clip;
    constexpr int kRate = 22050;
    // The default 0.25 s at 22050 truncates to 5512 frames; a zero or negative length still gives
    // one.
    const int frames = std::max(1, static_cast<int>(placeholderSeconds * kRate));
    auto clip = AudioClip::Create(name, std::vector<float>(static_cast<size_t>(frames), 0.0f), 1, kRate);
    Clips()[name] = clip;
    return clip;
}

void AudioLibrary::Clear() { Clips().clear(); }

}  // namespace engine
