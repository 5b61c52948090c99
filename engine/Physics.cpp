// Ray against oriented boxes: the ray goes into the box's local space, where the box is axis-aligned.
#include "engine/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"

namespace engine {

namespace {
constexpr float kParallel = 1e-12f;  // a local direction component this small runs along the slab

// The object's local-to-world map as a 3x3 part and a translation: the same product as
// Transform::localToWorldMatrix, without the 4x4 work, since ray casts run once per box.
struct Affine {
    glm::mat3 linear;
    glm::vec3 offset;
};

Affine WorldAffine(const Transform& t) {
    glm::mat3 m = glm::mat3_cast(t.localRotation);
    m[0] *= t.localScale.x;
    m[1] *= t.localScale.y;
    m[2] *= t.localScale.z;
    Affine a{m, t.localPosition};
    for (const Transform* p = t.parent(); p; p = p->parent()) {
        glm::mat3 pm = glm::mat3_cast(p->localRotation);
        pm[0] *= p->localScale.x;
        pm[1] *= p->localScale.y;
        pm[2] *= p->localScale.z;
        a = {pm * a.linear, pm * a.offset + p->localPosition};
    }
    return a;
}
}  // namespace

bool BoxCollider::Intersect(const Ray& ray, float maxDistance, float& distance, glm::vec3& point) const {
    const float dirLength = glm::length(ray.direction);
    if (!(dirLength > 0.0f) || !std::isfinite(dirLength) || !(maxDistance >= 0.0f)) return false;
    const glm::vec3 dir = ray.direction / dirLength;

    const Affine toWorld = WorldAffine(transform());
    const glm::vec3 half = glm::abs(size) * 0.5f;

    // Cheap reject first: a sphere round the world box (its half edges laid end to end).
    const glm::vec3 worldCenter = toWorld.linear * center + toWorld.offset;
    const float radius = glm::length(toWorld.linear[0]) * half.x + glm::length(toWorld.linear[1]) * half.y +
                         glm::length(toWorld.linear[2]) * half.z;
    const glm::vec3 toCenter = worldCenter - ray.origin;
    const float along = glm::dot(toCenter, dir);
    if (along + radius < 0.0f || along - radius > maxDistance) return false;
    const float off2 = glm::dot(toCenter, toCenter) - along * along;
    if (off2 > radius * radius * (1.0f + 1e-5f) + 1e-12f) return false;

    const float det = glm::determinant(toWorld.linear);
    if (!(std::fabs(det) > 1e-18f) || !std::isfinite(det)) return false;  // flattened by a zero scale
    const glm::mat3 toLocal = glm::inverse(toWorld.linear);

    // An affine map keeps the ray parameter: local o + t·d is the image of world origin + t·dir.
    const glm::vec3 o = toLocal * (ray.origin - toWorld.offset);
    const glm::vec3 d = toLocal * dir;
    const glm::vec3 lo = center - half;
    const glm::vec3 hi = center + half;

    float tNear = 0.0f;  // the part of the ray behind its origin does not count
    float tFar = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < kParallel) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) return false;
            continue;
        }
        float t0 = (lo[axis] - o[axis]) / d[axis];
        float t1 = (hi[axis] - o[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }

    if (tNear == 0.0f) {  // the ray starts inside
        distance = 0.0f;
        point = ray.origin;
        return true;
    }
    // Distance measured in the world, from the world hit point, so scale never stretches it.
    const glm::vec3 worldPoint = toWorld.linear * (o + d * tNear) + toWorld.offset;
    const float worldDistance = glm::length(worldPoint - ray.origin);
    if (worldDistance > maxDistance) return false;
    distance = worldDistance;
    point = worldPoint;
    return true;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    World* world = World::CurrentOrNull();
    if (!world) return false;
    BoxCollider* best = nullptr;
    float bestDistance = 0.0f;
    glm::vec3 bestPoint{0.0f};
    // Creation order, and only a strictly nearer box replaces the best: ties go to the first created.
    world->ForEachObjectOfType<BoxCollider>([&](BoxCollider& box) {
        if (!box.enabled()) return;
        float d = 0.0f;
        glm::vec3 p{0.0f};
        if (!box.Intersect(ray, best ? bestDistance : maxDistance, d, p)) return;
        if (best && d >= bestDistance) return;
        best = &box;
        bestDistance = d;
        bestPoint = p;
    });
    if (!best) return false;
    hit.collider = Ref<BoxCollider>(best);
    hit.distance = bestDistance;
    hit.point = bestPoint;
    return true;
}

}  // namespace engine
