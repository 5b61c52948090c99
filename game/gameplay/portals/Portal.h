// Portal: the portal object; paints its light, emissive material and particles in the stage colour.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/Rendering.h"
#include "engine/World.h"

namespace game {

class PortalController;

class Portal : public engine::Component {
public:
    ENGINE_TYPE(Portal)

    engine::Ref<engine::Light> pointLight;
    engine::Ref<engine::MeshRenderer> portalMaterial;  // its material's "_EmissionColor" glows
    engine::Ref<engine::ParticleSystem> portalParticles;
    std::string particleMaterialColorProperty = "_TintColor";
    glm::vec4 currentColor{1.0f};
    std::shared_ptr<engine::Material> originalParticleMaterial;

    void Initialize(PortalController* controller);
    void UpdatePortalColor(const glm::vec4& c);
    void OnDestroy() override;
};

}  // namespace game
