// Ray casts: which box is hit, where, and which boxes do not count.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>

#include "engine/Physics.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Places box colliders in a World, casts rays at them and checks which box is reported, at what
// distance and at which point. MakeBox turns a BoxShape into an object with a BoxCollider; the
// defaults describe an upright unit cube at the origin, so a box moved to z = 5 has its front face
// at 4.5. HitAlongZ reduces a cast to the name of the object hit, for tests about choosing between
// boxes. BoxGeometryTest runs one check over a table of RayCase values, where the distance itself
// matters.
struct BoxShape {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1.0f};
    // Given in the object's own space, so scale applies to it too: position 5, scale 2 and center
    // 1 along z put the middle at 7 and the near face at 6.
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
};

class PhysicsTest : public ::testing::Test {
protected:
    // Position, rotation and scale are relative to the parent if there is one, otherwise to the
    // world. The returned collider lets a test compare it with the hit or disable it.
    BoxCollider* MakeBox(const std::string& name, const BoxShape& shape, GameObject* parent = nullptr) {
        GameObject* o = world.CreateObject(name, parent);
        o->transform().localPosition = shape.position;
        o->transform().localRotation = shape.rotation;
        o->transform().localScale = shape.scale;
        auto* box = o->AddComponent<BoxCollider>();
        box->center = shape.center;
        box->size = shape.size;
        return box;
    }
    // Name of the object hit by a ray from `origin` along +z, or "" for none.
    std::string HitAlongZ(glm::vec3 origin = glm::vec3(0.0f), float maxDistance = Physics::kInfinity) {
        RaycastHit hit;
        if (!Physics::Raycast(Ray{origin, {0, 0, 1}}, hit, maxDistance)) return "";
        // Read only after a successful cast.
        return hit.gameObject()->name();
    }
    World world;
};

TEST_F(PhysicsTest, NearestBoxWinsAndIgnoredBoxesAreSkipped) {
    // Made far to near, so creation order alone would pick the wrong one.
    MakeBox("far", {.position = {0, 0, 15}});
    BoxCollider* middle = MakeBox("middle", {.position = {0, 0, 10}});
    BoxCollider* nearest = MakeBox("nearest", {.position = {0, 0, 5}});
    GameObject* holder = world.CreateObject("holder");
    MakeBox("nearestChild", {.position = {0, 0, 2}}, holder);
    // The child itself stays active, yet its inactive parent must rule it out; its face at 1.5
    // would otherwise win.
    holder->SetActive(false);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit));
    EXPECT_EQ(hit.collider.get(), nearest);
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_NEAR(glm::distance(hit.point, glm::vec3(0, 0, 4.5f)), 0.0f, 1e-5f);

    // From here on the front box is removed in a different way each time: component disabled,
    // object deactivated, object destroyed. Each time the next box behind must be reported.
    nearest->SetEnabled(false);
    EXPECT_EQ(HitAlongZ(), "middle");
    middle->gameObject().SetActive(false);
    EXPECT_EQ(HitAlongZ(), "far");
    world.Destroy(world.FindObject("far"));  // still there until the frame ends, but no longer hit
    EXPECT_EQ(HitAlongZ(), "");
    holder->SetActive(true);
    EXPECT_EQ(HitAlongZ(), "nearestChild");
}

TEST_F(PhysicsTest, BoxesHitAtTheSameDistanceGoToTheFirstCreated) {
    MakeBox("first", {.position = {0, 0, 5}});
    MakeBox("second", {.position = {0, 0, 5}, .size = {3, 3, 1}});  // same front face, wider
    EXPECT_EQ(HitAlongZ(), "first");
    // At x = 1.2 the ray passes the first box, which ends at 0.5, and meets the second, which
    // reaches 1.5. This shows the second box was there to be hit all along.
    EXPECT_EQ(HitAlongZ({1.2f, 0, 0}), "second");
}

TEST_F(PhysicsTest, MaxDistanceIsInclusive) {
    MakeBox("box", {.position = {0, 0, 5}});
    EXPECT_EQ(HitAlongZ({}, 4.49f), "");
    EXPECT_EQ(HitAlongZ({}, 4.5f), "box");
    // Zero is a real limit, not a way to ask for an unlimited ray.
    EXPECT_EQ(HitAlongZ({}, 0.0f), "");
}

// One row of the geometry table. The label also becomes the test name through CaseName, so labels
// must still differ once spaces and punctuation are gone.
struct RayCase {
    const char* label;
    BoxShape box;
    glm::vec3 origin;
    // Need not have unit length: {0, 0, 3} gives the same 4.5 as {0, 0, 1}.
    glm::vec3 direction;
    bool hits;
    float distance;  // world units, when it hits
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RayCase; without it the parameter would be printed as raw bytes.
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.label; }

// GoogleTest accepts no spaces or punctuation in parameter names, so "parallel to a face, outside"
// becomes "ParallelToAFaceOutside".
std::string CaseName(const ::testing::TestParamInfo<RayCase>& info) {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.label; *p; ++p) {
        // The cast matters because isalnum and toupper are undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

class BoxGeometryTest : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(BoxGeometryTest, HitsWhereTheWorldBoxIs) {
    const RayCase& c = GetParam();
    BoxCollider* box = MakeBox("box", c.box);
    const Ray ray{c.origin, c.direction};
    RaycastHit hit;
    const bool hitAny = Physics::Raycast(ray, hit);
    ASSERT_EQ(hitAny, c.hits) << c.label;
    // Rows that miss carry a distance of 0 that means nothing. Leaving here also keeps the zero
    // direction away from normalize below.
    if (!c.hits) return;
    EXPECT_EQ(hit.collider.get(), box);
    // For the slanted ray, z = 4.5 is reached at x = 0.45, still inside the face, after 4.5 *
    // sqrt(1.01), about 4.52. For the turned cube, the corner sticks out by sqrt(0.5), about 0.71,
    // so a ray from 10 away hits at about 9.29.
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.label;
    const glm::vec3 expectedPoint = c.origin + glm::normalize(c.direction) * c.distance;
    EXPECT_NEAR(glm::distance(hit.point, expectedPoint), 0.0f, 1e-4f) << c.label;
}

// A 90° turn about y carries local +x onto world -z; a 45° turn shows a corner to the ray.
INSTANTIATE_TEST_SUITE_P(
    Physics, BoxGeometryTest,
    ::testing::Values(
        RayCase{"front face", {.position = {0, 0, 5}}, {0, 0, 0}, {0, 0, 1}, true, 4.5f},
        RayCase{"long direction vector", {.position = {0, 0, 5}}, {0, 0, 0}, {0, 0, 3}, true, 4.5f},
        RayCase{"scaled along the ray", {.position = {0, 0, 5}, .scale = {1, 1, 4}}, {0, 0, 0}, {0, 0, 1}, true, 3.0f},
        RayCase{"rotated and scaled", {.rotation = Euler(0, 90, 0), .scale = {4, 1, 1}}, {0, 0, -10}, {0, 0, 1}, true,
                8.0f},
        RayCase{"rotated corner first", {.rotation = Euler(0, 45, 0)}, {-10, 0, 0}, {1, 0, 0}, true,
                10.0f - std::sqrt(0.5f)},
        RayCase{"rotated box hit where an upright one is missed", {.rotation = Euler(0, 45, 0)}, {-10, 0, 0.6f},
                {1, 0, 0}, true, 10.0f - std::sqrt(0.5f) + 0.6f},
        RayCase{"off-centre box", {.position = {0, 0, 5}, .scale = {2, 2, 2}, .center = {0, 0, 1}}, {0, 0, 0},
                {0, 0, 1}, true, 6.0f},
        RayCase{"slanted ray", {.position = {0, 0, 5}}, {0, 0, 0}, {0.1f, 0, 1}, true,
                4.5f * std::sqrt(1.0f + 0.01f)},
        RayCase{"from inside", {.position = {0, 0, 5}, .size = {2, 2, 2}}, {0, 0.5f, 5.5f}, {0, 0, 1}, true, 0.0f},
        RayCase{"beside the box", {.position = {0, 0, 5}}, {0.51f, 0, 0}, {0, 0, 1}, false, 0},
        RayCase{"box behind the ray", {.position = {0, 0, -5}}, {0, 0, 0}, {0, 0, 1}, false, 0},
        RayCase{"parallel to a face, outside", {.position = {0, 2, 5}}, {0, 0, 0}, {0, 0, 1}, false, 0},
        RayCase{"flattened by a zero scale", {.position = {0, 0, 5}, .scale = {0, 1, 1}}, {0, 0, 0}, {0, 0, 1}, false,
                0},
        RayCase{"zero direction", {.position = {0, 0, 5}}, {0, 0, 0}, {0, 0, 0}, false, 0}),
    CaseName);

TEST_F(PhysicsTest, ChildBoxFollowsItsParentsScaleAndTurn) {
    GameObject* board = world.CreateObject("board");
    board->transform().localPosition = {10, 0, 0};
    board->transform().localRotation = Euler(0, 90, 0);  // local +x now points to world -z
    board->transform().localScale = glm::vec3(2.0f);
    MakeBox("cell", {.position = {1, 0, 0}}, board);  // world centre (10, 0, -2), 2 units wide

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{10, 0, -10}, {0, 0, 1}}, hit));
    // The near face lies at z = -3, one unit before the centre, and the ray starts at z = -10.
    EXPECT_NEAR(hit.distance, 7.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast(Ray{{12, 0, -10}, {0, 0, 1}}, hit));  // where an unturned board would be
}

}  // namespace
