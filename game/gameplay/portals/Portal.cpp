/*
 * Paints a portal's light, emissive material and particles in one colour. Initialize finds the
 * unset parts and records the particles' shared material; UpdatePortalColor then swaps in a tinted
 * copy, and OnDestroy puts the recorded one back. Initialize has to run before the first
 * colouring, or it would record a tinted copy as the original.
 */
#include "game/gameplay/portals/Portal.h"

#include "engine/Log.h"

namespace game {

namespace {
// The particles' renderer: a mesh renderer on the particle system's own object.
engine::MeshRenderer* ParticleRenderer(const engine::Ref<engine::ParticleSystem>& particles) {
    return particles ? particles->gameObject().GetComponent<engine::MeshRenderer>() : nullptr;
}
}  // namespace

void Portal::Initialize(PortalController*) {
    if (!pointLight) pointLight = gameObject().GetComponentInChildren<engine::Light>(true);
    if (!portalParticles) portalParticles = gameObject().GetComponentInChildren<engine::ParticleSystem>(true);
    if (engine::MeshRenderer* renderer = ParticleRenderer(portalParticles))
        if (renderer->sharedMaterial) originalParticleMaterial = renderer->sharedMaterial;
}

void Portal::UpdatePortalColor(const glm::vec4& c) {
    currentColor = c;
    if (pointLight) pointLight->color = c;
    // Doubles all four components: (0.5, 0.25, 0, 1) becomes (1, 0.5, 0, 2).
    if (portalMaterial) portalMaterial->material().SetColor("_EmissionColor", c * 2.0f);
    if (!portalParticles) return;
    portalParticles->startColor = c;
    engine::MeshRenderer* renderer = ParticleRenderer(portalParticles);
    if (!renderer || !renderer->sharedMaterial) return;
    // Tints a copy, so other objects using the same shared material keep their colour.
    auto copy = std::make_shared<engine::Material>(renderer->CurrentMaterial());
    std::string property;
    // The configured name wins only if the material has it; otherwise the first match in the list
    // is taken.
    if (!particleMaterialColorProperty.empty() && copy->HasProperty(particleMaterialColorProperty))
        property = particleMaterialColorProperty;
    else
        for (const char* candidate : {"_TintColor", "_Color", "_MainColor"})
            if (copy->HasProperty(candidate)) {
                property = candidate;
                break;
            }
    if (property.empty())
        engine::Log::Warning(
            "Could not find color property on particle material. Try setting 'Particle Material Color Property' in "
            "the inspector.");
    else
        copy->SetColor(property, c);
    // Reached even when no property matched: the copy then goes in untinted, and startColor alone
    // carries the colour.
    renderer->SetSharedMaterial(copy);
}

void Portal::OnDestroy() {
    engine::MeshRenderer* renderer = ParticleRenderer(portalParticles);
    if (renderer && originalParticleMaterial && renderer->sharedMaterial != originalParticleMaterial)
        renderer->SetSharedMaterial(originalParticleMaterial);
}

}  // namespace game
