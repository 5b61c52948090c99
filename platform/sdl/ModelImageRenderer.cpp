#include "platform/sdl/ModelImageRenderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/ui/ModelImage.h"
#include "platform/assets/Models.h"

namespace platform {

namespace {

// One corner of a turned triangle: its place in the model's fitted box (0..1 both ways, y down),
// the paint it carries and how much light it catches.
struct Corner {
    glm::vec2 p{0.0f};
    glm::vec2 hull{0.0f};  // pushed out along its normal, for the outline
    glm::vec3 own{1.0f};
    float tint = 0.0f;
    float shade = 1.0f;
    float light = 1.0f;
};

struct Turned {
    std::vector<Corner> corners;  // three per triangle, back to front
};

constexpr float kMargin = 0.08f;      // of the box, on every side
constexpr float kHullWidth = 0.018f;  // of the box
const glm::vec3 kLight = glm::normalize(glm::vec3(-0.45f, 0.8f, 0.55f));
constexpr float kAmbient = 0.42f;
constexpr float kDiffuse = 0.7f;

Turned Turn(const std::string& mesh, float yaw, float pitch) {
    Turned out;
    const assets::Model& model = assets::ModelLibrary::FindOrBox(mesh, assets::Detail::Light);
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(pitch), glm::vec3(1, 0, 0)) *
                           glm::rotate(glm::mat4(1.0f), glm::radians(yaw), glm::vec3(0, 1, 0));
    const glm::mat3 turnNormal(turn);

    struct Tri {
        float depth;
        Corner c[3];
        glm::vec3 pos[3];
    };
    std::vector<Tri> tris;
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (const assets::MeshPart& part : model.parts) {
        for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            Tri t{};
            for (int k = 0; k < 3; ++k) {
                const assets::Vertex& v = part.vertices[part.indices[i + static_cast<size_t>(k)]];
                t.pos[k] = glm::vec3(turn * glm::vec4(v.position, 1.0f));
                const glm::vec3 n = glm::normalize(turnNormal * v.normal);
                t.c[k].own = v.color;
                t.c[k].tint = v.tint;
                t.c[k].shade = v.shade;
                // Soft, wrapped light, as the board's models get.
                const float wrap = std::clamp(glm::dot(n, kLight) * 0.5f + 0.5f, 0.0f, 1.0f);
                t.c[k].light = kAmbient + kDiffuse * wrap * wrap;
                t.c[k].hull = glm::vec2(n.x, n.y);  // the direction only, for now
            }
            // Seen from +z: a face turned to the viewer winds counter-clockwise.
            const glm::vec2 e1 = glm::vec2(t.pos[1] - t.pos[0]), e2 = glm::vec2(t.pos[2] - t.pos[0]);
            if (e1.x * e2.y - e1.y * e2.x <= 0.0f) continue;
            t.depth = (t.pos[0].z + t.pos[1].z + t.pos[2].z) / 3.0f;
            for (const glm::vec3& p : t.pos) {
                lo = glm::min(lo, glm::vec2(p));
                hi = glm::max(hi, glm::vec2(p));
            }
            tris.push_back(t);
        }
    }
    if (tris.empty()) return out;
    std::stable_sort(tris.begin(), tris.end(), [](const Tri& a, const Tri& b) { return a.depth < b.depth; });

    // Fitted into the unit box with its proportions kept, centred, y down.
    const glm::vec2 size = glm::max(hi - lo, glm::vec2(1e-4f));
    const float scale = (1.0f - 2.0f * kMargin) / std::max(size.x, size.y);
    const glm::vec2 offset = glm::vec2(0.5f) - size * scale * 0.5f;
    out.corners.reserve(tris.size() * 3);
    for (Tri& t : tris)
        for (int k = 0; k < 3; ++k) {
            Corner c = t.c[k];
            const glm::vec2 q = offset + (glm::vec2(t.pos[k]) - lo) * scale;
            c.p = {q.x, 1.0f - q.y};
            const glm::vec2 n = glm::length(c.hull) > 1e-4f ? glm::normalize(c.hull) : glm::vec2(0.0f);
            c.hull = c.p + glm::vec2(n.x, -n.y) * kHullWidth;
            out.corners.push_back(c);
        }
    return out;
}

const Turned& TurnedFor(const engine::ModelImage& image) {
    static std::map<std::tuple<std::string, float, float>, Turned> cache;
    const auto key = std::make_tuple(image.mesh, image.yawDegrees, image.pitchDegrees);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, Turn(image.mesh, image.yawDegrees, image.pitchDegrees)).first;
    return it->second;
}

ImU32 ToColor(glm::vec3 c, float a) {
    c = glm::clamp(c, glm::vec3(0.0f), glm::vec3(1.0f));
    return IM_COL32(static_cast<int>(c.r * 255.0f + 0.5f), static_cast<int>(c.g * 255.0f + 0.5f),
                    static_cast<int>(c.b * 255.0f + 0.5f), static_cast<int>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f));
}

}  // namespace

void DrawModelImage(const engine::ModelImage& image, const ImVec2& topLeft, const ImVec2& bottomRight, float alpha,
                    ImDrawList& dl) {
    const glm::vec4 tint = image.DrawColor();
    const float a = tint.a * alpha;
    const float w = bottomRight.x - topLeft.x, h = bottomRight.y - topLeft.y;
    if (a <= 0.003f || w <= 1.0f || h <= 1.0f || image.mesh.empty()) return;
    const Turned& turned = TurnedFor(image);
    if (turned.corners.empty()) return;

    // Square, in the middle of the box.
    const float side = std::min(w, h);
    const ImVec2 origin(topLeft.x + (w - side) * 0.5f, topLeft.y + (h - side) * 0.5f);
    const ImVec2 uv = dl._Data->TexUvWhitePixel;
    auto place = [&](glm::vec2 p) { return ImVec2(origin.x + p.x * side, origin.y + p.y * side); };
    auto emit = [&](const ImVec2* p, const ImU32* col) {
        dl.PrimReserve(3, 3);
        const auto base = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
        for (int k = 0; k < 3; ++k) dl.PrimWriteVtx(p[k], uv, col[k]);
        dl.PrimWriteIdx(base);
        dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
        dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
    };

    // The outline: every face pushed out a little, in one dark colour, under the model.
    const ImU32 ink = ToColor(glm::vec3(0.14f, 0.10f, 0.16f), a);
    const ImU32 inks[3] = {ink, ink, ink};
    for (size_t i = 0; i + 2 < turned.corners.size(); i += 3) {
        const ImVec2 p[3] = {place(turned.corners[i].hull), place(turned.corners[i + 1].hull),
                             place(turned.corners[i + 2].hull)};
        emit(p, inks);
    }
    // The model, back to front; a tinted surface takes the graphic's colour as a material would (a
    // plain white one keeps the model's own colours).
    const glm::vec3 material(tint);
    const bool own = material.r > 0.99f && material.g > 0.99f && material.b > 0.99f;
    for (size_t i = 0; i + 2 < turned.corners.size(); i += 3) {
        ImVec2 p[3];
        ImU32 col[3];
        for (int k = 0; k < 3; ++k) {
            const Corner& c = turned.corners[i + static_cast<size_t>(k)];
            p[k] = place(c.p);
            col[k] = ToColor(glm::mix(c.own, (own ? c.own : material) * c.shade, c.tint) * c.light, a);
        }
        emit(p, col);
    }
}

}  // namespace platform
