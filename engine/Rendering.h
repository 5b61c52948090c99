// Rendering data: what the window backend draws. The engine only stores it; headless runs keep it
// so tests can read what would be on screen.
//
//   Material        value type: main colour and named float / colour properties ("_OutlineWidth",
//                   "_EmissionColor"; "_Color" is the main colour).
//   MeshRenderer    a mesh name the backend resolves ("Cell", "Dinosaur/Default") and a material:
//                   sharedMaterial is the template's, material() makes this object's own copy on first
//                   access, so tinting one object never tints the others made from the same template.
//   Light           directional or point light.
//   ParticleSystem  emitter settings and play/stop; headless it counts particles on the game clock.
//   Animator        bools, floats and triggers for the backend's procedural animation; every
//                   SetTrigger is recorded in order so tests can check what fired; version() changes
//                   on every change so the backend knows when to look again.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Object.h"

namespace engine {

struct Material {
    std::string name{};
    glm::vec4 color{1.0f};
    std::map<std::string, float> floats{};
    std::map<std::string, glm::vec4> colors{};

    void SetFloat(const std::string& property, float value) { floats[property] = value; }
    float GetFloat(const std::string& property, float defaultValue = 0.0f) const;
    // "_Color" always exists (the main colour); others once set.
    bool HasProperty(const std::string& property) const;
    // "_Color" reads and writes `color`.
    void SetColor(const std::string& property, const glm::vec4& value);
    glm::vec4 GetColor(const std::string& property, const glm::vec4& defaultValue = glm::vec4(0.0f)) const;
};

class MeshRenderer : public Component {
public:
    ENGINE_TYPE(MeshRenderer)
    std::string mesh;
    std::shared_ptr<Material> sharedMaterial;  // the template's; never changed through material()
    // Rides on something that moves (a dinosaur's symbol): drawn with the moving things each frame,
    // so its walk does not make the renderer redraw everything that stands still.
    bool movesWithCreature = false;

    // This object's own copy, made from sharedMaterial (or a default material) on first access.
    Material& material();
    bool HasOwnMaterial() const { return own_.has_value(); }
    // What is drawn: the own copy if there is one, else the shared material, else a plain white one.
    const Material& CurrentMaterial() const;
    // Replaces the shared material and drops the own copy, so the new one shows.
    void SetSharedMaterial(std::shared_ptr<Material> material);

private:
    std::optional<Material> own_;
};

enum class LightType { Directional, Point };

class Light : public Component {
public:
    ENGINE_TYPE(Light)
    LightType type = LightType::Point;
    glm::vec4 color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;  // point lights only
};

class ParticleSystem : public Component {
public:
    ENGINE_TYPE(ParticleSystem)
    glm::vec4 startColor{1.0f};
    float emissionRate = 10.0f;  // particles per second while playing
    float startSize = 1.0f;
    float startLifetime = 1.0f;  // seconds
    bool playOnAwake = true;

    void Play();
    void Stop();   // stops emitting; particles already out live their lifetime
    void Clear();  // removes the particles that are out
    void Emit(int count);
    bool isPlaying() const { return playing_; }

    // Headless simulation on the game clock, advanced in Update.
    int particleCount() const { return static_cast<int>(births_.size()); }
    uint64_t emittedCount() const { return emitted_; }

    void Awake() override;
    void Update() override;

private:
    void Expire(double now);
    bool playing_ = false;
    double carry_ = 0.0;          // fractional particle owed to the next frame
    std::deque<double> births_;   // birth times of the particles that are out
    uint64_t emitted_ = 0;
};

class Animator : public Component {
public:
    ENGINE_TYPE(Animator)

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;

    // A trigger stays pending until reset or consumed by the backend.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetTriggerPending(const std::string& name) const;
    bool ConsumeTrigger(const std::string& name);  // true if it was pending; clears it

    void Play(const std::string& stateName);
    const std::string& currentState() const { return state_; }

    const std::vector<std::string>& firedTriggers() const { return fired_; }  // every SetTrigger, in order
    void ClearRecord() { fired_.clear(); }
    uint64_t version() const { return version_; }

private:
    std::map<std::string, bool> bools_;
    std::map<std::string, float> floats_;
    std::set<std::string> pending_;  // triggers set and not yet consumed
    std::vector<std::string> fired_;
    std::string state_;
    uint64_t version_ = 0;
};

}  // namespace engine
