#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Rendering.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------------------------
// shaders

const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in vec2 aTintShade;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vColor;
out vec2 vTintShade;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = normalize(uNormalMatrix * aNormal);
    vColor = aColor;
    vTintShade = aTintShade;
    gl_Position = uViewProj * w;
}
)";

const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vColor;
in vec2 vTintShade;
uniform vec4 uColor;
uniform int uUseTint;
uniform vec3 uEmission;
uniform float uGlow;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform int uPointCount;
uniform vec4 uPointPosRange[8];
uniform vec3 uPointColor[8];
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float tint = vTintShade.x;
    vec3 tintColor = (uUseTint == 1 ? uColor.rgb : vColor) * vTintShade.y;
    vec3 base = mix(vColor, tintColor, tint);

    // Soft, wrapped light: a friendly toy look rather than hard shading.
    float wrap = clamp(dot(n, -uLightDir) * 0.5 + 0.5, 0.0, 1.0);
    vec3 light = mix(uGround, uSky, n.y * 0.5 + 0.5) + uLightColor * (wrap * wrap);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPosRange[i].xyz - vWorld;
        float dist = max(length(d), 1e-4);
        float att = clamp(1.0 - dist / uPointPosRange[i].w, 0.0, 1.0);
        light += uPointColor[i] * att * att * (0.35 + 0.65 * max(dot(n, d / dist), 0.0));
    }
    vec3 v = normalize(uCameraPos - vWorld);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
    vec3 c = base * light + rim * 0.18 * (base + vec3(0.35));

    // Emission: the glow colour takes over the tinted surface, keeping a little of its shading.
    float e = clamp(max(max(uEmission.r, uEmission.g), uEmission.b), 0.0, 1.0) * tint;
    vec3 glowColor = uEmission / max(1.0, max(max(uEmission.r, uEmission.g), uEmission.b)) * vTintShade.y;
    float shading = clamp(dot(light, vec3(0.333)), 0.0, 1.4);
    c = mix(c, glowColor * (0.6 + 0.4 * shading), 0.8 * e) + glowColor * 0.18 * e;
    c += uGlow * tint * vec3(0.45, 0.42, 0.3);
    // Far ground melts into the sky, so the horizon is soft.
    float fog = smoothstep(uFogRange.x, uFogRange.y, length(uCameraPos - vWorld));
    fragColor = vec4(mix(c, uFogColor, fog), 1.0);
}
)";

const char* kOutlineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 4) in float aOutline;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform float uWidth;
void main() {
    // Only the silhouette parts grow; eyes, claws and small plates keep to their surface.
    vec3 p = aPos + aNormal * uWidth * aOutline;
    gl_Position = uViewProj * uModel * vec4(p, 1.0);
}
)";

const char* kOutlineFragment = R"(#version 330 core
uniform vec4 uOutlineColor;
out vec4 fragColor;
void main() { fragColor = uOutlineColor; }
)";

// Shadows and particles: quads built on the CPU each frame.
const char* kQuadVertex = R"(#version 330 core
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

const char* kShadowFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.55, 1.0, r)));
}
)";

const char* kParticleFragment = R"(#version 330 core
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

const char* kSkyVertex = R"(#version 330 core
out vec2 vPos;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vPos = p;
    gl_Position = vec4(p, 0.999, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
in vec2 vPos;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColor;
void main() {
    float t = clamp(vPos.y * 0.5 + 0.5, 0.0, 1.0);
    vec3 c = mix(uBottom, uTop, smoothstep(0.0, 1.0, t));
    // A soft sun haze in the upper left.
    float haze = 1.0 - smoothstep(0.0, 1.3, length(vPos - vec2(-0.7, 0.9)));
    c += vec3(0.10, 0.09, 0.05) * haze;
    fragColor = vec4(c, 1.0);
}
)";

constexpr int kVertexFloats = 12;
constexpr int kQuadFloats = 9;
constexpr int kMaxParticlesPerEmitter = 400;

const glm::vec3 kDefaultLightTravel = glm::normalize(glm::vec3(0.45f, -1.0f, 0.35f));
const glm::vec3 kSky{0.50f, 0.53f, 0.60f};
const glm::vec3 kGround{0.40f, 0.36f, 0.33f};
const glm::vec4 kOutlineColor{0.17f, 0.11f, 0.13f, 1.0f};
const glm::vec4 kHintOutlineColor{1.0f, 0.93f, 0.45f, 1.0f};

bool IsPlainWhite(const glm::vec4& c) { return c.r > 0.999f && c.g > 0.999f && c.b > 0.999f; }

// Deterministic hash noise in 0..1 for particle spreads.
float Hash01(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return static_cast<float>(x & 0xffffff) / static_cast<float>(0x1000000);
}

}  // namespace

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (quadVbo_) glDeleteBuffers(1, &quadVbo_);
    if (quadVao_) glDeleteVertexArrays(1, &quadVao_);
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
}

bool SceneRenderer::Initialize() {
    bool ok = lit_.Build("lit", kLitVertex, kLitFragment);
    ok = outline_.Build("outline", kOutlineVertex, kOutlineFragment) && ok;
    ok = shadow_.Build("shadow", kQuadVertex, kShadowFragment) && ok;
    ok = particle_.Build("particle", kQuadVertex, kParticleFragment) && ok;
    ok = sky_.Build("sky", kSkyVertex, kSkyFragment) && ok;
    if (!ok) return false;
    UploadModels();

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
    glGenVertexArrays(1, &emptyVao_);
    glBindVertexArray(0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// models

void SceneRenderer::UploadModels() {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    for (const std::string& name : assets::ModelNames()) {
        const assets::Model* model = assets::ModelLibrary::Find(name);
        if (!model) continue;
        GpuModel gpu;
        gpu.creature = name.rfind("Dinosaur/", 0) == 0;
        gpu.boundsMin = model->boundsMin;
        gpu.boundsMax = model->boundsMax;
        for (const assets::MeshPart& part : model->parts) {
            GpuPart gp;
            gp.baseVertex = static_cast<GLint>(vertices.size() / kVertexFloats);
            gp.firstIndex = indices.size();
            gp.indexCount = static_cast<GLsizei>(part.indices.size());
            gp.role = part.role;
            gp.pivot = part.pivot;
            for (const assets::Vertex& v : part.vertices) {
                vertices.insert(vertices.end(), {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y,
                                                 v.normal.z, v.color.r, v.color.g, v.color.b, v.tint, v.shade, v.outline});
                gp.tinted = gp.tinted || v.outline > 0.5f;
            }
            indices.insert(indices.end(), part.indices.begin(), part.indices.end());
            gpu.parts.push_back(gp);
        }
        models_.emplace(name, std::move(gpu));
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = kVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(9 * sizeof(float)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(11 * sizeof(float)));
    glBindVertexArray(0);
}

const SceneRenderer::GpuModel& SceneRenderer::ModelFor(const std::string& name) {
    auto it = models_.find(name);
    if (it != models_.end()) return it->second;
    if (warnedMeshes_.insert(name).second)
        engine::Log::Warning("Renderer: no mesh named '" + name + "'; drawing a box instead");
    return models_.at(assets::kUnitBoxModel);
}

// ---------------------------------------------------------------------------------------------
// draw list

void SceneRenderer::Gather(engine::World& world, const AnimationBook& animations) {
    items_.clear();
    world.ForEachObjectOfType<engine::MeshRenderer>([&](engine::MeshRenderer& renderer) {
        if (!renderer.enabled() || renderer.mesh.empty() || renderer.mesh == assets::kParticleMarker) return;
        const engine::Material& material = renderer.CurrentMaterial();
        DrawItem item;
        item.model = &ModelFor(renderer.mesh);
        item.world = renderer.transform().localToWorldMatrix();
        item.color = material.color;
        item.emission = glm::vec3(material.GetColor("_EmissionColor", glm::vec4(0.0f)));
        item.outline = material.HasProperty("_OutlineWidth") ? material.GetFloat("_OutlineWidth") * kOutlineScale : -1.0f;
        item.animation = nullptr;
        item.glow = 0.0f;
        if (const auto* animator = renderer.gameObject().GetComponentInParent<engine::Animator>()) {
            item.animation = animations.Creature(animator);
            if (item.animation) item.glow = item.animation->glow();
        }
        items_.push_back(item);
    });
    stats_.meshes = static_cast<int>(items_.size());
}

glm::mat4 SceneRenderer::PartMatrix(const DrawItem& item, const GpuPart& part) const {
    if (!item.animation || !item.model->creature) return item.world;
    return item.world * item.animation->PartMatrix(part.role, part.pivot);
}

void SceneRenderer::SetupLights(engine::World& world, glm::vec3 cameraPosition) {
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
            if (haveSun) return;
            haveSun = true;
            lightDirection_ = glm::normalize(light.transform().forward());
            lightColor_ = color * 0.62f;
        } else {
            const glm::vec3 p = light.transform().position();
            points.push_back({glm::length(p - cameraPosition), glm::vec4(p, std::max(light.range, 0.01f)), color});
        }
    });
    std::sort(points.begin(), points.end(), [](const Found& a, const Found& b) { return a.distance < b.distance; });
    for (const Found& f : points) {
        if (pointCount_ == 8) break;
        pointPositionRange_[pointCount_] = f.positionRange;
        pointColor_[pointCount_] = f.color;
        ++pointCount_;
    }
}

// ---------------------------------------------------------------------------------------------
// passes

void SceneRenderer::Draw(engine::World& world, const AnimationBook& animations, int width, int height, float dt) {
    stats_ = {};
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0.6f, 0.8f, 0.93f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const engine::Camera* camera = engine::Camera::main();
    DrawSky(camera ? camera->backgroundColor : glm::vec4(0.62f, 0.82f, 0.95f, 1.0f));
    UpdateParticles(world, dt);
    if (!camera) return;

    const glm::mat4 view = camera->ViewMatrix();
    const glm::mat4 viewProjection = camera->ProjectionMatrix() * view;
    const glm::vec3 cameraPosition = camera->transform().position();
    // Fog starts well behind whatever the camera looks at.
    const float focus = std::max(glm::length(cameraPosition), 4.0f);
    fogRange_ = glm::vec2(focus * 1.6f, focus * 4.0f);
    Gather(world, animations);
    SetupLights(world, cameraPosition);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    static const std::string skip = getenv("QL_SKIP") ? getenv("QL_SKIP") : "";
    lit_.Use();
    lit_.Set("uCameraPos", cameraPosition);
    if (skip.find('m') == std::string::npos) DrawOpaque(viewProjection);
    if (skip.find('s') == std::string::npos) DrawShadows(viewProjection);
    if (skip.find('o') == std::string::npos) DrawOutlines(viewProjection, view);
    if (skip.find('p') == std::string::npos) DrawParticles(viewProjection, view);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void SceneRenderer::DrawSky(const glm::vec4& background) {
    const glm::vec3 bg(background);
    sky_.Use();
    sky_.Set("uTop", glm::mix(bg, glm::vec3(1.0f), 0.22f));
    fogColor_ = glm::mix(bg, glm::vec3(0.99f, 0.93f, 0.80f), 0.55f);
    sky_.Set("uBottom", fogColor_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

void SceneRenderer::DrawOpaque(const glm::mat4& viewProjection) {
    lit_.Set("uViewProj", viewProjection);
    lit_.Set("uLightDir", lightDirection_);
    lit_.Set("uLightColor", lightColor_);
    lit_.Set("uSky", kSky);
    lit_.Set("uGround", kGround);
    lit_.Set("uFogColor", fogColor_);
    lit_.Set("uFogRange", fogRange_);
    lit_.Set("uPointCount", pointCount_);
    if (pointCount_ > 0) {
        glUniform4fv(lit_.Uniform("uPointPosRange"), pointCount_, &pointPositionRange_[0].x);
        glUniform3fv(lit_.Uniform("uPointColor"), pointCount_, &pointColor_[0].x);
    }
    const GLint uModel = lit_.Uniform("uModel");
    const GLint uNormal = lit_.Uniform("uNormalMatrix");
    const GLint uColor = lit_.Uniform("uColor");
    const GLint uUseTint = lit_.Uniform("uUseTint");
    const GLint uEmission = lit_.Uniform("uEmission");
    const GLint uGlow = lit_.Uniform("uGlow");
    glBindVertexArray(vao_);
    for (const DrawItem& item : items_) {
        glUniform4fv(uColor, 1, &item.color.x);
        glUniform1i(uUseTint, IsPlainWhite(item.color) ? 0 : 1);
        glUniform3fv(uEmission, 1, &item.emission.x);
        glUniform1f(uGlow, item.glow);
        for (const GpuPart& part : item.model->parts) {
            const glm::mat4 m = PartMatrix(item, part);
            const glm::mat3 n = glm::inverseTranspose(glm::mat3(m));
            glUniformMatrix4fv(uModel, 1, GL_FALSE, &m[0][0]);
            glUniformMatrix3fv(uNormal, 1, GL_FALSE, &n[0][0]);
            glDrawElementsBaseVertex(GL_TRIANGLES, part.indexCount, GL_UNSIGNED_INT,
                                     reinterpret_cast<void*>(part.firstIndex * sizeof(uint32_t)), part.baseVertex);
            ++stats_.drawCalls;
        }
    }
}

void SceneRenderer::DrawShadows(const glm::mat4& viewProjection) {
    quadScratch_.clear();
    for (const DrawItem& item : items_) {
        if (!item.model->creature) continue;
        // The body's lift tells how high the creature is off its feet: the shadow shrinks and fades.
        float lift = 0.0f;
        if (item.animation) lift = item.animation->PartMatrix(assets::PartRole::Body, glm::vec3(0.0f))[3].y;
        const float shrink = 1.0f / (1.0f + std::max(lift, 0.0f) * 2.0f);
        const glm::vec3 center = glm::vec3(item.world * glm::vec4(0.0f, 0.004f, -0.02f, 1.0f));
        const glm::vec3 ax = glm::vec3(item.world * glm::vec4(0.36f * shrink, 0.0f, 0.0f, 0.0f));
        const glm::vec3 az = glm::vec3(item.world * glm::vec4(0.0f, 0.0f, 0.44f * shrink, 0.0f));
        const glm::vec4 c(0.25f, 0.17f, 0.12f, 0.32f * shrink);
        const glm::vec3 corners[4] = {center - ax - az, center + ax - az, center + ax + az, center - ax + az};
        const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k : {0, 1, 2, 0, 2, 3})
            quadScratch_.insert(quadScratch_.end(), {corners[k].x, corners[k].y, corners[k].z, uv[k].x, uv[k].y, c.r,
                                                     c.g, c.b, c.a});
    }
    if (quadScratch_.empty()) return;
    shadow_.Use();
    shadow_.Set("uViewProj", viewProjection);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2.0f, -2.0f);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadScratch_.size() * sizeof(float)), quadScratch_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quadScratch_.size() / kQuadFloats));
    ++stats_.drawCalls;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

void SceneRenderer::DrawOutlines(const glm::mat4& viewProjection, const glm::mat4& /*view*/) {
    outline_.Use();
    outline_.Set("uViewProj", viewProjection);
    const GLint uModel = outline_.Uniform("uModel");
    const GLint uWidth = outline_.Uniform("uWidth");
    const GLint uColor = outline_.Uniform("uOutlineColor");
    glCullFace(GL_FRONT);  // the enlarged hull's back faces only: a rim around the silhouette
    glBindVertexArray(vao_);
    for (const DrawItem& item : items_) {
        if (item.outline <= 0.0f && item.glow <= 0.0f) continue;
        const float width = std::max(item.outline, 0.0f) + item.glow * 0.03f;
        const glm::vec4 color = glm::mix(kOutlineColor, kHintOutlineColor, std::clamp(item.glow * 1.4f, 0.0f, 1.0f));
        glUniform1f(uWidth, width);
        glUniform4fv(uColor, 1, &color.x);
        for (const GpuPart& part : item.model->parts) {
            if (!part.tinted) continue;
            const glm::mat4 m = PartMatrix(item, part);
            glUniformMatrix4fv(uModel, 1, GL_FALSE, &m[0][0]);
            glDrawElementsBaseVertex(GL_TRIANGLES, part.indexCount, GL_UNSIGNED_INT,
                                     reinterpret_cast<void*>(part.firstIndex * sizeof(uint32_t)), part.baseVertex);
            ++stats_.drawCalls;
        }
    }
    glCullFace(GL_BACK);
}

void SceneRenderer::UpdateParticles(engine::World& world, float dt) {
    world.ForEachObjectOfType<engine::ParticleSystem>(
        [&](engine::ParticleSystem& ps) {
            Emitter& e = emitters_[&ps];
            if (e.system.get() != &ps) e = Emitter{engine::Ref<engine::ParticleSystem>(&ps), 0, 0, false, {}};
            const uint64_t emitted = ps.emittedCount();
            // Newly emitted particles follow the engine's own count, bursts included; a system seen for
            // the first time shows the particles it has out.
            uint64_t fresh = e.primed ? emitted - std::min(emitted, e.seenEmitted)
                                      : static_cast<uint64_t>(std::max(ps.particleCount(), 0));
            e.primed = true;
            e.seenEmitted = emitted;
            if (!ps.gameObject().activeInHierarchy()) fresh = 0;
            const glm::vec3 origin = ps.transform().position();
            const float scale = std::max(ps.transform().lossyScale().x, 0.05f);
            for (uint64_t i = 0; i < fresh && e.particles.size() < kMaxParticlesPerEmitter; ++i) {
                const uint32_t s = ++e.seed * 2654435761u + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&ps));
                const float a = Hash01(s) * 6.2831853f;
                const float up = Hash01(s + 1);
                const float speed = 0.4f + 0.8f * Hash01(s + 2);
                Particle p;
                p.position = origin;
                p.velocity = glm::vec3(std::cos(a) * speed * 0.8f, 0.6f + up * 1.0f, std::sin(a) * speed * 0.8f) * scale;
                p.age = 0.0f;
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
            p.age += dt;
            p.velocity.y -= 0.6f * dt;
            p.velocity *= std::exp(-1.2f * dt);
            p.position += p.velocity * dt;
        }
        e.particles.erase(std::remove_if(e.particles.begin(), e.particles.end(),
                                         [](const Particle& p) { return p.age >= p.life; }),
                          e.particles.end());
        if (!e.system && e.particles.empty()) it = emitters_.erase(it);
        else ++it;
    }
}

bool SceneRenderer::HasLiveParticles() const {
    for (const auto& [key, e] : emitters_)
        if (!e.particles.empty()) return true;
    return false;
}

void SceneRenderer::DrawParticles(const glm::mat4& viewProjection, const glm::mat4& view) {
    const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
    const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
    quadScratch_.clear();
    for (const auto& [key, e] : emitters_) {
        for (const Particle& p : e.particles) {
            const float u = p.age / p.life;
            const float size = p.size * (1.0f - 0.6f * u) * 0.5f;
            glm::vec4 c = p.color;
            c.a *= (1.0f - u) * std::min(1.0f, u * 8.0f + 0.2f);
            const glm::vec3 corners[4] = {p.position + (-right - up) * size, p.position + (right - up) * size,
                                          p.position + (right + up) * size, p.position + (-right + up) * size};
            const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k : {0, 1, 2, 0, 2, 3})
                quadScratch_.insert(quadScratch_.end(), {corners[k].x, corners[k].y, corners[k].z, uv[k].x, uv[k].y,
                                                         c.r, c.g, c.b, c.a});
            ++stats_.particles;
        }
    }
    if (quadScratch_.empty()) return;
    particle_.Use();
    particle_.Set("uViewProj", viewProjection);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadScratch_.size() * sizeof(float)), quadScratch_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quadScratch_.size() / kQuadFloats));
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace platform
