// SceneRenderer: draws the world's 3D scene with OpenGL 3.3 core, seen through Camera::main().
//
// Sections of SceneRenderer.cpp:
//   shaders       lit meshes, outline hulls, blob shadows, particles, sky
//   models        the procedural models packed into one vertex and one index buffer, three levels
//                 of detail each
//   draw list     MeshRenderers gathered per frame with their materials and animation, then cut
//                 into batches: one instanced draw per static model, one draw per animated one
//   passes        the backdrop (everything but the creatures: opaque near to far, the shadows
//                 of creatures standing still, sky, outlines), then the creatures (opaque, their
//                 other shadows, outlines) and particles
//
// The backdrop is drawn into a target of its own and kept: a frame starts from a copy of it,
// colour and depth, and draws only what moves. A creature's shadow counts as still once it has not
// changed for a while (the idle sway never lifts it). Where a still object changes, comes or goes,
// or a shadow joins or leaves it, the backdrop is drawn again in those rectangles only; a new
// camera, light or screen size draws it whole.
// A board's tiles, tunnels, portal and ground are most of the screen's pixels, and software GL
// pays for every one of them; a copy costs a fraction of that. The frame is drawn into a target
// too and put on the window at the end as one screen-filling textured quad. A window bigger than
// the largest texture the GL can draw into gets targets of the largest size that fits (the same
// shape), stretched onto it: the window itself never needs a depth buffer. Where no target can be
// made at all, everything is drawn straight to the window every frame.
//
// The finished frame is kept from one drawn frame to the next, with the overlay (the UI) drawn
// into it. Only the rectangles where something changed are drawn again: there the backdrop is
// copied back and everything that covers them (creatures, shadows, sparks, the UI) is drawn,
// clipped to them. What changed: a creature whose pose, place, colour or detail changed (the
// rectangle it covered and the one it covers now), a moving shadow, the sparks, the backdrop's
// changed rectangles, and the parts of the overlay that differ from the last frame. A new size or
// a first frame draws the frame whole. With software GL, a window that keeps its picture between
// frames (checked as it runs, see Present) gets only those rectangles too.
//
// Rules it draws by:
//  - The camera's matrices are left-handed with depth -1..1; models are wound counter-clockwise in
//    right-handed maths, so on screen their front faces are clockwise (glFrontFace(GL_CW)).
//  - Light: the scene's first directional Light (or a soft default from the upper left), plus up to
//    eight point Lights, with a sky/ground ambient term, worked out per vertex.
//  - Material: colour tints the model's tinted parts (plain white keeps the model's own colours);
//    "_EmissionColor" glows on them; a material with "_OutlineWidth" gets an enlarged back-face hull
//    of that width × kOutlineScale model units around its silhouette parts.
//  - A mesh name the models do not know draws the unit box, with one warning per name; "Particle"
//    draws nothing (the particle pass shows particle systems).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sdl/Gl.h"
#include <glm/glm.hpp>

#include "engine/Camera.h"
#include "engine/World.h"
#include "platform/assets/Models.h"
#include "platform/sdl/AnimationBook.h"
#include "platform/sdl/DirtyRegion.h"
#include "platform/sdl/GlUtil.h"

namespace platform {

class SceneRenderer {
public:
    // Outline widths the dinosaurs use (0.0004 and 0.0007) become about 0.03 and 0.055 model units:
    // one and a half to three pixels for a board that fills a phone-sized window.
    static constexpr float kOutlineScale = 80.0f;
    // Objects smaller than these on screen are drawn with the light models, then the tiny ones.
    static constexpr float kLightDetailPixels = 140.0f;
    static constexpr float kTinyDetailPixels = 80.0f;

    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool Initialize();  // needs a current GL 3.3 context; false (logged) when shaders fail
    // Whether the scene is drawn off screen for a window of this size (the targets are made if
    // need be); when false, it is drawn straight to the window (which has a depth buffer of its
    // own for that only when it was opened so). Targets that cannot be made at one size are tried
    // again at the next size.
    bool DrawsOffScreen(int width, int height);
    // Never off screen, as where the GL cannot do it.
    void DrawStraightToTheWindow() { straightOnly_ = true; }
    // The largest target side to use, below the GL's own (0: the GL's own). As a GL with small
    // textures would have it.
    void LimitTargetSize(int side) { targetLimit_ = side; }
    // The size the scene is drawn at for a window of this size: the window's own, or scaled down
    // to the largest target, keeping its shape.
    void TargetSizeFor(int width, int height, int& targetWidth, int& targetHeight);
    // What is drawn over the scene: the UI. Prepare takes this frame's picture of it; AddChanges
    // marks where it differs from the one last committed; Draw draws it into the bound target,
    // clipped to a rectangle (null: whole); Commit keeps this frame's as the one in the frame.
    class Overlay {
    public:
        virtual ~Overlay() = default;
        virtual void Prepare(int width, int height) = 0;
        virtual void AddChanges(DirtyRegion& region) = 0;
        virtual void Draw(const PixelRect* clip) = 0;
        virtual void Commit() = 0;
    };
    // Draws the scene and puts it on the window. With an overlay, true when it was drawn into the
    // frame too; false when the caller has to draw it onto the window after (straight drawing, a
    // stretched frame).
    bool Draw(engine::World& world, const AnimationBook& animations, int width, int height, float dt,
              Overlay* overlay = nullptr);
    // Every frame drawn whole, never only its changed rectangles: the picture to check them by.
    void DrawWholeFrames(bool whole) { wholeFrames_ = whole; }
    // The window lost or may have lost what was put on it (resized, shown again, made fullscreen):
    // the next frame goes onto it whole.
    void ForgetWindow() { windowStale_ = true; }
    // Software GL: putting a whole frame on the window costs a few milliseconds, so where the
    // window keeps its picture between frames (checked now and then, never assumed) only what
    // changed is put on it. Off: always whole.
    void PutOnlyChangesOnWindow(bool on) { presentChanges_ = on; }
    // Whether the last frames were put on the window only where they changed.
    bool PresentsChanges() const { return windowKept_ == KeptWindow::Kept; }
    // The most rectangles one frame is drawn again in; each is a pass over everything in it.
    static constexpr int kMaxPasses = 4;

    // Per-frame figures, for the stats overlay and the benchmarks.
    struct Stats {
        int meshes = 0;
        int drawCalls = 0;
        int particles = 0;
        int passes = 0;             // rectangles drawn again (1 when whole)
        long long passPixels = 0;   // their pixels
    };
    const Stats& stats() const { return stats_; }
    bool HasLiveParticles() const;

private:
    struct GpuPart {
        size_t firstIndex = 0;
        GLsizei indexCount = 0;
        size_t outlineFirstIndex = 0;  // its silhouette triangles only
        GLsizei outlineCount = 0;
        assets::PartRole role = assets::PartRole::Static;
        glm::vec3 pivot{0.0f};
    };
    struct GpuModel {
        GLint baseVertex = 0;
        std::vector<GpuPart> parts;
        bool creature = false;  // a dinosaur: blob shadow, animated parts
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    };
    struct GpuModelSet {
        GpuModel full, light, tiny;
    };
    struct DrawItem {
        const void* owner;  // its MeshRenderer, to follow it from frame to frame
        const GpuModel* model;
        glm::mat4 world;
        glm::vec4 color;
        glm::vec3 emission;
        float outline;  // model units; < 0: none
        float glow;
        const assets::CreatureAnimation* animation;
        float sortDepth;  // near first, so hidden pixels fail the depth test before shading
        bool moving;      // a creature: drawn every frame, never kept in the backdrop
        PixelRect screen; // its pixels, pose and outline included
        uint64_t key;     // its shape, place and colours as drawn
    };
    // An off-screen colour (texture) and depth target the size of the window's drawable.
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    // One instanced draw: one part of one model, for every item that shows that model; each
    // instance carries the part's world matrix with the item's pose applied.
    struct Batch {
        const GpuModel* model;
        const GpuPart* part;
        int firstInstance;
        int count;
    };
    struct Particle {
        glm::vec3 position, velocity;
        float age, life, size;
        glm::vec4 color;
    };
    struct Emitter {
        engine::Ref<engine::ParticleSystem> system;
        uint64_t seenEmitted = 0;
        uint32_t seed = 0;
        uint32_t salt = 0;  // from the order emitters appeared in
        bool primed = false;
        std::vector<Particle> particles;
    };

    void UploadModels();
    const GpuModelSet& ModelFor(const std::string& name);
    // pixelsAtUnitDepth: screen pixels that one scene unit covers at depth 1 (for picking detail).
    void Gather(engine::World& world, const AnimationBook& animations, const glm::mat4& view, float pixelsAtUnitDepth);
    // Batches of the moving items or of the still ones.
    // Batches of the moving items or of the still ones (only those over `clip`, when given).
    void BuildBatches(bool moving, bool outlines, std::vector<Batch>& out, const PixelRect* clip = nullptr);
    // The items' screen rectangles and keys.
    void MeasureItems(const glm::mat4& viewProjection, int width, int height);
    // Still items as kept in the backdrop, or moving ones as last drawn, each with its key and rectangle.
    struct Tracked {
        uint64_t key = 0;
        PixelRect rect;
        uint64_t seen = 0;
    };
    struct Tracker {
        std::unordered_map<const void*, Tracked> items;
        uint64_t frame = 0;
    };
    // Marks where the moving (or the still) items changed, came or went since the last frame,
    // and the given shadow quads; remembers this frame's for the next.
    void MarkTracked(Tracker& tracker, bool moving, const std::vector<float>& shadowQuads, DirtyRegion& region,
                     const glm::mat4& viewProjection, int width, int height);
    PixelRect ScreenRect(const glm::mat4& viewProjection, const float* worldQuad, size_t corners, int width, int height) const;
    // Marks what moved since the last drawn frame (creatures, moving shadows, sparks).
    void MarkChanges(DirtyRegion& region, const glm::mat4& view, const glm::mat4& viewProjection, int width, int height);
    // The frame's passes: the backdrop copied back over each rectangle, then what moves, and the overlay.
    void DrawPass(const PixelRect& rect, const std::vector<Batch>& batches, const std::vector<Batch>& outlines,
                  const glm::mat4& viewProjection, glm::vec3 cameraPosition, Overlay* overlay, int width, int height);
    // Puts the frame on the window: only the rectangles drawn again when the window is known to
    // keep what was put on it, else all of it.
    void Present(int width, int height, int drawW, int drawH, bool partial);
    // Whether the window's back buffer still holds the last frame put on it after a swap, checked
    // with a one-bit mark on its corner pixel (see MarkKeptWindowCheck).
    void CheckKeptWindow();
    void MarkKeptWindowCheck();
    // True when both targets are there at this size (made or remade as needed).
    bool EnsureTargets(int width, int height);
    void ReleaseTargets();
    // Everything the kept backdrop depends on, as exact bit patterns.
    void MakeBackdropKey(const glm::mat4& viewProjection, glm::vec3 cameraPosition, const glm::vec4& background,
                         int width, int height);
    void DrawBatches(const std::vector<Batch>& batches, bool outlines);
    void SetupLights(engine::World& world, glm::vec3 cameraPosition);
    void DrawSky(const glm::vec4& background);
    bool GroundFillsView(const engine::Camera& camera) const;
    void DrawOpaque(const std::vector<Batch>& batches, const glm::mat4& viewProjection, glm::vec3 cameraPosition);
    // The creatures' blob shadows as quads, split into still and moving ones.
    void MakeShadows();
    void DrawShadows(const glm::mat4& viewProjection, size_t firstFloat, size_t floats);
    void DrawOutlines(const std::vector<Batch>& batches, const glm::mat4& viewProjection);
    void UpdateParticles(engine::World& world, float dt);
    static void ParticleCorners(const Particle& p, const glm::mat4& view, glm::vec3 corners[4]);
    void AddParticleQuads(const glm::mat4& view);
    void DrawParticles(const glm::mat4& viewProjection);

    gl::Program lit_, outline_, shadow_, particle_, sky_, present_;
    bool presentReady_ = false;
    GLuint presentVao_ = 0, presentVbo_ = 0;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, instanceVbo_ = 0;
    GLuint quadVao_ = 0, quadVbo_ = 0;  // shadows and particles, rebuilt each frame
    GLuint emptyVao_ = 0;               // the sky's full-screen triangle
    std::unordered_map<std::string, GpuModelSet> models_;
    std::set<std::string> warnedMeshes_;
    std::vector<DrawItem> items_;
    std::vector<float> instances_;  // the instance records of this frame's batches
    std::vector<Batch> batches_, outlineBatches_;                  // the moving items
    Target frame_, backdrop_;
    bool straightOnly_ = false;             // never off screen: draw straight to the window
    int failedWidth_ = 0, failedHeight_ = 0;  // the size the targets could not be made at
    GLint maxTargetSize_ = 0;               // the largest texture and render buffer side
    int targetLimit_ = 0;                   // a smaller largest side, when asked for
    bool backdropKept_ = false;
    std::vector<uint32_t> backdropKey_, keptBackdropKey_;
    // A shadow exactly unchanged for this many frames counts as still.
    static constexpr int kStillShadowFrames = 20;
    struct ShadowTrack {
        float quad[6 * 9];  // six corners of nine floats, as drawn
        int stillFrames = 0;
        uint64_t seen = 0;
    };
    std::unordered_map<const void*, ShadowTrack> shadowTracks_;
    uint64_t shadowFrame_ = 0;
    std::vector<float> stillShadows_, movingShadows_;  // quadScratch_ holds them, then the particles
    std::unordered_map<const engine::ParticleSystem*, Emitter> emitters_;
    uint32_t emittersSeen_ = 0;
    std::vector<float> quadScratch_;
    Stats stats_;
    bool wholeFrames_ = false;
    bool frameKept_ = false;  // frame_ holds the last drawn frame, overlay included
    Tracker moving_, still_;  // the moving items as last drawn, the still ones as in the backdrop
    std::vector<float> shadowChanges_;        // world quads of moving shadows that changed or went
    std::vector<PixelRect> lastParticleRects_;
    struct Pass {
        PixelRect rect;
        std::vector<Batch> batches, outlines;
    };
    std::vector<Pass> passes_, backdropPasses_;
    std::vector<float> stillShadowChanges_;  // world quads of shadows that joined or left the backdrop
    // The window's picture between frames.
    enum class KeptWindow { Unknown, Kept };
    KeptWindow windowKept_ = KeptWindow::Unknown;
    bool presentChanges_ = false;   // asked for, and software GL
    bool windowStale_ = true;       // the next present is whole
    int keptChecks_ = 0;            // checks in a row the window passed
    long long framesToCheck_ = 0;   // frames until the next check
    bool checkPending_ = false;     // a mark is on the window's corner, to be read next frame
    unsigned char mark_[4] = {};    // what the corner holds if the window kept it (blue, green, red)
    bool restoreCorner_ = false;    // the corner pixel goes on the window again this frame
    static constexpr int kChecksToTrust = 3;
    static constexpr long long kFramesBetweenChecks = 120;

    // Lights and fog of this frame.
    glm::vec3 lightDirection_{0.0f, -1.0f, 0.0f};
    glm::vec3 lightColor_{1.0f};
    int pointCount_ = 0;
    glm::vec4 pointPositionRange_[8]{};
    glm::vec3 pointColor_[8]{};
    glm::vec3 fogColor_{1.0f};
    glm::vec2 fogRange_{20.0f, 60.0f};
    float horizon_ = -1.0f;
};

}  // namespace platform
