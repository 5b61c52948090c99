/*
 * Stores drawable state by name and keeps it current on the game clock; nothing here draws.
 * Material and animator lookups fall back to a default when a name was not set, without creating
 * an entry. Particles exist just as a queue of birth times, which Update first thins out, then
 * feeds from the emission rate. Animator changes raise one counter, so a reader can compare
 * numbers rather than contents.
 */
#include "engine/Rendering.h"

#include <cmath>

#include "engine/World.h"

namespace engine {

namespace {
constexpr const char* kMainColor = "_Color";
}

// ---------------------------------------------------------------------------------------------
// Material

float Material::GetFloat(const std::string& property, float defaultValue) const {
    const auto it = floats.find(property);
    return it != floats.end() ? it->second : defaultValue;
}

bool Material::HasProperty(const std::string& property) const {
    return property == kMainColor || floats.count(property) > 0 || colors.count(property) > 0;
}

void Material::SetColor(const std::string& property, const glm::vec4& value) {
    if (property == kMainColor)
        color = value;
    else
        colors[property] = value;
}

glm::vec4 Material::GetColor(const std::string& property, const glm::vec4& defaultValue) const {
    if (property == kMainColor) return color;
    const auto it = colors.find(property);
    return it != colors.end() ? it->second : defaultValue;
}

// ---------------------------------------------------------------------------------------------
// MeshRenderer

Material& MeshRenderer::material() {
    if (!own_) {
        // The copy is taken once, so later edits to sharedMaterial do not reach it until
        // SetSharedMaterial drops it. References returned by this method end with that copy.
        own_ = sharedMaterial ? *sharedMaterial : Material{};
        own_->name += " (Instance)";
    }
    return *own_;
}

const Material& MeshRenderer::CurrentMaterial() const {
    static const Material plain;
    if (own_) return *own_;
    return sharedMaterial ? *sharedMaterial : plain;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    sharedMaterial = std::move(material);
    own_.reset();
}

// ---------------------------------------------------------------------------------------------
// ParticleSystem

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    // A restart owes nothing from before the stop; Play while already playing keeps the fraction.
    if (!playing_) carry_ = 0.0;
    playing_ = true;
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() {
    births_.clear();
    carry_ = 0.0;
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    const double now = world().time();
    for (int i = 0; i < count; ++i) births_.push_back(now);
    emitted_ += static_cast<uint64_t>(count);
}

void ParticleSystem::Expire(double now) {
    // A negative lifetime counts as zero. Births are queued in clock order, so the loop can stop
    // at the first particle still alive; the 1e-9 absorbs rounding in the subtraction.
    const double lifetime = std::max(0.0f, startLifetime);
    while (!births_.empty() && now - births_.front() + 1e-9 >= lifetime) births_.pop_front();
}

void ParticleSystem::Update() {
    const double now = world().time();
    Expire(now);
    // Written as a negation so that a NaN rate stops here too, as zero and negative rates do.
    if (!playing_ || !(emissionRate > 0.0f)) return;
    carry_ += static_cast<double>(emissionRate) * static_cast<double>(world().deltaTime());
    // At 10 per second and frames of 0.04 s the carry goes 0.4, 0.8, 1.2: the third frame emits
    // one and keeps 0.2. The slack counts a sum that rounding left just under a whole number.
    const double whole = std::floor(carry_ + 1e-9);
    carry_ -= whole;
    Emit(static_cast<int>(whole));
    Expire(now);  // a lifetime of zero lets nothing stay out
}

// ---------------------------------------------------------------------------------------------
// Animator

void Animator::SetBool(const std::string& name, bool value) {
    auto [it, added] = bools_.try_emplace(name, value);
    // try_emplace adds a missing name, so a first SetBool to false still raises the version.
    if (!added && it->second == value) return;
    it->second = value;
    ++version_;
}

bool Animator::GetBool(const std::string& name) const {
    const auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::SetFloat(const std::string& name, float value) {
    auto [it, added] = floats_.try_emplace(name, value);
    if (!added && it->second == value) return;
    it->second = value;
    ++version_;
}

float Animator::GetFloat(const std::string& name) const {
    const auto it = floats_.find(name);
    return it != floats_.end() ? it->second : 0.0f;
}

void Animator::SetTrigger(const std::string& name) {
    // Setting a trigger twice before it is consumed leaves one pending entry but two records in
    // fired_.
    pending_.insert(name);
    fired_.push_back(name);
    ++version_;
}

void Animator::ResetTrigger(const std::string& name) {
    if (pending_.erase(name) > 0) ++version_;
}

bool Animator::GetTriggerPending(const std::string& name) const { return pending_.count(name) > 0; }

bool Animator::ConsumeTrigger(const std::string& name) {
    if (pending_.erase(name) == 0) return false;
    ++version_;
    return true;
}

void Animator::Play(const std::string& stateName) {
    // The version rises even for the state already current, so a replay can be noticed.
    state_ = stateName;
    ++version_;
}

}  // namespace engine
