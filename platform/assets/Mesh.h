// Mesh data made by code: vertex arrays built from primitives, no graphics library needed.
//
// A Model is a list of parts. Each part is drawn with its own pose, so the animator can move a
// dinosaur's legs, tail and head on their own; static models have one part.
//
// Colour rule, per vertex: `color` is the model's own colour; `tint` (0..1) says how much the
// object's material colour replaces it. A tinted vertex takes materialColor × `shade`, so one tint
// colour gives a lighter belly (shade > 1) and darker back plates (shade < 1). A material left at
// plain white keeps the model's own colours, so untinted templates still look finished.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace assets {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec3 color{1.0f};  // the model's own colour
    float tint = 0.0f;      // 0: own colour, 1: material colour × shade
    float shade = 1.0f;
    float outline = 0.0f;   // 1: this surface grows into the outline hull (the silhouette parts)
};

// Which bone-like role a part plays; the procedural animation moves parts by role.
enum class PartRole : uint8_t { Static, Body, Head, Tail, LegFrontLeft, LegFrontRight, LegBackLeft, LegBackRight };

struct MeshPart {
    std::string name;
    PartRole role = PartRole::Static;
    glm::vec3 pivot{0.0f};  // joint the part turns about, in model space
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangles, outward faces counter-clockwise (right-handed maths)
    // Index ranges [first, end) of the closed convex pieces (spheres, capped tubes, closed boxes),
    // while the part is being built: what lies wholly inside one of them can never be seen.
    std::vector<std::pair<uint32_t, uint32_t>> solids;
};

struct Model {
    std::string name;
    std::vector<MeshPart> parts;
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};

    size_t VertexCount() const;
    size_t TriangleCount() const;
    void ComputeBounds();
};

// Paint of one primitive.
struct Paint {
    glm::vec3 color{1.0f};
    float tint = 0.0f;
    float shade = 1.0f;
    float outline = 0.0f;
    // The model's own colour, never tinted, no outline (eyes, claws, stone).
    static Paint Own(glm::vec3 c) { return {c, 0.0f, 1.0f, 0.0f}; }
    // Takes the material colour × shade, and is part of the outlined silhouette.
    static Paint Tinted(float shade = 1.0f, glm::vec3 neutral = glm::vec3(1.0f)) { return {neutral, 1.0f, shade, 1.0f}; }
    // Tinted like the body but too small to outline (plates, spots, belly).
    static Paint Detail(float shade, glm::vec3 neutral = glm::vec3(1.0f)) { return {neutral, 1.0f, shade, 0.0f}; }
};

// Merges the corners that primitives made twice (a sphere's poles and seam, a tube's seam, the
// shared edges of a rounded box) into one vertex each, and drops triangles that collapse. The
// triangles keep their corners' positions, normals and paint: the look is unchanged, and software
// GL shades every vertex of every instance each frame.
void WeldVertices(MeshPart& part);

// Drops the triangles that lie wholly inside another closed piece of the same part (a belly inside
// the body, a plate's root, a tube's end inside a sphere), which the depth test would hide anyway;
// outlined triangles only when deep enough that their grown outline stays inside too. Clears the
// part's solids, whose ranges no longer hold afterwards. Call it before WeldVertices.
void DropHiddenTriangles(MeshPart& part, float outlineDepth);

// Appends primitives to one part. Every triangle is wound so that its face agrees with the smooth
// normals of its corners, whatever order the generator produced.
class MeshBuilder {
public:
    explicit MeshBuilder(MeshPart& part) : part_(part) {}

    // Scales every primitive's segment counts on this thread while it lives (with sensible
    // minimums), so one model description yields a full and a light level of detail.
    class DetailScope {
    public:
        // smallDetail (when given) scales the small spheres and tubes instead (eyes, plates, feet,
        // a tail's tip), and fewerSegments lowers their least number of segments around (never
        // below 4; a small sphere then may have just two rings): the big round pieces that make
        // the silhouette keep `detail`.
        explicit DetailScope(float detail, float smallDetail = -1.0f, int fewerSegments = 0);
        ~DetailScope();
        DetailScope(const DetailScope&) = delete;
        DetailScope& operator=(const DetailScope&) = delete;

    private:
        float previous_;
        float previousSmall_;
        int previousFewer_;
    };

    // Ellipsoid with smooth normals; `segments` around, `rings` from pole to pole.
    void Ellipsoid(glm::vec3 center, glm::vec3 radii, const Paint& paint, int segments = 14, int rings = 9);
    // Box with rounded edges of the given radius (0 for sharp edges).
    // `bottom` false leaves out the -y face (a tile on the ground never shows it).
    void RoundedBox(glm::vec3 center, glm::vec3 halfSize, float radius, const Paint& paint, int steps = 3,
                    bool bottom = true);
    // Upright cylinder (or cone frustum) from base centre, with caps.
    void Cylinder(glm::vec3 base, float radiusBottom, float radiusTop, float height, const Paint& paint,
                  int segments = 16);
    // Cone or frustum between two arbitrary points.
    void Cone(glm::vec3 from, glm::vec3 to, float radiusFrom, float radiusTo, const Paint& paint, int segments = 10,
              bool caps = true);
    // Ring lying in the plane through `center` perpendicular to `axis`.
    void Torus(glm::vec3 center, glm::vec3 axis, float majorRadius, float minorRadius, const Paint& paint,
               int segments = 32, int sides = 10);
    // Flat upward-facing square, cut into divisions × divisions quads (so per-vertex light and fog
    // have vertices to work with).
    void Plane(glm::vec3 center, float halfSize, int divisions, const Paint& paint);
    // Flat disc facing `normal`.
    void Disc(glm::vec3 center, glm::vec3 normal, float radius, const Paint& paint, int segments = 32);

    // False under a light DetailScope: tiny pieces (claws, glints, nostrils) are left out then.
    static bool FineDetail();

    // Applies a matrix to the vertices added since `firstVertex` (for tilted pieces).
    void TransformSince(size_t firstVertex, const glm::mat4& m);
    size_t VertexCount() const { return part_.vertices.size(); }

private:
    uint32_t Add(glm::vec3 p, glm::vec3 n, const Paint& paint);
    // Winds the triangle so its face agrees with its vertices' normals; drops degenerate ones.
    void Triangle(uint32_t a, uint32_t b, uint32_t c);
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    void DiscExact(glm::vec3 center, glm::vec3 normal, float radius, const Paint& paint, int segments);
    MeshPart& part_;
};

}  // namespace assets
