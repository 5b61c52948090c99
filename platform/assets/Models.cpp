/*
 * Describes each model as a short list of shapes and hands out finished meshes by name. A table
 * pairs names with build functions; each function fills parts through a MeshBuilder and returns a
 * raw Model. BuildModel runs it under a detail scope, reshapes and recolours dinosaurs, drops
 * hidden triangles, welds corners and measures the bounds, in that order. ModelLibrary keeps one
 * result per name and detail behind a mutex, so a model is built on first request and shared from
 * then on.
 */
#include "platform/assets/Models.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include <glm/gtc/matrix_transform.hpp>

namespace assets {

namespace {

// The widest outline a material asks for, in model units (see the window's outline scale).
constexpr float kDeepestOutline = 0.06f;

// Palette of the models' own colours.
const glm::vec3 kSand{0.96f, 0.86f, 0.64f};
const glm::vec3 kSandLight{0.98f, 0.92f, 0.77f};
const glm::vec3 kDune{0.90f, 0.79f, 0.60f};
const glm::vec3 kStone{0.67f, 0.62f, 0.58f};
const glm::vec3 kStoneDark{0.50f, 0.46f, 0.44f};
const glm::vec3 kRock{0.60f, 0.57f, 0.55f};
const glm::vec3 kWood{0.78f, 0.56f, 0.35f};
const glm::vec3 kWoodDark{0.56f, 0.37f, 0.22f};
const glm::vec3 kWhite{0.98f, 0.98f, 0.96f};
const glm::vec3 kPupil{0.10f, 0.08f, 0.12f};
const glm::vec3 kIvory{0.97f, 0.93f, 0.80f};
const glm::vec3 kBlush{1.0f, 0.62f, 0.66f};
const glm::vec3 kCave{0.13f, 0.10f, 0.12f};
const glm::vec3 kPortalStone{0.55f, 0.50f, 0.62f};
const glm::vec3 kDinoNeutral{0.55f, 0.80f, 0.45f};  // a dinosaur whose material is left white

// The reference points into m.parts, and adding another part may move that vector's contents.
// Finish with a part, and with any builder on it, before the next NewPart call on the same model.
MeshPart& NewPart(Model& m, std::string name, PartRole role, glm::vec3 pivot) {
    m.parts.push_back({std::move(name), role, pivot, {}, {}, {}});
    return m.parts.back();
}

// ---------------------------------------------------------------------------------------------
// Dinosaurs. All looks share one skeleton: body, head, tail, four legs, with joints at the same
// places, so the procedural animation suits every look.

struct DinoShape {
    // The three body sizes are radii of an ellipsoid, so the default body is 0.5 wide.
    float bodyWidth = 0.25f;
    float bodyHeight = 0.22f;
    float bodyLength = 0.30f;
    float legRadius = 0.075f;
    float headSize = 1.0f;
    // Moving the head also moves its joint and the end of the neck, which are both worked out from
    // this point.
    glm::vec3 headCenter{0.0f, 0.66f, 0.20f};
};

// Points on the ground under each leg: +x is the animal's left and +z its front.
const glm::vec3 kLegFL{0.13f, 0.0f, 0.11f};
const glm::vec3 kLegFR{-0.13f, 0.0f, 0.11f};
const glm::vec3 kLegBL{0.14f, 0.0f, -0.13f};
const glm::vec3 kLegBR{-0.14f, 0.0f, -0.13f};
// Height of the leg joints above the foot points, and also the length of the leg tubes.
constexpr float kHipHeight = 0.27f;

// The joint sits straight above the foot, so the whole leg, foot and claws swing from the hip.
void AddLeg(Model& m, const char* name, PartRole role, glm::vec3 foot, float radius) {
    MeshPart& part = NewPart(m, name, role, foot + glm::vec3(0.0f, kHipHeight, 0.0f));
    MeshBuilder b(part);
    // No caps: the top is inside the body and the bottom inside the foot. An open tube would show
    // the inside of its outline hull, so legs stay out of the outline.
    b.Cone(foot + glm::vec3(0.0f, 0.03f, 0.0f), foot + glm::vec3(0.0f, 0.03f + kHipHeight, 0.0f), radius * 1.05f,
           radius * 1.15f, Paint::Detail(0.92f), 12, false);
    // Set 0.035 forward of the leg, so the foot points ahead.
    b.Ellipsoid(foot + glm::vec3(0.0f, 0.035f, 0.035f), {radius * 1.2f, 0.045f, radius * 1.45f}, Paint::Detail(0.8f),
                12, 6);
    // Three little toe claws.
    if (MeshBuilder::FineDetail())
        for (int t = -1; t <= 1; ++t)
        b.Ellipsoid(foot + glm::vec3(static_cast<float>(t) * radius * 0.6f, 0.02f, 0.035f + radius * 1.3f),
                    glm::vec3(0.018f), Paint::Own(kIvory), 6, 4);
}

// Offsets and radii are all multiplied by size, so the face keeps its proportions on a smaller or
// larger head.
void AddEyes(MeshBuilder& b, glm::vec3 headCenter, float size) {
    for (float side : {1.0f, -1.0f}) {
        const glm::vec3 eye = headCenter + glm::vec3(side * 0.10f, 0.06f, 0.13f) * size;
        b.Ellipsoid(eye, glm::vec3(0.062f, 0.068f, 0.05f) * size, Paint::Own(kWhite), 12, 8);
        // The pupil's front reaches 0.036 + 0.024 = 0.060 ahead of the eye's centre, past the
        // white's 0.05, so it shows; its back is sunk in the white.
        b.Ellipsoid(eye + glm::vec3(side * 0.006f, 0.004f, 0.036f) * size, glm::vec3(0.036f, 0.042f, 0.024f) * size,
                    Paint::Own(kPupil), 10, 6);
        // Lighter levels keep the white and the pupil but go without glint and blush.
        if (!MeshBuilder::FineDetail()) continue;
        b.Ellipsoid(eye + glm::vec3(side * -0.012f, 0.022f, 0.056f) * size, glm::vec3(0.011f) * size,
                    Paint::Own(kWhite), 6, 4);
        b.Ellipsoid(headCenter + glm::vec3(side * 0.15f, -0.035f, 0.11f) * size, glm::vec3(0.04f, 0.025f, 0.02f) * size,
                    Paint::Own(kBlush), 8, 5);
    }
}

// The round head with snout, eyes and a smile line of nostrils, shared by most looks.
void AddHead(MeshBuilder& b, glm::vec3 c, float size) {
    b.Ellipsoid(c, glm::vec3(0.21f, 0.19f, 0.21f) * size, Paint::Tinted(1.0f), 16, 10);
    // The lighter snout reaches 0.15 + 0.12 = 0.27 forward, beyond the head's 0.21.
    b.Ellipsoid(c + glm::vec3(0.0f, -0.06f, 0.15f) * size, glm::vec3(0.155f, 0.11f, 0.12f) * size,
                Paint::Detail(1.22f), 14, 8);
    if (MeshBuilder::FineDetail())
        for (float side : {1.0f, -1.0f})
            b.Ellipsoid(c + glm::vec3(side * 0.05f, -0.02f, 0.265f) * size, glm::vec3(0.014f) * size,
                        Paint::Own(kPupil), 6, 4);
    AddEyes(b, c, size);
}

// Must be the first part added: the looks come back to m.parts[0] to put plates or spots on the
// body. The neck belongs to this part too, so it stays with the body when the head turns.
void AddBody(Model& m, const DinoShape& s) {
    MeshPart& body = NewPart(m, "Body", PartRole::Body, {0.0f, 0.3f, 0.0f});
    MeshBuilder b(body);
    const glm::vec3 c{0.0f, 0.37f, -0.02f};
    b.Ellipsoid(c, {s.bodyWidth, s.bodyHeight, s.bodyLength}, Paint::Tinted(1.0f), 18, 12);
    // Lighter belly.
    b.Ellipsoid(c + glm::vec3(0.0f, -0.05f, 0.07f), {s.bodyWidth * 0.78f, s.bodyHeight * 0.75f, s.bodyLength * 0.72f},
                Paint::Detail(1.38f), 16, 10);
    // Neck joining body and head.
    b.Cone(c + glm::vec3(0.0f, 0.05f, 0.12f), s.headCenter + glm::vec3(0.0f, -0.08f, -0.05f), 0.15f, 0.12f,
           Paint::Tinted(1.0f), 14);
}

// Two tubes, the second rising more steeply, make a tail that curves up. For a length of 0.3 the
// bend lies at z -0.385 and the tip at z -0.52, 0.12 above the root. The root starts in front of
// the joint, inside the body, so the tail's open-looking end stays covered while it wags.
void AddTail(Model& m, float length, float radius, bool spikes) {
    MeshPart& tail = NewPart(m, "Tail", PartRole::Tail, {0.0f, 0.36f, -0.26f});
    MeshBuilder b(tail);
    const glm::vec3 root{0.0f, 0.36f, -0.22f};
    const glm::vec3 mid = root + glm::vec3(0.0f, 0.02f, -length * 0.55f);
    const glm::vec3 tip = root + glm::vec3(0.0f, 0.12f, -length);
    b.Cone(root, mid, radius, radius * 0.6f, Paint::Tinted(1.0f), 12);
    // A ball of the tubes' shared radius fills the wedge that would gape on the outside of the
    // bend.
    b.Ellipsoid(mid, glm::vec3(radius * 0.6f), Paint::Tinted(1.0f), 10, 6);
    b.Cone(mid, tip, radius * 0.6f, radius * 0.12f, Paint::Tinted(1.0f), 12);
    b.Ellipsoid(tip, glm::vec3(radius * 0.12f), Paint::Tinted(1.0f), 6, 4);
    if (spikes)
        for (float side : {1.0f, -1.0f}) {
            // A little past the middle of the second tube.
            const glm::vec3 at = mid + (tip - mid) * 0.55f;
            b.Cone(at, at + glm::vec3(side * 0.12f, 0.08f, -0.02f), 0.03f, 0.0f, Paint::Own(kIvory), 8);
        }
}

void AddLegs(Model& m, float radius) {
    AddLeg(m, "LegFrontLeft", PartRole::LegFrontLeft, kLegFL, radius);
    AddLeg(m, "LegFrontRight", PartRole::LegFrontRight, kLegFR, radius);
    AddLeg(m, "LegBackLeft", PartRole::LegBackLeft, kLegBL, radius);
    AddLeg(m, "LegBackRight", PartRole::LegBackRight, kLegBR, radius);
}

// The joint lies below and behind the head's centre, near the end of the neck, so the head turns
// from there rather than about its own middle.
MeshPart& HeadPart(Model& m, const DinoShape& s) {
    return NewPart(m, "Head", PartRole::Head, s.headCenter + glm::vec3(0.0f, -0.12f, -0.08f));
}

// Round little dinosaur with three back plates.
Model DinoDefault() {
    Model m;
    DinoShape s;
    AddBody(m, s);
    {
        MeshBuilder b(m.parts[0]);
        for (int i = 0; i < 3; ++i) {
            // The plates sit at z 0.08, -0.05 and -0.18, with heights falling from 0.085 to 0.061.
            // Their centres are close to the body's top at 0.59, so about half of each is sunk in.
            const float z = 0.08f - 0.13f * static_cast<float>(i);
            const float h = 0.085f - 0.012f * static_cast<float>(i);
            b.Ellipsoid({0.0f, 0.585f - 0.02f * static_cast<float>(i), z}, {0.035f, h, 0.06f}, Paint::Detail(0.8f), 8,
                        6);
        }
    }
    MeshBuilder head(HeadPart(m, s));
    // Done before AddTail, which adds a part and may leave this builder's reference dangling.
    AddHead(head, s.headCenter, s.headSize);
    AddTail(m, 0.3f, 0.12f, false);
    AddLegs(m, s.legRadius);
    return m;
}

// Long neck, small head, sturdy legs.
Model DinoStyleA() {
    Model m;
    DinoShape s;
    s.bodyWidth = 0.27f;
    s.bodyHeight = 0.21f;
    s.bodyLength = 0.32f;
    s.legRadius = 0.088f;
    s.headSize = 0.82f;
    // The long neck comes from this line alone: the neck tube stretches from the body to wherever
    // the head is, here about 0.39 long against 0.17 for the default look.
    s.headCenter = {0.0f, 0.86f, 0.30f};
    AddBody(m, s);
    {
        MeshBuilder b(m.parts[0]);
        // Spots along the back.
        for (int i = 0; i < 4; ++i) {
            // Spots alternate between left and right while z steps back from 0.06 to -0.24.
            const float side = (i % 2 == 0) ? 1.0f : -1.0f;
            b.Ellipsoid({side * 0.1f, 0.55f, 0.06f - 0.1f * static_cast<float>(i)}, {0.06f, 0.03f, 0.06f},
                        Paint::Detail(0.7f), 8, 5);
        }
    }
    MeshBuilder head(HeadPart(m, s));
    AddHead(head, s.headCenter, s.headSize);
    AddTail(m, 0.32f, 0.12f, false);
    AddLegs(m, s.legRadius);
    return m;
}

// Three horns and a frill.
Model DinoStyleB() {
    Model m;
    DinoShape s;
    s.bodyWidth = 0.28f;
    s.bodyHeight = 0.22f;
    s.headCenter = {0.0f, 0.62f, 0.22f};
    s.headSize = 1.05f;
    AddBody(m, s);
    MeshBuilder head(HeadPart(m, s));
    const glm::vec3 c = s.headCenter;
    // Frill behind the head, tilted back.
    const size_t frill = head.VertexCount();
    // Built about the origin so that the tilt below turns the frill about its own centre;
    // afterwards it is moved into place.
    head.Ellipsoid({0.0f, 0.0f, 0.0f}, {0.3f, 0.24f, 0.04f}, Paint::Tinted(0.72f), 18, 8);
    // The rotation is applied first, then the move, although it is written last. Minus 25 degrees
    // about x takes the upper edge toward -z, away from the face.
    head.TransformSince(frill, glm::rotate(glm::translate(glm::mat4(1.0f), c + glm::vec3(0.0f, 0.1f, -0.1f)),
                                           glm::radians(-25.0f), glm::vec3(1, 0, 0)));
    for (int i = -2; i <= 2; ++i) {
        // Five knobs at -72, -36, 0, 36 and 72 degrees, measured from straight up, just inside the
        // frill's rim.
        const float a = glm::radians(36.0f * static_cast<float>(i));
        head.Ellipsoid(c + glm::vec3(std::sin(a) * 0.28f, 0.1f + std::cos(a) * 0.22f, -0.13f), glm::vec3(0.035f),
                       Paint::Detail(1.3f), 8, 5);
    }
    AddHead(head, c, s.headSize);
    for (float side : {1.0f, -1.0f})
        head.Cone(c + glm::vec3(side * 0.09f, 0.13f, 0.05f), c + glm::vec3(side * 0.14f, 0.3f, 0.15f), 0.04f, 0.0f,
                  Paint::Own(kIvory), 10);
    head.Cone(c + glm::vec3(0.0f, 0.0f, 0.3f), c + glm::vec3(0.0f, 0.12f, 0.36f), 0.035f, 0.0f, Paint::Own(kIvory), 10);
    AddTail(m, 0.3f, 0.12f, false);
    // The leg radius is given directly here, so the one in the shape struct plays no part.
    AddLegs(m, 0.085f);
    return m;
}

// Big back plates and a spiked tail.
Model DinoStyleC() {
    Model m;
    DinoShape s;
    s.bodyHeight = 0.24f;
    s.bodyLength = 0.31f;
    s.headSize = 0.95f;
    s.headCenter = {0.0f, 0.62f, 0.24f};
    AddBody(m, s);
    {
        MeshBuilder b(m.parts[0]);
        for (int i = 0; i < 4; ++i) {
            const float z = 0.12f - 0.12f * static_cast<float>(i);
            // The middle two pairs are taller and set a little higher, which gives the row an
            // arched outline.
            const float h = (i == 1 || i == 2) ? 0.13f : 0.095f;
            const float y = 0.6f + ((i == 1 || i == 2) ? 0.02f : -0.01f);
            for (float side : {1.0f, -1.0f}) {
                const size_t first = b.VertexCount();
                b.Ellipsoid({0.0f, 0.0f, 0.0f}, {0.02f, h, 0.07f}, Paint::Detail(0.6f), 10, 6);
                // The plate at +x turns by +14 degrees, which leans its top toward the middle, and
                // its partner mirrors it, so a pair stands like a steep roof. The z offset puts
                // the two 0.06 apart lengthwise, staggering the rows.
                b.TransformSince(first, glm::rotate(glm::translate(glm::mat4(1.0f), {side * 0.05f, y, z - side * 0.03f}),
                                                    glm::radians(side * 14.0f), glm::vec3(0, 0, 1)));
            }
        }
    }
    MeshBuilder head(HeadPart(m, s));
    AddHead(head, s.headCenter, s.headSize);
    AddTail(m, 0.32f, 0.13f, true);
    AddLegs(m, 0.08f);
    return m;
}

// ---------------------------------------------------------------------------------------------
// Board pieces.

Model Cell() {
    Model m;
    MeshBuilder b(NewPart(m, "Tile", PartRole::Static, {}));
    // Its top stands a little proud of the cell's centre plane, where a dinosaur's feet come down.
    if (!MeshBuilder::FineDetail()) {
        // One box stands in for tile and pad. Its top is at 0.02 + 0.068 = 0.088, the same height
        // as the detailed tile's pad at 0.074 + 0.014, so things standing on a tile fit both
        // levels. Keep the two sums equal when changing either.
        b.RoundedBox({0.0f, 0.02f, 0.0f}, {0.465f, 0.068f, 0.465f}, 0.05f, Paint::Tinted(1.0f, kSand), 1, false);
        return m;
    }
    b.RoundedBox({0.0f, 0.015f, 0.0f}, {0.465f, 0.06f, 0.465f}, 0.045f, Paint::Tinted(1.0f, kSand), 3, false);
    // A slightly raised, lighter top pad gives the tile a soft bevel.
    b.RoundedBox({0.0f, 0.074f, 0.0f}, {0.39f, 0.014f, 0.39f}, 0.012f, Paint::Tinted(1.07f, kSandLight), 2, false);
    return m;
}

// A glowing frame that lies on a tile when the editor selects it.
Model CellSelectedCue() {
    Model m;
    MeshBuilder b(NewPart(m, "Frame", PartRole::Static, {}));
    const Paint paint = Paint::Tinted(1.0f, glm::vec3(1.0f, 0.9f, 0.3f));
    b.RoundedBox({0.0f, 0.03f, 0.42f}, {0.47f, 0.012f, 0.05f}, 0.012f, paint, 2);
    b.RoundedBox({0.0f, 0.03f, -0.42f}, {0.47f, 0.012f, 0.05f}, 0.012f, paint, 2);
    // The side bars are 0.37 long each way because the front and back bars begin at 0.42 - 0.05 =
    // 0.37: the four pieces meet without overlapping.
    b.RoundedBox({0.42f, 0.03f, 0.0f}, {0.05f, 0.012f, 0.37f}, 0.012f, paint, 2);
    b.RoundedBox({-0.42f, 0.03f, 0.0f}, {0.05f, 0.012f, 0.37f}, 0.012f, paint, 2);
    return m;
}

Model InvalidMarker() {
    Model m;
    MeshBuilder b(NewPart(m, "Rocks", PartRole::Static, {}));
    // The slab's top lies at y 0, and the rocks are sunk into it. Everything here has its own
    // colours, so a material colour does not change it.
    b.RoundedBox({0.0f, -0.025f, 0.0f}, {0.45f, 0.025f, 0.45f}, 0.02f, Paint::Own(kStoneDark), 2, false);
    // A few low-poly boulders, placed by hand so every run is the same.
    const struct {
        glm::vec3 c, r;
    } rocks[] = {{{-0.15f, 0.05f, 0.1f}, {0.2f, 0.14f, 0.18f}},
                 {{0.17f, 0.03f, -0.1f}, {0.16f, 0.11f, 0.15f}},
                 {{0.12f, 0.02f, 0.22f}, {0.1f, 0.07f, 0.09f}},
                 {{-0.2f, 0.015f, -0.22f}, {0.09f, 0.06f, 0.08f}}};
    int i = 0;
    for (const auto& r : rocks) {
        // So few segments and rings leave visible facets, which suits a boulder. The two stone
        // colours take turns, starting with the lighter one.
        b.Ellipsoid(r.c, r.r, Paint::Own(i % 2 ? kRock : kStone), 7, 5);
        ++i;
    }
    return m;
}

// The mouth is not a hole but a dark ellipsoid: its front reaches z 0.43, while the mound behind
// it ends near 0.40, so it shows as a dark patch framed by the stones.
Model Tunnel() {
    Model m;
    MeshBuilder b(NewPart(m, "Mound", PartRole::Static, {}));
    b.RoundedBox({0.0f, 0.03f, 0.0f}, {0.46f, 0.03f, 0.46f}, 0.025f, Paint::Own(kStoneDark), 2, false);
    b.Ellipsoid({0.0f, 0.08f, -0.02f}, {0.43f, 0.5f, 0.42f}, Paint::Tinted(1.0f, kStone), 16, 10);
    // Stones around the mouth.
    for (int i = 0; i <= 6; ++i) {
        // Seven stones, 30 degrees apart, form an arch from one foot at x 0.25 over the top to the
        // other at x -0.25.
        const float a = glm::radians(180.0f * static_cast<float>(i) / 6.0f);
        b.Ellipsoid({std::cos(a) * 0.25f, 0.06f + std::sin(a) * 0.3f, 0.36f}, {0.08f, 0.07f, 0.06f},
                    Paint::Tinted(0.78f, kStoneDark), 8, 5);
    }
    // The dark opening faces +z.
    b.Ellipsoid({0.0f, 0.12f, 0.33f}, {0.2f, 0.26f, 0.1f}, Paint::Own(kCave), 14, 8);
    return m;
}

Model PortalRing() {
    Model m;
    MeshBuilder b(NewPart(m, "Ring", PartRole::Static, {}));
    b.RoundedBox({0.0f, 0.1f, 0.0f}, {0.75f, 0.1f, 0.32f}, 0.06f, Paint::Own(kPortalStone), 3);
    b.RoundedBox({0.0f, 0.24f, 0.0f}, {0.5f, 0.06f, 0.24f}, 0.04f, Paint::Own(kStone), 2);
    const glm::vec3 c{0.0f, 1.05f, 0.0f};
    // The ring's lowest point is 1.05 - 0.74 - 0.15 = 0.16, below the upper step's top at 0.30, so
    // the ring stands sunk in its base.
    b.Torus(c, {0.0f, 0.0f, 1.0f}, 0.74f, 0.15f, Paint::Tinted(1.0f, glm::vec3(0.7f, 0.55f, 1.0f)), 40, 12);
    // Inner glow surface, both faces.
    b.Disc(c + glm::vec3(0.0f, 0.0f, -0.02f), {0.0f, 0.0f, -1.0f}, 0.62f, Paint::Tinted(0.55f, glm::vec3(0.5f, 0.4f, 0.9f)),
           40);
    // A disc has one face, so a second one looks the other way; the gap of 0.04 keeps them from
    // sharing a depth. Their radius of 0.62 runs past the ring's inner edge at 0.59, so no slit
    // shows round them.
    b.Disc(c + glm::vec3(0.0f, 0.0f, 0.02f), {0.0f, 0.0f, 1.0f}, 0.62f, Paint::Tinted(0.55f, glm::vec3(0.5f, 0.4f, 0.9f)),
           40);
    // Rune stones on the ring.
    for (int i = 0; i < 8; ++i) {
        // The half step of 22.5 degrees leaves the very top and bottom free. The stones sit at z
        // -0.14, so they stand out on the -z side of the ring.
        const float a = glm::radians(45.0f * static_cast<float>(i) + 22.5f);
        b.Ellipsoid(c + glm::vec3(std::cos(a) * 0.74f, std::sin(a) * 0.74f, -0.14f), {0.07f, 0.07f, 0.04f},
                    Paint::Own(kPortalStone), 8, 5);
    }
    return m;
}

Model BenchSlot() {
    Model m;
    MeshBuilder b(NewPart(m, "Seat", PartRole::Static, {}));
    b.Cylinder({0.0f, 0.0f, 0.0f}, 0.42f, 0.4f, 0.08f, Paint::Tinted(1.0f, kWood), 28);
    // Centred on the seat's top surface, so half of the tube's thickness shows as a raised rim.
    b.Torus({0.0f, 0.08f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.37f, 0.035f, Paint::Tinted(0.72f, kWoodDark), 28, 8);
    return m;
}

Model Ground() {
    Model m;
    MeshBuilder b(NewPart(m, "Sand", PartRole::Static, {}));
    // 80 units across in squares of 5. The plane ignores the detail scope, so each level of detail
    // has the same 17 × 17 corners.
    b.Plane({0.0f, -0.06f, 0.0f}, 40.0f, 16, Paint::Tinted(1.0f, kDune));
    return m;
}

// A small boat: a hull painted in its stage colour with a white deck rim and a dark keel, bow to +z.
Model Ship() {
    Model m;
    MeshBuilder b(NewPart(m, "Hull", PartRole::Static, {}));
    b.RoundedBox({0.0f, 0.22f, -0.1f}, {0.42f, 0.2f, 0.75f}, 0.12f, Paint::Tinted(1.0f, kWhite), 3);
    // Overlaps the box, which ends at z 0.65, and carries on to 1.04 as a rounded bow.
    b.Ellipsoid({0.0f, 0.24f, 0.62f}, {0.41f, 0.19f, 0.42f}, Paint::Tinted(1.0f, kWhite), 14, 8);
    b.RoundedBox({0.0f, 0.44f, -0.05f}, {0.44f, 0.035f, 0.8f}, 0.03f, Paint::Own(kWhite), 2);
    // The keel reaches down to y -0.01, just under the hull's bottom at 0.02, so a dark strip
    // shows below.
    b.RoundedBox({0.0f, 0.04f, -0.05f}, {0.12f, 0.05f, 0.7f}, 0.03f, Paint::Own(kStoneDark), 2);
    return m;
}

// The ship's cabin with its windows, painted like the hull.
Model ShipCabin() {
    Model m;
    MeshBuilder b(NewPart(m, "Cabin", PartRole::Static, {}));
    // The walls start at y 0, so the cabin's origin is its floor and it can be placed straight
    // onto a deck height.
    b.RoundedBox({0.0f, 0.18f, 0.0f}, {0.28f, 0.18f, 0.26f}, 0.06f, Paint::Tinted(0.85f, kWhite), 2);
    b.RoundedBox({0.0f, 0.39f, 0.0f}, {0.32f, 0.03f, 0.3f}, 0.02f, Paint::Own(kWhite), 2);
    for (int i = -1; i <= 1; ++i)
        b.Ellipsoid({0.14f * static_cast<float>(i), 0.22f, 0.265f}, {0.05f, 0.05f, 0.015f}, Paint::Own(kCave), 8, 5);
    return m;
}

// One unit across and centred on the origin. With a radius of 0 each face has its own four
// corners, and their differing normals keep WeldVertices from joining them, so the edges stay
// sharp. FindOrBox uses it in place of a name it does not know.
Model UnitBox() {
    Model m;
    MeshBuilder b(NewPart(m, "Box", PartRole::Static, {}));
    b.RoundedBox({0.0f, 0.0f, 0.0f}, glm::vec3(0.5f), 0.0f, Paint::Tinted(1.0f, glm::vec3(0.85f)), 1);
    return m;
}

// ---------------------------------------------------------------------------------------------
// Colour symbols: five flat shapes, one per colour value, lying in the x-z plane about the origin
// (0.5 across), white with a dark rim so they read on any colour. The game tilts them to the camera.

const glm::vec3 kSymbolFace{0.98f, 0.98f, 0.98f};
const glm::vec3 kSymbolRim{0.12f, 0.10f, 0.14f};
constexpr float kSymbolThick = 0.03f;

// A flat bar from a to b (x-z plane), `width` wide; the rim is the same bar a little larger, below.
void SymbolBar(MeshBuilder& b, glm::vec2 from, glm::vec2 to, float width, float grow, glm::vec3 colour, float y) {
    const glm::vec2 d = to - from;
    const float length = glm::length(d);
    const size_t first = b.VertexCount();
    // Built along x at the origin, then turned and moved. `grow` is added at both ends and both
    // sides, which widens the rim evenly.
    b.RoundedBox({0.0f, y, 0.0f}, {length * 0.5f + grow, kSymbolThick * 0.5f, width * 0.5f + grow}, 0.0f, Paint::Own(colour), 1);
    const glm::vec2 mid = (from + to) * 0.5f;
    glm::mat4 m = glm::translate(glm::mat4(1.0f), {mid.x, 0.0f, mid.y});
    // A positive turn about y takes +x toward -z, hence the minus sign. A bar from (0, -0.25) to
    // (0, 0.25) has an angle of 90 degrees and is turned by -90, which lays it along +z.
    m = glm::rotate(m, -std::atan2(d.y, d.x), {0.0f, 1.0f, 0.0f});
    b.TransformSince(first, m);
}

// Runs the same shape twice: first the dark rim, 0.035 larger on each side, then the white face
// raised by 0.018. The rim's top is at 0.015 and the face's at 0.033, so the face lies clearly
// above and the rim shows as a border. A shape must honour `grow`, the colour and `y` for this to
// work.
template <typename Shape>
Model SymbolModel(Shape shape) {
    Model m;
    MeshBuilder b(NewPart(m, "Symbol", PartRole::Static, {}));
    shape(b, 0.035f, kSymbolRim, 0.0f);
    shape(b, 0.0f, kSymbolFace, kSymbolThick * 0.6f);
    return m;
}

Model SymbolCircle() {
    return SymbolModel([](MeshBuilder& b, float grow, glm::vec3 c, float y) {
        // Cylinder starts at its base, so half the thickness is taken off to centre the disc on y
        // as the bars and boxes are.
        b.Cylinder({0.0f, y - kSymbolThick * 0.5f, 0.0f}, 0.22f + grow, 0.22f + grow, kSymbolThick, Paint::Own(c), 24);
    });
}

Model SymbolTriangle() {
    return SymbolModel([](MeshBuilder& b, float grow, glm::vec3 c, float y) {
        // An open triangle of three bars, pointing away from the camera side (-z is "up" on screen).
        const glm::vec2 top{0.0f, -0.26f}, left{-0.24f, 0.16f}, right{0.24f, 0.16f};
        // The bars overlap at the corners, which goes unseen because they share height and colour.
        SymbolBar(b, top, left, 0.09f, grow, c, y);
        SymbolBar(b, left, right, 0.09f, grow, c, y);
        SymbolBar(b, right, top, 0.09f, grow, c, y);
    });
}

Model SymbolSquare() {
    return SymbolModel([](MeshBuilder& b, float grow, glm::vec3 c, float y) {
        b.RoundedBox({0.0f, y, 0.0f}, {0.19f + grow, kSymbolThick * 0.5f, 0.19f + grow}, 0.0f, Paint::Own(c), 1);
    });
}

Model SymbolDiamond() {
    return SymbolModel([](MeshBuilder& b, float grow, glm::vec3 c, float y) {
        const size_t first = b.VertexCount();
        b.RoundedBox({0.0f, y, 0.0f}, {0.15f + grow, kSymbolThick * 0.5f, 0.15f + grow}, 0.0f, Paint::Own(c), 1);
        // The stretch is written first but applied last: the square is turned onto its corner,
        // then drawn out along z. The other order would give a turned rectangle instead of a
        // diamond. The face's half diagonals come to about 0.21 along x and 0.32 along z.
        glm::mat4 m = glm::scale(glm::mat4(1.0f), {1.0f, 1.0f, 1.5f});
        m = glm::rotate(m, glm::radians(45.0f), {0.0f, 1.0f, 0.0f});
        b.TransformSince(first, m);
    });
}

Model SymbolPlus() {
    return SymbolModel([](MeshBuilder& b, float grow, glm::vec3 c, float y) {
        SymbolBar(b, {-0.25f, 0.0f}, {0.25f, 0.0f}, 0.12f, grow, c, y);
        SymbolBar(b, {0.0f, -0.25f}, {0.0f, 0.25f}, 0.12f, grow, c, y);
    });
}

// One row of the model table: the exact name callers ask for and the function that builds it at
// the detail then in force.
struct Entry {
    const char* name;
    Model (*build)();
};

// Names matter beyond the look-up: the prefix "Dinosaur/" brings the reshaping in BuildModel, and
// the kUnitBoxModel row must stay, because FindOrBox dereferences its result unchecked.
const Entry kEntries[] = {
    {"Cell", Cell},
    {"CellSelectedCue", CellSelectedCue},
    {"InvalidMarker", InvalidMarker},
    {"Dinosaur/Default", DinoDefault},
    {"Dinosaur/Style A", DinoStyleA},
    {"Dinosaur/Style B", DinoStyleB},
    {"Dinosaur/Style C", DinoStyleC},
    {"Tunnel", Tunnel},
    {"PortalRing", PortalRing},
    {"BenchSlot", BenchSlot},
    {"Ship", Ship},
    {"ShipCabin", ShipCabin},
    {"Ground", Ground},
    {"Symbol/Circle", SymbolCircle},
    {"Symbol/Triangle", SymbolTriangle},
    {"Symbol/Square", SymbolSquare},
    {"Symbol/Diamond", SymbolDiamond},
    {"Symbol/Plus", SymbolPlus},
    {kUnitBoxModel, UnitBox},
};

}  // namespace

// Made once, on the first call, in table order; the language makes that first call safe between
// threads.
const std::vector<std::string>& ModelNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Entry& e : kEntries) out.emplace_back(e.name);
        return out;
    }();
    return names;
}

// An unknown name returns false and leaves `out` as it was; a known one replaces it completely.
bool BuildModel(std::string_view name, Model& out, Detail detail) {
    for (const Entry& e : kEntries) {
        if (name != e.name) continue;
        // Tiny keeps the light level's body, head and neck (the silhouette) and thins the small
        // pieces: at a few pixels an eye or a foot looks the same with half the triangles.
        const float scale = detail == Detail::Full ? 1.0f : 0.4f;
        const bool tiny = detail == Detail::Tiny;
        // Must stay alive across build(), where the segment counts are chosen. For Tiny, the white
        // of an eye goes from 12 segments and 8 rings to 4 and 2, while a body still gets 0.4 of
        // its count.
        MeshBuilder::DetailScope scope(scale, tiny ? 0.3f : scale, tiny ? 2 : 0);
        out = e.build();
        out.name = e.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (name.rfind("Dinosaur/", 0) == 0) {
            // A little wider and lower than built: chunkier seen from the board camera's height.
            const glm::mat4 chunky = glm::scale(glm::mat4(1.0f), {1.1f, 0.9f, 1.0f});
            // Scaling about the origin leaves the ground at y 0, so the feet stay down.
            for (MeshPart& p : out.parts) {
                MeshBuilder(p).TransformSince(0, chunky);
                // The joints must follow the vertices, or limbs would turn about points off their
                // own ends: a hip at 0.27 moves to 0.243.
                p.pivot = glm::vec3(chunky * glm::vec4(p.pivot, 1.0f));
                // Dinosaurs whose material is left white still show a friendly green.
                for (Vertex& v : p.vertices)
                    if (v.tint > 0.0f) v.color = kDinoNeutral;
            }
        }
        for (MeshPart& p : out.parts) {
            // Runs after the reshaping, since the depths are measured at the final size, and
            // before welding, which renumbers the indices that the solids' ranges refer to.
            DropHiddenTriangles(p, kDeepestOutline);
            WeldVertices(p);
        }
        // Last, so the bounds fit the reshaped vertices.
        out.ComputeBounds();
        return true;
    }
    return false;
}

// The lock is held while building as well, so two threads asking for the same new model get one
// build and the same pointer; others wait meanwhile. Entries are not removed or rebuilt, so a
// returned pointer stays good until the program's statics are destroyed.
const Model* ModelLibrary::Find(std::string_view name, Detail detail) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, Detail>, std::unique_ptr<Model>> built;
    std::lock_guard<std::mutex> lock(mutex);
    // The key owns a copy of the name, because the caller's view may not outlive the call.
    const std::pair<std::string, Detail> key(std::string(name), detail);
    if (auto it = built.find(key); it != built.end()) return it->second.get();
    auto model = std::make_unique<Model>();
    // A failed name is not stored, so each further request for it searches the table again.
    if (!BuildModel(name, *model, detail)) return nullptr;
    return built.emplace(key, std::move(model)).first->second.get();
}

// The first Find has let go of the mutex by the time it returns, so the second can take it. The
// box comes in the detail that was asked for.
const Model& ModelLibrary::FindOrBox(std::string_view name, Detail detail) {
    if (const Model* m = Find(name, detail)) return *m;
    return *Find(kUnitBoxModel, detail);
}

}  // namespace assets
