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

namespace {
float PlainFieldOfView(const Camera& camera) {
    if (camera.minHorizontalFieldOfView <= 0.0f) return camera.fieldOfView;
    // The vertical angle that shows at least minHorizontalFieldOfView across at this aspect.
    const float needed = 2.0f * std::atan(std::tan(glm::radians(camera.minHorizontalFieldOfView) * 0.5f) / camera.aspect());
    return std::min(170.0f, std::max(camera.fieldOfView, glm::degrees(needed)));
}
}  // namespace

float Camera::EffectiveFieldOfView() const {
    const float plain = PlainFieldOfView(*this);
    if (!(viewScale > 1.0f)) return plain;
    const float widened = 2.0f * std::atan(std::tan(glm::radians(plain) * 0.5f) * viewScale);
    return std::min(170.0f, glm::degrees(widened));
}

glm::mat4 Camera::ProjectionMatrix() const {
    glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(EffectiveFieldOfView()), aspect(), nearClipPlane, farClipPlane);
    // The shift lands after the divide by depth: x' = x + shift * w.
    projection[2][0] += lensShift.x;
    projection[2][1] += lensShift.y;
    return projection;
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
    const glm::vec2 ndc = glm::vec2{screen.x / static_cast<float>(wd.screenWidth()) * 2.0f - 1.0f,
                                    screen.y / static_cast<float>(wd.screenHeight()) * 2.0f - 1.0f} -
                          lensShift;
    const float tanHalf = std::tan(glm::radians(EffectiveFieldOfView()) * 0.5f);
    // The point on the plane one unit in front of the camera; the near plane is that times near.
    const glm::vec3 local{ndc.x * tanHalf * aspect(), ndc.y * tanHalf, 1.0f};
    const glm::quat rotation = glm::normalize(transform().rotation());
    Ray ray;
    ray.origin = transform().position() + rotation * (local * nearClipPlane);
    ray.direction = glm::normalize(rotation * local);
    return ray;
}

bool Camera::FrameInside(const std::vector<glm::vec3>& points, glm::vec2 areaMin, glm::vec2 areaMax, bool mayZoomIn) {
    viewScale = 1.0f;
    lensShift = glm::vec2(0.0f);
    const World& wd = world();
    const glm::vec2 screen(static_cast<float>(wd.screenWidth()), static_cast<float>(wd.screenHeight()));
    if (screen.x <= 0.0f || screen.y <= 0.0f) return false;
    // Each point as its slopes across and up from the line of sight: they do not depend on the view angle.
    const glm::mat4 view = ViewMatrix();
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (const glm::vec3& p : points) {
        const glm::vec4 c = view * glm::vec4(p, 1.0f);
        if (c.z <= nearClipPlane) continue;
        const glm::vec2 slope(c.x / c.z, c.y / c.z);
        lo = glm::min(lo, slope);
        hi = glm::max(hi, slope);
    }
    if (lo.x > hi.x) return false;
    const glm::vec2 ndcMin = glm::clamp(areaMin / screen * 2.0f - 1.0f, glm::vec2(-1.0f), glm::vec2(1.0f));
    const glm::vec2 ndcMax = glm::clamp(areaMax / screen * 2.0f - 1.0f, glm::vec2(-1.0f), glm::vec2(1.0f));
    const glm::vec2 room = glm::max(ndcMax - ndcMin, glm::vec2(1e-4f));
    // Slope to screen: ndc = slope / (tanHalf * (aspect, 1)) + shift.
    const float plainTan = std::tan(glm::radians(PlainFieldOfView(*this)) * 0.5f);
    const glm::vec2 span = hi - lo;
    const float fits = std::max(span.x / (aspect() * room.x), span.y / room.y);
    const float needed = mayZoomIn ? std::max(fits, plainTan * 0.05f) : std::max(plainTan, fits);
    viewScale = needed / plainTan;
    const float tanHalf = std::tan(glm::radians(EffectiveFieldOfView()) * 0.5f);  // after the 170 degree cap
    const glm::vec2 perSlope(1.0f / (tanHalf * aspect()), 1.0f / tanHalf);
    // The shifts that keep every point inside, and of those the one nearest the plain view.
    const glm::vec2 shiftLo = ndcMin - lo * perSlope;
    const glm::vec2 shiftHi = ndcMax - hi * perSlope;
    for (int i = 0; i < 2; ++i)
        lensShift[i] = shiftLo[i] <= shiftHi[i] ? std::clamp(0.0f, shiftLo[i], shiftHi[i]) : 0.5f * (shiftLo[i] + shiftHi[i]);
    return true;
}

}  // namespace engine
