// Ray casts against box colliders: pure math, headless.
//
// A BoxCollider is a box (centre, size) in its object's local space; it follows the object's
// position, rotation and scale. Physics::Raycast returns the nearest enabled collider of an active
// object along the ray (a ray starting inside a box hits it at distance 0); of boxes hit at the same
// distance the first created wins. Distances are world units along the (normalised) direction, and a
// hit exactly at maxDistance counts. Colliders of objects waiting to be destroyed are not hit.
#pragma once

#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Object.h"

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class BoxCollider : public Component {
public:
    ENGINE_TYPE(BoxCollider)
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};

    // Distance along the ray to this box, if the ray meets it within maxDistance.
    bool Intersect(const Ray& ray, float maxDistance, float& distance, glm::vec3& point) const;
};

struct RaycastHit {
    Ref<BoxCollider> collider;
    glm::vec3 point{0.0f};
    float distance = 0.0f;
    GameObject* gameObject() const { return collider ? &collider->gameObject() : nullptr; }
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Nearest hit among enabled colliders of active objects in the current world.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity);
};

}  // namespace engine
