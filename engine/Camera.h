// Camera: a perspective view of the world, looking along its object's +z axis with +y up.
//
// Screen points are pixels with the origin at the bottom-left (see Input.h); the aspect comes from
// the world's screen size. Camera::main() is the first active, enabled camera whose object is
// tagged "MainCamera".
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/Object.h"
#include "engine/Physics.h"

namespace engine {

class Camera : public Component {
public:
    ENGINE_TYPE(Camera)
    float fieldOfView = 60.0f;  // vertical, degrees
    // When set (degrees), a window narrower than this takes a wider vertical angle so that at least
    // this much stays visible across: the scene is refitted, not cut, when the window is resized.
    float minHorizontalFieldOfView = 0.0f;
    // Framing, set by whoever fits the scene to the screen (1 and 0: the plain view). viewScale > 1
    // widens the view by that factor (on the tangent of the half angles); lensShift moves the picture
    // on screen by that many half-screens, as a shifted lens does: the camera itself does not turn.
    float viewScale = 1.0f;
    glm::vec2 lensShift{0.0f};
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 backgroundColor{0.55f, 0.78f, 0.93f, 1.0f};

    static Camera* main();

    float aspect() const;
    float EffectiveFieldOfView() const;  // vertical, after minHorizontalFieldOfView and viewScale
    glm::mat4 ViewMatrix() const;        // world to camera space (+z forward)
    glm::mat4 ProjectionMatrix() const;  // camera space to clip space, depth -1..1
    // x, y in pixels; z is the distance in front of the camera along its forward axis (negative
    // behind it, where x and y come out mirrored).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // From the near plane through the screen point; unit direction. The screen centre gives forward.
    Ray ScreenPointToRay(const glm::vec2& screen) const;

    // Frames the points inside `area` (screen pixels, origin bottom-left): from the plain view, widens
    // it as little as needed and shifts the lens as little as needed. Points behind the camera are
    // left out. Returns false (and keeps the plain view) when no point is in front of the camera.
    // With mayZoomIn the view also narrows, so the points fill the area as far as its shape allows.
    bool FrameInside(const std::vector<glm::vec3>& points, glm::vec2 areaMin, glm::vec2 areaMax, bool mayZoomIn = false);
};

}  // namespace engine
