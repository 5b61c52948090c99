/*
 * Plays sounds by name through reusable audio sources, and keeps one of them as the current music.
 * Awake copies the configured sounds into a dictionary and fills the pool. PlaySound moves a
 * source from the pool to the active list, and a waiting task moves it back once a non-looping
 * sound ends. PlayBGM builds on PlaySound and returns the previous track's source itself.
 */
#include "game/core/SoundController.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Settings.h"

namespace game {

engine::Ref<SoundController>& SoundController::InstanceRef() {
    static engine::Ref<SoundController> instance;
    return instance;
}

SoundController* SoundController::Instance() { return InstanceRef().get(); }

void SoundController::Awake() {
    if (InstanceRef()) {
        world().Destroy(&gameObject());
        return;
    }
    InstanceRef() = this;
    world().DontDestroyOnLoad(&gameObject());
    InitializeSoundSystem();
    ApplyVolumeSettings();
}

void SoundController::ApplyVolumeSettings() {
    const auto read = [](const char* key) {
        // A missing setting counts as 100, and stored values are clamped first: 40 gives 0.4, 150
        // gives 1.0.
        return static_cast<float>(std::clamp(engine::Settings::GetInt(key, 100), 0, 100)) / 100.0f;
    };
    musicSetting = read(MUSIC_VOLUME_KEY);
    effectsSetting = read(EFFECTS_VOLUME_KEY);
    if (!currentBGM) return;
    // The source doesn't know its sound's name, so the record is found by its clip. The product
    // must match the one PlaySound uses for looping, non-UI sounds, or the music would jump in
    // loudness when settings are applied.
    for (const auto& [name, sound] : soundDictionary)
        if (currentBGM->clip == sound.clip) currentBGM->volume = masterVolume * sfxVolume * sound.volume * musicSetting;
}

void SoundController::OnDestroy() {
    if (InstanceRef().get() == this) InstanceRef().reset();
}

void SoundController::InitializeSoundSystem() {
    soundDictionary.clear();
    audioSourcePool.clear();
    activeAudioSources.clear();
    for (const Sound& sound : sounds) {
        // The first sound with a name wins; later ones are skipped with a warning.
        if (soundDictionary.count(sound.name)) {
            engine::Log::Warning("Duplicate sound name found: " + sound.name);
            continue;
        }
        soundDictionary.emplace(sound.name, sound);
    }
    for (int i = 0; i < poolSize; ++i) CreateNewAudioSource();
}

engine::AudioSource* SoundController::CreateNewAudioSource() {
    auto* source = gameObject().AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    audioSourcePool.emplace_back(source);
    return source;
}

engine::AudioSource* SoundController::GetAudioSource() {
    // The pool grows on demand: with poolSize 10, an eleventh sound at once gets a new source,
    // which later joins the pool.
    if (audioSourcePool.empty()) CreateNewAudioSource();
    engine::Ref<engine::AudioSource> source = audioSourcePool.front();
    audioSourcePool.pop_front();
    activeAudioSources.push_back(source);
    return source.get();
}

// Expects a source that is on the active list; releasing one twice would queue it twice, and two
// sounds would then share it.
void SoundController::ReleaseAudioSource(engine::AudioSource* source) {
    if (!source) return;
    source->Stop();
    source->clip.reset();
    std::erase_if(activeAudioSources, [source](const auto& s) { return s.get() == source; });
    audioSourcePool.emplace_back(source);
}

void SoundController::PlaySound(const std::string& soundName, bool isUI) {
    auto it = soundDictionary.find(soundName);
    if (it == soundDictionary.end()) {
        engine::Log::Warning("Sound not found: " + soundName);
        return;
    }
    const Sound& sound = it->second;
    engine::AudioSource* player = GetAudioSource();
    player->clip = sound.clip;
    // The loop flag picks the player's setting: a looping sound of volume 0.5 with music at 40
    // plays at 0.2 when the other factors are 1.
    player->volume = masterVolume * (isUI ? uiVolume : sfxVolume) * sound.volume * (sound.loop ? musicSetting : effectsSetting);
    player->pitch = sound.pitch;
    player->loop = sound.loop;
    player->Play();
    if (!sound.loop) StartTask(ReleaseWhenFinished(player));
}

engine::Task SoundController::ReleaseWhenFinished(engine::Ref<engine::AudioSource> audioSource) {
    // The reference is tested first, so isPlaying is not called on an empty one after the wait.
    const auto finished = [audioSource] { return !audioSource || !audioSource->isPlaying(); };
    co_await engine::Until(finished);
    if (audioSource) ReleaseAudioSource(audioSource.get());
}

void SoundController::PlayBGM(const std::string& soundName) {
    // The old track is released before the lookup, so an unknown name leaves silence. It also
    // takes the old source off the active list, so restarting the same clip can't match it below.
    if (currentBGM && currentBGM->isPlaying()) {
        ReleaseAudioSource(currentBGM.get());
        currentBGM.reset();
    }
    auto it = soundDictionary.find(soundName);
    if (it == soundDictionary.end()) {
        engine::Log::Warning("BGM sound not found: " + soundName);
        return;
    }
    PlaySound(soundName, false);
    currentBGM.reset();
    // PlaySound returns nothing, so the new source is found by its clip among the active ones.
    for (const auto& s : activeAudioSources)
        if (s && s->clip == it->second.clip) {
            currentBGM = s;
            break;
        }
}

void SoundController::PlayLevelBGM() {
    const int n = engine::Random::Range(1, bgmCount + 1);
    // The sounds must include names of this form, such as "bgm1"; a missing one only logs a
    // warning in PlayBGM.
    PlayBGM("bgm" + std::to_string(n));
}

}  // namespace game
