// Camera math. Camera space is the camera object's own frame without scale: +x right, +y up, +z
// forward (the same handedness as the world). ScreenPointToRay starts its rays on the near plane.
#include "engine/Camera.h"

#include <algorithm>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/World.h"

namespace engine {

namespace {
constexpr float kMinDepth = 1e-6f;  // keeps the perspective divide finite for points on the camera plane
}

Camera* Camera::main() {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    Camera* found = nullptr;
    world->ForEachObjectOfType<Camera>([&](Camera& camera) {
        if (!camera.enabled() || camera.gameObject().tag != "MainCamera") return true;
        found = &camera;
        return false;
    });
    return found;
}

float Camera::aspect() const {
    const World& w = world();
    return static_cast<float>(w.screenWidth()) / static_cast<float>(w.screenHeight());
}

glm::mat4 Camera::ViewMatrix() const {
    const glm::mat4 toWorld = glm::translate(glm::mat4(1.0f), transform().position()) *
                              glm::mat4_cast(glm::normalize(transform().rotation()));
    return glm::inverse(toWorld);
}

float Camera::EffectiveFieldOfView() const {
    if (minHorizontalFieldOfView <= 0.0f) return fieldOfView;
    // The vertical angle that shows at least minHorizontalFieldOfView across at this aspect.
    const float needed = 2.0f * std::atan(std::tan(glm::radians(minHorizontalFieldOfView) * 0.5f) / aspect());
    return std::min(170.0f, std::max(fieldOfView, glm::degrees(needed)));
}

glm::mat4 Camera::ProjectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(EffectiveFieldOfView()), aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = ProjectionMatrix() * view;
    float w = clip.w;  // equals the depth along forward
    if (std::fabs(w) < kMinDepth) w = w < 0.0f ? -kMinDepth : kMinDepth;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    const World& wd = this->world();
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(wd.screenWidth()),
            (ndc.y + 1.0f) * 0.5f * static_cast<float>(wd.screenHeight()), view.z};
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    const World& wd = world();
    const glm::vec2 ndc{screen.x / static_cast<float>(wd.screenWidth()) * 2.0f - 1.0f,
                        screen.y / static_cast<float>(wd.screenHeight()) * 2.0f - 1.0f};
    const float tanHalf = std::tan(glm::radians(EffectiveFieldOfView()) * 0.5f);
    // The point on the plane one unit in front of the camera; the near plane is that times near.
    const glm::vec3 local{ndc.x * tanHalf * aspect(), ndc.y * tanHalf, 1.0f};
    const glm::quat rotation = glm::normalize(transform().rotation());
    Ray ray;
    ray.origin = transform().position() + rotation * (local * nearClipPlane);
    ray.direction = glm::normalize(rotation * local);
    return ray;
}

}  // namespace engine
