// The procedural assets without a display: models, their animation and the synthesized sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "engine/AudioLibrary.h"
#include "platform/assets/Animation.h"
#include "platform/assets/Models.h"
#include "platform/assets/Sounds.h"

namespace {

// Builds models, steps animations and synthesizes clips directly, then checks the resulting
// numbers, so no window or sound device is needed. The model tests either call the mesh builder
// and its clean-up passes on small shapes made here, or ask ModelLibrary for finished models. The
// animation tests feed frames of input to an animation object and follow one probe point through
// the part matrices. The sound tests compare samples, and the last one also changes the shared
// AudioLibrary, which it leaves filled.
bool SameVertices(const assets::Model& a, const assets::Model& b) {
    if (a.parts.size() != b.parts.size()) return false;
    for (size_t i = 0; i < a.parts.size(); ++i) {
        const auto& pa = a.parts[i];
        const auto& pb = b.parts[i];
        // The vertex counts must match before the memcmp below, because its byte count comes from
        // pa alone and a shorter pb would be read past its end.
        if (pa.name != pb.name || pa.indices != pb.indices || pa.vertices.size() != pb.vertices.size()) return false;
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different. That
        // suits a check that two builds repeat exactly.
        if (std::memcmp(pa.vertices.data(), pb.vertices.data(), pa.vertices.size() * sizeof(assets::Vertex)) != 0)
            return false;
    }
    return true;
}

const char* kLooks[] = {"Dinosaur/Default", "Dinosaur/Style A", "Dinosaur/Style B", "Dinosaur/Style C"};

// ---------------------------------------------------------------------------------------------
// Models

TEST(Models, EveryNameBuildsTheSameNonEmptyMeshTwice) {
    // Without a minimum, an empty name list would let the loop below pass having checked nothing.
    ASSERT_GE(assets::ModelNames().size(), 11u);
    for (const std::string& name : assets::ModelNames()) {
        SCOPED_TRACE(name);
        assets::Model first, second;
        ASSERT_TRUE(assets::BuildModel(name, first));
        ASSERT_TRUE(assets::BuildModel(name, second));
        EXPECT_GT(first.TriangleCount(), 10u);
        EXPECT_TRUE(SameVertices(first, second));
        for (const auto& part : first.parts) {
            // Indices are read in threes, so a remainder would leave a broken triangle at the end
            // and make loops that step by three read past the list.
            ASSERT_EQ(part.indices.size() % 3, 0u);
            for (uint32_t index : part.indices) ASSERT_LT(index, part.vertices.size());
        }
    }
}

const assets::Detail kDetails[] = {assets::Detail::Full, assets::Detail::Light, assets::Detail::Tiny};

// The window draws with clockwise fronts in its left-handed view, which holds only if every model
// winds its triangles along its normals; a flipped primitive would vanish under back-face culling.
TEST(Models, EveryTriangleFacesAlongItsNormals) {
    for (const assets::Detail detail : kDetails)
    for (const std::string& name : assets::ModelNames()) {
        const assets::Model* m = assets::ModelLibrary::Find(name, detail);
        ASSERT_NE(m, nullptr) << name;
        size_t wrong = 0, total = 0;
        for (const auto& part : m->parts)
            for (size_t t = 0; t < part.indices.size(); t += 3) {
                const auto& a = part.vertices[part.indices[t]];
                const auto& b = part.vertices[part.indices[t + 1]];
                const auto& c = part.vertices[part.indices[t + 2]];
                // The cross product points to the side from which the corners run
                // counter-clockwise in right-handed axes. For a = (0,0,0), b = (1,0,0), c =
                // (0,1,0) it is (0,0,1); with three normals of (0,0,1) the dot product is 3.
                // Swapping b and c gives -3, which counts as wrong. A triangle with no area gives
                // 0 and counts as wrong too.
                const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
                if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.0f) ++wrong;
                ++total;
            }
        EXPECT_EQ(wrong, 0u) << name << ": " << wrong << " of " << total << " triangles face inward";
    }
}

// Welding must merge the corners primitives made twice (sphere poles and seams, tube seams) while
// every triangle keeps the corners it was drawn with.
TEST(Models, WeldingMergesSharedCornersAndKeepsEveryTriangle) {
    assets::MeshPart part;
    assets::MeshBuilder b(part);
    b.Ellipsoid({0.0f, 0.5f, 0.0f}, {0.3f, 0.2f, 0.4f}, assets::Paint::Tinted(), 8, 5);
    b.Cone({0.0f, 0.0f, 0.0f}, {0.0f, 0.4f, 0.2f}, 0.1f, 0.05f, assets::Paint::Own(glm::vec3(0.5f)), 7);
    b.RoundedBox({1.0f, 0.0f, 0.0f}, glm::vec3(0.3f), 0.05f, assets::Paint::Own(glm::vec3(0.8f)), 2);
    // Welding changes the part in place, so the comparison needs a full copy taken first.
    const assets::MeshPart before = part;
    // The bound below takes off 18, 6 and 2, that is 26, and the comparison is strict: at least 27
    // vertices must go.
    assets::WeldVertices(part);
    // 8 × 5 sphere: two poles and four rings of eight; the tube: two rings of seven.
    EXPECT_LT(part.vertices.size(), before.vertices.size() - 2 * 9 - 6 - 2);
    ASSERT_EQ(part.indices.size(), before.indices.size());
    // Welding renumbers vertices, so old and new can't be compared by vertex number. Place i in
    // the index list still means the same triangle corner, and each side looks it up through its
    // own indices. Position and normal may shift slightly; color and outline must match exactly,
    // so corners that differ in paint may not be merged.
    for (size_t i = 0; i < part.indices.size(); ++i) {
        const assets::Vertex& was = before.vertices[before.indices[i]];
        const assets::Vertex& now = part.vertices[part.indices[i]];
        ASSERT_LT(glm::length(was.position - now.position), 1e-4f) << "corner " << i;
        ASSERT_LT(glm::length(was.normal - now.normal), 1e-3f) << "corner " << i;
        ASSERT_EQ(was.color, now.color);
        ASSERT_EQ(was.outline, now.outline);
    }
}

// A piece wholly inside another closed piece of its part is never seen and goes; one that pokes
// out keeps what shows; an outlined piece goes only when its grown outline would stay inside too.
TEST(Models, HiddenTrianglesGoAndVisibleOnesStay) {
    struct Case {
        const char* what;
        glm::vec3 center;
        float radius;
        bool outlined;
        bool allGone;  // every triangle of the small piece dropped
        // At least one triangle dropped, so it is also true wherever allGone is. False means the
        // piece must come through whole.
        bool someGone;
    };
    // The outer sphere has radius 0.5. The piece poking out spans y from 0.25 to 0.65, so it must
    // lose some triangles but not all. For the outlined pieces the 0.06 handed to
    // DropHiddenTriangles counts as well: 0.2 + 0.06 = 0.26 stays inside, while 0.47 + 0.06 = 0.53
    // passes the skin, so that piece is kept.
    const Case cases[] = {
        {"deep inside", {0.0f, 0.0f, 0.0f}, 0.2f, false, true, true},
        {"poking out", {0.0f, 0.45f, 0.0f}, 0.2f, false, false, true},
        {"outside", {2.0f, 0.0f, 0.0f}, 0.2f, false, false, false},
        {"outlined, deep", {0.0f, 0.0f, 0.0f}, 0.2f, true, true, true},
        {"outlined, just under the skin", {0.0f, 0.0f, 0.0f}, 0.47f, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        assets::MeshPart part;
        assets::MeshBuilder b(part);
        b.Ellipsoid({0.0f, 0.0f, 0.0f}, glm::vec3(0.5f), assets::Paint::Tinted(), 16, 10);
        // The outer sphere goes in first, so its index count splits the list: whatever is beyond
        // it belongs to the small piece.
        const size_t big = part.indices.size();
        b.Ellipsoid(c.center, glm::vec3(c.radius),
                    c.outlined ? assets::Paint::Tinted() : assets::Paint::Own(glm::vec3(0.2f)), 8, 5);
        const size_t small = part.indices.size() - big;
        assets::DropHiddenTriangles(part, 0.06f);
        // The list of solids must be empty afterwards in each case, even where no triangle was
        // dropped.
        EXPECT_TRUE(part.solids.empty());
        // This has to stop the test before the subtraction below: the sizes are unsigned, so a
        // smaller total would wrap round to a huge number instead of going negative.
        ASSERT_GE(part.indices.size(), big) << "the outer piece lost triangles";
        const size_t left = part.indices.size() - big;
        // Comparing with the flag, not just testing for loss, makes a case fail both when too
        // little and when too much is dropped.
        EXPECT_EQ(left == 0, c.allGone) << left << " of " << small << " left";
        EXPECT_EQ(left < small, c.someGone) << left << " of " << small << " left";
    }
}

// The tiny level is for a big board: fewer triangles, same parts, same size and silhouette.
TEST(Models, TinyDinosaursKeepTheLightSilhouetteWithFewerTriangles) {
    for (const char* look : kLooks) {
        SCOPED_TRACE(look);
        const assets::Model* light = assets::ModelLibrary::Find(look, assets::Detail::Light);
        const assets::Model* tiny = assets::ModelLibrary::Find(look, assets::Detail::Tiny);
        ASSERT_TRUE(light && tiny);
        // Multiplying first matters in whole numbers, as 85 / 100 alone is 0. With 1000 light
        // triangles the limit is 850, so the tiny model may have at most 849.
        EXPECT_LT(tiny->TriangleCount(), light->TriangleCount() * 85 / 100);
        ASSERT_EQ(tiny->parts.size(), light->parts.size());
        // This is the distance between the two corner points, so small shifts on x, y and z add up
        // towards the one limit.
        EXPECT_LT(glm::length(tiny->boundsMin - light->boundsMin), 0.03f);
        EXPECT_LT(glm::length(tiny->boundsMax - light->boundsMax), 0.03f);
        // The body's own sphere, the biggest piece, is built alike: its widest vertex is the same.
        auto widest = [](const assets::MeshPart& p) {
            float w = 0.0f;
            for (const auto& v : p.vertices) w = std::max(w, std::abs(v.position.x));
            return w;
        };
        EXPECT_NEAR(widest(tiny->parts[0]), widest(light->parts[0]), 1e-4f);
    }
}

TEST(Models, DinosaurLooksHaveTheAnimatedPartsAndStandOnTheirCell) {
    std::set<size_t> vertexCounts;
    for (const char* look : kLooks) {
        SCOPED_TRACE(look);
        const assets::Model* m = assets::ModelLibrary::Find(look);
        ASSERT_NE(m, nullptr);
        std::set<assets::PartRole> roles;
        for (const auto& p : m->parts) {
            roles.insert(p.role);
            EXPECT_FALSE(p.indices.empty()) << p.name;
        }
        // Only a missing role fails; further parts or several parts with one role are accepted.
        // The role is printed as a number to tell which one is absent.
        for (auto role : {assets::PartRole::Body, assets::PartRole::Head, assets::PartRole::Tail,
                          assets::PartRole::LegFrontLeft, assets::PartRole::LegFrontRight,
                          assets::PartRole::LegBackLeft, assets::PartRole::LegBackRight})
            EXPECT_TRUE(roles.count(role)) << "missing part role " << static_cast<int>(role);
        // Feet on the ground, inside one board cell, head above the body, facing +z.
        EXPECT_NEAR(m->boundsMin.y, 0.0f, 0.02f);
        // Takes the side reaching farther from the center: a span from -0.48 to 0.45 counts as
        // 0.48. Checking the width alone would let an off-center model stick out of its cell.
        EXPECT_LT(std::max(std::abs(m->boundsMin.x), m->boundsMax.x), 0.5f);
        EXPECT_LT(std::max(std::abs(m->boundsMin.z), m->boundsMax.z), 0.6f);
        EXPECT_GT(m->boundsMax.y, 0.5f);
        vertexCounts.insert(m->VertexCount());
    }
    // A set drops duplicates, so four entries mean that no two looks share a vertex count.
    EXPECT_EQ(vertexCounts.size(), 4u) << "the four looks should be four different models";
}

TEST(Models, TileTopStaysUnderADinosaurRaisedByTheCellHeight) {
    const assets::Model* cell = assets::ModelLibrary::Find("Cell");
    ASSERT_NE(cell, nullptr);
    EXPECT_LT(cell->boundsMax.y, 0.1f);
    // Together with the line above this holds the tile top between 0.07 and 0.1, so a change of
    // tile thickness in either direction shows up here.
    EXPECT_GT(cell->boundsMax.y, 0.07f);
    EXPECT_NEAR(cell->boundsMax.x - cell->boundsMin.x, 0.93f, 0.02f);  // a thin gap between tiles
}

TEST(Models, UnknownNamesHaveNoModelAndFallBackToTheBox) {
    EXPECT_EQ(assets::ModelLibrary::Find("Dinosaur/Style Z"), nullptr);
    EXPECT_EQ(assets::ModelLibrary::Find(assets::kParticleMarker), nullptr);
    assets::Model out;
    EXPECT_FALSE(assets::BuildModel("", out));
    // Compares addresses, so both calls must give the same stored model, not an equal copy. The
    // address of a reference isn't null, so this also fails if the box itself can't be found.
    EXPECT_EQ(&assets::ModelLibrary::FindOrBox("no such mesh"), assets::ModelLibrary::Find(assets::kUnitBoxModel));
}

// ---------------------------------------------------------------------------------------------
// Animation

glm::vec3 PointOf(const assets::CreatureAnimation& a, assets::PartRole role, glm::vec3 p) {
    // The 1 in the fourth component lets the matrix move the point as well as turn it; with 0 any
    // shift would be lost. The second argument is the same for each call, so differences between
    // results come from the role, the point and the pose.
    return glm::vec3(a.PartMatrix(role, glm::vec3(0.0f, 0.3f, 0.0f)) * glm::vec4(p, 1.0f));
}

TEST(Animation, RunningSwingsOppositeLegsAndStopsWhenTheBoolGoesOff) {
    assets::CreatureAnimation a;
    assets::AnimatorFrame in;
    in.isRunning = true;
    float widest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        a.Update(in, 1.0f / 60.0f);
        const glm::vec3 foot = PointOf(a, assets::PartRole::LegFrontLeft, {0.0f, 0.0f, 0.0f});
        const glm::vec3 other = PointOf(a, assets::PartRole::LegFrontRight, {0.0f, 0.0f, 0.0f});
        // The feet pass each other during a stride, so a single frame could show almost no gap.
        // The largest gap over the 30 frames, half a second, is what counts.
        widest = std::max(widest, std::abs(foot.z - other.z));
    }
    EXPECT_GT(widest, 0.1f) << "front legs should swing against each other";
    EXPECT_TRUE(a.moving());
    in.isRunning = false;
    // One second without running gives the swing time to fade before the feet are compared.
    for (int i = 0; i < 60; ++i) a.Update(in, 1.0f / 60.0f);
    const glm::vec3 foot = PointOf(a, assets::PartRole::LegFrontLeft, {0.0f, 0.0f, 0.0f});
    const glm::vec3 other = PointOf(a, assets::PartRole::LegFrontRight, {0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(foot.z, other.z, 1e-4f);
    EXPECT_FALSE(a.moving());
}

struct TriggerCase {
    const char* name;
    // A pointer to member picks which bool of the frame to set, so one test body serves each
    // trigger.
    bool assets::AnimatorFrame::*trigger;
    assets::PartRole part;
    // A point on the part that is followed through PointOf; it should lie where the movement is
    // large enough to measure.
    glm::vec3 probe;
    float settleSeconds;  // after this the pose is back at rest
};

class AnimationTriggers : public ::testing::TestWithParam<TriggerCase> {};

// Steps two animations side by side, one triggered and one not. Measuring the distance between
// them cancels any movement they share, so only the effect of the trigger is left.
TEST_P(AnimationTriggers, MoveThePartThenComeBackToRest) {
    const TriggerCase& c = GetParam();
    assets::CreatureAnimation rest, fired;
    assets::AnimatorFrame quiet, once;
    once.*c.trigger = true;
    // The trigger is on for this one frame of zero length and off in all later ones, so the
    // animation has to remember it.
    fired.Update(once, 0.0f);
    rest.Update(quiet, 0.0f);
    float largest = 0.0f;
    // The ten extra frames leave room for rounding: 1.6 seconds gives 96 + 10 = 106 frames, 1.5
    // seconds gives 100.
    const int frames = static_cast<int>(c.settleSeconds * 60.0f) + 10;
    for (int i = 0; i < frames; ++i) {
        fired.Update(quiet, 1.0f / 60.0f);
        rest.Update(quiet, 1.0f / 60.0f);
        largest = std::max(largest, glm::length(PointOf(fired, c.part, c.probe) - PointOf(rest, c.part, c.probe)));
    }
    EXPECT_GT(largest, 0.05f) << c.name << " should visibly move the part";
    EXPECT_LT(glm::length(PointOf(fired, c.part, c.probe) - PointOf(rest, c.part, c.probe)), 1e-3f)
        << c.name << " should end at rest";
    EXPECT_FALSE(fired.moving());
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, AnimationTriggers,
    ::testing::Values(TriggerCase{"jump", &assets::AnimatorFrame::jump, assets::PartRole::Body, {0.0f, 0.4f, 0.0f}, 1.6f},
                      TriggerCase{"LookAround", &assets::AnimatorFrame::lookAround, assets::PartRole::Head,
                                  {0.0f, 0.7f, 0.4f}, 1.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Animation, HintGlowsUntilHiddenAndDeadStaysDown) {
    assets::CreatureAnimation a;
    assets::AnimatorFrame in;
    in.showHint = true;
    a.Update(in, 1.0f / 60.0f);
    in = {};
    // The input was cleared after one frame, so two seconds later the hint must still be on
    // without being asked for again.
    for (int i = 0; i < 120; ++i) a.Update(in, 1.0f / 60.0f);
    EXPECT_TRUE(a.hinting());
    EXPECT_GT(a.glow(), 0.1f);
    in.hideHint = true;
    a.Update(in, 1.0f / 60.0f);
    in = {};
    for (int i = 0; i < 60; ++i) a.Update(in, 1.0f / 60.0f);
    EXPECT_FALSE(a.hinting());
    // An exact zero is asked for: a glow that only faded towards zero would fail.
    EXPECT_EQ(a.glow(), 0.0f);

    in.deadTrigger = true;
    a.Update(in, 1.0f / 60.0f);
    in = {};
    // Three seconds with no input show that the dead pose isn't left by itself.
    for (int i = 0; i < 180; ++i) a.Update(in, 1.0f / 60.0f);
    EXPECT_TRUE(a.lyingDown());
}

TEST(Animation, ControlsStayVisibleUntilTheRevealThenPopIn) {
    assets::ControlsReveal r;
    r.Update(false, 0.5f);
    EXPECT_EQ(r.opacity(), 1.0f);  // never hidden by the window alone
    r.Update(true, 0.0f);
    // The reveal takes effect in an update of zero length, so no frame shows the controls at full
    // strength before they pop in.
    EXPECT_EQ(r.opacity(), 0.0f);
    for (int i = 0; i < 30; ++i) r.Update(false, 1.0f / 60.0f);
    EXPECT_EQ(r.opacity(), 1.0f);
    EXPECT_NEAR(r.scale(), 1.0f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Sounds

float Peak(const engine::AudioClip& c) {
    float p = 0.0f;
    for (size_t i = 0; i < c.samples.size(); ++i) p = std::max(p, std::abs(c.Sample(i)));
    return p;
}

TEST(Sounds, EveryClipIsAudibleBoundedAndTheSameEachTime) {
    // The loop further down walks ClipNames itself and couldn't notice a missing name, so the
    // expected ones are listed here.
    for (const char* name : {"pop", "error", "bloop1", "bloop2", "bloop3", "bgm1", "bgm2", "bgm3", "bgm4"})
        EXPECT_NE(std::find(assets::ClipNames().begin(), assets::ClipNames().end(), name), assets::ClipNames().end())
            << name << " is a sound the game asks for";
    for (const std::string& name : assets::ClipNames()) {
        SCOPED_TRACE(name);
        const auto a = assets::MakeClip(name);
        const auto b = assets::MakeClip(name);
        ASSERT_TRUE(a && b);
        EXPECT_GT(a->length(), 0.03f);
        EXPECT_LE(Peak(*a), 1.0f);
        EXPECT_GT(Peak(*a), 0.3f);
        // Compares the contents of two separately made clips, sample by sample, so any unseeded
        // randomness in the synthesis would show.
        EXPECT_EQ(a->samples, b->samples);
        if (assets::IsMusic(name)) {
            EXPECT_GT(a->length(), 4.0f);
            EXPECT_LT(a->length(), 15.0f);
        } else {
            EXPECT_LT(a->length(), 2.0f);
        }
    }
    EXPECT_EQ(assets::MakeClip("no such sound"), nullptr);
}

TEST(Sounds, MusicLoopsAreDistinctAndJoinWithoutAClick) {
    std::vector<std::shared_ptr<engine::AudioClip>> loops;
    for (int i = 1; i <= 4; ++i) loops.push_back(assets::MakeClip("bgm" + std::to_string(i)));
    for (size_t i = 0; i < loops.size(); ++i) {
        ASSERT_TRUE(loops[i]);
        // Starting at i + 1 compares each pair once, six pairs for four loops.
        for (size_t j = i + 1; j < loops.size(); ++j) EXPECT_NE(loops[i]->samples, loops[j]->samples) << i << " " << j;
        // The step from the last sample back to the first is no bigger than steps inside the loop.
        const auto& s = loops[i]->samples;
        int biggest = 0;
        // For samples 0, 3, 5, 2 the steps are 3, 2 and 3, so the biggest is 3. Going round from 2
        // back to 0 is a step of 2, which passes.
        for (size_t k = 1; k < s.size(); ++k) biggest = std::max(biggest, std::abs(s[k] - s[k - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), biggest) << "bgm" << i + 1;
    }
}

TEST(Sounds, RegisterClipsFillsTheLibraryOnceAndRestoresItAfterAClear) {
    assets::RegisterClips();
    const auto pop = engine::AudioLibrary::Find("pop");
    ASSERT_TRUE(pop);
    EXPECT_GT(Peak(*pop), 0.3f) << "the registered clip is the synthesized one, not a silent stand-in";
    assets::RegisterClips();
    // Compares the pointers, not the samples: a newly made clip with equal sound would fail.
    EXPECT_EQ(engine::AudioLibrary::Find("pop"), pop) << "a second call keeps the clips sources already hold";
    // After this the clips must be registered anew, so RegisterClips can't simply remember that it
    // has already run.
    engine::AudioLibrary::Clear();
    assets::RegisterClips();
    for (const std::string& name : assets::ClipNames()) EXPECT_TRUE(engine::AudioLibrary::Find(name)) << name;
}

}  // namespace
