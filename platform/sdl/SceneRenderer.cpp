/*
 * Draws the 3D world in two layers: still meshes and still shadows go into a backdrop target that
 * is kept between frames, and moving things, sparks and the overlay go over a copy of it in a
 * frame target, which is then put on the window. Draw runs its steps in a fixed order: gather
 * items, lights and shadows, compare them with the last frame's record, fill the shared instance
 * and quad buffers, and draw the rectangles that changed. Without off-screen targets the whole
 * scene goes straight onto the window. Initialize has to succeed first.
 */
#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/packing.hpp>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Rendering.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------------------------
// shaders

// Vertex and instance inputs shared by the mesh shaders. An instance carries the world matrix of
// the part it draws (pose included), its material colour, emission and glow, and (useTint, outline
// width). No uniform arrays indexed per vertex: software GL pays dearly for those.
#define QL_MESH_INPUTS                                    \
    "layout(location = 0) in vec3 aPos;\n"                \
    "layout(location = 1) in vec3 aNormal;\n"             \
    "layout(location = 2) in vec3 aColor;\n"              \
    "layout(location = 3) in vec2 aTintShade;\n"          \
    "layout(location = 4) in float aOutline;\n"           \
    "layout(location = 6) in vec4 iModel0;\n"             \
    "layout(location = 7) in vec4 iModel1;\n"             \
    "layout(location = 8) in vec4 iModel2;\n"             \
    "layout(location = 9) in vec4 iModel3;\n"             \
    "layout(location = 10) in vec4 iColor;\n"             \
    "layout(location = 11) in vec4 iEmissionGlow;\n"      \
    "layout(location = 12) in vec4 iExtra;\n"             \
    "uniform mat4 uViewProj;\n"                           \
    "mat4 ModelMatrix() { return mat4(iModel0, iModel1, iModel2, iModel3); }\n"

// Lit meshes: the light is worked out per vertex (soft, toy-like shading that needs no more on
// these rounded low-poly models), so software rendering spends almost nothing per pixel.
const char* kLitVertex = QL_GLSL_VERSION QL_MESH_INPUTS R"(
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCameraPos;
uniform int uPointCount;
uniform vec4 uPointPosRange[8];
uniform vec3 uPointColor[8];
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec3 vColor;
void main() {
    mat4 model = ModelMatrix();
    vec4 w = model * vec4(aPos, 1.0);
    gl_Position = uViewProj * w;
    vec3 n = normalize(mat3(model) * aNormal);
    float tint = aTintShade.x;
    vec3 tintColor = (iExtra.x > 0.5 ? iColor.rgb : aColor) * aTintShade.y;
    vec3 base = mix(aColor, tintColor, tint);

    // Soft, wrapped light: a friendly toy look rather than hard shading.
    float wrap = clamp(dot(n, -uLightDir) * 0.5 + 0.5, 0.0, 1.0);
    vec3 light = mix(uGround, uSky, n.y * 0.5 + 0.5) + uLightColor * (wrap * wrap);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPosRange[i].xyz - w.xyz;
        float dist = max(length(d), 1e-4);
        float att = clamp(1.0 - dist / uPointPosRange[i].w, 0.0, 1.0);
        light += uPointColor[i] * (0.55 * att * att) * (0.35 + 0.65 * max(dot(n, d / dist), 0.0));
    }
    // A soft rim light on the round characters only; on flat tiles and ground it would only glare.
    vec3 v = normalize(uCameraPos - w.xyz);
    float facing = 1.0 - max(dot(n, v), 0.0);
    float rim = facing * facing * facing * aOutline;
    vec3 c = base * light + rim * 0.18 * (base + vec3(0.35));

    // Emission: the glow colour takes over the tinted surface, keeping a little of its shading.
    vec3 emission = iEmissionGlow.rgb;
    float top = max(max(emission.r, emission.g), emission.b);
    float e = clamp(top, 0.0, 1.0) * tint;
    vec3 glowColor = emission / max(1.0, top) * aTintShade.y;
    float shading = clamp(dot(light, vec3(0.333)), 0.0, 1.4);
    c = mix(c, glowColor * (0.6 + 0.4 * shading), 0.8 * e) + glowColor * 0.18 * e;
    c += iEmissionGlow.a * tint * vec3(0.45, 0.42, 0.3);
    // Roll bright colours off softly instead of clipping them to white.
    vec3 over = max(c - vec3(0.85), vec3(0.0));
    c = min(c, vec3(0.85)) + over / (vec3(1.0) + over * 6.6);
    // Far ground melts into the sky, so the horizon is soft.
    float fog = smoothstep(uFogRange.x, uFogRange.y, length(uCameraPos - w.xyz));
    vColor = mix(c, uFogColor, fog);
}
)";

// Alpha is written as 1 and the vertex shader reads just the rgb of iColor, so a material's alpha
// has no effect on lit meshes.
const char* kLitFragment = QL_GLSL_VERSION R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

const char* kOutlineVertex = QL_GLSL_VERSION QL_MESH_INPUTS R"(
uniform vec4 uOutlineColor;
uniform vec4 uHintColor;
flat out vec4 vColor;
void main() {
    // Only the silhouette parts grow; eyes, claws and small plates keep to their surface.
    vec3 p = aPos + aNormal * iExtra.y * aOutline;
    gl_Position = uViewProj * (ModelMatrix() * vec4(p, 1.0));
    vColor = mix(uOutlineColor, uHintColor, clamp(iEmissionGlow.a * 1.4, 0.0, 1.0));
}
)";

const char* kOutlineFragment = QL_GLSL_VERSION R"(
flat in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Shared by shadows and particles. Their corners arrive in world space already, so quads of both
// kinds can sit in one buffer and need no matrix of their own.
const char* kQuadVertex = QL_GLSL_VERSION R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// 0.3025 is 0.55 squared: the shadow is at full strength out to 0.55 of the quad's half width and
// gone at 1. The quad's corners have a squared distance of 2 and stay clear, which leaves an
// ellipse.
const char* kShadowFragment = QL_GLSL_VERSION R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    // Squared distance: the same core and rim as the distance, without a square root per pixel.
    vec2 d = vUv * 2.0 - 1.0;
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.3025, 1.0, dot(d, d))));
}
)";

// The spark is opaque to a radius of 0.2 and fades out at the quad's edge. Its middle is mixed 60%
// towards white, and that whitening ends at 0.45.
const char* kParticleFragment = QL_GLSL_VERSION R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    float a = 1.0 - smoothstep(0.2, 1.0, r);
    vec3 core = mix(vColor.rgb, vec3(1.0), (1.0 - smoothstep(0.0, 0.45, r)) * 0.6);
    fragColor = vec4(core, vColor.a * a);
}
)";

// Three vertices made from gl_VertexID, at (-1,-1), (3,-1) and (-1,3), form one triangle that
// covers the screen without a buffer. z equal to w puts it at depth 1, the value a cleared depth
// buffer holds, so it passes under GL_LEQUAL but not under GL_LESS.
const char* kSkyVertex = QL_GLSL_VERSION R"(
out vec2 vPos;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vPos = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The floor of 0.3 on the divisor keeps the gradient finite when the horizon sits at the top of
// the screen. With the horizon at -1, the value for none in view, the gradient runs over the full
// height.
const char* kSkyFragment = QL_GLSL_VERSION R"(
in vec2 vPos;
uniform vec3 uTop;
uniform vec3 uBottom;
uniform float uHorizon;  // screen height of the horizon, -1..1
out vec4 fragColor;
void main() {
    // Haze at the horizon, where the fogged ground meets it, clearing upward.
    float t = clamp((vPos.y - uHorizon) / max(1.0 - uHorizon, 0.3), 0.0, 1.0);
    vec3 c = mix(uBottom, uTop, sqrt(t));
    // A soft sun glow in the upper left.
    float haze = 1.0 - smoothstep(0.0, 1.1, length(vPos - vec2(-0.75, 1.0)));
    c += vec3(0.08, 0.07, 0.03) * haze * haze * smoothstep(0.0, 0.6, t);
    fragColor = vec4(c, 1.0);
}
)";

// One model vertex as GL reads it: half the bytes of plain floats, for the same look (normals
// to a thousandth, colours to the 8 bits the screen shows, tint and shade as half floats).
struct PackedVertex {
    float x, y, z;
    // Laid out for GL_INT_2_10_10_10_REV, with x in the lowest ten bits; the two bits left over
    // are unused.
    uint32_t normal;                  // signed 10-bit x, y, z
    uint8_t r, g, b, outline;         // 0..1
    uint16_t tint, shade;             // half floats: a shade goes above 1 for lighter bellies
};
// 12 bytes of position, then three groups of 4. The attribute stride and offsets are taken from
// this struct, so a new field has to be mirrored in PointVertexAttributes.
static_assert(sizeof(PackedVertex) == 24);

// Colour and outline are clamped to 0..1 on the way into bytes, so a brighter value is cut to 1;
// tint and shade go through half floats and may pass 1.
PackedVertex Pack(const assets::Vertex& v) {
    // Rounds to the nearest step instead of cutting down: 0.5 becomes 127.5 and is stored as 128.
    auto unit = [](float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    PackedVertex p{};
    p.x = v.position.x;
    p.y = v.position.y;
    p.z = v.position.z;
    p.normal = glm::packSnorm3x10_1x2(glm::vec4(v.normal, 0.0f));
    p.r = unit(v.color.r);
    p.g = unit(v.color.g);
    p.b = unit(v.color.b);
    p.outline = unit(v.outline);
    p.tint = glm::packHalf1x16(v.tint);
    p.shade = glm::packHalf1x16(v.shade);
    return p;
}

// The finished frame onto the window: a plain texture copy on a screen-filling quad, which software
// GL runs on its fast path for window-aligned textured rectangles.
const char* kPresentVertex = QL_GLSL_VERSION R"(
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
    vUv = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

const char* kPresentFragment = QL_GLSL_VERSION R"(
uniform sampler2D uFrame;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uFrame, vUv); }
)";

// 16 floats of matrix, 4 of colour, 4 of emission and glow, 4 extras: the seven vec4 inputs at
// locations 6 to 12. BuildBatches writes them in that order.
constexpr int kInstanceFloats = 28;
// Position 3, texture coordinate 2, colour 4, as Initialize describes them to GL and as
// MakeShadows and AddParticleQuads write them.
constexpr int kQuadFloats = 9;
// Sparks emitted while an emitter is at this cap are dropped, not queued for later.
constexpr int kMaxParticlesPerEmitter = 400;

// The direction the light travels, from the light to the scene; the lit shader negates it before
// comparing it with a normal.
const glm::vec3 kDefaultLightTravel = glm::normalize(glm::vec3(0.45f, -1.0f, 0.35f));
// Light from above and, below it, light from the ground: the lit shader blends the two by how far
// a normal points up, so a level normal gets half of each.
const glm::vec3 kSky{0.50f, 0.53f, 0.60f};
const glm::vec3 kGround{0.40f, 0.36f, 0.33f};
const glm::vec4 kOutlineColor{0.17f, 0.11f, 0.13f, 1.0f};
const glm::vec4 kHintOutlineColor{1.0f, 0.93f, 0.45f, 1.0f};

// Where the sky meets the ground: the sky's colour washed pale, which the far ground fogs into.
glm::vec3 HorizonColor(const glm::vec4& sky) { return glm::mix(glm::vec3(sky), glm::vec3(0.97f, 0.95f, 0.88f), 0.5f); }

// White means no tint: BuildBatches then sends a flag of 0 and the tinted surfaces keep the mesh's
// own colours. Alpha is not looked at.
bool IsPlainWhite(const glm::vec4& c) { return c.r > 0.999f && c.g > 0.999f && c.b > 0.999f; }

// Deterministic hash noise in 0..1 for particle spreads.
float Hash01(uint32_t x) {
    // Multiplications wrap as unsigned arithmetic does. The low 24 bits are divided by 2^24, which
    // a float holds exactly, so the result can be 0 but stays below 1.
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return static_cast<float>(x & 0xffffff) / static_cast<float>(0x1000000);
}

// The model vertices' attributes, from vertex `baseVertex` of the bound buffer on.
void PointVertexAttributes(size_t baseVertex) {
    // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER and the bound vertex
    // array, so the caller binds both beforehand.
    const GLsizei stride = sizeof(PackedVertex);
    // The normal is given four components because GL demands that of the packed 2_10_10_10 type;
    // the shader's vec3 input drops the fourth. Locations match QL_MESH_INPUTS.
    const struct {
        GLuint location;
        GLint size;
        GLenum type;
        GLboolean normalized;
        size_t offset;
    } layout[] = {{0, 3, GL_FLOAT, GL_FALSE, offsetof(PackedVertex, x)},
                  {1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, offsetof(PackedVertex, normal)},
                  {2, 3, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(PackedVertex, r)},
                  {3, 2, GL_HALF_FLOAT, GL_FALSE, offsetof(PackedVertex, tint)},
                  {4, 1, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(PackedVertex, outline)}};
    for (const auto& a : layout) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.size, a.type, a.normalized, stride,
                              reinterpret_cast<void*>(a.offset + baseVertex * sizeof(PackedVertex)));
    }
}

// Moves the start of the instance inputs instead of passing a base instance to the draw. An
// instance takes 28 × 4 = 112 bytes, so firstInstance 3 starts at byte 336. The instance buffer
// has to be bound, and the divisors were set once in UploadModels.
void PointInstanceAttributes(size_t firstInstance) {
    const GLsizei stride = kInstanceFloats * sizeof(float);
    const size_t base = firstInstance * static_cast<size_t>(stride);
    for (int i = 0; i < 7; ++i)
        glVertexAttribPointer(static_cast<GLuint>(6 + i), 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + static_cast<size_t>(i) * 4 * sizeof(float)));
}

// The pixels some points cover on a frame of this size, with a pixel of slack for the
// rasterizer's rounding and soft edges; the whole frame when one is behind the eye.
class ScreenBounds {
public:
    ScreenBounds(int width, int height) : width_(width), height_(height) {}
    void Add(const glm::vec4& clip) {
        // Dividing by a w near or below zero would mirror the point or throw it far off, so one
        // such point makes the whole rectangle unusable and Rect falls back to the full frame.
        if (clip.w <= 1e-4f) {
            behind_ = true;
            return;
        }
        // Clip space to pixels, y up as GL counts them: the centre (0, 0) on an 800 × 600 frame
        // comes to (400, 300).
        const glm::vec2 p = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(width_, height_);
        lo_ = glm::min(lo_, p);
        hi_ = glm::max(hi_, p);
        any_ = true;
    }
    // Widened by two pixels after rounding outward: 10.4 to 20.2 gives 8 to 23. The result is not
    // cut to the frame and can reach past its edges or lie wholly outside it.
    PixelRect Rect() const {
        if (behind_ || !any_) return {0, 0, width_, height_};
        return {static_cast<int>(std::floor(lo_.x)) - 2, static_cast<int>(std::floor(lo_.y)) - 2,
                static_cast<int>(std::ceil(hi_.x)) + 2, static_cast<int>(std::ceil(hi_.y)) + 2};
    }

private:
    int width_, height_;
    // Starts inside out, so the first point added sets both corners.
    glm::vec2 lo_{1e30f}, hi_{-1e30f};
    bool behind_ = false, any_ = false;
};

}  // namespace

SceneRenderer::SceneRenderer() = default;

// Deletes GL objects, so the context they were made in must still be current. Names that are 0
// were not created, as after an Initialize that stopped early.
SceneRenderer::~SceneRenderer() {
    ReleaseTargets();
    const GLuint buffers[] = {vbo_, ibo_, instanceVbo_, quadVbo_, presentVbo_};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    const GLuint arrays[] = {vao_, quadVao_, emptyVao_, presentVao_};
    for (GLuint a : arrays)
        if (a) glDeleteVertexArrays(1, &a);
}

bool SceneRenderer::Initialize() {
    bool ok = lit_.Build("lit", kLitVertex, kLitFragment);
    // Build stands before && so that it still runs after an earlier failure, and one start
    // attempts all the shaders.
    ok = outline_.Build("outline", kOutlineVertex, kOutlineFragment) && ok;
    ok = shadow_.Build("shadow", kQuadVertex, kShadowFragment) && ok;
    ok = particle_.Build("particle", kQuadVertex, kParticleFragment) && ok;
    ok = sky_.Build("sky", kSkyVertex, kSkyFragment) && ok;
    // Left out of ok on purpose: without this program Present copies the frame with a blit.
    // Rectangle updates and the overlay inside the frame are then switched off, because both ask
    // for presentReady_.
    presentReady_ = present_.Build("present", kPresentVertex, kPresentFragment);
    if (!ok) return false;
    UploadModels();

    // One vertex array serves shadows and particles alike. Draw refills its buffer each frame; the
    // layout set here stays.
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    const GLsizei stride = kQuadFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    // The sky triangle has no attributes, but a core profile refuses to draw without a vertex
    // array bound, so an empty one stands in.
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &presentVao_);
    glGenBuffers(1, &presentVbo_);
    glBindVertexArray(presentVao_);
    glBindBuffer(GL_ARRAY_BUFFER, presentVbo_);
    // Corners in triangle strip order: bottom left, bottom right, top left, top right.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// models

void SceneRenderer::UploadModels() {
    // All models at all three levels share one vertex and one index buffer, so DrawBatches can go
    // from model to model without another vertex array. Each model remembers its first vertex and
    // each part its index ranges.
    std::vector<PackedVertex> vertices;
    std::vector<uint16_t> indices;  // from each model's first vertex
    // Built here rather than taken from the shared library: once packed for GL the CPU copy goes.
    auto pack = [&](const std::string& name, assets::Detail detail) {
        GpuModel gpu;
        assets::Model built;
        // A level that cannot be built comes back without parts. Such an entry still sits in
        // models_, produces no batches and so draws nothing.
        if (!assets::BuildModel(name, built, detail)) return gpu;
        const assets::Model* model = &built;
        size_t vertexCount = 0;
        for (const assets::MeshPart& part : model->parts) vertexCount += part.vertices.size();
        if (vertexCount > 65536) {  // past what 16-bit indices reach from the model's first vertex
            engine::Log::Error("Renderer: model '" + name + "' has too many vertices to draw");
            return gpu;
        }
        // True when the name begins with the prefix. Creatures get a pose, a glow and a shadow,
        // and are drawn in the moving layer.
        gpu.creature = name.rfind("Dinosaur/", 0) == 0;
        gpu.boundsMin = model->boundsMin;
        gpu.boundsMax = model->boundsMax;
        // Indices count from this vertex, which is what lets 16 bits suffice however large the
        // shared buffer grows.
        gpu.baseVertex = static_cast<GLint>(vertices.size());
        // Vertices of this model's earlier parts. Part indices start at 0 in each part, so after a
        // first part of 100 vertices, index 5 of the second becomes 105.
        uint32_t offset = 0;
        for (const assets::MeshPart& part : model->parts) {
            GpuPart gp;
            gp.role = part.role;
            gp.pivot = part.pivot;
            gp.firstIndex = indices.size();
            for (const assets::Vertex& v : part.vertices) vertices.push_back(Pack(v));
            // Collected apart and appended after the part's own indices, so that both ranges stay
            // unbroken and each can be drawn with one call.
            std::vector<uint16_t> outline;
            // A leftover of one or two indices at the end is skipped, since it makes no triangle.
            for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
                bool silhouette = false;
                for (size_t k = 0; k < 3; ++k) {
                    indices.push_back(static_cast<uint16_t>(offset + part.indices[t + k]));
                    silhouette = silhouette || part.vertices[part.indices[t + k]].outline > 0.5f;
                }
                // One vertex marked for outlining is enough. Keeping the whole triangle closes the
                // hull where marked and unmarked vertices meet.
                if (silhouette)
                    for (size_t k = 0; k < 3; ++k) outline.push_back(static_cast<uint16_t>(offset + part.indices[t + k]));
            }
            // Taken before the outline indices are appended; later it would count them as part of
            // the lit mesh.
            gp.indexCount = static_cast<GLsizei>(indices.size() - gp.firstIndex);
            gp.outlineFirstIndex = indices.size();
            gp.outlineCount = static_cast<GLsizei>(outline.size());
            indices.insert(indices.end(), outline.begin(), outline.end());
            // Moves on after both index lists are written, as both use the old offset.
            offset += static_cast<uint32_t>(part.vertices.size());
            gpu.parts.push_back(gp);
        }
        return gpu;
    };
    for (const std::string& name : assets::ModelNames())
        models_.emplace(name, GpuModelSet{pack(name, assets::Detail::Full), pack(name, assets::Detail::Light),
                                          pack(name, assets::Detail::Tiny)});

    // The vertex array made here records the index buffer and the attribute layout, so vao_ has to
    // stay bound throughout the rest of this method.
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glGenBuffers(1, &instanceVbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(PackedVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    PointVertexAttributes(0);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // A divisor of 1 makes these inputs step once per instance instead of once per vertex.
    for (GLuint i = 6; i <= 12; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    PointInstanceAttributes(0);
    glBindVertexArray(0);
}

// The box has to be among the uploaded models: at() throws when it is missing. The returned
// reference points into models_, as do the model and part pointers in items and batches.
const SceneRenderer::GpuModelSet& SceneRenderer::ModelFor(const std::string& name) {
    auto it = models_.find(name);
    if (it != models_.end()) return it->second;
    // insert reports true for a name it has not seen, so a missing mesh logs one warning and not
    // one per frame.
    if (warnedMeshes_.insert(name).second)
        engine::Log::Warning("Renderer: no mesh named '" + name + "'; drawing a box instead");
    return models_.at(assets::kUnitBoxModel);
}

// ---------------------------------------------------------------------------------------------
// draw list

void SceneRenderer::Gather(engine::World& world, const AnimationBook& animations, const glm::mat4& view,
                           float pixelsAtUnitDepth) {
    items_.clear();
    world.ForEachObjectOfType<engine::MeshRenderer>([&](engine::MeshRenderer& renderer) {
        // The particle marker is no mesh to draw; without this test it would reach ModelFor and
        // show up as a box.
        if (!renderer.enabled() || renderer.mesh.empty() || renderer.mesh == assets::kParticleMarker) return;
        const engine::Material& material = renderer.CurrentMaterial();
        DrawItem item;
        item.owner = &renderer;
        const GpuModelSet& lods = ModelFor(renderer.mesh);
        item.world = renderer.transform().localToWorldMatrix();
        // Far or small: the lighter models look the same at that size and cost a fraction.
        const float depth = std::max((view * item.world[3]).z, 0.01f);
        // The diagonal of the full model's box times the largest axis scale, an upper estimate for
        // a stretched model: a diagonal of 1.7 at scales 1, 1 and 2 counts as 3.4 units.
        const float extent = glm::length(lods.full.boundsMax - lods.full.boundsMin) *
                             std::max({glm::length(glm::vec3(item.world[0])), glm::length(glm::vec3(item.world[1])),
                                       glm::length(glm::vec3(item.world[2]))});
        // Rough height on screen. At 1080 pixels and a 60 degree field of view, pixelsAtUnitDepth
        // is about 935, so an extent of 1 at depth 10 covers some 94 pixels.
        const float pixels = extent * pixelsAtUnitDepth / depth;
        item.model = pixels < kTinyDetailPixels ? &lods.tiny : pixels < kLightDetailPixels ? &lods.light : &lods.full;
        // The 1e30 doubles as the mark of a ground item: GroundFillsView finds the ground by it.
        item.sortDepth = extent > 20.0f ? 1e30f : depth;  // the ground goes last
        // Picks the layer. Items that are not moving are drawn into the kept backdrop, so one that
        // changes each frame costs a backdrop redraw each frame.
        item.moving = item.model->creature || renderer.movesWithCreature;
        item.color = material.color;
        item.emission = glm::vec3(material.GetColor("_EmissionColor", glm::vec4(0.0f)));
        // -1 stands for a material without the property. Later steps raise it to 0, so such an
        // item gets an outline just when it glows.
        item.outline = material.HasProperty("_OutlineWidth") ? material.GetFloat("_OutlineWidth") * kOutlineScale : -1.0f;
        item.animation = nullptr;
        item.glow = 0.0f;
        // Filled in by MeasureItems, which has to run before clipping or change tracking looks at
        // them.
        item.screen = {};
        item.key = 0;
        if (item.model->creature)
            if (const auto* animator = renderer.gameObject().GetComponentInParent<engine::Animator>()) {
                // May be null for an animator the book does not know; the creature is then drawn
                // unposed and without glow.
                item.animation = animations.Creature(animator);
                if (item.animation) item.glow = item.animation->glow();
            }
        items_.push_back(item);
    });
    // Stable: still items keep their order when creatures come and go, so the backdrop key holds.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.sortDepth < b.sortDepth; });
    stats_.meshes = static_cast<int>(items_.size());
}

void SceneRenderer::BuildBatches(bool moving, bool outlines, std::vector<Batch>& out, const PixelRect* clip) {
    // Makes one list for one layer and one kind of drawing. Instance data is appended to
    // instances_, which Draw clears once per frame, so the lists of all passes share one upload.
    out.clear();
    // Items by model, in the order their nearest one comes (items_ is sorted near to far), so the
    // near batches go first and the ground last.
    std::map<const GpuModel*, std::vector<const DrawItem*>> groups;
    // The map is ordered by address, which says nothing about depth, so the order of first
    // appearance is kept beside it.
    std::vector<const GpuModel*> order;
    for (const DrawItem& item : items_) {
        // In the outline list an item needs a width or a glow; a glowing one without a width still
        // gets the hint rim.
        if (item.moving != moving || (outlines && item.outline <= 0.0f && item.glow <= 0.0f)) continue;
        // An item that spans two rectangles appears in the lists of both; the scissor keeps each
        // drawing inside its own.
        if (clip && !item.screen.Overlaps(*clip)) continue;
        auto& g = groups[item.model];
        if (g.empty()) order.push_back(item.model);
        g.push_back(&item);
    }
    // Index of the next free instance: with 280 floats already stored, this list starts at
    // instance 10.
    int next = static_cast<int>(instances_.size() / kInstanceFloats);
    for (const GpuModel* model : order) {
        for (const GpuPart& part : model->parts) {
            if ((outlines ? part.outlineCount : part.indexCount) == 0) continue;
            const auto& g = groups[model];
            for (const DrawItem* item : g) {
                // The pose depends on the part, which is why instances are written anew for each
                // part and not once per item.
                const glm::mat4 m = item->animation ? item->world * item->animation->PartMatrix(part.role, part.pivot)
                                                    : item->world;
                // glm stores matrices by column, in the order iModel0 to iModel3 expect.
                const float* f = &m[0][0];
                instances_.insert(instances_.end(), f, f + 16);
                // The last eight values are the tint flag, the outline width and padding around
                // them after colour, emission and glow. Full glow widens the outline by 0.03 model
                // units, and MeasureItems must grow its box by the same amount.
                instances_.insert(instances_.end(),
                                  {item->color.r, item->color.g, item->color.b, item->color.a, item->emission.r,
                                   item->emission.g, item->emission.b, item->glow,
                                   IsPlainWhite(item->color) ? 0.0f : 1.0f,
                                   std::max(item->outline, 0.0f) + item->glow * 0.03f, 0.0f, 0.0f});
            }
            // All instances of one part go out in one draw call. The pointers stay good because
            // models_ is filled in UploadModels and just read afterwards.
            out.push_back({model, &part, next, static_cast<int>(g.size())});
            next += static_cast<int>(g.size());
        }
    }
}

void SceneRenderer::DrawBatches(const std::vector<Batch>& batches, bool outlines) {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (const Batch& b : batches) {
        // Each batch begins elsewhere in the shared instance buffer, so the inputs are pointed at
        // its first instance before the draw.
        PointInstanceAttributes(static_cast<size_t>(b.firstInstance));
        const size_t first = outlines ? b.part->outlineFirstIndex : b.part->firstIndex;
        const GLsizei count = outlines ? b.part->outlineCount : b.part->indexCount;
#ifdef __EMSCRIPTEN__
        // ES 3.0 has no base vertex on a draw: the attributes start at the model's vertices instead.
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        // Needs vbo_ bound, while the instance inputs need instanceVbo_. The buffer is bound back
        // right after, or the next batch would read its matrices out of the vertices.
        PointVertexAttributes(static_cast<size_t>(b.model->baseVertex));
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, reinterpret_cast<void*>(first * sizeof(uint16_t)),
                                b.count);
#else
        glDrawElementsInstancedBaseVertex(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                                          reinterpret_cast<void*>(first * sizeof(uint16_t)), b.count, b.model->baseVertex);
#endif
        ++stats_.drawCalls;
    }
}

void SceneRenderer::SetupLights(engine::World& world, glm::vec3 cameraPosition) {
    // Used as they stand when the world has no enabled directional light.
    lightDirection_ = kDefaultLightTravel;
    lightColor_ = glm::vec3(0.62f, 0.6f, 0.55f);
    bool haveSun = false;
    pointCount_ = 0;
    struct Found {
        float distance;
        glm::vec4 positionRange;
        glm::vec3 color;
    };
    std::vector<Found> points;
    world.ForEachObjectOfType<engine::Light>([&](engine::Light& light) {
        if (!light.enabled()) return;
        const glm::vec3 color = glm::vec3(light.color) * light.intensity;
        if (light.type == engine::LightType::Directional) {
            // The first enabled directional light wins; further ones are ignored and do not add
            // up.
            if (haveSun) return;
            haveSun = true;
            // A sun left unrotated would shine level along +z and light nothing but walls: it keeps
            // its colour and takes the default angle from the upper left.
            const glm::quat r = light.transform().rotation();
            // A quaternion and its negative are the same rotation, hence the abs. The limit counts
            // anything within about half a degree of the identity as unrotated.
            const bool unrotated = std::abs(r.w) > 0.99999f;
            lightDirection_ = unrotated ? kDefaultLightTravel : glm::normalize(light.transform().forward());
            lightColor_ = color * 0.62f;
        } else {
            const glm::vec3 p = light.transform().position();
            // The shader divides by the range, so it is kept above zero.
            points.push_back({glm::length(p - cameraPosition), glm::vec4(p, std::max(light.range, 0.01f)), color});
        }
    });
    // Nearest to the camera first, so the lights dropped by the limit below are the farthest.
    std::sort(points.begin(), points.end(), [](const Found& a, const Found& b) { return a.distance < b.distance; });
    for (const Found& f : points) {
        // 8 is the size of the shader's arrays uPointPosRange and uPointColor, and has to change
        // together with them.
        if (pointCount_ == 8) break;
        pointPositionRange_[pointCount_] = f.positionRange;
        pointColor_[pointCount_] = f.color;
        ++pointCount_;
    }
}

// ---------------------------------------------------------------------------------------------
// passes

bool SceneRenderer::Draw(engine::World& world, const AnimationBook& animations, int width, int height, float dt,
                         Overlay* overlay) {
    // Returns true when the overlay was drawn into the frame here. On false the overlay has not
    // been touched and the window holds the scene alone, so the caller has the UI still to draw.
    stats_ = {};
    glViewport(0, 0, width, height);
    // glClear obeys both the scissor and the depth mask; either one left over from earlier drawing
    // would leave old depth behind.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);  // colour needs no clear: the sky paints whatever the meshes leave

    const engine::Camera* camera = engine::Camera::main();
    const glm::vec4 background = camera ? camera->backgroundColor : glm::vec4(0.62f, 0.82f, 0.95f, 1.0f);
    // Set before anything else reads it: the sky, the lit shader and the backdrop key all use this
    // colour.
    fogColor_ = HorizonColor(background);
    // Runs before the camera test, so sparks keep ageing and new ones are counted while there is
    // no camera.
    UpdateParticles(world, dt);
    if (!camera) {
        horizon_ = -1.0f;
        DrawSky(background);
        // The window now shows something the kept frame does not, so the next frame with a camera
        // is drawn and presented whole.
        frameKept_ = false;
        windowStale_ = true;
        checkPending_ = false;
        return false;
    }

    const glm::mat4 view = camera->ViewMatrix();
    const glm::mat4 viewProjection = camera->ProjectionMatrix() * view;
    const glm::vec3 cameraPosition = camera->transform().position();
    {
        // The horizon is found by projecting a point 1000 units ahead at eye height. A camera
        // looking straight up or down has no level direction, and the horizon stays at -1, the
        // bottom edge.
        glm::vec3 flat = camera->transform().forward();
        flat.y = 0.0f;
        horizon_ = -1.0f;
        if (glm::length(flat) > 1e-4f) {
            const glm::vec4 clip = viewProjection * glm::vec4(cameraPosition + glm::normalize(flat) * 1000.0f, 1.0f);
            if (clip.w > 0.0f) horizon_ = std::clamp(clip.y / clip.w, -1.0f, 1.0f);
        }
    }
    // Fog starts well behind whatever the camera looks at.
    const float focus = std::max(glm::length(cameraPosition), 4.0f);
    // The camera's distance from the world's origin stands in for its distance to the scene: at 10
    // units the fog runs from 16 to 40, and it starts no nearer than 6.4.
    fogRange_ = glm::vec2(focus * 1.6f, focus * 4.0f);
    // The pixels drawn: the target's, which may be fewer than the window's.
    int drawW = width, drawH = height;
    TargetSizeFor(width, height, drawW, drawH);
    const bool layered = EnsureTargets(drawW, drawH);
    // Drawing straight onto the window has to use the window's size, even where TargetSizeFor
    // asked for less.
    if (!layered) {
        drawW = width;
        drawH = height;
    }
    // The last argument is how many pixels one unit covers at depth 1. It uses the drawn height
    // and not the window's, so detail follows the pixels really drawn.
    Gather(world, animations, view,
           static_cast<float>(drawH) / (2.0f * std::tan(glm::radians(camera->EffectiveFieldOfView()) * 0.5f)));
    SetupLights(world, cameraPosition);
    // After Gather, since it walks items_, and before MarkTracked, which reads the lists of
    // changed shadows it leaves.
    MakeShadows();

    // Drawn in rectangles: only where something changed since the last drawn frame, into the
    // frame kept from it. Whole: a new frame, a new camera, light or size, or asked so.
    const bool partial = layered && overlay && drawW == width && drawH == height && presentReady_;
    // Comes after the fog, horizon and lights are set, because the key is made of them.
    MakeBackdropKey(viewProjection, cameraPosition, background, drawW, drawH);
    MeasureItems(viewProjection, drawW, drawH);
    // The backdrop, likewise: drawn again where a still object or a still shadow changed.
    DirtyRegion backdropRegion;
    backdropRegion.Reset(drawW, drawH);
    // Runs even when the backdrop is redrawn whole, because it also records where the still items
    // are now for the next frame to compare with.
    MarkTracked(still_, false, stillShadowChanges_, backdropRegion, viewProjection, drawW, drawH);
    // Whole when there is nothing kept to patch or the view or light changed. When the frame is
    // not drawn in rectangles, or whole frames are asked for, any change to a still item also
    // redraws the backdrop whole.
    const bool wholeBackdrop = !layered || !backdropKept_ || backdropKey_ != keptBackdropKey_ ||
                               ((!partial || wholeFrames_) && !backdropRegion.empty());
    backdropPasses_.clear();
    if (wholeBackdrop) backdropPasses_.push_back({{0, 0, drawW, drawH}, {}, {}});
    else
        for (const PixelRect& r : backdropRegion.Rects(kMaxPasses)) backdropPasses_.push_back({r, {}, {}});
    const bool drawBackdrop = !backdropPasses_.empty();
    passes_.clear();
    if (partial) {
        overlay->Prepare(width, height);
        DirtyRegion region;
        region.Reset(drawW, drawH);
        // Called before deciding on a whole frame, so the moving items and spark rectangles are
        // recorded either way.
        MarkChanges(region, view, viewProjection, drawW, drawH);
        const bool whole = wholeBackdrop || !frameKept_ || wholeFrames_;
        if (whole) region.AddAll();
        else overlay->AddChanges(region);
        // A patched backdrop has to reach the frame too, or the frame would go on showing the old
        // pixels there.
        for (const Pass& b : backdropPasses_) region.Add(b.rect);
        // Nothing changed means no rectangles and no passes: the kept frame stands as it is.
        for (const PixelRect& r : region.Rects(kMaxPasses)) passes_.push_back({r, {}, {}});
    } else {
        frameKept_ = false;
        windowStale_ = true;  // the UI goes straight onto the window: a check would misread it
        checkPending_ = false;
        passes_.push_back({{0, 0, drawW, drawH}, {}, {}});
    }

    // Every buffer of the frame is filled before the first draw: changing a buffer that earlier
    // draws still read makes software GL finish those draws first.
    instances_.clear();
    for (Pass& pass : backdropPasses_) {
        // A null clip takes all items. For a patch, an item outside the rectangle is left out of
        // the instance data altogether.
        BuildBatches(false, false, pass.batches, wholeBackdrop ? nullptr : &pass.rect);
        BuildBatches(false, true, pass.outlines, wholeBackdrop ? nullptr : &pass.rect);
    }
    // With one pass over the full frame, clipping would drop just the items outside the view, so
    // the test is skipped.
    const bool onePass = passes_.size() == 1 && passes_[0].rect == PixelRect{0, 0, drawW, drawH};
    for (Pass& pass : passes_) {
        BuildBatches(true, false, pass.batches, onePass ? nullptr : &pass.rect);
        BuildBatches(true, true, pass.outlines, onePass ? nullptr : &pass.rect);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(float)), instances_.data(),
                 GL_STREAM_DRAW);
    // The quads: the still shadows (drawn only with the backdrop), the moving ones, the particles.
    quadScratch_.assign(stillShadows_.begin(), stillShadows_.end());
    // The order still, moving, particles is relied on later: DrawShadows and DrawParticles find
    // their share by the sizes of these lists, which must not change until the frame is drawn.
    quadScratch_.insert(quadScratch_.end(), movingShadows_.begin(), movingShadows_.end());
    AddParticleQuads(view);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadScratch_.size() * sizeof(float)), quadScratch_.data(),
                 GL_STREAM_DRAW);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    // With depth growing along +z in this view, outward faces come out clockwise on screen. GL's
    // usual counter-clockwise setting is put back at the end of Draw and before the overlay.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    if (layered) glViewport(0, 0, drawW, drawH);
    if (drawBackdrop) {
        if (layered) glBindFramebuffer(GL_FRAMEBUFFER, backdrop_.fbo);
        const bool sky = !GroundFillsView(*camera);
        for (const Pass& pass : backdropPasses_) {
            if (!wholeBackdrop) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(pass.rect.x0, pass.rect.y0, pass.rect.x1 - pass.rect.x0, pass.rect.y1 - pass.rect.y0);
            }
            // Inside the scissor, so a patch clears just its own depth. Drawing straight, the
            // window's depth was cleared at the start of Draw.
            if (layered) glClear(GL_DEPTH_BUFFER_BIT);
            DrawOpaque(pass.batches, viewProjection, cameraPosition);
            DrawShadows(viewProjection, 0, stillShadows_.size());
            // After the meshes, so only the pixels they left uncovered are shaded; not at all when
            // the ground fills the view.
            if (sky) DrawSky(background);
            // After the sky, because the sky is tested against depth and the outlines belong over
            // it.
            DrawOutlines(pass.outlines, viewProjection);
            glDisable(GL_SCISSOR_TEST);
        }
        // Swapped and not copied, so both vectors keep their memory; MakeBackdropKey clears and
        // refills the other one next frame.
        keptBackdropKey_.swap(backdropKey_);
        backdropKept_ = layered;
    }
    if (!layered) {
        // Without targets there is one pass over the full window, and the moving things go right
        // over the backdrop drawn into it a moment ago.
        DrawOpaque(passes_[0].batches, viewProjection, cameraPosition);
        DrawShadows(viewProjection, stillShadows_.size(), movingShadows_.size());
        DrawOutlines(passes_[0].outlines, viewProjection);
        DrawParticles(viewProjection);
    } else {
        for (const Pass& pass : passes_)
            DrawPass(pass.rect, pass.batches, pass.outlines, viewProjection, cameraPosition, partial ? overlay : nullptr,
                     drawW, drawH);
        if (partial) {
            // After the last pass, since each pass may draw the overlay again for its own
            // rectangle.
            overlay->Commit();
            frameKept_ = true;
        }
        Present(width, height, drawW, drawH, partial);
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    return partial;
}

void SceneRenderer::DrawPass(const PixelRect& rect, const std::vector<Batch>& batches, const std::vector<Batch>& outlines,
                             const glm::mat4& viewProjection, glm::vec3 cameraPosition, Overlay* overlay, int width,
                             int height) {
    // Redraws one rectangle of the frame from the backdrop up, so old moving things inside it
    // vanish without being erased one by one.
    ++stats_.passes;
    stats_.passPixels += rect.area();
    const bool whole = rect == PixelRect{0, 0, width, height};
    // Set before the copy as well, because glBlitFramebuffer obeys the scissor.
    if (whole) glDisable(GL_SCISSOR_TEST);
    else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backdrop_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame_.fbo);
    // Depth comes along with colour, so still things hide moving ones behind them. GL allows a
    // depth copy just between equal formats and with GL_NEAREST; EnsureTargets makes both targets
    // alike.
    glBlitFramebuffer(rect.x0, rect.y0, rect.x1, rect.y1, rect.x0, rect.y0, rect.x1, rect.y1,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    glViewport(0, 0, width, height);
    // The state is set again for each pass, as the particles and the overlay of the pass before
    // have changed it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    DrawOpaque(batches, viewProjection, cameraPosition);
    DrawShadows(viewProjection, stillShadows_.size(), movingShadows_.size());
    DrawOutlines(outlines, viewProjection);
    DrawParticles(viewProjection);
    if (overlay) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        // Null tells the overlay to draw everything; otherwise it is given the rectangle being
        // redrawn.
        overlay->Draw(whole ? nullptr : &rect);
    }
    glDisable(GL_SCISSOR_TEST);
}

void SceneRenderer::Present(int width, int height, int drawW, int drawH, bool partial) {
    const bool check = partial && presentChanges_ && presentReady_;
    // Has to come before anything is put on the window, or it would read this frame's own corner
    // instead of what the last one left.
    if (check) CheckKeptWindow();
    // Only the rectangles drawn again, where the window kept the rest of the last frame; a whole
    // frame anyway when the window may have lost it.
    const bool onlyChanges = check && windowKept_ == KeptWindow::Kept && !windowStale_;
    // Cleared after onlyChanges has read it: the copy below brings the window up to date in either
    // case.
    windowStale_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // A frame smaller than the window is stretched smoothly; one of its size is copied as is.
    const bool stretched = drawW != width || drawH != height;
    if (presentReady_) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        present_.Use();
        present_.Set("uFrame", 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, frame_.color);
        // Set on each present, since the same texture serves both cases. GL_NEAREST at equal size
        // hands each pixel over unblended.
        const GLint filter = stretched ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glBindVertexArray(presentVao_);
        if (!onlyChanges) {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        } else {
            glEnable(GL_SCISSOR_TEST);
            std::vector<PixelRect> rects;
            for (const Pass& pass : passes_) rects.push_back(pass.rect);
            if (restoreCorner_) rects.push_back({0, 0, 1, 1});  // the check's mark goes
            // The full quad is drawn each time and the scissor cuts it, so texture coordinates are
            // the same as for a whole copy.
            for (const PixelRect& r : rects) {
                glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
            glDisable(GL_SCISSOR_TEST);
        }
        restoreCorner_ = false;
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, drawW, drawH, 0, 0, width, height, GL_COLOR_BUFFER_BIT, stretched ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // The mark goes on after the frame is presented, ready for the next frame's check to read.
    if (check && --framesToCheck_ <= 0) MarkKeptWindowCheck();
}

// The check: the frame's corner pixel goes on the window with one bit of its blue flipped (no one
// can see it), and the next frame reads the window's corner before anything is put on it. A
// window that kept its picture shows the mark; one that swaps between buffers shows an older
// frame's corner. Passed a few times in a row, only changes go on the window; checked again every
// couple of seconds; failed once, the window gets whole frames (and is checked again later).
void SceneRenderer::MarkKeptWindowCheck() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1, 1, QL_GL_FRAME_FORMAT, GL_UNSIGNED_BYTE, mark_);
    // Flips the lowest bit of the first byte, blue in this order: 200 becomes 201 and 201 becomes
    // 200. The mark thus differs from the picture's own corner.
    mark_[0] ^= 1;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    // A clear under a one-pixel scissor writes the mark without a shader or a quad.
    glScissor(0, 0, 1, 1);
    glClearColor(mark_[2] / 255.0f, mark_[1] / 255.0f, mark_[0] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    checkPending_ = true;
    // The next present that copies only rectangles adds the corner pixel to them, since no pass
    // may happen to cover it.
    restoreCorner_ = true;
}

void SceneRenderer::CheckKeptWindow() {
    if (!checkPending_) return;
    checkPending_ = false;
    if (windowStale_) return;  // resized or shown again since: says nothing
    unsigned char seen[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1, 1, QL_GL_FRAME_FORMAT, GL_UNSIGNED_BYTE, seen);
    // Alpha is left out, as a window's buffer need not store it.
    const bool kept = seen[0] == mark_[0] && seen[1] == mark_[1] && seen[2] == mark_[2];
    if (kept) {
        keptChecks_ = std::min(keptChecks_ + 1, kChecksToTrust);
        if (keptChecks_ >= kChecksToTrust) {
            if (windowKept_ != KeptWindow::Kept) engine::Log::Info("Renderer: the window keeps its picture; only changes go on it");
            windowKept_ = KeptWindow::Kept;
        }
        // Until the window is trusted the countdown is 1, so Present marks it again in the same
        // frame and the passes follow each other closely; afterwards the checks are spaced out.
        framesToCheck_ = windowKept_ == KeptWindow::Kept ? kFramesBetweenChecks : 1;
    } else {
        if (windowKept_ == KeptWindow::Kept) engine::Log::Info("Renderer: the window no longer keeps its picture; whole frames go on it");
        // One miss drops all trust: the count starts again from zero and the next check waits five
        // times the usual gap.
        windowKept_ = KeptWindow::Unknown;
        keptChecks_ = 0;
        framesToCheck_ = kFramesBetweenChecks * 5;
        windowStale_ = true;  // the mark and whatever else is there go
    }
}

PixelRect SceneRenderer::ScreenRect(const glm::mat4& viewProjection, const float* worldQuad, size_t corners, int width,
                                    int height) const {
    ScreenBounds bounds(width, height);
    for (size_t i = 0; i < corners; ++i) {
        // worldQuad holds whole vertices of kQuadFloats floats; just the position at the front of
        // each is read.
        const float* f = worldQuad + i * kQuadFloats;
        bounds.Add(viewProjection * glm::vec4(f[0], f[1], f[2], 1.0f));
    }
    return bounds.Rect();
}

void SceneRenderer::MeasureItems(const glm::mat4& viewProjection, int width, int height) {
    // Hashes the raw bits of the floats one after another, so order counts and so does the
    // smallest change in a value.
    auto mix = [](uint64_t& h, const float* f, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= std::bit_cast<uint32_t>(f[i]);
            h *= 1099511628211ull;
        }
    };
    for (DrawItem& item : items_) {
        // Starting from the model's address makes a switch to another level of detail count as a
        // change, even at the same place.
        uint64_t h = 1469598103934665603ull ^ reinterpret_cast<uintptr_t>(item.model);
        mix(h, &item.color.x, 4);
        mix(h, &item.emission.x, 3);
        mix(h, &item.outline, 1);
        mix(h, &item.glow, 1);
        // The model's box, grown by its outline, under each part's pose.
        const float grow = std::max(item.outline, 0.0f) + item.glow * 0.03f;
        // The growth is the same width that BuildBatches hands the outline shader. A smaller one
        // here would leave slivers of old outline outside the redrawn rectangle.
        const glm::vec3 lo = item.model->boundsMin - glm::vec3(grow), hi = item.model->boundsMax + glm::vec3(grow);
        ScreenBounds bounds(width, height);
        // The matrix goes into the hash as well, so a new pose alone marks the item as changed.
        // For posed models the full box is measured under each part's matrix, which is larger than
        // needed but simple.
        auto measure = [&](const glm::mat4& m) {
            mix(h, &m[0][0], 16);
            const glm::mat4 clip = viewProjection * m;
            // The three bits of k choose the corner: k = 5 takes the high x, the low y and the
            // high z.
            for (int k = 0; k < 8; ++k)
                bounds.Add(clip * glm::vec4(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z, 1.0f));
        };
        // A point with w of 0 counts as behind the eye, which makes ScreenBounds answer with the
        // full frame.
        if (item.model->parts.empty()) bounds.Add(glm::vec4(0.0f));  // nothing to measure: all of it
        else if (item.animation)
            for (const GpuPart& part : item.model->parts) measure(item.world * item.animation->PartMatrix(part.role, part.pivot));
        else
            measure(item.world);
        item.key = h;
        item.screen = bounds.Rect();
    }
}

void SceneRenderer::MarkTracked(Tracker& tracker, bool moving, const std::vector<float>& shadowQuads,
                                DirtyRegion& region, const glm::mat4& viewProjection, int width, int height) {
    // Compares this frame's items of one layer with the record in its tracker and adds the pixels
    // of each difference to the region. still_ serves the backdrop and moving_ the frame.
    ++tracker.frame;
    for (const DrawItem& item : items_) {
        if (item.moving != moving) continue;
        auto [it, fresh] = tracker.items.try_emplace(item.owner);
        Tracked& t = it->second;
        if (fresh || t.seen + 1 != tracker.frame || t.key != item.key) {
            // A changed item dirties two places, the one it left and the one it now covers; a new
            // one has just the second.
            if (!fresh) region.Add(t.rect);
            region.Add(item.screen);
        }
        t.key = item.key;
        t.rect = item.screen;
        t.seen = tracker.frame;
    }
    // Gone, hidden, or moved between the backdrop and the moving things: where it was.
    std::erase_if(tracker.items, [&](const auto& entry) {
        // Owners are compared as addresses here and not followed, so an entry of a destroyed
        // renderer can be dropped this way.
        if (entry.second.seen == tracker.frame) return false;
        region.Add(entry.second.rect);
        return true;
    });
    // A shadow is two triangles, 6 vertices of 9 floats, so the list is read in steps of 54.
    for (size_t i = 0; i + 6 * kQuadFloats <= shadowQuads.size(); i += 6 * kQuadFloats)
        region.Add(ScreenRect(viewProjection, &shadowQuads[i], 6, width, height));
}

void SceneRenderer::MarkChanges(DirtyRegion& region, const glm::mat4& view, const glm::mat4& viewProjection, int width,
                                int height) {
    MarkTracked(moving_, true, shadowChanges_, region, viewProjection, width, height);
    // Sparks drift every frame: where they were and where they are.
    for (const PixelRect& r : lastParticleRects_) region.Add(r);
    // Emptied once the old places are marked, then refilled with this frame's for the next call.
    lastParticleRects_.clear();
    for (const auto& [key, e] : emitters_)
        for (const Particle& p : e.particles) {
            glm::vec3 corners[4];
            ParticleCorners(p, view, corners);
            // Measured with the same corners AddParticleQuads draws, so the rectangle fits the
            // spark that appears.
            ScreenBounds bounds(width, height);
            for (const glm::vec3& c : corners) bounds.Add(viewProjection * glm::vec4(c, 1.0f));
            region.Add(bounds.Rect());
            lastParticleRects_.push_back(bounds.Rect());
        }
}

namespace {
// Clears the GL's error flags; true when there was one.
bool TakeGlErrors() {
    // glGetError hands out one flag per call. The limit of 8 ends the loop even on a context that
    // reports an error each time.
    bool any = false;
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) any = true;
    return any;
}
}  // namespace

void SceneRenderer::TargetSizeFor(int width, int height, int& targetWidth, int& targetHeight) {
    // Asked of GL once and remembered. A target needs a texture and a renderbuffer of the same
    // size, so the smaller limit counts.
    if (maxTargetSize_ <= 0) {
        GLint texture = 0, renderbuffer = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
        maxTargetSize_ = std::max(std::min(texture, renderbuffer), 1);
    }
    const int largest = targetLimit_ > 0 ? std::min<int>(targetLimit_, maxTargetSize_) : maxTargetSize_;
    targetWidth = width;
    targetHeight = height;
    if (width <= largest && height <= largest) return;
    // Both sides shrink by one factor to keep the proportions: 8000 × 4000 with a limit of 4096
    // gives 0.512, so 4096 × 2048.
    const double scale = static_cast<double>(largest) / static_cast<double>(std::max(width, height));
    // A very narrow window could round to 0, and rounding up could pass the limit, hence the clamp
    // at both ends.
    targetWidth = std::clamp(static_cast<int>(std::lround(width * scale)), 1, largest);
    targetHeight = std::clamp(static_cast<int>(std::lround(height * scale)), 1, largest);
}

// More than a question: it makes the targets when they are not there yet, or replaces ones of
// another size.
bool SceneRenderer::DrawsOffScreen(int width, int height) {
    int w = width, h = height;
    TargetSizeFor(width, height, w, h);
    return EnsureTargets(w, h);
}

bool SceneRenderer::EnsureTargets(int width, int height) {
    if (straightOnly_ || width <= 0 || height <= 0) return false;
    // Both targets are made together at one size, so looking at the frame's is enough.
    if (frame_.fbo && frame_.width == width && frame_.height == height) return true;
    // Without this memory a refused size would be tried, and warned about, in each frame.
    if (width == failedWidth_ && height == failedHeight_) return false;  // tried at this size already
    ReleaseTargets();
    bool failed = width > maxTargetSize_ || height > maxTargetSize_;
    // Flags raised earlier would otherwise be read below as a failure to make these targets.
    TakeGlErrors();  // earlier ones are not ours to judge
    for (Target* t : {&frame_, &backdrop_}) {
        if (failed) break;
        t->width = width;
        t->height = height;
        glGenFramebuffers(1, &t->fbo);
        glGenTextures(1, &t->color);
        glGenRenderbuffers(1, &t->depth);
        glBindTexture(GL_TEXTURE_2D, t->color);
        // Stored blue first, as the window is: software GL then copies the frame onto it on its
        // fast path for plain textured rectangles (a copy between unlike formats runs a shader
        // per pixel, twice the time).
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, QL_GL_FRAME_FORMAT, GL_UNSIGNED_BYTE, nullptr);
        // The texture has no mipmaps, and GL's default minifying filter would leave it incomplete
        // to sample. Present sets the filter it needs itself.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, t->depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) failed = true;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Storage refused (out of memory, too big) shows as an error even where the status says complete.
    if (TakeGlErrors()) failed = true;
    if (failed) {
        engine::Log::Warning("Renderer: no off-screen targets at " + std::to_string(width) + " x " + std::to_string(height) +
                             "; drawing the whole scene every frame until the window size changes");
        // Frees whatever was made before the failure, so a target is not left half built; the size
        // is noted afterwards to block another try.
        ReleaseTargets();
        failedWidth_ = width;
        failedHeight_ = height;
        return false;
    }
    // A remembered failure here belongs to an earlier size. Clearing it lets that size be tried
    // again if the window returns to it.
    if (failedWidth_ > 0) engine::Log::Info("Renderer: drawing off screen again at " + std::to_string(width) + " x " + std::to_string(height));
    failedWidth_ = failedHeight_ = 0;
    return true;
}

void SceneRenderer::ReleaseTargets() {
    for (Target* t : {&frame_, &backdrop_}) {
        if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
        if (t->color) glDeleteTextures(1, &t->color);
        if (t->depth) glDeleteRenderbuffers(1, &t->depth);
        *t = Target{};
    }
    // The pictures went with the targets, so the next frame must draw both layers whole.
    backdropKept_ = false;
    frameKept_ = false;
}

void SceneRenderer::MakeBackdropKey(const glm::mat4& viewProjection, glm::vec3 cameraPosition,
                                    const glm::vec4& background, int width, int height) {
    // Lists what the backdrop depends on besides its items and shadows, which MarkTracked covers.
    // A new input to the still layer's shading has to be added here, or the old picture stays up.
    std::vector<uint32_t>& key = backdropKey_;
    key.clear();
    auto add = [&key](const float* f, size_t n) {
        // Compared as bits, so equality is exact and a NaN equals itself instead of forcing a
        // redraw each frame.
        for (size_t i = 0; i < n; ++i) key.push_back(std::bit_cast<uint32_t>(f[i]));
    };
    key.push_back(static_cast<uint32_t>(width));
    key.push_back(static_cast<uint32_t>(height));
    add(&viewProjection[0][0], 16);
    add(&cameraPosition.x, 3);
    add(&background.x, 4);
    add(&lightDirection_.x, 3);
    add(&lightColor_.x, 3);
    add(&fogColor_.x, 3);
    add(&fogRange_.x, 2);
    add(&horizon_, 1);
    // The count goes in ahead of the lights, and lights past it are left out, so stale entries in
    // the arrays cannot change the key.
    key.push_back(static_cast<uint32_t>(pointCount_));
    for (int i = 0; i < pointCount_; ++i) {
        add(&pointPositionRange_[i].x, 4);
        add(&pointColor_[i].x, 3);
    }
}

bool SceneRenderer::GroundFillsView(const engine::Camera& camera) const {
    // Tells whether the sky can be skipped. It answers false when in doubt, which costs a hidden
    // sky and no more.
    const DrawItem* ground = nullptr;
    for (const DrawItem& item : items_)
        if (item.sortDepth >= 1e30f) ground = &item;
    if (!ground) return false;
    // In the ground's own space its box lies along the axes, so a turned or scaled ground needs
    // just plain comparisons.
    const glm::mat4 toLocal = glm::inverse(ground->world);
    const float top = ground->model->boundsMax.y;
    const engine::World& world = camera.world();
    // The top corners see the most distant ground; when both meet its top face, all of it is covered.
    for (float x : {0.0f, static_cast<float>(world.screenWidth())}) {
        const engine::Ray ray = camera.ScreenPointToRay({x, static_cast<float>(world.screenHeight())});
        const glm::vec3 o = glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f));
        // w of 0 leaves out the translation, as a direction must. Its length is free, since the
        // step along it is worked out below.
        const glm::vec3 d = glm::vec3(toLocal * glm::vec4(ray.direction, 0.0f));
        // A ray that is level or rising in the ground's space does not come down on it, so sky
        // shows at that corner.
        if (d.y >= -1e-6f) return false;
        // From a height of 10 with d.y of -0.5 and a top at 0, the step is (0 - 10) / -0.5 = 20
        // lengths of d.
        const glm::vec3 hit = o + d * ((top - o.y) / d.y);
        if (hit.x < ground->model->boundsMin.x || hit.x > ground->model->boundsMax.x ||
            hit.z < ground->model->boundsMin.z || hit.z > ground->model->boundsMax.z)
            return false;
    }
    return true;
}

void SceneRenderer::DrawSky(const glm::vec4& background) {
    const glm::vec3 bg(background);
    sky_.Use();
    // The top is a touch darker than the background colour, and the bottom is the fog colour, so
    // fogged ground runs into the sky without an edge.
    sky_.Set("uTop", bg * 0.92f);
    sky_.Set("uBottom", fogColor_);
    sky_.Set("uHorizon", horizon_);
    // At the far end of the depth range, behind everything already drawn; no depth written.
    glEnable(GL_DEPTH_TEST);
    // The triangle lies at depth 1, equal to the cleared depth, so GL_LESS would reject it
    // everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    // Remembered because the path without a camera comes here before culling is switched on, and
    // the backdrop's comes with it on.
    const GLboolean cull = glIsEnabled(GL_CULL_FACE);
    // The triangle winds counter-clockwise and would be thrown away as a back face under the GL_CW
    // setting of the scene.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    if (cull) glEnable(GL_CULL_FACE);
}

void SceneRenderer::DrawOpaque(const std::vector<Batch>& batches, const glm::mat4& viewProjection,
                               glm::vec3 cameraPosition) {
    if (batches.empty()) return;
    lit_.Use();
    lit_.Set("uViewProj", viewProjection);
    lit_.Set("uCameraPos", cameraPosition);
    lit_.Set("uLightDir", lightDirection_);
    lit_.Set("uLightColor", lightColor_);
    lit_.Set("uSky", kSky);
    lit_.Set("uGround", kGround);
    lit_.Set("uFogColor", fogColor_);
    lit_.Set("uFogRange", fogRange_);
    lit_.Set("uPointCount", pointCount_);
    // Skipped at zero lights, as the shader's loop then reads no element. The arrays of vectors
    // are passed as one run of floats.
    if (pointCount_ > 0) {
        glUniform4fv(lit_.Uniform("uPointPosRange"), pointCount_, &pointPositionRange_[0].x);
        glUniform3fv(lit_.Uniform("uPointColor"), pointCount_, &pointColor_[0].x);
    }
    DrawBatches(batches, false);
}

void SceneRenderer::MakeShadows() {
    // Sorts the creatures' shadows into a still and a moving list and notes where either layer has
    // to be redrawn. The two change lists hold whole quads, old and new, for MarkTracked to
    // measure.
    shadowChanges_.clear();
    stillShadowChanges_.clear();
    stillShadows_.clear();
    movingShadows_.clear();
    ++shadowFrame_;
    float quad[6 * kQuadFloats];
    for (const DrawItem& item : items_) {
        if (!item.model->creature) continue;
        // The body's lift tells how high the creature is off its feet: the shadow shrinks and fades.
        float lift = 0.0f;
        // Column 3 of the pose is its translation, so this is how far the body has risen from its
        // place at rest.
        if (item.animation) lift = item.animation->PartMatrix(assets::PartRole::Body, glm::vec3(0.0f))[3].y;
        // A lift of 0.5 gives 1 / (1 + 1) = 0.5: half the size and half the strength. A negative
        // lift counts as 0, so the shadow does not grow.
        const float shrink = 1.0f / (1.0f + std::max(lift, 0.0f) * 2.0f);
        // Raised 0.004 model units so it does not lie in one plane with a floor at the creature's
        // feet.
        const glm::vec3 center = glm::vec3(item.world * glm::vec4(0.0f, 0.004f, -0.02f, 1.0f));
        // The half axes are sent through with w of 0, so they turn and scale with the creature but
        // do not move.
        const glm::vec3 ax = glm::vec3(item.world * glm::vec4(0.36f * shrink, 0.0f, 0.0f, 0.0f));
        const glm::vec3 az = glm::vec3(item.world * glm::vec4(0.0f, 0.0f, 0.44f * shrink, 0.0f));
        const glm::vec4 c(0.25f, 0.17f, 0.12f, 0.32f * shrink);
        const glm::vec3 corners[4] = {center - ax - az, center + ax - az, center + ax + az, center - ax + az};
        const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        float* f = quad;
        // Two triangles that share the diagonal from corner 0 to corner 2.
        for (int k : {0, 1, 2, 0, 2, 3}) {
            const float v[kQuadFloats] = {corners[k].x, corners[k].y, corners[k].z, uv[k].x, uv[k].y, c.r, c.g, c.b, c.a};
            f = std::copy(std::begin(v), std::end(v), f);
        }
        // A shadow that has stayed exactly where it is for a while (an idle creature's: the idle
        // sway never lifts it) goes into the kept backdrop; a moving one is drawn every frame.
        ShadowTrack& track = shadowTracks_[item.owner];
        // Equal means equal in all 54 floats, colour included, and drawn in the frame just before;
        // a shadow that was away for a frame starts over.
        const bool same = track.seen + 1 == shadowFrame_ && std::equal(std::begin(quad), std::end(quad), track.quad);
        const bool wasStill = track.seen + 1 == shadowFrame_ && track.stillFrames >= kStillShadowFrames;
        // A moving shadow redraws where it was and where it is (a still one is in the backdrop).
        if (!same) {
            // The old place is listed here only if the shadow was in the moving layer. One that
            // was in the backdrop is handled further down.
            if (track.seen + 1 == shadowFrame_ && track.stillFrames < kStillShadowFrames)
                shadowChanges_.insert(shadowChanges_.end(), std::begin(track.quad), std::end(track.quad));
            shadowChanges_.insert(shadowChanges_.end(), std::begin(quad), std::end(quad));
        }
        track.stillFrames = same ? track.stillFrames + 1 : 0;
        // Joining or leaving the backdrop redraws it where the shadow was and is.
        if (wasStill != (track.stillFrames >= kStillShadowFrames)) {
            // These rectangles redraw the backdrop, and Draw adds the backdrop's rectangles to the
            // frame's, so the shadow changes layers without being seen twice or not at all.
            stillShadowChanges_.insert(stillShadowChanges_.end(), std::begin(track.quad), std::end(track.quad));
            stillShadowChanges_.insert(stillShadowChanges_.end(), std::begin(quad), std::end(quad));
        }
        track.seen = shadowFrame_;
        // Copied last, because the change lists above still needed the previous quad.
        std::copy(std::begin(quad), std::end(quad), track.quad);
        std::vector<float>& out = track.stillFrames >= kStillShadowFrames ? stillShadows_ : movingShadows_;
        out.insert(out.end(), std::begin(quad), std::end(quad));
    }
    std::erase_if(shadowTracks_, [this](const auto& entry) {
        if (entry.second.seen == shadowFrame_) return false;
        // A shadow whose creature is gone marks its last place in the layer it was drawn in.
        std::vector<float>& out = entry.second.stillFrames < kStillShadowFrames ? shadowChanges_ : stillShadowChanges_;
        out.insert(out.end(), std::begin(entry.second.quad), std::end(entry.second.quad));
        return true;
    });
}

void SceneRenderer::DrawShadows(const glm::mat4& viewProjection, size_t firstFloat, size_t floats) {
    // Offsets and counts come in floats of quadScratch_ and are turned into vertices here: one
    // shadow is 54 floats, 54 / 9 = 6 vertices.
    if (floats == 0) return;
    shadow_.Use();
    shadow_.Set("uViewProj", viewProjection);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Tested against depth but not written, so shadows that overlap blend instead of cutting each
    // other off, and the outlines and sparks drawn later are not hidden by them.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the quads towards the viewer in depth, so the ground right beneath does not flicker
    // through at a distance.
    glPolygonOffset(-2.0f, -2.0f);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(firstFloat / kQuadFloats), static_cast<GLsizei>(floats / kQuadFloats));
    ++stats_.drawCalls;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Switched on and not restored: callers are expected to draw meshes with culling enabled.
    glEnable(GL_CULL_FACE);
}

void SceneRenderer::DrawOutlines(const std::vector<Batch>& batches, const glm::mat4& viewProjection) {
    if (batches.empty()) return;
    outline_.Use();
    outline_.Set("uViewProj", viewProjection);
    outline_.Set("uOutlineColor", kOutlineColor);
    outline_.Set("uHintColor", kHintOutlineColor);
    glCullFace(GL_FRONT);  // the enlarged hull's back faces only: a rim around the silhouette
    DrawBatches(batches, true);
    // Put back at once, because the next lit meshes rely on back faces being dropped.
    glCullFace(GL_BACK);
}

void SceneRenderer::UpdateParticles(engine::World& world, float dt) {
    world.ForEachObjectOfType<engine::ParticleSystem>(
        [&](engine::ParticleSystem& ps) {
            // Emitters are found by address, and a new system can turn up at the address of a
            // freed one. The reference compared below tells them apart and starts the entry
            // afresh.
            Emitter& e = emitters_[&ps];
            // Its spread seeded by the order emitters appear in, never by an address: a run replays
            // with the same sparks.
            if (e.system.get() != &ps) {
                e = Emitter{};
                e.system = engine::Ref<engine::ParticleSystem>(&ps);
                // Each emitter gets another salt, so two that start together do not throw the same
                // pattern.
                e.salt = ++emittersSeen_ * 0x9e3779b9u;
            }
            const uint64_t emitted = ps.emittedCount();
            // Newly emitted particles follow the engine's own count, bursts included; a system seen for
            // the first time shows the particles it has out.
            uint64_t fresh = e.primed ? emitted - std::min(emitted, e.seenEmitted)
                                      : static_cast<uint64_t>(std::max(ps.particleCount(), 0));
            e.primed = true;
            // Taken over before the sparks are made, so those refused by the cap or by an inactive
            // object are not caught up on later.
            e.seenEmitted = emitted;
            if (!ps.gameObject().activeInHierarchy()) fresh = 0;
            const glm::vec3 origin = ps.transform().position();
            const float scale = std::max(ps.transform().lossyScale().x, 0.05f);
            for (uint64_t i = 0; i < fresh && e.particles.size() < kMaxParticlesPerEmitter; ++i) {
                // The seed goes up with each spark and the product wraps. s to s + 4 then feed the
                // hash for five separate values.
                const uint32_t s = ++e.seed * 2654435761u + e.salt;
                const float a = Hash01(s) * 6.2831853f;
                const float up = Hash01(s + 1);
                const float speed = 0.4f + 0.8f * Hash01(s + 2);
                Particle p;
                p.position = origin;
                // Sideways speed is 0.32 to 0.96 around the full circle and upward speed 0.6 to
                // 1.6, both times the emitter's scale.
                p.velocity = glm::vec3(std::cos(a) * speed * 0.8f, 0.6f + up * 1.0f, std::sin(a) * speed * 0.8f) * scale;
                p.age = 0.0f;
                // 75% to 125% of the set lifetime. The floor keeps life above zero, since ages are
                // divided by it when size and fade are worked out.
                p.life = std::max(ps.startLifetime, 0.05f) * (0.75f + 0.5f * Hash01(s + 3));
                p.size = std::max(ps.startSize, 0.01f) * scale * (0.6f + 0.6f * Hash01(s + 4));
                p.color = ps.startColor;
                e.particles.push_back(p);
            }
        },
        true);
    for (auto it = emitters_.begin(); it != emitters_.end();) {
        Emitter& e = it->second;
        for (Particle& p : e.particles) {
            // Sparks made above are aged in the same call, so a new one is first seen already one
            // step on.
            p.age += dt;
            p.velocity.y -= 0.6f * dt;
            // An exponential slows sparks alike at any frame rate: after one second about 30% of
            // the speed is left, however many steps it took.
            p.velocity *= std::exp(-1.2f * dt);
            p.position += p.velocity * dt;
        }
        e.particles.erase(std::remove_if(e.particles.begin(), e.particles.end(),
                                         [](const Particle& p) { return p.age >= p.life; }),
                          e.particles.end());
        // An emitter whose system is gone stays until its last spark has faded; one whose system
        // lives stays even when empty, as it holds the count already seen.
        if (!e.system && e.particles.empty()) it = emitters_.erase(it);
        else ++it;
    }
}

// Answers for the state the last UpdateParticles left behind.
bool SceneRenderer::HasLiveParticles() const {
    for (const auto& [key, e] : emitters_)
        if (!e.particles.empty()) return true;
    return false;
}

void SceneRenderer::ParticleCorners(const Particle& p, const glm::mat4& view, glm::vec3 corners[4]) {
    // Facing the camera, shrinking as it ages.
    const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
    // The rows of the view matrix's rotation are the camera's axes in the world. glm indexes by
    // column first, so a row is read across the three columns.
    const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
    // Half the edge length, falling to 40% of the start at the end of life: a spark of size 0.2 at
    // half its life gives 0.2 × 0.7 × 0.5 = 0.07.
    const float size = p.size * (1.0f - 0.6f * p.age / p.life) * 0.5f;
    corners[0] = p.position + (-right - up) * size;
    corners[1] = p.position + (right - up) * size;
    corners[2] = p.position + (right + up) * size;
    corners[3] = p.position + (-right + up) * size;
}

void SceneRenderer::AddParticleQuads(const glm::mat4& view) {
    // Appended in emitter order and not sorted by depth. The quads have to come after the shadows
    // in quadScratch_, which Draw has put there already.
    for (const auto& [key, e] : emitters_) {
        for (const Particle& p : e.particles) {
            const float u = p.age / p.life;
            glm::vec4 c = p.color;
            // A quick fade in and a long fade out: a factor of 0.2 at birth, 0.9 at a tenth of the
            // life, 0.5 at half and 0 at the end.
            c.a *= (1.0f - u) * std::min(1.0f, u * 8.0f + 0.2f);
            glm::vec3 corners[4];
            ParticleCorners(p, view, corners);
            const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k : {0, 1, 2, 0, 2, 3})
                quadScratch_.insert(quadScratch_.end(), {corners[k].x, corners[k].y, corners[k].z, uv[k].x, uv[k].y,
                                                         c.r, c.g, c.b, c.a});
            ++stats_.particles;
        }
    }
}

void SceneRenderer::DrawParticles(const glm::mat4& viewProjection) {
    // Whatever follows the two shadow lists in the buffer is sparks, so their start and number
    // come from the sizes alone.
    const size_t shadowFloats = stillShadows_.size() + movingShadows_.size();
    const size_t floats = quadScratch_.size() - shadowFloats;
    if (floats == 0) return;
    particle_.Use();
    particle_.Set("uViewProj", viewProjection);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Sparks are hidden by meshes in front but leave no depth, so a spark's clear corners do not
    // cut holes into the ones behind it.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(shadowFloats / kQuadFloats), static_cast<GLsizei>(floats / kQuadFloats));
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
    // Culling stays off here: DrawPass switches it on again at its start, and when drawing
    // straight nothing that needs it follows.
    glDisable(GL_BLEND);
}

}  // namespace platform
