#include "game/scenes/Scenes.h"

#include "engine/AudioLibrary.h"
#include "engine/Camera.h"
#include "engine/Rendering.h"
#include "engine/ui/EventSystem.h"
#include "game/core/GameManager.h"
#include "game/core/SoundController.h"
#include "game/ui/SaveNotice.h"

namespace game {

void AddPersistentInstances(engine::World& world) {
    world.CreateObject("GameManager")->AddComponent<GameManager>();
    auto* sound = world.CreateObject("SoundController")->AddComponent<SoundController>();
    for (const char* effect : {"pop", "error", "bloop1", "bloop2", "bloop3"})
        sound->sounds.push_back({effect, engine::AudioLibrary::Get(effect), 1.0f, 1.0f, false});
    for (int i = 1; i <= sound->bgmCount; ++i) {
        const std::string name = "bgm" + std::to_string(i);
        sound->sounds.push_back({name, engine::AudioLibrary::Get(name, 8.0f), 0.6f, 1.0f, true});
    }
    // A failed save is told to the player wherever it happens, and the telling survives the scene
    // change that often follows a win.
    if (!SaveNotice::Instance()) world.Instantiate(SaveNoticeTemplate());
}

void RegisterScenes(engine::World& world) {
    world.RegisterScene(kMainMenuScene, [](engine::World& w) { BuildMainMenu(w); });
    world.RegisterScene(kGameplayScene, [](engine::World& w) { BuildGameplay(w); });
}

}  // namespace game
