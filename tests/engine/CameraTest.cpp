// Camera: which camera is main, and the screen <-> world mapping that taps rely on.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Camera.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Removes from the offset the part that runs along the ray and measures the rest. With origin 0,
// direction (0, 0, 2) and point (3, 0, 5) the part along it is 5 and the distance 3. The ray
// counts as an endless line, so a point behind the origin can also give 0.
float DistanceToRay(const Ray& ray, const glm::vec3& p) {
    const glm::vec3 d = glm::normalize(ray.direction);
    const glm::vec3 v = p - ray.origin;
    return glm::length(v - d * glm::dot(v, d));
}

// The pose is turned about all three axes and moved off the origin, so a swapped axis, wrong sign
// or wrong rotation order cannot cancel out. Expected points are built from the camera's own axes
// through view(), not from world axes.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* o = world.CreateObject("Main Camera");
        o->tag = "MainCamera";
        o->transform().localPosition = {3, 12, -8};
        o->transform().localRotation = Euler(50, -20, 10);  // tilted down, turned and rolled
        o->transform().localScale = {2, 3, 0.5f};          // a camera ignores its scale
        camera = o->AddComponent<Camera>();
    }
    Transform& view() { return camera->transform(); }
    World world;
    Camera* camera = nullptr;
};

TEST_F(CameraTest, MainIsTheFirstActiveEnabledCameraTaggedMainCamera) {
    // Both come after the fixture's camera in creation order.
    auto makeCamera = [&](const std::string& tag) {
        GameObject* o = world.CreateObject("cam");
        o->tag = tag;
        return o->AddComponent<Camera>();
    };
    makeCamera("Untagged");
    Camera* second = makeCamera("MainCamera");
    // Two of the three cameras carry the tag; the one created first wins.
    EXPECT_EQ(Camera::main(), camera);

    camera->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    camera->SetEnabled(true);
    // The component is enabled again first, so the inactive object alone has to rule this camera
    // out.
    camera->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), second);
    // The first camera is still inactive, so once the second loses its tag no candidate is left
    // and the result is null.
    second->gameObject().tag = "Untagged";
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ScreenCentreRayIsTheForwardAxisFromTheNearPlane) {
    // Half of the 540 × 960 screen. The ray starts on the near plane, not at the camera's
    // position, and its direction has unit length.
    const Ray ray = camera->ScreenPointToRay({270, 480});
    EXPECT_NEAR(glm::distance(ray.direction, view().forward()), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(ray.origin, view().position() + view().forward() * camera->nearClipPlane), 0.0f, 1e-4f);
}

TEST_F(CameraTest, ViewMatrixPutsTheCameraAtTheOriginLookingAlongZ) {
    const glm::mat4 v = camera->ViewMatrix();
    // In view space x is right, y is up and positive z is ahead, so 4 forward, 1 right and 2 up
    // must give (1, 2, 4). Any trace of the object's scale would change these distances.
    const glm::vec3 p = view().position() + view().forward() * 4.0f + view().right() * 1.0f + view().up() * 2.0f;
    EXPECT_NEAR(glm::distance(glm::vec3(v * glm::vec4(p, 1)), glm::vec3(1, 2, 4)), 0.0f, 1e-4f);
}

TEST_F(CameraTest, RightOfTheCameraIsRightOnScreenAndUpIsUp) {
    const glm::vec3 ahead = view().position() + view().forward() * 10.0f;
    const glm::vec3 centre = camera->WorldToScreenPoint(ahead);
    EXPECT_NEAR(centre.x, 270.0f, 1e-2f);
    EXPECT_NEAR(centre.y, 480.0f, 1e-2f);
    // The third component is the depth in world units, not a normalised value.
    EXPECT_NEAR(centre.z, 10.0f, 1e-4f);

    // With a vertical angle of 60 degrees, half the view at depth 10 is about 5.77 units high for
    // 480 pixels. One unit is therefore about 83 pixels, well past the 10 asked for.
    const glm::vec3 right = camera->WorldToScreenPoint(ahead + view().right());
    EXPECT_GT(right.x, 270.0f + 10.0f);
    EXPECT_NEAR(right.y, 480.0f, 1e-2f);
    const glm::vec3 up = camera->WorldToScreenPoint(ahead + view().up());
    EXPECT_GT(up.y, 480.0f + 10.0f);
    EXPECT_NEAR(up.x, 270.0f, 1e-2f);
}

TEST_F(CameraTest, FieldOfViewIsVerticalAndAspectFollowsTheScreen) {
    const float depth = 7.0f;
    // At 60 degrees this is 7 × tan 30°, about 4.04. It does not depend on the screen, so only the
    // half width changes, by the aspect of 0.5625 or 2, and the point must land on the top-right
    // corner both times.
    const float halfHeight = depth * std::tan(glm::radians(camera->fieldOfView) * 0.5f);
    for (glm::ivec2 screen : {glm::ivec2(540, 960), glm::ivec2(1000, 500)}) {
        world.SetScreenSize(screen.x, screen.y);
        const float aspect = float(screen.x) / float(screen.y);
        EXPECT_FLOAT_EQ(camera->aspect(), aspect);
        const glm::vec3 corner =
            view().position() + view().forward() * depth + view().up() * halfHeight + view().right() * halfHeight * aspect;
        const glm::vec3 s = camera->WorldToScreenPoint(corner);
        EXPECT_NEAR(s.x, float(screen.x), 1e-2f) << screen.x << "x" << screen.y;
        EXPECT_NEAR(s.y, float(screen.y), 1e-2f) << screen.x << "x" << screen.y;
    }
}

TEST_F(CameraTest, ScreenPointRoundTripsThroughTheWorldPoint) {
    world.SetScreenSize(720, 1280);
    const glm::vec3 base = view().position() + view().forward() * 20.0f;
    // The offset (-6, 5, -9) is about 11.9 long, less than the 20 units to the base, so the point
    // stays in front of the camera.
    for (const glm::vec3 offset : {glm::vec3(0), glm::vec3(4, -3, 2), glm::vec3(-6, 5, -9), glm::vec3(1, 1, 30)}) {
        const glm::vec3 p = base + offset;
        const glm::vec3 s = camera->WorldToScreenPoint(p);
        // Depth is measured along the forward axis, not as the straight distance to the point.
        EXPECT_NEAR(s.z, glm::dot(p - view().position(), view().forward()), 1e-3f);
        // Dropping the depth leaves just a line through the scene, so the point is checked for
        // lying on that line.
        const Ray ray = camera->ScreenPointToRay(glm::vec2(s));
        EXPECT_LT(DistanceToRay(ray, p), 1e-3f) << offset.x << "," << offset.y << "," << offset.z;
        EXPECT_GT(glm::dot(p - ray.origin, ray.direction), 0.0f);  // in front, not behind
    }
}

}  // namespace

TEST(CameraFitTest, ANarrowWindowWidensTheViewSoTheSameWidthStaysVisible) {
    engine::World world;
    engine::GameObject* o = world.CreateObject("cam");
    auto* cam = o->AddComponent<engine::Camera>();
    // The angle across that belongs to 60 degrees vertically at 540 × 960: tan 30° × 0.5625 is
    // about 0.325, which gives roughly 36 degrees.
    const float portraitAcross = glm::degrees(2.0f * std::atan(std::tan(glm::radians(30.0f)) * 540.0f / 960.0f));
    cam->minHorizontalFieldOfView = portraitAcross;
    // Goes the other way, from the vertical angle in effect and the current aspect to the angle
    // across, so it has to be called after the screen size is set.
    const auto horizontal = [&] {
        const float v = glm::radians(cam->EffectiveFieldOfView());
        return glm::degrees(2.0f * std::atan(std::tan(v * 0.5f) * cam->aspect()));
    };
    world.SetScreenSize(540, 960);  // wide enough: the vertical angle stays as set
    EXPECT_NEAR(cam->EffectiveFieldOfView(), 60.0f, 1e-3f);
    world.SetScreenSize(300, 960);  // narrower: the view widens to keep the same angle across
    // At an aspect of 0.3125 the half-angle's tangent must be 0.325 / 0.3125, about 1.04, so the
    // vertical angle grows to about 92 degrees.
    EXPECT_GT(cam->EffectiveFieldOfView(), 70.0f);
    EXPECT_NEAR(horizontal(), portraitAcross, 1e-3f);
    // A point at the edge of that angle lands on the window's edge, and rays agree.
    const float halfTan = std::tan(glm::radians(portraitAcross) * 0.5f);
    // This camera has no position or rotation set, so world axes serve as its axes: about 3.25 to
    // the right at depth 10.
    const glm::vec3 edge{halfTan * 10.0f, 0.0f, 10.0f};
    EXPECT_NEAR(cam->WorldToScreenPoint(edge).x, 300.0f, 0.05f);
    const engine::Ray ray = cam->ScreenPointToRay({300.0f, 480.0f});
    EXPECT_NEAR(ray.direction.x / ray.direction.z, halfTan, 1e-4f);
}
