// quarryleap: the game. Picks a backend, builds the start scene and runs the frame loop.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "game/scenes/Scenes.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

struct Options {
    std::string content;
    std::string data;
    int level = 0;
    std::string scene;
    long long seed = -1;
    std::string windowed;
    bool fullscreen = false;
    bool headless = false;
    bool autoplay = false;
    std::string screenshot;
    int frames = -1;
    std::string script;
    bool verbose = false;
};

// The folder that holds Assets/: the option, else the source tree the game was built from,
// else the installed share folder.
std::string FindContentRoot(const std::string& option) {
    if (!option.empty()) return option;
    namespace fs = std::filesystem;
    for (const fs::path& candidate : {fs::path(QL_SOURCE_CONTENT_DIR), fs::path("/usr/local/share/quarryleap"),
                                     fs::path("/usr/share/quarryleap")}) {
        std::error_code ec;
        if (fs::is_directory(candidate / "Assets", ec)) return candidate.string();
    }
    return QL_SOURCE_CONTENT_DIR;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Quarry Leap: tap the dinosaurs out of the quarry and into the portal, one colour at a time."};
    Options o;
    app.add_option("--content", o.content, "Folder that holds Assets/ (levels and other resources)");
    app.add_option("--data", o.data, "Folder for saves, settings and the log");
    app.add_option("--level", o.level, "Start at this level number (sets the saved current level)")->check(CLI::Range(1, 1000000));
    app.add_option("--scene", o.scene, "Scene to open first (MainMenu, Gameplay, LevelEditor)");
    app.add_option("--seed", o.seed, "Seed of the random generator");
    app.add_option("--windowed", o.windowed, "Window size, as WxH");
    app.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen");
    app.add_flag("--headless", o.headless, "Run without a window");
    app.add_flag("--autoplay", o.autoplay, "Let the bot play the level");
    app.add_option("--screenshot", o.screenshot, "Render --frames frames and write the last one to this PNG");
    app.add_option("--frames", o.frames, "Number of frames to run")->check(CLI::NonNegativeNumber);
    app.add_option("--script", o.script, "Play a script of taps and waits (headless)");
    app.add_flag("--verbose", o.verbose, "Also print info lines of the log");
    CLI11_PARSE(app, argc, argv);

    engine::Log::SetStderrVerbose(o.verbose);
    if (!o.data.empty()) engine::Files::SetDataFolder(o.data);
    engine::Resources::SetContentRoot(FindContentRoot(o.content));
    // Without --seed every run draws differently; with it, runs repeat exactly.
    engine::Random::InitState(o.seed >= 0 ? static_cast<uint32_t>(o.seed)
                                          : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));

    engine::World world;
    game::RegisterScenes(world);
    const std::string startScene = o.scene.empty() ? game::kStartScene : o.scene;
    if (!world.HasScene(startScene)) {
        std::fprintf(stderr, "quarryleap: no scene named '%s'\n", startScene.c_str());
        return 2;
    }

    if (!o.headless) {
        std::printf("quarryleap: the game window is not built yet; running headless. Use --headless --frames N.\n");
    }
    world.LoadSceneNow(startScene);
    platform::HeadlessPlatform headless(world);
    headless.RunFrames(o.frames < 0 ? 60 : o.frames);
    return 0;
}
