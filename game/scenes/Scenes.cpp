#include "game/scenes/Scenes.h"

#include "engine/AudioLibrary.h"
#include "engine/Camera.h"
#include "engine/Rendering.h"
#include "engine/ui/EventSystem.h"
#include "game/core/GameManager.h"
#include "game/core/SoundController.h"
#include "game/systems/AppearanceManager.h"
#include "game/templates/BoardTemplates.h"
#include "game/templates/ShopTemplates.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/SceneFade.h"

namespace game {

void AddPersistentInstances(engine::World& world) {
    world.CreateObject("GameManager")->AddComponent<GameManager>();
    auto* sound = world.CreateObject("SoundController")->AddComponent<SoundController>();
    for (const char* effect : {"pop", "error", "bloop1", "bloop2", "bloop3"})
        sound->sounds.push_back({effect, engine::AudioLibrary::Get(effect), 1.0f, 1.0f, false});
    // A won level's rising chime and the clock's last seconds, from the game's own win and tap sounds.
    sound->sounds.push_back({"chime", engine::AudioLibrary::Get("win"), 1.0f, 1.0f, false});
    sound->sounds.push_back({"tick", engine::AudioLibrary::Get("tap"), 0.8f, 1.0f, false});
    for (int i = 1; i <= sound->bgmCount; ++i) {
        const std::string name = "bgm" + std::to_string(i);
        sound->sounds.push_back({name, engine::AudioLibrary::Get(name, 8.0f), 0.6f, 1.0f, true});
    }
    // The four looks the window draws; the board builds its dinosaurs in the selected one.
    auto* looks = world.CreateObject("AppearanceManager")->AddComponent<AppearanceManager>();
    looks->appearancePrefabs.clear();
    looks->appearanceNames.clear();
    for (const ShopLook& look : ShopLooks()) {
        looks->appearancePrefabs.push_back(DinosaurTemplate(look.name));
        looks->appearanceNames.push_back(look.name);
        looks->appearanceMeshes.push_back(look.model);
    }
    // A failed save is told to the player wherever it happens, and the telling survives the scene
    // change that often follows a win.
    if (!SaveNotice::Instance()) world.Instantiate(SaveNoticeTemplate());
    // Each scene comes in out of a short fade.
    world.Instantiate(SceneFadeTemplate());
}

void RegisterScenes(engine::World& world) {
    world.RegisterScene(kMainMenuScene, [](engine::World& w) { BuildMainMenu(w); });
    world.RegisterScene(kGameplayScene, [](engine::World& w) { BuildGameplay(w); });
}

}  // namespace game
