/*
 * Builds triangle meshes from simple shapes, then trims them. The shape methods lay out grids,
 * columns or fans of corners through Add and join them through Triangle, which settles the
 * winding. Thread-local detail values, set by a DetailScope, decide how many segments the round
 * shapes get. Ellipsoids and capped cones note their index ranges in the part's solids;
 * DropHiddenTriangles turns those ranges into volumes and removes what is buried in them, and
 * WeldVertices then merges equal corners and renumbers the triangles. The ranges hold because
 * building a part just appends to its arrays.
 */
#include "platform/assets/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <glm/gtc/constants.hpp>

namespace assets {

size_t Model::VertexCount() const {
    size_t n = 0;
    for (const MeshPart& p : parts) n += p.vertices.size();
    return n;
}

size_t Model::TriangleCount() const {
    size_t n = 0;
    for (const MeshPart& p : parts) n += p.indices.size() / 3;
    return n;
}

// The first vertex found seeds both corners, so bounds from an earlier call are replaced rather
// than grown. A model without vertices keeps the bounds it had.
void Model::ComputeBounds() {
    bool first = true;
    for (const MeshPart& p : parts)
        for (const Vertex& v : p.vertices) {
            if (first) {
                boundsMin = boundsMax = v.position;
                first = false;
            }
            boundsMin = glm::min(boundsMin, v.position);
            boundsMax = glm::max(boundsMax, v.position);
        }
}

namespace {

// Two unit vectors that make a right-handed frame with `axis`.
void Frame(glm::vec3 axis, glm::vec3& u, glm::vec3& v) {
    axis = glm::normalize(axis);
    // The helper must not be nearly parallel to the axis, or the cross product shrinks toward zero
    // and cannot be normalised. Within about 26 degrees of the y axis (0.9 is its cosine) the x
    // axis takes over.
    const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    u = glm::normalize(glm::cross(helper, axis));
    v = glm::cross(axis, u);
}

// Current detail of this thread, read whenever a shape picks its counts. Being thread-local, a
// light build on one thread leaves a full build on another alone.
thread_local float t_detail = 1.0f;
thread_local float t_smallDetail = 1.0f;
thread_local int t_fewerSegments = 0;

// Pieces whose largest radius is under this count as small for a detail scope.
constexpr float kSmallPiece = 0.14f;

// The default argument is evaluated at each call, so it picks up the scope in force at that
// moment. With detail 0.4, 14 segments give 5.6, rounded to 6; the minimum wins when the result is
// lower.
int Scaled(int count, int minimum, float detail = t_detail) {
    return std::max(minimum, static_cast<int>(std::lround(static_cast<float>(count) * detail)));
}
// Segments around a sphere or tube of the given size: small pieces may take fewer under a scope
// that says so; the big round ones keep the scope's own detail, since they make the silhouette.
int ScaledAround(int count, int minimum, float size) {
    if (size >= kSmallPiece) return Scaled(count, minimum);
    // With small detail 0.3 and two fewer segments, 12 segments become 3.6, rounded to 4, and the
    // minimum of 6 drops to 4, so the piece gets 4 sides.
    return Scaled(count, std::max(4, minimum - t_fewerSegments), t_smallDetail);
}

}  // namespace

// Each vertex is turned into a key of twelve whole numbers, and the first vertex with a given key
// stands for all later ones. Normals and paint are part of the key, so a hard edge or a colour
// border keeps its separate corners.
void WeldVertices(MeshPart& part) {
    // Corners closer than these steps count as one: a seam's two ends differ only by rounding.
    constexpr float kPositionStep = 1e-5f, kNormalStep = 1e-4f, kPaintStep = 1e-4f;
    // Whole numbers compare exactly, which the map's ordering needs; they also make 0.0 and -0.0
    // the same key.
    auto q = [](float v, float step) { return static_cast<int64_t>(std::lround(v / step)); };
    std::map<std::array<int64_t, 12>, uint32_t> seen;
    std::vector<Vertex> kept;
    std::vector<uint32_t> remap(part.vertices.size());
    for (size_t i = 0; i < part.vertices.size(); ++i) {
        const Vertex& v = part.vertices[i];
        const std::array<int64_t, 12> key = {
            q(v.position.x, kPositionStep), q(v.position.y, kPositionStep), q(v.position.z, kPositionStep),
            q(v.normal.x, kNormalStep),     q(v.normal.y, kNormalStep),     q(v.normal.z, kNormalStep),
            q(v.color.r, kPaintStep),       q(v.color.g, kPaintStep),       q(v.color.b, kPaintStep),
            q(v.tint, kPaintStep),          q(v.shade, kPaintStep),         q(v.outline, kPaintStep)};
        // kept.size() is read before the push below, so a new key is paired with the very index
        // its vertex is about to get. For a known key emplace changes nothing and returns the
        // earlier entry.
        auto [it, fresh] = seen.emplace(key, static_cast<uint32_t>(kept.size()));
        if (fresh) kept.push_back(v);
        remap[i] = it->second;
    }
    std::vector<uint32_t> indices;
    indices.reserve(part.indices.size());
    for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        const uint32_t a = remap[part.indices[t]], b = remap[part.indices[t + 1]], c = remap[part.indices[t + 2]];
        // Two corners that were merged into one leave a triangle without area.
        if (a == b || b == c || a == c) continue;
        indices.insert(indices.end(), {a, b, c});
    }
    part.vertices = std::move(kept);
    part.indices = std::move(indices);
}

// Each solid is described by the planes of its own triangles and a bounding box. Because the
// solids are convex, a triangle whose three corners lie inside one of them lies inside it
// altogether, so testing corners is enough. A triangle buried partly in one solid and partly in
// another stays.
void DropHiddenTriangles(MeshPart& part, float outlineDepth) {
    struct Plane {
        glm::vec3 n;
        float d;
    };
    struct Solid {
        uint32_t first, end;
        glm::vec3 lo, hi;
        std::vector<Plane> planes;
    };
    std::vector<Solid> solids;
    for (const auto& [first, end] : part.solids) {
        // The box starts inside out, so the first triangle sets both of its corners.
        Solid s{first, end, glm::vec3(1e30f), glm::vec3(-1e30f), {}};
        for (uint32_t t = first; t + 2 < end; t += 3) {
            const glm::vec3 a = part.vertices[part.indices[t]].position;
            const glm::vec3 b = part.vertices[part.indices[t + 1]].position;
            const glm::vec3 c = part.vertices[part.indices[t + 2]].position;
            // Relies on the winding Triangle() chose: the normal must point out of the solid, or
            // the inside test below would be reversed. Triangle() also refuses slivers without
            // area, which could not be normalised.
            const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
            // For a point p, dot(n, p) - d is its distance in front of this face, negative on the
            // inner side.
            s.planes.push_back({n, glm::dot(n, a)});
            s.lo = glm::min(s.lo, glm::min(a, glm::min(b, c)));
            s.hi = glm::max(s.hi, glm::max(a, glm::max(b, c)));
        }
        if (!s.planes.empty()) solids.push_back(std::move(s));
    }
    // Cleared before the early return, so the ranges are gone whichever way the function ends.
    part.solids.clear();
    if (solids.size() < 2) return;
    constexpr float kDepth = 0.002f;  // clear of the surface, so no sliver shows at a seam
    auto inside = [](const Solid& s, glm::vec3 p, float depth) {
        // Cheap rejection before the planes are walked. A point at least `depth` behind every face
        // is also that far inside the box, so this drops no point the planes would accept.
        if (glm::any(glm::lessThan(p, s.lo + depth)) || glm::any(glm::greaterThan(p, s.hi - depth))) return false;
        for (const Plane& pl : s.planes)
            if (glm::dot(pl.n, p) - pl.d > -depth) return false;
        return true;
    };
    std::vector<uint32_t> kept;
    kept.reserve(part.indices.size());
    for (uint32_t t = 0; t + 2 < part.indices.size(); t += 3) {
        const Vertex* corner[3] = {&part.vertices[part.indices[t]], &part.vertices[part.indices[t + 1]],
                                   &part.vertices[part.indices[t + 2]]};
        const bool outlined = corner[0]->outline > 0.0f || corner[1]->outline > 0.0f || corner[2]->outline > 0.0f;
        // One outlined corner is enough to ask for the greater depth. With an outlineDepth of
        // 0.06, an outlined triangle must be buried 0.06 deep, a plain one just 0.002.
        const float depth = outlined ? std::max(kDepth, outlineDepth) : kDepth;
        bool hidden = false;
        for (const Solid& s : solids) {
            // The ranges count positions in the original index list, which is why the survivors go
            // to a separate list and part.indices stays as it is until the loop ends.
            if (t >= s.first && t < s.end) continue;  // its own piece
            if (inside(s, corner[0]->position, depth) && inside(s, corner[1]->position, depth) &&
                inside(s, corner[2]->position, depth)) {
                hidden = true;
                break;
            }
        }
        if (!hidden) kept.insert(kept.end(), part.indices.begin() + t, part.indices.begin() + t + 3);
    }
    // The vertices stay in place, so the surviving indices still point at the right corners.
    part.indices = std::move(kept);
}

MeshBuilder::DetailScope::DetailScope(float detail, float smallDetail, int fewerSegments)
    : previous_(t_detail), previousSmall_(t_smallDetail), previousFewer_(t_fewerSegments) {
    t_detail = detail;
    t_smallDetail = smallDetail < 0.0f ? detail : smallDetail;
    t_fewerSegments = fewerSegments;
}
MeshBuilder::DetailScope::~DetailScope() {
    t_detail = previous_;
    t_smallDetail = previousSmall_;
    t_fewerSegments = previousFewer_;
}
bool MeshBuilder::FineDetail() { return t_detail >= 0.99f; }

// Normals may come in at any length, as the ellipsoid and cone code hands them over, but not as
// zero, which has no direction.
uint32_t MeshBuilder::Add(glm::vec3 p, glm::vec3 n, const Paint& paint) {
    part_.vertices.push_back({p, glm::normalize(n), paint.color, paint.tint, paint.shade, paint.outline});
    return static_cast<uint32_t>(part_.vertices.size() - 1);
}

void MeshBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
    const Vertex& va = part_.vertices[a];
    const Vertex& vb = part_.vertices[b];
    const Vertex& vc = part_.vertices[c];
    const glm::vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
    // The cross product is twice the triangle's area long, so this drops areas below about 5e-8.
    // Shapes count on it: at a sphere's pole or a cone's tip two corners of a quad coincide, and
    // one of its halves vanishes here.
    if (glm::dot(face, face) < 1e-14f) return;
    // The summed normals say which side is outside; swapping two corners turns the face round.
    if (glm::dot(face, va.normal + vb.normal + vc.normal) < 0.0f) std::swap(b, c);
    part_.indices.insert(part_.indices.end(), {a, b, c});
}

// The corners must go round the quad, in either direction. Each half is checked on its own, so a
// quad with two equal corners still yields one triangle.
void MeshBuilder::Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
}

void MeshBuilder::Ellipsoid(glm::vec3 center, glm::vec3 radii, const Paint& paint, int segments, int rings) {
    const float size = std::max({radii.x, radii.y, radii.z});
    segments = ScaledAround(segments, 6, size);
    // Small pieces may go down to two rings when the scope asks for fewer segments: 6 rings at 0.3
    // give 1.8, rounded to 2, a top and a bottom half.
    rings = size >= kSmallPiece ? Scaled(rings, 3) : Scaled(rings, t_fewerSegments > 0 ? 2 : 3, t_smallDetail);
    const uint32_t base = static_cast<uint32_t>(part_.vertices.size());
    for (int r = 0; r <= rings; ++r) {
        const float phi = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        // The column at `segments` repeats column 0, so the triangles need no wrap-around at the
        // seam.
        for (int s = 0; s <= segments; ++s) {
            const float theta = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 unit(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            // Dividing by the radii gives the direction square to a stretched sphere; `unit`
            // itself would be right just for equal radii. Every radius must be above zero.
            Add(center + unit * radii, unit / radii, paint);
        }
    }
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    const uint32_t first = static_cast<uint32_t>(part_.indices.size());
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t i0 = base + static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
            Quad(i0, i0 + 1, i0 + row + 1, i0 + row);
        }
    part_.solids.emplace_back(first, static_cast<uint32_t>(part_.indices.size()));
}

// Each face gets its own grid on the sharp box. A grid point is clamped into the inner box, which
// is smaller by the radius, and then set at exactly that radius from the clamped point. Flat areas
// stay flat, and edges and corners turn round.
void MeshBuilder::RoundedBox(glm::vec3 center, glm::vec3 halfSize, float radius, const Paint& paint, int steps,
                             bool bottom) {
    radius = std::clamp(radius, 0.0f, std::min({halfSize.x, halfSize.y, halfSize.z}));
    steps = Scaled(steps, 1);
    const glm::vec3 inner = halfSize - glm::vec3(radius);
    // Samples along one axis: the two rounded bands, spaced so the arc steps are even.
    auto samples = [&](int axis) {
        std::vector<float> out;
        // With sharp edges two samples per axis are enough, and the face is a single quad.
        if (radius <= 0.0f) return std::vector<float>{-halfSize[axis], halfSize[axis]};
        for (int k = 0; k <= steps; ++k) {
            // The angle runs from 45 degrees at the edge to 0 where the flat part begins; with
            // three steps it is 45, 30, 15, 0. The adjoining face covers the other 45 degrees.
            // When the radius equals the half size, the two bands meet and Triangle() drops the
            // strip of no width between them.
            const float t = glm::quarter_pi<float>() * static_cast<float>(steps - k) / static_cast<float>(steps);
            out.push_back(-inner[axis] - radius * std::tan(t));
        }
        for (int k = 0; k <= steps; ++k) {
            const float t = glm::quarter_pi<float>() * static_cast<float>(k) / static_cast<float>(steps);
            out.push_back(inner[axis] + radius * std::tan(t));
        }
        return out;
    };
    for (int axis = 0; axis < 3; ++axis) {
        const int ia = (axis + 1) % 3, ja = (axis + 2) % 3;
        const std::vector<float> su = samples(ia), sv = samples(ja);
        for (float sign : {-1.0f, 1.0f}) {
            if (!bottom && axis == 1 && sign < 0.0f) continue;
            const uint32_t base = static_cast<uint32_t>(part_.vertices.size());
            for (float v : sv)
                for (float u : su) {
                    glm::vec3 p(0.0f);
                    p[axis] = sign * halfSize[axis];
                    p[ia] = u;
                    p[ja] = v;
                    const glm::vec3 q = glm::clamp(p, -inner, inner);
                    glm::vec3 n(0.0f);
                    n[axis] = sign;
                    glm::vec3 pos = p;
                    if (radius > 0.0f) {
                        // p lies at least one radius from q along the face's axis, so the
                        // difference has a length to normalise.
                        n = glm::normalize(p - q);
                        pos = q + radius * n;
                    }
                    Add(center + pos, n, paint);
                }
            const uint32_t row = static_cast<uint32_t>(su.size());
            for (uint32_t j = 0; j + 1 < sv.size(); ++j)
                for (uint32_t i = 0; i + 1 < row; ++i) {
                    const uint32_t i0 = base + j * row + i;
                    Quad(i0, i0 + 1, i0 + row + 1, i0 + row);
                }
        }
    }
}

void MeshBuilder::Cone(glm::vec3 from, glm::vec3 to, float radiusFrom, float radiusTo, const Paint& paint,
                       int segments, bool caps) {
    segments = ScaledAround(segments, 6, std::max(radiusFrom, radiusTo));
    const glm::vec3 axisVec = to - from;
    const float height = glm::length(axisVec);
    // Without a length there is no axis, and nothing is added.
    if (height <= 0.0f) return;
    const glm::vec3 axis = axisVec / height;
    glm::vec3 u, v;
    Frame(axis, u, v);
    // Tilts the side normals toward the narrower end. A radius falling from 0.04 to 0 over a
    // height of 0.1 gives 0.4.
    const float slope = (radiusFrom - radiusTo) / height;
    const uint32_t side = static_cast<uint32_t>(part_.vertices.size());
    const uint32_t first = static_cast<uint32_t>(part_.indices.size());
    for (int s = 0; s <= segments; ++s) {
        const float theta = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
        const glm::vec3 radial = std::cos(theta) * u + std::sin(theta) * v;
        const glm::vec3 n = radial + slope * axis;
        // Each column stores two corners, so even offsets lie at `from` and odd ones at `to`.
        Add(from + radial * radiusFrom, n, paint);
        Add(to + radial * radiusTo, n, paint);
    }
    for (int s = 0; s < segments; ++s) {
        const uint32_t i0 = side + static_cast<uint32_t>(s) * 2;
        Quad(i0, i0 + 2, i0 + 3, i0 + 1);
    }
    // Caps keep out of the outline hull: their flat normals would tear it into spikes at the rim.
    Paint cap = paint;
    cap.outline = 0.0f;
    // The count is already scaled, and Disc would scale it again: at 0.4, 28 segments become 11
    // here, but Disc would cut those to 6. A pointed end needs no cap.
    if (caps && radiusFrom > 0.0f) DiscExact(from, -axis, radiusFrom, cap, segments);
    if (caps && radiusTo > 0.0f) DiscExact(to, axis, radiusTo, cap, segments);
    // Noted after the caps so the range includes them. Without caps the tube is open and encloses
    // nothing.
    if (caps) part_.solids.emplace_back(first, static_cast<uint32_t>(part_.indices.size()));
}

void MeshBuilder::Cylinder(glm::vec3 base, float radiusBottom, float radiusTop, float height, const Paint& paint,
                           int segments) {
    Cone(base, base + glm::vec3(0.0f, height, 0.0f), radiusBottom, radiusTop, paint, segments);
}

// Theta goes round the ring and phi round the tube, with both seams doubled. Its counts follow the
// scope's main detail whatever its size. A ring is not convex, so it leaves no range in solids.
void MeshBuilder::Torus(glm::vec3 center, glm::vec3 axis, float majorRadius, float minorRadius, const Paint& paint,
                        int segments, int sides) {
    segments = Scaled(segments, 12);
    sides = Scaled(sides, 5);
    glm::vec3 u, v;
    axis = glm::normalize(axis);
    Frame(axis, u, v);
    const uint32_t base = static_cast<uint32_t>(part_.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const float theta = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
        const glm::vec3 radial = std::cos(theta) * u + std::sin(theta) * v;
        for (int k = 0; k <= sides; ++k) {
            const float phi = glm::two_pi<float>() * static_cast<float>(k) / static_cast<float>(sides);
            const glm::vec3 n = std::cos(phi) * radial + std::sin(phi) * axis;
            Add(center + radial * majorRadius + n * minorRadius, n, paint);
        }
    }
    const uint32_t row = static_cast<uint32_t>(sides + 1);
    for (int s = 0; s < segments; ++s)
        for (int k = 0; k < sides; ++k) {
            const uint32_t i0 = base + static_cast<uint32_t>(s) * row + static_cast<uint32_t>(k);
            Quad(i0, i0 + row, i0 + row + 1, i0 + 1);
        }
}

void MeshBuilder::Plane(glm::vec3 center, float halfSize, int divisions, const Paint& paint) {
    // Keeps the divisions below from dividing by zero. The detail scope has no effect on this
    // shape.
    divisions = std::max(divisions, 1);
    const uint32_t base = static_cast<uint32_t>(part_.vertices.size());
    for (int j = 0; j <= divisions; ++j)
        for (int i = 0; i <= divisions; ++i) {
            const float u = -halfSize + 2.0f * halfSize * static_cast<float>(i) / static_cast<float>(divisions);
            const float v = -halfSize + 2.0f * halfSize * static_cast<float>(j) / static_cast<float>(divisions);
            Add(center + glm::vec3(u, 0.0f, v), {0.0f, 1.0f, 0.0f}, paint);
        }
    const uint32_t row = static_cast<uint32_t>(divisions + 1);
    for (uint32_t j = 0; j < static_cast<uint32_t>(divisions); ++j)
        for (uint32_t i = 0; i < static_cast<uint32_t>(divisions); ++i) {
            const uint32_t i0 = base + j * row + i;
            Quad(i0, i0 + 1, i0 + row + 1, i0 + row);
        }
}

void MeshBuilder::Disc(glm::vec3 center, glm::vec3 normal, float radius, const Paint& paint, int segments) {
    DiscExact(center, normal, radius, paint, Scaled(segments, 6));
}

// A fan round one centre corner. The rim's last corner repeats its first, and all corners share
// one normal, so the disc is lit as flat.
void MeshBuilder::DiscExact(glm::vec3 center, glm::vec3 normal, float radius, const Paint& paint, int segments) {
    glm::vec3 u, v;
    normal = glm::normalize(normal);
    Frame(normal, u, v);
    const uint32_t c = Add(center, normal, paint);
    for (int s = 0; s <= segments; ++s) {
        const float theta = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
        Add(center + (std::cos(theta) * u + std::sin(theta) * v) * radius, normal, paint);
    }
    for (int s = 0; s < segments; ++s)
        Triangle(c, c + 1 + static_cast<uint32_t>(s), c + 2 + static_cast<uint32_t>(s));
}

void MeshBuilder::TransformSince(size_t firstVertex, const glm::mat4& m) {
    // The inverse transpose keeps normals square to the surface under uneven scaling. The matrix
    // must be invertible, and must not mirror, since the triangles keep their winding.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    for (size_t i = firstVertex; i < part_.vertices.size(); ++i) {
        Vertex& vx = part_.vertices[i];
        vx.position = glm::vec3(m * glm::vec4(vx.position, 1.0f));
        vx.normal = glm::normalize(normalMatrix * vx.normal);
    }
}

}  // namespace assets
