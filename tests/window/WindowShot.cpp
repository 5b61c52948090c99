// window_shot: opens the real game window on a scene, renders frames, writes a screenshot and a
// description of where things are on it, so that a checker can find the board in the picture.
//
//   window_shot --scene NAME --screenshot FILE --frames N [--describe FILE] [--windowed WxH]
//               [--level N] [--tap-at-frame K] [--recolor-at-frame K] [--hide-creatures-at-frame K]
//               [--straight] [--oversize-at-frame K] [--largest-target N] [--resize-at-frame K WxH]
//               [--tap-at-point K X Y]... [--whole-frames] [--f11-at-frame K]
//   window_shot --scene NAME --run --frames N [--stats] [--no-vsync]  (a timed run in the window)
//
// --tap-at-frame presses the screen's centre before frame K and releases it before frame K + 2,
// through the engine's input like a player's tap (it starts a level waiting for the first tap).
// --tap-at-point does the same on the picture's pixel (X, Y), top-left origin; it may be given
// many times. --whole-frames draws every frame whole, never only the rectangles that changed: the
// picture the partly drawn frames must match.
// --recolor-at-frame paints every tile sky blue before frame K: the picture must show the new
// colour, not a backdrop kept from before. --hide-creatures-at-frame hides every dinosaur before
// frame K: their shadows, kept in the backdrop while they stood still, must go with them.
// --hide-walkers-at-frame hides only the walking ones (the others keep the backdrop as it is). --straight draws the scene straight to the window, the
// way taken where the GL cannot draw off screen (the window then opens again with a depth buffer).
//
// --oversize-at-frame makes the window wider than the largest texture before frame K (off-screen
// drawing cannot follow it there) and gives it back its size before frame K + 6; the run fails if
// the window never got that wide. The picture after it must match drawing straight.
// --largest-target takes off-screen targets no bigger than N a side, as a GL with small textures
// would: a bigger window is drawn at that size and stretched onto it. --resize-at-frame gives the
// window a new size before frame K, as a player dragging its corner would.
//
// The description, one item per line, pixels with the origin top-left like the PNG:
//   size W H | board x0 y0 x1 y1 | tile r g b | tint r g b | text x0 y0 x1 y1
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include "engine/Camera.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Rendering.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Document.h"
#include "engine/ui/Graphic.h"
#include "platform/assets/Sounds.h"
#include "platform/sdl/SdlPlatform.h"
#include "tests/window/TestScene.h"
#ifdef QL_WITH_GAME
#include "game/scenes/Scenes.h"
#endif

namespace {

void Describe(engine::World& world, const std::string& path) {
    std::ofstream out(path);
    const int w = world.screenWidth(), h = world.screenHeight();
    out << "size " << w << " " << h << "\n";
    const engine::Camera* camera = engine::Camera::main();
    glm::vec2 lo(1e9f), hi(-1e9f);
    std::set<std::tuple<float, float, float>> tints;
    glm::vec4 tile(-1.0f);
    world.ForEachObjectOfType<engine::MeshRenderer>([&](engine::MeshRenderer& r) {
        const glm::vec4 c = r.CurrentMaterial().color;
        if (r.mesh == "Cell" && camera) {
            tile = c;
            const glm::mat4 m = r.transform().localToWorldMatrix();
            for (float dx : {-0.5f, 0.5f})
                for (float dz : {-0.5f, 0.5f}) {
                    const glm::vec3 p = camera->WorldToScreenPoint(glm::vec3(m * glm::vec4(dx, 0.05f, dz, 1.0f)));
                    lo = glm::min(lo, glm::vec2(p.x, static_cast<float>(h) - p.y));
                    hi = glm::max(hi, glm::vec2(p.x, static_cast<float>(h) - p.y));
                }
        }
        const bool plain = (c.r < 0.01f && c.g < 0.01f && c.b < 0.01f) || (c.r > 0.99f && c.g > 0.99f && c.b > 0.99f);
        if (r.mesh.rfind("Dinosaur/", 0) == 0 && !plain) tints.insert({c.r, c.g, c.b});
    });
    if (hi.x > lo.x) out << "board " << lo.x << " " << lo.y << " " << hi.x << " " << hi.y << "\n";
    if (tile.r >= 0.0f) out << "tile " << tile.r << " " << tile.g << " " << tile.b << "\n";
    for (const auto& [r, g, b] : tints) out << "tint " << r << " " << g << " " << b << "\n";
    world.ForEachObjectOfType<engine::Text>([&](engine::Text& t) {
        if (!t.IsDrawn() || !t.canvas() || !t.canvas()->IsScreenSpace() || t.DrawColor().a < 0.5f) return;
        const auto quads = t.GetCharacterQuads();
        if (quads.empty()) return;
        glm::vec2 a(1e9f), b(-1e9f);
        for (const auto& q : quads) {
            a = glm::min(a, glm::vec2(q.rect.xMin(), static_cast<float>(h) - q.rect.yMax()));
            b = glm::max(b, glm::vec2(q.rect.xMax(), static_cast<float>(h) - q.rect.yMin()));
        }
        out << "text " << a.x << " " << a.y << " " << b.x << " " << b.y << "\n";
    });
    // Document labels and buttons: their content boxes, in panel pixels (already top-left).
    world.ForEachObjectOfType<engine::UIDocument>([&](engine::UIDocument& doc) {
        if (!doc.IsAttachedToPanel() || !doc.rootVisualElement()) return;
        doc.ScreenRectOf(*doc.rootVisualElement());
        for (engine::VisualElement* e : doc.panel().ElementsInDrawOrder()) {
            const bool hasText = e->kind() == engine::ElementKind::Label || e->kind() == engine::ElementKind::Button;
            if (!hasText || e->text.empty() || e->ResolvedOpacity() < 0.5f) continue;
            const engine::Rect r = e->ContentRect();
            const float s = std::max(1.0f, doc.panelScale);
            out << "text " << r.x * s << " " << r.y * s << " " << r.xMax() * s << " " << r.yMax() * s << "\n";
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::string scene = window_tests::kTestBoardScene, screenshot, describe;
    int frames = 10;
    int level = 0;
    int tapAt = -1;
    int recolorAt = -1;
    int hideAt = -1;
    bool walkersOnly = false;
    int oversizeAt = -1;
    int resizeAt = -1, resizeW = 0, resizeH = 0;
    int f11At = -1;  // the player's fullscreen key, as the window hears it
    bool wasOversized = false;
    std::string content = QL_SOURCE_CONTENT_DIR;
    std::string dataFolder;
    bool run = false;
    struct Tap {
        int frame;
        float x, y;
    };
    std::vector<Tap> taps;
    platform::WindowOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--scene") scene = next();
        else if (a == "--screenshot") screenshot = next();
        else if (a == "--describe") describe = next();
        else if (a == "--frames") frames = std::atoi(next().c_str());
        else if (a == "--run") run = true;
        else if (a == "--level") level = std::atoi(next().c_str());
        else if (a == "--tap-at-frame") tapAt = std::atoi(next().c_str());
        else if (a == "--tap-at-point") {
            const int k = std::atoi(next().c_str());
            const float x = static_cast<float>(std::atof(next().c_str()));
            const float y = static_cast<float>(std::atof(next().c_str()));
            taps.push_back({k, x, y});
        }
        else if (a == "--whole-frames") options.wholeFrames = true;
        else if (a == "--f11-at-frame") f11At = std::atoi(next().c_str());
        else if (a == "--recolor-at-frame") recolorAt = std::atoi(next().c_str());
        else if (a == "--hide-creatures-at-frame") hideAt = std::atoi(next().c_str());
        else if (a == "--hide-walkers-at-frame") {
            hideAt = std::atoi(next().c_str());
            walkersOnly = true;
        }
        else if (a == "--oversize-at-frame") oversizeAt = std::atoi(next().c_str());
        else if (a == "--content") content = next();
        else if (a == "--data") dataFolder = next();
        else if (a == "--stats") options.showStats = true;
        else if (a == "--straight") options.offScreen = false;
        else if (a == "--largest-target") options.largestTarget = std::atoi(next().c_str());
        else if (a == "--resize-at-frame") {
            resizeAt = std::atoi(next().c_str());
            if (!platform::ParseWindowSize(next(), resizeW, resizeH)) {
                std::fprintf(stderr, "window_shot: --resize-at-frame wants K WxH\n");
                return 2;
            }
        }
        else if (a == "--no-vsync") options.vsync = false;
        else if (a == "--verbose") engine::Log::SetStderrVerbose(true);
        else if (a == "--windowed") {
            if (!platform::ParseWindowSize(next(), options.width, options.height)) {
                std::fprintf(stderr, "window_shot: --windowed wants WxH\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "window_shot: unknown option %s\n", a.c_str());
            return 2;
        }
    }

    // A fresh data folder of our own, so a test never touches the player's saves and parallel
    // runs never share one.
    const std::filesystem::path data =
        dataFolder.empty() ? std::filesystem::temp_directory_path() / ("quarryleap-window-test-" + std::to_string(getpid()))
                           : std::filesystem::path(dataFolder);
    std::filesystem::remove_all(data);
    engine::Files::SetDataFolder(data.string());
    engine::Resources::SetContentRoot(content);
    if (level > 0) engine::Settings::SetInt("CurrentLevel", level);
    assets::RegisterClips();
    if (tapAt >= 0 || recolorAt >= 0 || hideAt >= 0 || oversizeAt >= 0 || resizeAt >= 0 || !taps.empty() ||
        f11At >= 0)
        options.beforeFrame = [tapAt, recolorAt, hideAt, oversizeAt, resizeAt, resizeW, resizeH, &wasOversized, &options,
                               taps, walkersOnly, f11At](engine::World& w, int frame) {
            if (frame == f11At) {
                SDL_Event key{};
                key.type = SDL_KEYDOWN;
                key.key.state = SDL_PRESSED;
                key.key.keysym.sym = SDLK_F11;
                key.key.keysym.scancode = SDL_SCANCODE_F11;
                if (SDL_Window* window = SDL_GL_GetCurrentWindow()) key.key.windowID = SDL_GetWindowID(window);
                SDL_PushEvent(&key);
            }
            for (const Tap& t : taps) {
                const glm::vec2 p(t.x, static_cast<float>(w.screenHeight()) - t.y);
                if (frame == t.frame) w.input().QueueMouseButton(0, true, p);
                if (frame == t.frame + 2) w.input().QueueMouseButton(0, false, p);
            }
            if (frame == resizeAt)
                if (SDL_Window* window = SDL_GL_GetCurrentWindow()) SDL_SetWindowSize(window, resizeW, resizeH);
            if (oversizeAt >= 0 && (frame == oversizeAt || frame == oversizeAt + 6)) {
                GLint largest = 0;
                glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
                if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
                    if (frame == oversizeAt) SDL_SetWindowSize(window, largest + 64, 64);
                    else SDL_SetWindowSize(window, options.width, options.height);
                }
            }
            if (oversizeAt >= 0 && frame > oversizeAt && frame <= oversizeAt + 6) {
                GLint largest = 0;
                glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
                if (w.screenWidth() > largest) wasOversized = true;
            }
            const glm::vec2 centre(static_cast<float>(w.screenWidth()) * 0.5f, static_cast<float>(w.screenHeight()) * 0.5f);
            if (frame == tapAt) w.input().QueueMouseButton(0, true, centre);
            if (frame == tapAt + 2) w.input().QueueMouseButton(0, false, centre);
            if (frame == recolorAt)
                w.ForEachObjectOfType<engine::MeshRenderer>([](engine::MeshRenderer& r) {
                    if (r.mesh == "Cell") r.material().color = {0.35f, 0.62f, 0.95f, 1.0f};
                });
            if (frame == hideAt)
                w.ForEachObjectOfType<engine::MeshRenderer>([walkersOnly](engine::MeshRenderer& r) {
                    if (r.mesh.rfind("Dinosaur/", 0) != 0) return;
                    const auto* animator = r.gameObject().GetComponentInParent<engine::Animator>();
                    if (!walkersOnly || (animator && animator->GetBool("isRunning"))) r.SetEnabled(false);
                });
        };

    engine::World world;
    world.MakeCurrent();
    window_tests::RegisterTestBoard(world);
#ifdef QL_WITH_GAME
    game::RegisterScenes(world);
#endif
    if (!world.HasScene(scene)) {
        std::fprintf(stderr, "window_shot: no scene named '%s'\n", scene.c_str());
        return 2;
    }
    world.LoadSceneNow(scene);
    if (run) {
        options.frames = frames;
        const int code = platform::RunWindowed(world, options);
        if (dataFolder.empty()) std::filesystem::remove_all(data);
        return code;
    }
    if (screenshot.empty()) {
        std::fprintf(stderr, "window_shot: give --screenshot FILE or --run\n");
        return 2;
    }
    const bool ok = platform::Screenshot(world, options, screenshot, frames);
    if (ok && oversizeAt >= 0 && !wasOversized) {
        std::fprintf(stderr, "window_shot: the window never grew past the largest texture\n");
        return 1;
    }
    if (ok && !describe.empty()) Describe(world, describe);
    if (dataFolder.empty()) std::filesystem::remove_all(data);
    return ok ? 0 : 1;
}
