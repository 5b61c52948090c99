/*
 * Runs a short timed effect and then calls the function it was given. Play moves the object,
 * starts the sparks and the sound, and leaves the wait to the task Run, which stops the sparks and
 * makes the call. The template builds an object with the sparks, their look and the component
 * already joined up.
 */
#include "game/ui/WinCelebration.h"

#include <memory>

#include "engine/Rendering.h"
#include "game/core/GameManager.h"
#include "game/core/SoundController.h"

namespace game {

void WinCelebration::Awake() {
    if (!sparks) sparks = GetComponent<engine::ParticleSystem>();
}

void WinCelebration::Play(glm::vec3 portalPosition, std::function<void()> then) {
    transform().SetPosition(portalPosition + glm::vec3(0.0f, sparkHeight, 0.0f));
    playing_ = true;
    if (sparks) {
        sparks->Emit(24);  // the burst, then a short shower
        sparks->Play();
    }
    if (SoundController* sound = Game::Sound()) sound->PlaySound("chime", false);
    // The callback is moved into the task, which owns it through the wait.
    StartTask(Run(std::move(then)));
}

engine::Task WinCelebration::Run(std::function<void()> then) {
    co_await engine::Seconds(duration);
    if (sparks) sparks->Stop();
    // Cleared before the callback, so code run from it already sees IsPlaying() as false.
    playing_ = false;
    if (then) then();
}

engine::Prefab WinCelebrationTemplate() {
    return {"WinCelebration", [](engine::World& w) {
                engine::GameObject* o = w.CreateObject("WinCelebration");
                auto* sparks = o->AddComponent<engine::ParticleSystem>();
                // The sparks wait for Play instead of starting when the object is created.
                sparks->playOnAwake = false;
                sparks->startColor = {1.0f, 0.85f, 0.3f, 1.0f};
                sparks->emissionRate = 60.0f;
                sparks->startSize = 0.35f;
                sparks->startLifetime = 0.9f;
                o->transform().localScale = glm::vec3(2.5f);  // wide and quick: the renderer scales speed and size
                auto* look = o->AddComponent<engine::MeshRenderer>();
                look->mesh = "Particle";
                auto material = std::make_shared<engine::Material>();
                material->name = "CelebrationSparks";
                material->SetColor("_TintColor", glm::vec4(1.0f));
                look->sharedMaterial = material;
                auto* celebration = o->AddComponent<WinCelebration>();
                celebration->sparks = sparks;
                return o;
            }};
}

}  // namespace game
