// Sections: helpers (process clock, window size text, frame change signature) - Window (SDL, GL,
// ImGui, renderers, sound) - events - the two entry points.
#include "platform/sdl/SdlPlatform.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include "platform/sdl/Gl.h"
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "engine/Background.h"
#include "engine/Log.h"
#include "engine/Rendering.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "platform/sdl/AnimationBook.h"
#include "platform/sdl/FrameTimes.h"
#include "platform/sdl/GlUtil.h"
#include "platform/sdl/MixerAudio.h"
#include "platform/sdl/Png.h"
#include "platform/sdl/RealWindowSize.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/UiRenderer.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// helpers

// Seconds since this process started, from /proc (Linux); negative when unknown.
[[maybe_unused]] double SecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::ifstream uptimeFile("/proc/uptime");
    std::string text;
    double uptime = 0.0;
    if (!std::getline(stat, text) || !(uptimeFile >> uptime)) return -1.0;
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1.0;
    // Fields after the command name; starttime is field 22 overall, the 20th after ')'.
    size_t pos = close + 2;
    for (int field = 3; field < 22 && pos != std::string::npos; ++field) pos = text.find(' ', pos) + 1;
    if (pos == std::string::npos || pos == 0) return -1.0;
    const double start = std::strtod(text.c_str() + pos, nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return uptime - start;
}

[[maybe_unused]] double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Software GL starts one rasterizer thread per core, and at a phone-sized window those threads
// spend more CPU handing tiles to each other than drawing them: a phone-sized window is drawn on
// the game's own thread (no handing over at all, and 60 frames a second with room to spare), a
// bigger one gets a thread per phone-sized share of pixels. Read once, when the GL driver loads
// (at window creation); a value the player set wins, and hardware GL never reads it.
void ChooseSoftwareRasterThreads(const WindowOptions& options, bool forScreenshot) {
    if (std::getenv("LP_NUM_THREADS")) return;
    double pixels = static_cast<double>(options.width) * static_cast<double>(options.height);
    SDL_DisplayMode desktop{};
    if (options.fullscreen && !forScreenshot && SDL_GetDesktopDisplayMode(0, &desktop) == 0)
        pixels = static_cast<double>(desktop.w) * static_cast<double>(desktop.h);
    constexpr double kPixelsPerThread = 540.0 * 960.0 * 1.1;
    const int shares = static_cast<int>(std::ceil(pixels / kPixelsPerThread));
    const int threads = shares <= 1 ? 0 : std::min(shares, 4);
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

// A cheap fingerprint of everything that shows on screen. When it stays the same the window does
// not need to be drawn again: an idle menu costs next to nothing.
// The UI's shapes read no texture: software GL then skips a texture read for every pixel of the
// big translucent bars. A draw-list callback puts this shader in place of ImGui's own, with the
// same vertex layout (its attribute places are read from ImGui's shader at the first use); the
// texts go back to ImGui's shader through its reset callback.
class SolidUiShader {
public:
    static void Use(const ImDrawList*, const ImDrawCmd*) {
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        if (!program_ || (static_cast<GLuint>(current) != program_->id() && static_cast<GLuint>(current) != builtFor_))
            Build(static_cast<GLuint>(current));
        if (!program_) return;  // ImGui's own shader stays, reading the white texel
        program_->Use();
        const ImDrawData* d = ImGui::GetDrawData();
        const float l = d->DisplayPos.x, r = l + d->DisplaySize.x, t = d->DisplayPos.y, b = t + d->DisplaySize.y;
        const glm::mat4 ortho(glm::vec4(2.0f / (r - l), 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 2.0f / (t - b), 0.0f, 0.0f),
                              glm::vec4(0.0f, 0.0f, -1.0f, 0.0f), glm::vec4((r + l) / (l - r), (t + b) / (b - t), 0.0f, 1.0f));
        program_->Set("ProjMtx", ortho);
    }
    static void Release() {
        program_.reset();
        builtFor_ = 0;
        failed_ = false;
    }

private:
    static void Build(GLuint imgui) {
        program_.reset();
        builtFor_ = imgui;
        if (failed_ || imgui == 0) return;
        const GLint pos = glGetAttribLocation(imgui, "Position"), color = glGetAttribLocation(imgui, "Color");
        if (pos < 0 || color < 0) {
            failed_ = true;
            return;
        }
        char vertex[512];
        std::snprintf(vertex, sizeof vertex,
                      QL_GLSL_VERSION
                      "layout(location = %d) in vec2 Position;\n"
                      "layout(location = %d) in vec4 Color;\n"
                      "uniform mat4 ProjMtx;\n"
                      "out vec4 vColor;\n"
                      "void main() { vColor = Color; gl_Position = ProjMtx * vec4(Position, 0.0, 1.0); }\n",
                      pos, color);
        const char* fragment =
            QL_GLSL_VERSION
            "in vec4 vColor;\n"
            "layout(location = 0) out vec4 fragColor;\n"
            "void main() { fragColor = vColor; }\n";
        auto program = std::make_unique<gl::Program>();
        if (!program->Build("ui shapes", vertex, fragment)) {
            failed_ = true;
            return;
        }
        program_ = std::move(program);
    }
    static inline std::unique_ptr<gl::Program> program_;
    static inline GLuint builtFor_ = 0;
    static inline bool failed_ = false;
};

class ChangeSignature {
public:
    uint64_t Of(engine::World& world) {
        h_ = 1469598103934665603ull;
        emitted_ = 0;
        Mix(static_cast<uint64_t>(world.screenWidth()) << 32 | static_cast<uint32_t>(world.screenHeight()));
        for (const auto& object : world.objects()) {
            if (!object->activeInHierarchy()) continue;
            Mix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object.get())));
            const engine::Transform& t = object->transform();
            Mix(t.localPosition);
            Mix(glm::vec4(t.localRotation.x, t.localRotation.y, t.localRotation.z, t.localRotation.w));
            Mix(t.localScale);
            for (const auto& c : object->components()) {
                if (!c->enabled()) continue;
                if (auto* r = dynamic_cast<const engine::MeshRenderer*>(c.get())) {
                    const engine::Material& m = r->CurrentMaterial();
                    Mix(m.color);
                    for (const auto& [k, v] : m.floats) Mix(v);
                    for (const auto& [k, v] : m.colors) Mix(v);
                    Mix(static_cast<uint64_t>(std::hash<std::string>()(r->mesh)));
                } else if (auto* a = dynamic_cast<const engine::Animator*>(c.get())) {
                    Mix(a->version());
                } else if (auto* text = dynamic_cast<const engine::Text*>(c.get())) {
                    Mix(static_cast<uint64_t>(std::hash<std::string>()(text->text())));
                    Mix(text->DrawColor());
                    Mix(text->fontSize);
                    for (int i = 0; i < text->characterCount(); ++i) Mix(text->characterScale(i));
                } else if (auto* g = dynamic_cast<const engine::Graphic*>(c.get())) {
                    Mix(g->DrawColor());
                    // A filling bar (the level's clock) counts when its end moves a whole pixel.
                    if (auto* image = dynamic_cast<const engine::Image*>(g)) {
                        if (image->type == engine::ImageType::Filled) {
                            const engine::Rect r = image->GetDrawRect();
                            Mix(static_cast<uint64_t>(std::lround(r.x)) << 48 ^ static_cast<uint64_t>(std::lround(r.y)) << 32 ^
                                static_cast<uint64_t>(std::lround(r.xMax())) << 16 ^ static_cast<uint64_t>(std::lround(r.yMax())));
                        }
                    }
                } else if (auto* rt = dynamic_cast<const engine::RectTransform*>(c.get())) {
                    Mix(glm::vec4(rt->anchorMin, rt->anchorMax));
                    Mix(glm::vec4(rt->sizeDelta, rt->pivot));
                } else if (auto* group = dynamic_cast<const engine::CanvasGroup*>(c.get())) {
                    Mix(group->alpha);
                } else if (auto* ps = dynamic_cast<const engine::ParticleSystem*>(c.get())) {
                    emitted_ += ps->emittedCount();
                }
            }
        }
        return h_;
    }

    // Particles emitted so far by the systems Of saw: a steady emitter changes nothing else.
    uint64_t emitted() const { return emitted_; }

private:
    void Mix(uint64_t v) {
        h_ ^= v;
        h_ *= 1099511628211ull;
    }
    void Mix(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Mix(static_cast<uint64_t>(bits));
    }
    void Mix(const glm::vec3& v) {
        Mix(v.x);
        Mix(v.y);
        Mix(v.z);
    }
    void Mix(const glm::vec4& v) {
        Mix(v.x);
        Mix(v.y);
        Mix(v.z);
        Mix(v.w);
    }
    uint64_t h_ = 0;
    uint64_t emitted_ = 0;
};

// The UI drawn over the scene, into the kept frame: each of ImGui's draw commands with a
// fingerprint of what it draws (its vertices, texture, clip and the shader it is drawn with) and
// the pixels it covers. A command in this frame's UI and not in the last one drawn, or the other
// way round, marks its pixels as changed.
class UiOverlay : public SceneRenderer::Overlay {
public:
    void Prepare(int width, int height) override {
        width_ = width;
        height_ = height;
        current_.clear();
        const ImDrawData* d = ImGui::GetDrawData();
        if (!d || !d->Valid) return;
        for (int l = 0; l < d->CmdListsCount; ++l) {
            const ImDrawList* list = d->CmdLists[l];
            uint64_t shader = 0;  // the last callback before a command sets the shader it is drawn with
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                if (cmd.UserCallback) {
                    shader = reinterpret_cast<uintptr_t>(cmd.UserCallback) ^ reinterpret_cast<uintptr_t>(cmd.UserCallbackData);
                    continue;
                }
                if (cmd.ElemCount == 0) continue;
                uint64_t h = 1469598103934665603ull;
                auto mix = [&h](uint64_t v) {
                    h ^= v;
                    h *= 1099511628211ull;
                };
                auto bits = [](float f) { return static_cast<uint64_t>(std::bit_cast<uint32_t>(f)); };
                mix(shader);
                mix(reinterpret_cast<uintptr_t>(cmd.TextureId));
                mix(bits(cmd.ClipRect.x) | bits(cmd.ClipRect.y) << 32);
                mix(bits(cmd.ClipRect.z) | bits(cmd.ClipRect.w) << 32);
                float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
                for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                    const ImDrawVert& v = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])];
                    mix(bits(v.pos.x) | bits(v.pos.y) << 32);
                    mix(bits(v.uv.x) | bits(v.uv.y) << 32);
                    mix(v.col);
                    x0 = std::min(x0, v.pos.x);
                    y0 = std::min(y0, v.pos.y);
                    x1 = std::max(x1, v.pos.x);
                    y1 = std::max(y1, v.pos.y);
                }
                // Its pixels (top-left origin), within its clip, then the frame's bottom-left origin.
                x0 = std::max(x0, cmd.ClipRect.x);
                y0 = std::max(y0, cmd.ClipRect.y);
                x1 = std::min(x1, cmd.ClipRect.z);
                y1 = std::min(y1, cmd.ClipRect.w);
                PixelRect r;
                if (x1 > x0 && y1 > y0)
                    r = {static_cast<int>(std::floor(x0)) - 1, height - static_cast<int>(std::ceil(y1)) - 1,
                         static_cast<int>(std::ceil(x1)) + 1, height - static_cast<int>(std::floor(y0)) + 1};
                current_.push_back({h, r});
            }
        }
        std::sort(current_.begin(), current_.end(), [](const Command& a, const Command& b) { return a.hash < b.hash; });
    }

    void AddChanges(DirtyRegion& region) override {
        // The commands in one frame and not in the other (both sorted by fingerprint).
        size_t a = 0, b = 0;
        while (a < current_.size() || b < committed_.size()) {
            if (b == committed_.size() || (a < current_.size() && current_[a].hash < committed_[b].hash))
                region.Add(current_[a++].rect);
            else if (a == current_.size() || committed_[b].hash < current_[a].hash)
                region.Add(committed_[b++].rect);
            else {
                ++a;
                ++b;
            }
        }
    }

    void Draw(const PixelRect* clip) override {
        ImDrawData* d = ImGui::GetDrawData();
        if (!d || !d->Valid) return;
        if (!clip) {
            ImGui_ImplOpenGL3_RenderDrawData(d);
            return;
        }
        // Every command clipped to the rectangle as well (ImGui's clips are top-left based).
        const ImVec4 c(static_cast<float>(clip->x0), static_cast<float>(height_ - clip->y1), static_cast<float>(clip->x1),
                       static_cast<float>(height_ - clip->y0));
        saved_.clear();
        for (int l = 0; l < d->CmdListsCount; ++l)
            for (ImDrawCmd& cmd : d->CmdLists[l]->CmdBuffer) {
                saved_.push_back(cmd.ClipRect);
                ImVec4 r(std::max(cmd.ClipRect.x, c.x), std::max(cmd.ClipRect.y, c.y), std::min(cmd.ClipRect.z, c.z),
                         std::min(cmd.ClipRect.w, c.w));
                if (r.z <= r.x || r.w <= r.y) r = ImVec4(0, 0, 0, 0);  // drawn nowhere: skipped
                cmd.ClipRect = r;
            }
        ImGui_ImplOpenGL3_RenderDrawData(d);
        size_t i = 0;
        for (int l = 0; l < d->CmdListsCount; ++l)
            for (ImDrawCmd& cmd : d->CmdLists[l]->CmdBuffer) cmd.ClipRect = saved_[i++];
    }

    void Commit() override { committed_.swap(current_); }

private:
    struct Command {
        uint64_t hash;
        PixelRect rect;
    };
    int width_ = 0, height_ = 0;
    std::vector<Command> current_, committed_;
    std::vector<ImVec4> saved_;
};

// ---------------------------------------------------------------------------------------------
// Window

class Window {
public:
    ~Window() { Destroy(); }

    // The scene is drawn off screen and copied in, so the window needs no depth buffer of its
    // own (one costs software GL about 7 ms a frame at 540 x 960); where the GL cannot draw off
    // screen at all, the window opens again with one. A later size past the largest texture is
    // drawn into the largest targets that fit and stretched onto the window.
    bool Create(engine::World& world, const WindowOptions& options, bool forScreenshot) {
        if (!Open(world, options, forScreenshot, false)) return false;
        if (scene_->DrawsOffScreen(drawableW_, drawableH_)) return true;
        if (options.offScreen) engine::Log::Warning("Window: no off-screen drawing; the window opens again with a depth buffer");
        Destroy(true);
        return Open(world, options, forScreenshot, true);
    }

    bool Open(engine::World& world, const WindowOptions& options, bool forScreenshot, bool windowDepth) {
        const auto t0 = Clock::now();
        world_ = &world;
        // The fonts are baked on a thread of their own while the window and its GL open (tens of
        // milliseconds of start-up); nothing of ImGui is made until they are. The atlas as tall as
        // its glyphs need, not rounded up to a power of two (GL 3.3 takes any size): most of a
        // megabyte less.
        std::unique_ptr<ImFontAtlas, void (*)(ImFontAtlas*)> fonts(IM_NEW(ImFontAtlas)(),
                                                                    [](ImFontAtlas* a) { IM_DELETE(a); });
        fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
#ifdef __EMSCRIPTEN__
        // No threads in the browser: baked here, before the first scene.
        ui_.LoadFonts(*fonts);
        fonts->Build();
        std::thread baker;
#else
        std::thread baker([this, atlas = fonts.get()] {
            ui_.LoadFonts(*atlas);
            atlas->Build();
        });
#endif
        struct Join {
            std::thread& thread;
            ~Join() {
                if (thread.joinable()) thread.join();
            }
        } join{baker};
        if (!sdlStarted_ && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
            engine::Log::Error(std::string("Window: SDL cannot start video: ") + SDL_GetError());
            return false;
        }
        sdlStarted_ = true;
        ChooseSoftwareRasterThreads(options, forScreenshot);
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers come as touches only
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
#ifdef __EMSCRIPTEN__
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);  // WebGL 2
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, windowDepth ? 24 : 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);  // software GL: no multisampling
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen && !forScreenshot) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(options.width, 64), std::max(options.height, 64), flags);
        if (!window_) {
            engine::Log::Error(std::string("Window: cannot open a window: ") + SDL_GetError());
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            engine::Log::Error(std::string("Window: no OpenGL 3.3 core context: ") + SDL_GetError());
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        vsync_ = options.vsync && !forScreenshot && SDL_GL_SetSwapInterval(1) == 0;
        if (forScreenshot || !options.vsync) SDL_GL_SetSwapInterval(0);
        SDL_DisplayMode mode{};
        if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window_), 0), &mode) == 0 &&
            mode.refresh_rate > 0)
            refreshRate_ = mode.refresh_rate;

        const auto tContext = Clock::now();
        if (baker.joinable()) baker.join();
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        imguiStarted_ = true;
#ifdef __EMSCRIPTEN__
        const char* uiGlsl = "#version 300 es";
#else
        const char* uiGlsl = "#version 330 core";
#endif
        if (!ImGui_ImplOpenGL3_Init(uiGlsl)) {
            engine::Log::Error("Window: the UI drawing cannot start on this OpenGL");
            return false;
        }
        imguiGlStarted_ = true;
        // The UI drawing's GL objects come with a font texture in four bytes a texel; ours is one
        // byte a texel (white, the glyph in alpha), so its own small one goes at once.
        if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) {
            engine::Log::Error("Window: the UI drawing cannot make its GL objects");
            return false;
        }
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        // The baked atlas takes the place of the context's own, which held only ImGui's small font.
        IM_DELETE(io.Fonts);
        io.Fonts = fonts.release();
        UploadFontAtlas();
        const auto tFonts = Clock::now();
        scene_ = std::make_unique<SceneRenderer>();
        if (!options.offScreen) scene_->DrawStraightToTheWindow();
        scene_->LimitTargetSize(options.largestTarget);
        scene_->DrawWholeFrames(options.wholeFrames);
        // Software GL pays a few milliseconds for every whole frame put on the window; a GPU does
        // not, and reading its window back would stall it.
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string name = renderer ? renderer : "";
        const bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                              name.find("Software Rasterizer") != std::string::npos || name.find("swrast") != std::string::npos;
        scene_->PutOnlyChangesOnWindow(options.presentChanges && software && !options.wholeFrames);
        if (!scene_->Initialize()) return false;
        const auto tScene = Clock::now();
        if (options.audio) audio_.Open();
        auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::to_string(static_cast<int>(std::chrono::duration<double, std::milli>(b - a).count()));
        };
        engine::Log::Info("Window: ready in " + ms(t0, Clock::now()) + " ms (window and GL " + ms(t0, tContext) +
                          ", fonts " + ms(tContext, tFonts) + ", shaders and models " + ms(tFonts, tScene) +
                          ", sound " + ms(tScene, Clock::now()) + ")");
        showStats_ = options.showStats;
        UpdateScreenSize();
        return true;
    }

    // The baked glyphs as a one-channel texture read as (1, 1, 1, coverage): a quarter of the
    // memory of the four-channel atlas, in software GL's memory and ours. The CPU copy goes after.
    void UploadFontAtlas() {
        ImGuiIO& io = ImGui::GetIO();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
#if QL_GL_HAS_SWIZZLE
        io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
#else
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
#endif
        glGenTextures(1, &fontTexture_);
        glBindTexture(GL_TEXTURE_2D, fontTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
#if QL_GL_HAS_SWIZZLE
        const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
#else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
#endif
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(fontTexture_)));
        io.Fonts->ClearTexData();
        ui_.ReleaseFontFiles();

        // One opaque white texel for the shapes, read without filtering.
        glGenTextures(1, &solidTexture_);
        glBindTexture(GL_TEXTURE_2D, solidTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#if QL_GL_HAS_SWIZZLE
        const unsigned char white = 255;
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
#else
        const unsigned char white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
#endif
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        ui_.SetSolidTexture(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(solidTexture_)), &SolidUiShader::Use);
        // Thin lines as geometry: their textured form reads the atlas, which shapes no longer use.
        ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    }

    // keepDisplay: the window opens again at once, on the same display connection (a display
    // left with no client may reset and refuse the next one for a moment).
    void Destroy(bool keepDisplay = false) {
        audio_.Close();
        if (fontTexture_) glDeleteTextures(1, &fontTexture_);
        fontTexture_ = 0;
        if (solidTexture_) glDeleteTextures(1, &solidTexture_);
        solidTexture_ = 0;
        SolidUiShader::Release();
        if (imguiGlStarted_) ImGui_ImplOpenGL3_Shutdown();
        imguiGlStarted_ = false;
        if (imguiStarted_) ImGui::DestroyContext();
        imguiStarted_ = false;
        scene_.reset();  // its GL objects go while the context is still there
        if (context_) SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (sdlStarted_ && !keepDisplay) {
            SDL_Quit();
            sdlStarted_ = false;
        }
    }

    // --- events

    void PumpEvents(bool waitForOne, int timeoutMs) {
        SDL_Event e;
        if (waitForOne && SDL_WaitEventTimeout(&e, timeoutMs)) Handle(e);
#ifdef __EMSCRIPTEN__
        // A slow frame in the browser may bring a whole quick tap at once: the release waits for
        // the next frame, so the game sees the press first, as a tap needs.
        bool pressed = false;
        SDL_PumpEvents();
        while (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            const bool release = e.type == SDL_FINGERUP || e.type == SDL_MOUSEBUTTONUP;
            if (release && pressed) break;
            if (e.type == SDL_FINGERDOWN || e.type == SDL_MOUSEBUTTONDOWN) pressed = true;
            SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
            Handle(e);
        }
#else
        while (SDL_PollEvent(&e)) Handle(e);
        // A window manager grants a fullscreen or resize request a moment later, and SDL may
        // already believe the new size: watch the real one for a while after each change.
        if (Clock::now() < watchSizeUntil_) {
            int w = windowW_, h = windowH_;
            if (platform::RealWindowSize(window_, w, h) && (w != windowW_ || h != windowH_)) UpdateScreenSize(false);
        }
#endif
    }

    void Handle(const SDL_Event& e) {
        engine::InputState& input = world_->input();
        switch (e.type) {
            case SDL_QUIT:
                if (world_->AskToQuit()) quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused_ = true;
                        resumed_ = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused_ = false;
                        input.QueueFocusLost();  // the game may pause itself; it hears it when it runs again
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        minimized_ = true;
                        input.QueueFocusLost();
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        minimized_ = false;
                        resumed_ = true;
                        UpdateScreenSize();
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        UpdateScreenSize();
                        break;
                    default:
                        break;
                }
                // Sound holds while the game clock does.
                if (!focused_ || minimized_) audio_.Suspend();
                else audio_.Resume();
                dirty_ = true;
                if (scene_) scene_->ForgetWindow();
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F11 ||
                    ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))
                    ToggleFullscreen();
                else if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
                    input.QueueKey(engine::Key::Back);  // in play the pause screen; in the menu it closes, then quits
                else if (e.key.keysym.sym == SDLK_z && (e.key.keysym.mod & KMOD_CTRL))
                    input.QueueKey((e.key.keysym.mod & KMOD_SHIFT) ? engine::Key::Redo : engine::Key::Undo);
                else if (e.key.keysym.sym == SDLK_y && (e.key.keysym.mod & KMOD_CTRL))
                    input.QueueKey(engine::Key::Redo);
                break;
            case SDL_MOUSEWHEEL:
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                // Notches away from the player scroll up, whichever way the system flips them.
                input.QueueWheel(static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y));
                lastInput_ = Clock::now();
                dirty_ = true;
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                input.QueueMouseMove(FromWindowPoint(e.motion.x, e.motion.y));
                lastInput_ = Clock::now();
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                const int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                                   : e.button.button == SDL_BUTTON_RIGHT ? 1
                                   : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                          : -1;
                if (button >= 0)
                    input.QueueMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN, FromWindowPoint(e.button.x, e.button.y));
                lastInput_ = Clock::now();
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
#ifdef __EMSCRIPTEN__
                // One finger plays: a second one down at the same time is not heard at all.
                if (e.type == SDL_FINGERDOWN && !firstFinger_) firstFinger_ = e.tfinger.fingerId;
                if (!firstFinger_ || *firstFinger_ != e.tfinger.fingerId) break;
                if (e.type == SDL_FINGERUP) firstFinger_.reset();
#endif
                const glm::vec2 p{e.tfinger.x * static_cast<float>(drawableW_),
                                  (1.0f - e.tfinger.y) * static_cast<float>(drawableH_)};
                const engine::TouchPhase phase = e.type == SDL_FINGERDOWN   ? engine::TouchPhase::Began
                                                 : e.type == SDL_FINGERUP   ? engine::TouchPhase::Ended
                                                                            : engine::TouchPhase::Moved;
                input.QueueTouch(FingerId(e.tfinger.fingerId, phase), p, phase);
                lastInput_ = Clock::now();
                break;
            }
            default:
                break;
        }
    }

    // SDL finger ids are large numbers; the engine gets small ones, reused once a finger lifts.
    int FingerId(SDL_FingerID id, engine::TouchPhase phase) {
        auto it = fingers_.find(id);
        int small = 0;
        if (it == fingers_.end()) {
            std::vector<bool> used(fingers_.size() + 1, false);
            for (const auto& [k, v] : fingers_)
                if (static_cast<size_t>(v) < used.size()) used[static_cast<size_t>(v)] = true;
            while (used[static_cast<size_t>(small)]) ++small;
            fingers_[id] = small;
        } else {
            small = it->second;
        }
        if (phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Canceled) fingers_.erase(id);
        return small;
    }

    // Window points (top-left origin) to drawable pixels with the engine's bottom-left origin.
    glm::vec2 FromWindowPoint(int x, int y) const {
        const float sx = windowW_ > 0 ? static_cast<float>(drawableW_) / static_cast<float>(windowW_) : 1.0f;
        const float sy = windowH_ > 0 ? static_cast<float>(drawableH_) / static_cast<float>(windowH_) : 1.0f;
        return {(static_cast<float>(x) + 0.5f) * sx, static_cast<float>(drawableH_) - (static_cast<float>(y) + 0.5f) * sy};
    }

    void UpdateScreenSize(bool watch = true) {
        SDL_GetWindowSize(window_, &windowW_, &windowH_);
        SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
        // Draw for the size the window really has, not the one SDL asked for.
        int realW = windowW_, realH = windowH_;
        if (platform::RealWindowSize(window_, realW, realH) && (realW != windowW_ || realH != windowH_)) {
            const double sx = windowW_ > 0 ? static_cast<double>(drawableW_) / windowW_ : 1.0;
            const double sy = windowH_ > 0 ? static_cast<double>(drawableH_) / windowH_ : 1.0;
            windowW_ = realW;
            windowH_ = realH;
            drawableW_ = static_cast<int>(std::lround(realW * sx));
            drawableH_ = static_cast<int>(std::lround(realH * sy));
        }
        if (watch) watchSizeUntil_ = Clock::now() + std::chrono::seconds(2);
        if (drawableW_ > 0 && drawableH_ > 0) world_->SetScreenSize(drawableW_, drawableH_);
        dirty_ = true;
        if (scene_) scene_->ForgetWindow();
    }

    void ToggleFullscreen() {
        const bool isFull = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, isFull ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        UpdateScreenSize();
    }

    // --- drawing

    // spreadSteps: the idle dinosaurs of a big window or a big board step band by band, so no
    // frame draws all of them again (a frame at full rate draws one band); a phone-sized board
    // steps all at once, cheaper than bands on the whole. Never on a calm screen drawn every few
    // frames.
    void Render(float dt, bool spreadSteps = true) {
        constexpr long long kBigWindowPixels = 1500000;
        constexpr size_t kBigBoardAnimators = 100;
        spreadSteps = spreadSteps && (static_cast<long long>(drawableW_) * drawableH_ >= kBigWindowPixels ||
                                      animations_.size() >= kBigBoardAnimators);
        const auto t0 = Clock::now();
        animations_.Update(*world_, dt, spreadSteps);
        // The UI first: the scene renderer draws it into the kept frame where it changed.
        ImGui_ImplOpenGL3_NewFrame();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(static_cast<float>(drawableW_), static_cast<float>(drawableH_));
        io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
        io.DeltaTime = std::max(dt, 1e-4f);
        ImGui::NewFrame();
        ui_.Draw(*world_, animations_, drawableW_, drawableH_);
        if (showStats_) DrawStats();
        ImGui::Render();
        if (!scene_->Draw(*world_, animations_, drawableW_, drawableH_, dt, &overlay_))
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        lastRenderMs_ = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }

    void DrawStats() {
        char line[160];
        std::snprintf(line, sizeof line, "%.1f ms draw  %d meshes  %d calls  %d particles", lastRenderMs_,
                      scene_->stats().meshes, scene_->stats().drawCalls, scene_->stats().particles);
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        dl->AddRectFilled(ImVec2(4, 4), ImVec2(330, 24), IM_COL32(0, 0, 0, 140), 4.0f);
        dl->AddText(ImVec2(10, 7), IM_COL32(255, 255, 255, 255), line);
    }

    void Swap() { SDL_GL_SwapWindow(window_); }

    // Something on screen moves by itself (a stride, a jump, a pop-in): keep drawing.
    bool Busy() const { return animations_.Busy(); }
    // Sparks are in the air: they drift on their own, gently enough to be drawn at a lower rate
    // when nothing else moves.
    bool Sparkling() const { return scene_ && scene_->HasLiveParticles(); }

    bool ReadBackBuffer(std::vector<unsigned char>& rgb, int& w, int& h) {
        w = drawableW_;
        h = drawableH_;
        rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return glGetError() == GL_NO_ERROR;
    }

    engine::World* world_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLuint fontTexture_ = 0;
    GLuint solidTexture_ = 0;
    bool sdlStarted_ = false, imguiStarted_ = false, imguiGlStarted_ = false;
    bool vsync_ = false;
    int refreshRate_ = 60;
    int windowW_ = 0, windowH_ = 0, drawableW_ = 0, drawableH_ = 0;
    bool quit_ = false, focused_ = true, minimized_ = false, resumed_ = false, dirty_ = true;
    bool showStats_ = false;
    double lastRenderMs_ = 0.0;
    Clock::time_point lastInput_ = Clock::now();
    Clock::time_point watchSizeUntil_{};
    std::map<SDL_FingerID, int> fingers_;
#ifdef __EMSCRIPTEN__
    std::optional<SDL_FingerID> firstFinger_;  // the finger that plays, while it is down
#endif
    AnimationBook animations_;
    std::unique_ptr<SceneRenderer> scene_;
    UiRenderer ui_;
    UiOverlay overlay_;
    MixerAudio audio_;
};

}  // namespace

bool HasDisplay() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return true;
    // Only the drivers that the environment names are tried, so nothing falls back to drawing
    // nowhere and no other probe prints its own complaints.
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value && *value;
    };
    std::vector<const char*> drivers;
    if (named("WAYLAND_DISPLAY")) drivers.push_back("wayland");
    if (named("DISPLAY")) drivers.push_back("x11");
    for (const char* driver : drivers) {
        // The driver that answers stays up for the window (its SDL_Init then finds video started):
        // connecting to the display a second time costs start-up tens of milliseconds.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return false;
}

bool ParseWindowSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto number = [](const std::string& s, int& out) {
        if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::stoi(s);
        return true;
    };
    int w = 0, h = 0;
    if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

#ifdef __EMSCRIPTEN__
namespace {

// What the page reads for its figures: frames the browser asked for, frames the world ran, frames
// drawn, and the milliseconds spent in them (the page's only thread: all of the game's CPU).
struct BrowserStats {
    double callbacks = 0, ticks = 0, drawn = 0, busyMs = 0, firstDrawnAt = -1;
};
BrowserStats gBrowserStats;

// The browser calls Step once per display frame (requestAnimationFrame) and draws the canvas when
// it returns: the loop never blocks. The same rules as the desktop loop: dt clamped to kMaxStep,
// a still screen is not drawn again and the world then ticks on every third display frame, a calm
// screen is drawn on every third.
struct BrowserLoop {
    engine::World* world = nullptr;
    WindowOptions options;
    Window window;
    ChangeSignature signature;
    uint64_t lastSignature = 0, lastEmitted = 0;
    Clock::time_point last = Clock::now(), lastChange = Clock::now(), lastInputSeen = Clock::now();
    int frames = 0, sinceDrawn = 0, framesSinceChange = 6, skipped = 0;
    bool idle = false, throttled = false, ended = false, opened = false;
    float undrawnTime = 0.0f;
    double createdAt = 0.0;

    // The game's start before its first frame: the pieces of start-up work, a piece a page frame,
    // then the first scene. False while pieces are left.
    bool Open() {
        if (opened) return true;
        if (options.startStep && !options.startStep()) return false;
        const double t0 = emscripten_get_now();
        if (options.whenOpen) options.whenOpen(*world);
        opened = true;
        last = Clock::now();  // the start's frames are no game time
        engine::Log::Info("Window: first scene ready in " + std::to_string(static_cast<int>(emscripten_get_now() - createdAt)) +
                          " ms (its last piece " + std::to_string(static_cast<int>(emscripten_get_now() - t0)) + " ms)");
        return true;
    }

    // A still screen asks the browser for no display frames at all (each one costs the browser's
    // compositor even when nothing is drawn): the loop runs on a timer at the still screen's tick
    // rate instead, and goes back to the display's frames as soon as anything moves or is touched
    // (the page calls ql_web_wake on a touch, so the game sees it at once, as on the desktop).
    void Throttle(bool still, int tickFrames) {
        if (still == throttled) return;
        throttled = still;
        if (still) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 1000 * tickFrames / 60);
        else emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    }

    void Step() {
        const double t0 = emscripten_get_now();
        ++gBrowserStats.callbacks;
        if (!Open()) {
            // Heard (the first touch opens the sound) but not played: nothing is on screen yet.
            window.PumpEvents(false, 0);
            world->input().ClearQueue();
            gBrowserStats.busyMs += emscripten_get_now() - t0;
            return;
        }
        window.PumpEvents(false, 0);
        const auto now = Clock::now();
        const bool touched = window.lastInput_ != lastInputSeen;
        lastInputSeen = window.lastInput_;
        constexpr int kIdleTickFrames = 3;
        // Sliced work (the solver thinking) gets a slice every frame, even on a still screen.
        if (idle && !throttled && !touched && !window.dirty_ && !engine::SlicedWorkMark::AnyPending() &&
            ++skipped < kIdleTickFrames) {
            gBrowserStats.busyMs += emscripten_get_now() - t0;
            return;
        }
        skipped = 0;
        if (window.resumed_) {
            last = now;  // no jump in game time after the page was hidden
            window.resumed_ = false;
        }
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), kMaxStep);
        last = now;
        if (options.beforeFrame) options.beforeFrame(*world, frames);
        world->Frame(dt);
        ++gBrowserStats.ticks;
        if (world->IsQuitRequested()) {
            // A page cannot close itself: the loop ends and the page offers to start again.
            ended = true;
            emscripten_cancel_main_loop();
            EM_ASM({ if (Module.qlEnded) Module.qlEnded(); });
            return;
        }
        (void)world->TakeFullscreenRequest();  // the page's own button asks the browser
        constexpr double kIdleAfter = 1.5, kCalmAfter = 0.5;
        constexpr int kCalmDrawFrames = 3, kSparseChangeFrames = 6;
        const uint64_t sig = signature.Of(*world);
        const bool changed = sig != lastSignature;
        if ((changed && framesSinceChange < kSparseChangeFrames) || window.dirty_ || window.Busy()) lastChange = now;
        framesSinceChange = changed ? 0 : framesSinceChange + 1;
        lastSignature = sig;
        const bool sparkling = window.Sparkling() || signature.emitted() != lastEmitted;
        lastEmitted = signature.emitted();
        const double still = std::min(std::chrono::duration<double>(now - lastChange).count(),
                                      std::chrono::duration<double>(now - window.lastInput_).count());
        idle = still > kIdleAfter && !sparkling && !changed && !window.dirty_;
        Throttle(idle && !engine::SlicedWorkMark::AnyPending(), kIdleTickFrames);
        const bool calm = !idle && still > kCalmAfter && !changed && !window.dirty_ && ++sinceDrawn < kCalmDrawFrames;
        if (idle || calm) undrawnTime += world->deltaTime();
        if (idle) undrawnTime = 0.0f;
        if (!idle && !calm) {
            window.Render(world->deltaTime() + undrawnTime, still <= kCalmAfter);
            undrawnTime = 0.0f;
            sinceDrawn = 0;
            window.Swap();
            window.dirty_ = false;
            ++gBrowserStats.drawn;
            if (gBrowserStats.firstDrawnAt < 0) {
                gBrowserStats.firstDrawnAt = t0;
                engine::Log::Info("Window: first frame drawn");
                EM_ASM({ if (Module.qlFirstFrame) Module.qlFirstFrame(); });
            }
        }
        ++frames;
        gBrowserStats.busyMs += emscripten_get_now() - t0;
    }
};

void BrowserFrame(void* loop) { static_cast<BrowserLoop*>(loop)->Step(); }

BrowserLoop* gLoop = nullptr;

}  // namespace

// A touch, click or key on the page, after the browser has handed it to SDL: on a still screen the
// frame runs now rather than at the timer's next tick (the timer's frame then follows as usual).
extern "C" EMSCRIPTEN_KEEPALIVE void ql_web_wake() {
    if (gLoop && gLoop->throttled && !gLoop->ended) gLoop->Step();
}

extern "C" EMSCRIPTEN_KEEPALIVE double ql_web_stat(int which) {
    switch (which) {
        case 0: return gBrowserStats.callbacks;
        case 1: return gBrowserStats.ticks;
        case 2: return gBrowserStats.drawn;
        case 3: return gBrowserStats.busyMs;
        case 4: return gBrowserStats.firstDrawnAt;
        default: return 0;
    }
}

// The page's frame loop: the window opens, the first scene loads, and the browser calls each frame
// from then on. Never returns (the page runs until it is closed); the caller's stack stays.
int RunWindowed(engine::World& world, const WindowOptions& options) {
    world.MakeCurrent();
    auto* loop = new BrowserLoop();  // lives as long as the page
    gLoop = loop;
    loop->world = &world;
    loop->options = options;
    if (!loop->window.Create(world, options, false)) return 1;
    // The game's start (its sounds made a piece a frame, then the first scene), timed for the
    // page's figures.
    loop->createdAt = emscripten_get_now();
    EM_ASM({ window.qlWindowOpenAt = performance.now(); });
    loop->Open();
    emscripten_set_main_loop_arg(BrowserFrame, loop, 0, true);
    return 0;
}
#else
int RunWindowed(engine::World& world, const WindowOptions& options) {
    world.MakeCurrent();
    // Checked before the window opens: a bad path costs the player nothing but the message.
    FrameTimesFile frameLog;
    if (!options.frameTimesPath.empty() && !frameLog.Open(options.frameTimesPath)) {
        engine::Log::Error("Window: cannot write the frame times to " + options.frameTimesPath + ": " + std::strerror(errno));
        return 1;
    }
    Window window;
    if (!window.Create(world, options, false)) return 1;
    if (options.whenOpen) options.whenOpen(world);
    // A frame's line is written when the next frame starts (or the loop pauses or ends), so its
    // figures cover everything the frame cost: drawing, the swap and the wait for the display.
    long long loggedFrame = -1;
    auto loggedWall = Clock::now();
    double loggedCpu = 0.0;
    auto endLoggedFrame = [&](Clock::time_point wallNow, double cpuNow) {
        if (loggedFrame >= 0)
            frameLog.Add(loggedFrame, std::chrono::duration<double, std::milli>(wallNow - loggedWall).count(),
                         (cpuNow - loggedCpu) * 1000.0);
        loggedFrame = -1;
    };

    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / static_cast<double>(window.refreshRate_)));
    bool capFrames = !window.vsync_;
    auto last = Clock::now();
    auto nextDeadline = last;
    int frames = 0;
    int paced = 0;  // drawn frames counted while checking that vsync paces the loop
    auto paceStart = last;
    bool firstPresented = false;
    // Kept only for the stats overlay's summary, in a fixed ring.
    std::unique_ptr<FrameTimes> times = options.showStats ? std::make_unique<FrameTimes>() : nullptr;
    ChangeSignature signature;
    uint64_t lastSignature = 0;
    auto lastChange = last;
    constexpr double kIdleAfter = 1.5;  // seconds without any change before the window stops redrawing
    constexpr int kIdleTickFrames = 3;  // display frames per world tick while nothing changes
    // Once nothing but the idle breathing and drifting sparks has moved for a moment, only every
    // third display frame is drawn: both move a pixel or less between drawn frames. The world
    // still ticks every frame, and any change or touch draws at the full rate at once.
    constexpr double kCalmAfter = 0.5;
    constexpr int kCalmDrawFrames = 3;
    uint64_t lastEmitted = 0;
    int sinceDrawn = 0;
    constexpr int kSparseChangeFrames = 6;  // changes further apart than this are not movement
    int framesSinceChange = kSparseChangeFrames;
    float undrawnTime = 0.0f;  // game time of the frames not drawn since the last drawn one

    while (!window.quit_) {
        const bool paused = !window.focused_ || window.minimized_;
        window.PumpEvents(paused, 100);
        if (window.quit_) break;
        const auto now = Clock::now();
        if (paused) {
            // The game clock stands still: no World::Frame until the focus comes back.
            if (frameLog.IsOpen()) endLoggedFrame(now, ProcessCpuSeconds());
            last = now;
            if (window.dirty_ && !window.minimized_) {
                window.Render(0.0f);
                window.Swap();
                window.dirty_ = false;
            }
            continue;
        }
        if (window.resumed_) {
            last = now;  // no jump in game time after the pause
            window.resumed_ = false;
        }
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), kMaxStep);
        last = now;

        const double cpu0 = times || frameLog.IsOpen() ? ProcessCpuSeconds() : 0.0;
        const auto wall0 = Clock::now();
        if (frameLog.IsOpen()) {
            endLoggedFrame(wall0, cpu0);
            loggedFrame = frames;
            loggedWall = wall0;
            loggedCpu = cpu0;
        }
        if (options.beforeFrame) options.beforeFrame(world, frames);
        world.Frame(dt);
        if (world.IsQuitRequested()) break;
        if (const int fullscreen = world.TakeFullscreenRequest(); fullscreen >= 0 &&
            ((SDL_GetWindowFlags(window.window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) != (fullscreen == 1))
            window.ToggleFullscreen();  // the settings screen's choice
        const uint64_t sig = signature.Of(world);
        // A change now and then (the clock's digits, its bar moving a pixel) is drawn at once but
        // leaves a calm screen calm; changes on frames close together are movement.
        const bool changed = sig != lastSignature;
        bool mustDraw = changed;
        if ((changed && framesSinceChange < kSparseChangeFrames) || window.dirty_ || window.Busy()) lastChange = now;
        framesSinceChange = changed ? 0 : framesSinceChange + 1;
        lastSignature = sig;
        const bool sparkling = window.Sparkling() || signature.emitted() != lastEmitted;
        lastEmitted = signature.emitted();
        const double still = std::min(std::chrono::duration<double>(now - lastChange).count(),
                                      std::chrono::duration<double>(now - window.lastInput_).count());
        // Nothing moved, nothing was touched: the picture on screen is still right.
        const bool idle = still > kIdleAfter && !sparkling && !mustDraw;
        const bool calm = !idle && still > kCalmAfter && !mustDraw && ++sinceDrawn < kCalmDrawFrames;
        if (idle || calm) undrawnTime += world.deltaTime();
        if (idle) undrawnTime = 0.0f;  // a still screen has nothing to catch up on
        if (!idle && !calm) {
            // Game time: a paused level's sparks and walks stand still; frames not drawn are caught up.
            window.Render(world.deltaTime() + undrawnTime, still <= kCalmAfter);
            undrawnTime = 0.0f;
            sinceDrawn = 0;
            if (times) {
                glFinish();
                times->Add((ProcessCpuSeconds() - cpu0) * 1000.0,
                           std::chrono::duration<double, std::milli>(Clock::now() - wall0).count());
            }
            window.Swap();
            window.dirty_ = false;
            if (!firstPresented) {
                firstPresented = true;
                const double since = SecondsSinceProcessStart();
                if (since >= 0.0)
                    engine::Log::Info("Window: first frame presented " + std::to_string(since) + " s after start (" +
                                      std::to_string(static_cast<int>(window.lastRenderMs_)) + " ms to draw it)");
            }
            // With vsync the swap waits; check once, over 60 frames after the first, that it really
            // does, else pace the loop ourselves.
            if (!capFrames && paced >= 0) {
                if (++paced == 1) paceStart = Clock::now();
                if (paced == 61) {
                    if ((Clock::now() - paceStart) / 60 < period * 6 / 10) {
                        capFrames = true;
                        engine::Log::Info("Window: vsync is not pacing frames; capping at the display rate");
                    }
                    paced = -1;
                }
            }
        } else if (paced > 0) {
            paced = 0;  // undrawn frames say nothing about vsync: count again from the next drawn one
        }
        ++frames;
        if (options.frames >= 0 && frames >= options.frames) break;

        if (idle) {
            // A still screen needs no tick every display frame: the world ticks at a third of the
            // rate until something moves, and any input ends the wait at once.
            const auto wake = Clock::now() + period * kIdleTickFrames;
            const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count());
            SDL_Event e;
            if (ms > 0 && SDL_WaitEventTimeout(&e, ms)) window.Handle(e);
            nextDeadline = Clock::now();
        } else if (capFrames || calm) {
            // An undrawn frame has no swap to wait on.
            nextDeadline += period;
            const auto wake = Clock::now();
            if (nextDeadline < wake) nextDeadline = wake;
            std::this_thread::sleep_until(nextDeadline);
        } else {
            nextDeadline = Clock::now();
        }
    }
    if (frameLog.IsOpen()) {
        endLoggedFrame(Clock::now(), ProcessCpuSeconds());
        if (!frameLog.Close()) engine::Log::Warning("Window: some frame times did not reach " + options.frameTimesPath);
    }
    if (times && !times->empty()) {
        char line[200];
        std::snprintf(line, sizeof line, "Window: %d frames, %zu drawn; median per drawn frame %.2f ms CPU, %.2f ms wall",
                      frames, times->count(), times->MedianCpu(), times->MedianWall());
        engine::Log::Info(line);
        std::printf("%s\n", line);
    }
    return 0;
}
#endif

void ReturnBigBlocksToTheSystem() {
#ifndef __EMSCRIPTEN__  // the browser's heap only grows
    // Smaller than this, a block freed every frame (vertex data streamed to the GL) would be asked
    // of the system again every frame.
    constexpr int kBigBlock = 512 * 1024;
    mallopt(M_MMAP_THRESHOLD, kBigBlock);
    // A frame's drawing takes about a megabyte in small blocks off the top of the heap and frees it
    // at the end: that top is kept, or it is given back and asked for again every frame.
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
}

bool Screenshot(engine::World& world, const WindowOptions& options, const std::string& pngPath, int frames) {
    world.MakeCurrent();
    Window window;
    if (!window.Create(world, options, true)) return false;
    if (options.whenOpen) options.whenOpen(world);
    constexpr float kStep = 1.0f / 60.0f;
    frames = std::max(frames, 1);
    std::vector<unsigned char> pixels;
    int w = 0, h = 0;
    bool read = false;
    for (int i = 0; i < frames && !window.quit_; ++i) {
        window.PumpEvents(false, 0);
        if (options.beforeFrame) options.beforeFrame(world, i);
        world.Frame(kStep);
        window.Render(kStep);
        if (world.IsQuitRequested()) window.quit_ = true;
        if (i == frames - 1 || window.quit_) read = window.ReadBackBuffer(pixels, w, h);
        window.Swap();
    }
    if (!read && !window.ReadBackBuffer(pixels, w, h)) {
        engine::Log::Error("Screenshot: cannot read the frame back from OpenGL");
        return false;
    }
    return WritePng(pngPath, pixels, w, h);
}

}  // namespace platform
