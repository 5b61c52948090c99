// SoundController: the single persistent player of named effects and level music, with a pool
// of audio players so effects can overlap without making a player per request.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/World.h"

namespace game {

// A named sound, configured with the scene.
struct Sound {
    Sound() = default;
    Sound(std::string soundName, std::shared_ptr<engine::AudioClip> soundClip, float soundVolume = 1.0f,
          float soundPitch = 1.0f, bool soundLoop = false)
        : name(std::move(soundName)), clip(std::move(soundClip)), volume(soundVolume), pitch(soundPitch), loop(soundLoop) {}

    std::string name;
    std::shared_ptr<engine::AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    engine::Ref<engine::AudioSource> source;  // kept with the record; the controller leaves it alone
};

class SoundController : public engine::Component {
public:
    ENGINE_TYPE(SoundController)

    static SoundController* Instance();

    // Per-scene settings.
    std::vector<Sound> sounds;
    int poolSize = 10;
    float masterVolume = 1.0f;
    int bgmCount = 4;
    float sfxVolume = 1.0f;
    float uiVolume = 1.0f;
    // The player's volumes from the settings screen ("MusicVolume", "EffectsVolume", 0..100), 0..1.
    float musicSetting = 1.0f;
    float effectsSetting = 1.0f;
    static constexpr const char* MUSIC_VOLUME_KEY = "MusicVolume";
    static constexpr const char* EFFECTS_VOLUME_KEY = "EffectsVolume";
    // Reads the player's volumes again; the music already playing follows at once.
    void ApplyVolumeSettings();

    std::deque<engine::Ref<engine::AudioSource>> audioSourcePool;      // idle players
    std::vector<engine::Ref<engine::AudioSource>> activeAudioSources;  // handed out, in order
    engine::Ref<engine::AudioSource> currentBGM;
    std::map<std::string, Sound> soundDictionary;

    void PlaySound(const std::string& soundName, bool isUI = false);
    void PlayBGM(const std::string& soundName);
    void PlayLevelBGM();

    void Awake() override;
    void OnDestroy() override;

    // Every player the controller made (idle and handed out).
    size_t PlayerCount() const { return audioSourcePool.size() + activeAudioSources.size(); }

private:
    void InitializeSoundSystem();
    engine::AudioSource* CreateNewAudioSource();
    engine::AudioSource* GetAudioSource();
    void ReleaseAudioSource(engine::AudioSource* source);
    engine::Task ReleaseWhenFinished(engine::Ref<engine::AudioSource> audioSource);
    static engine::Ref<SoundController>& InstanceRef();
};

}  // namespace game
