// quarryleap: the game. Picks a backend, builds the first scene and runs the frame loop.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/ScriptRunner.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/gameplay/LevelController.h"
#include "game/scenes/Scenes.h"
#include "game/solver/AutoplayBot.h"
#include "platform/assets/Sounds.h"
#include "platform/headless/HeadlessPlatform.h"
#if QL_HAVE_WINDOW
#include "platform/sdl/SdlPlatform.h"
#endif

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

// The folder that holds Assets/: the option, else the source tree the game was built from, else
// the installed share folder.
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

void OpenLogFile() {
    const std::string folder = engine::Files::DataFolder();
    if (!engine::Files::CreateDirectories(folder)) return;
    auto sink = std::make_shared<engine::FileSink>(engine::Files::Combine(folder, "quarryleap.log"));
    if (sink->IsOpen()) engine::Log::AddSink(sink);
}

int RunScript(engine::World& world, const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        std::cerr << "quarryleap: cannot read the script " << path << "\n";
        return 2;
    }
    app::ScriptError error;
    auto commands = app::ParseScript(file, error);
    if (!commands) {
        std::cerr << path << ":" << error.line << ": " << error.message << "\n";
        return 2;
    }
    platform::HeadlessPlatform headless(world);
    app::ScriptRunner runner(world, headless, std::cout);
    if (!runner.OpenLevel()) return 1;
    const std::string result = runner.Run(*commands);
    std::cout << "result: " << result << std::endl;
    return 0;
}

// Opens the current level the way the Play button does (main menu, then StartGame).
bool OpenCurrentLevel(engine::World& world, platform::HeadlessPlatform& headless) {
    world.LoadSceneNow(game::kMainMenuScene);
    headless.Step();
    game::GameManager* manager = game::GameManager::Instance();
    if (!manager) return false;
    manager->StartGame();
    headless.Step();
    return world.activeSceneName() == game::kGameplayScene;
}

int RunAutoplayHeadless(engine::World& world) {
    platform::HeadlessPlatform headless(world);
    game::AutoplayBot* bot = game::AutoplayBot::Attach(world);
    if (!OpenCurrentLevel(world, headless)) {
        std::cout << "error: level " << game::GameManager::Instance()->CurrentLevel() << " has no level file\n";
        return 1;
    }
    // A level lasts minutes at most; the cap only guards against a bot that never finishes.
    headless.RunUntil([bot] { return bot->finished(); }, 60 * 60 * 30);
    auto* level = world.FindFirstObjectOfType<game::LevelController>();
    std::cout << "bot: " << bot->status() << "\n";
    std::cout << "result: " << (level ? game::ToString(level->CurrentState()) : std::string("Paused")) << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Quarry Leap: tap the dinosaurs out of the quarry and into the portal, one colour at a time."};
    Options o;
    app.add_option("--content", o.content, "Folder that holds Assets/ (levels and other resources)");
    app.add_option("--data", o.data, "Folder for settings, saved progress and the log");
    app.add_option("--level", o.level, "Play this level number (it becomes the current level)")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--scene", o.scene, "Scene to open first (MainMenu, Gameplay)");
    app.add_option("--seed", o.seed, "Seed of the random generator, for repeatable runs")
        ->check(CLI::Range(0LL, 4294967295LL));
    app.add_option("--windowed", o.windowed, "Window size, as WxH (default 540x960)");
    app.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 or Alt+Enter toggles)");
    app.add_flag("--headless", o.headless, "Run without a window");
    app.add_flag("--autoplay", o.autoplay, "Let the bot play the level");
    app.add_option("--screenshot", o.screenshot, "Render --frames frames in a window and write the last one to this PNG");
    app.add_option("--frames", o.frames, "Number of frames to run")->check(CLI::NonNegativeNumber);
    app.add_option("--script", o.script, "Play a script of taps and waits, headless");
    app.add_flag("--verbose", o.verbose, "Also print info lines of the log");
    CLI11_PARSE(app, argc, argv);

#if QL_HAVE_WINDOW
    platform::ReturnBigBlocksToTheSystem();
#endif
    engine::Log::SetStderrVerbose(o.verbose);
    if (!o.data.empty()) engine::Files::SetDataFolder(o.data);
    OpenLogFile();
    engine::Resources::SetContentRoot(FindContentRoot(o.content));
    // Without --seed every run draws differently; with it, runs repeat exactly.
    engine::Random::InitState(o.seed >= 0 ? static_cast<uint32_t>(o.seed)
                                          : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    if (o.level > 0) engine::Settings::SetInt(game::GameManager::LEVEL_KEY, o.level);
    assets::RegisterClips();

    engine::World world;
    game::RegisterScenes(world);

    if (!o.script.empty()) return RunScript(world, o.script);
    if (o.autoplay && o.headless) return RunAutoplayHeadless(world);

    const std::string startScene = o.scene.empty() ? game::kStartScene : o.scene;
    if (!world.HasScene(startScene)) {
        std::fprintf(stderr, "quarryleap: no scene named '%s'\n", startScene.c_str());
        return 2;
    }

#if QL_HAVE_WINDOW
    if (!o.headless) {
        platform::WindowOptions window;
        window.fullscreen = o.fullscreen;
        window.frames = o.frames;
        if (!o.windowed.empty() && !platform::ParseWindowSize(o.windowed, window.width, window.height)) {
            std::fprintf(stderr, "quarryleap: --windowed wants WxH, for example 540x960\n");
            return 2;
        }
        world.LoadSceneNow(startScene);
        if (o.autoplay) {
            // The bot plays from the current level on; the window shows it.
            game::AutoplayBot::Attach(world);
            if (auto* manager = game::GameManager::Instance(); manager && o.scene.empty()) manager->StartGame();
        }
        if (!o.screenshot.empty())
            return platform::Screenshot(world, window, o.screenshot, o.frames < 0 ? 60 : o.frames) ? 0 : 1;
        return platform::RunWindowed(world, window);
    }
#else
    if (!o.headless) std::printf("quarryleap: this build has no window; running headless.\n");
#endif

    world.LoadSceneNow(startScene);
    platform::HeadlessPlatform headless(world);
    headless.RunFrames(o.frames < 0 ? 60 : o.frames);
    return 0;
}
