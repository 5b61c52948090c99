// quarryleap: the game. Picks a backend, builds the first scene and runs the frame loop.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/ScriptRunner.h"
#include "engine/Background.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "game/core/DailyPlay.h"
#include "game/core/GameManager.h"
#include "game/editor/LevelFiles.h"
#include "game/editor/LevelValidator.h"
#include "game/gameplay/LevelController.h"
#include "game/scenes/Scenes.h"
#include "game/solver/AutoplayBot.h"
#include "game/solver/DailyMaker.h"
#include "platform/assets/Sounds.h"
#include "platform/headless/HeadlessPlatform.h"
#if QL_HAVE_WINDOW
#include "platform/sdl/SdlPlatform.h"
#endif
#ifdef __EMSCRIPTEN__
#include "platform/web/WebStorage.h"
#endif

namespace {

struct Options {
    std::string content;
    std::string date;  // the daily level's day, instead of the system clock's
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
    std::string frameTimes;
};

// The folder that holds Assets/: the option, else the share folder beside an installed game
// (<prefix>/bin/../share/quarryleap, whatever the prefix), else the source tree the game was built
// from, else the usual share folders.
std::string FindContentRoot(const std::string& option) {
    if (!option.empty()) return option;
    namespace fs = std::filesystem;
    std::error_code exeError;
    const fs::path exe = fs::read_symlink("/proc/self/exe", exeError);
    const fs::path installed = exeError ? fs::path() : exe.parent_path().parent_path() / "share" / "quarryleap";
    for (const fs::path& candidate : {installed, fs::path(QL_SOURCE_CONTENT_DIR), fs::path("/usr/local/share/quarryleap"),
                                      fs::path("/usr/share/quarryleap")}) {
        if (candidate.empty()) continue;
        std::error_code ec;
        if (fs::is_directory(candidate / "Assets", ec)) return candidate.string();
    }
    return QL_SOURCE_CONTENT_DIR;
}

// A whole number from lo to hi in plain digits, else the option's one-line complaint: "abc is not a
// level number (1 to 1000000)". The parser names the option in front of it.
CLI::Validator WholeNumber(long long lo, long long hi, const std::string& what) {
    const std::string range = " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
    return CLI::Validator(
        [lo, hi, what, range](std::string& text) -> std::string {
            long long value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, ec] = std::from_chars(text.data(), end, value);
            if (!text.empty() && ec == std::errc() && stop == end && value >= lo && value <= hi) return {};
            const std::string shown = text.size() > 24 ? text.substr(0, 21) + "..." : text;
            return (shown.empty() ? std::string("an empty value") : shown) + " is not " + what + range;
        },
        "", "");
}

// Every bad command line gets one line on stderr and exit code 2; --help prints the help and exits 0.
int CommandLineError(const CLI::App& app, const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::string text = e.what();
    // "--level: 1 required INT missing" says it in the parser's words.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && text.find(" required ") != std::string::npos &&
        text.find(" missing") != std::string::npos && text.find(": ") != std::string::npos)
        text = text.substr(0, text.find(": ")) + " needs a value";
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::fprintf(stderr, "quarryleap: %s (see --help)\n", text.c_str());
    return 2;
}

// Options that each parse but cannot work together: the one line that says why, or empty.
std::string BadCombination(const CLI::App& app, const Options& o) {
    namespace fs = std::filesystem;
    if (app.count("--data") > 0 && o.data.empty())
        return "--data: an empty folder name (name the folder for settings and saved progress)";
    if (o.headless && !o.screenshot.empty()) return "--screenshot needs a window; it cannot be used with --headless";
    if (o.headless && !o.frameTimes.empty()) return "--frame-times needs a window; it cannot be used with --headless";
    if (o.autoplay && !o.script.empty()) return "--autoplay and --script both play the level; use one";
    if (o.autoplay && !o.scene.empty() && o.scene != "Gameplay")
        return "--autoplay plays a level; it cannot start in the scene " + o.scene;
    std::error_code ec;
    if (!o.script.empty() && fs::is_directory(o.script, ec)) return "--script: " + o.script + " is a folder, not a script";
    return {};
}

// The level numbers of the installed level files, as "levels 1–30", "levels 1–4, 7" or "level 3".
std::string InstalledLevels() {
    namespace fs = std::filesystem;
    std::vector<long long> numbers;
    std::error_code ec;
    for (fs::directory_iterator it(engine::Resources::ResourcesFolder() + "/Levels", ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string stem = path.stem().string();
        if (path.extension() != ".json" && path.extension() != ".txt") continue;
        if (stem.rfind("level_", 0) != 0 || stem.size() == 6 || stem.size() > 16) continue;
        long long n = 0;
        const char* first = stem.data() + 6;
        const auto [stop, err] = std::from_chars(first, stem.data() + stem.size(), n);
        if (err == std::errc() && stop == stem.data() + stem.size()) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.empty()) return "no levels are installed";
    if (numbers.size() == 1) return "level " + std::to_string(numbers[0]) + " is installed";
    std::string ranges;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (!ranges.empty()) ranges += ", ";
        ranges += std::to_string(numbers[i]);
        if (j > i) ranges += "\u2013" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return "levels " + ranges + " are installed";
}

// The level a run opened, when it could not be built: "error: level 5: gridSize 0 x 3 is ...".
// False when it loaded (or no level was opened).
bool ReportRefusedLevel(engine::World& world, std::ostream& out) {
    const auto* level = world.FindFirstObjectOfType<game::LevelController>();
    if (!level || level->LoadError().empty()) return false;
    out << "error: level " << level->currentLevel << ": " << level->LoadError() << std::endl;
    return true;
}

void OpenLogFile() {
    const std::string folder = engine::Files::DataFolder();
    if (!engine::Files::CreateDirectories(folder)) return;
    auto sink = std::make_shared<engine::FileSink>(engine::Files::Combine(folder, "quarryleap.log"));
    if (sink->IsOpen()) engine::Log::AddSink(sink);
}

// The script runs in the scene the game opens: the current level's gameplay scene, or --scene.
int RunScript(engine::World& world, const std::string& path, const std::string& scene) {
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
    if (!scene.empty() && !world.HasScene(scene)) {
        std::fprintf(stderr, "quarryleap: no scene named '%s'\n", scene.c_str());
        return 2;
    }
    platform::HeadlessPlatform headless(world);
    app::ScriptRunner runner(world, headless, std::cout);
    if (scene.empty() || scene == game::kGameplayScene) {
        if (!runner.OpenLevel()) return 1;
    } else {
        runner.OpenScene(scene);
    }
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

int RunAutoplayHeadless(engine::World& world, int frames) {
    platform::HeadlessPlatform headless(world);
    game::AutoplayBot* bot = game::AutoplayBot::Attach(world);
    if (!OpenCurrentLevel(world, headless)) {
        std::cout << "error: level " << game::GameManager::Instance()->CurrentLevel() << ": there is no level file\n";
        return 1;
    }
    headless.Step();  // the level controller loads the level before this first frame
    if (ReportRefusedLevel(world, std::cout)) return 1;
    // A level lasts minutes at most; the cap only guards against a bot that never finishes.
    // --frames N stops the run after N frames, finished or not.
    headless.RunUntil([bot] { return bot->finished(); }, frames >= 0 ? frames : 60 * 60 * 30);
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
        ->check(WholeNumber(1, 1000000, "a level number"));
    app.add_option("--scene", o.scene, "Scene to open first (MainMenu, Gameplay, LevelEditor)");
    app.add_option("--seed", o.seed, "Seed of the random generator, for repeatable runs")
        ->check(WholeNumber(0, 4294967295LL, "a seed"));
    app.add_option("--windowed", o.windowed, "Window size, as WxH (default 540x960)");
    app.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 or Alt+Enter toggles)");
    app.add_flag("--headless", o.headless, "Run without a window");
    app.add_flag("--autoplay", o.autoplay, "Let the bot play the level");
    app.add_option("--screenshot", o.screenshot, "Render --frames frames in a window and write the last one to this PNG");
    app.add_option("--frames", o.frames, "Number of frames to run")
        ->check(WholeNumber(0, 2147483647LL, "a number of frames"));
    app.add_option("--script", o.script, "Play a script of taps and waits, headless");
    app.add_flag("--verbose", o.verbose, "Also print info lines of the log");
    app.add_option("--frame-times", o.frameTimes,
                   "Write one line per frame to this file: frame number, wall ms, CPU ms of the process (window only)");
    app.add_option("--date", o.date, "Play the daily level of this day (YYYY-MM-DD) instead of today's")
        ->check([](const std::string& text) {
            return game::DailyPlay::DayNumber(text) ? std::string() : text + " is not a day (YYYY-MM-DD, 1970 on)";
        });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return CommandLineError(app, e);
    }
    if (const std::string bad = BadCombination(app, o); !bad.empty()) {
        std::fprintf(stderr, "quarryleap: %s (see --help)\n", bad.c_str());
        return 2;
    }
    {
        // A file where the data folder should be: nothing could be saved there.
        std::error_code ec;
        if (!o.data.empty() && std::filesystem::exists(o.data, ec) && !std::filesystem::is_directory(o.data, ec)) {
            std::fprintf(stderr, "error: --data %s is not a folder\n", o.data.c_str());
            return 1;
        }
    }

#if QL_HAVE_WINDOW
    platform::ReturnBigBlocksToTheSystem();
#endif
    // A file-size limit makes a write fail (EFBIG), shown like a full disk, rather than kill the game.
    std::signal(SIGXFSZ, SIG_IGN);
    engine::Log::SetStderrVerbose(o.verbose);
    if (!o.data.empty()) engine::Files::SetDataFolder(o.data);
    OpenLogFile();
    engine::Settings::Load();  // a broken settings file is dealt with (and logged) at start
#ifdef __EMSCRIPTEN__
    platform::web::KeepSavesInBrowserStorage();
#endif
    engine::Resources::SetContentRoot(FindContentRoot(o.content));
    {
        std::error_code ec;
        if (!std::filesystem::is_directory(engine::Resources::ResourcesFolder() + "/Levels", ec)) {
            std::fprintf(stderr, "error: %s %s has no Assets/Resources/Levels folder\n",
                         o.content.empty() ? "the content folder" : "--content", engine::Resources::ContentRoot().c_str());
            return 1;
        }
    }
    // The editor works on the player's own levels in the data folder; only a level designer's
    // --content DIR is edited in place (the browser's content is the site's, never written).
#ifdef __EMSCRIPTEN__
    const bool editPlayersLevels = true;
    game::LevelFiles::SetOnChanged([] { platform::web::SyncBrowserStorage(); });
#else
    const bool editPlayersLevels = o.content.empty();
#endif
    if (editPlayersLevels) game::LevelFiles::SetFolder(game::GameManager::MyLevelsFolder());
    // Saves and renumberings of the level folder cut short by a kill left their temporaries there.
    game::LevelValidator::RemoveStaleLevelTemporaries(engine::Resources::ResourcesFolder() + "/Levels");
    // A level that is not installed is refused before anything opens, in every mode.
    if (o.level > 0 && !engine::Resources::Load("Levels/level_" + std::to_string(o.level))) {
        std::fprintf(stderr, "error: no level %d (%s)\n", o.level, InstalledLevels().c_str());
        return 1;
    }
    // Without --seed every run draws differently; with it, runs repeat exactly.
    engine::Random::InitState(o.seed >= 0 ? static_cast<uint32_t>(o.seed)
                                          : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    if (o.level > 0) engine::Settings::SetInt(game::GameManager::LEVEL_KEY, o.level);
    // The sounds are synthesized while the window opens; every way in waits for them before its
    // first scene loads (the scenes take their clips then).
    std::future<void> clips = engine::RunInBackground([] { assets::RegisterClips(); });

    engine::World world;
    game::RegisterScenes(world);
    game::RegisterLevelEditorScene(world);
    // The daily level's generator lives above the game: the game gets it as a maker.
    game::DailyPlay::SetDate(o.date);
    game::DailyPlay::SetMaker(game::DailyLevelMaker([](const game::LevelData& level, std::string& why) {
        const auto [valid, message] = game::LevelValidator::ValidateLevelDataWithMessage(level, {});
        why = message;
        return valid;
    }));

    if (!o.script.empty()) {
        clips.get();
        return RunScript(world, o.script, o.scene);
    }
    if (o.autoplay && o.headless) {
        clips.get();
        return RunAutoplayHeadless(world, o.frames);
    }

    const std::string startScene = o.scene.empty() ? game::kStartScene : o.scene;
    if (!world.HasScene(startScene)) {
        std::fprintf(stderr, "quarryleap: no scene named '%s'\n", startScene.c_str());
        return 2;
    }

    // --level N opens that level, as the Play button would; --scene picks another first scene.
    const bool openLevel = (o.autoplay || o.level > 0) && o.scene.empty();

#if QL_HAVE_WINDOW
    if (!o.headless) {
        platform::WindowOptions window;
        window.fullscreen = o.fullscreen || engine::Settings::GetInt("Fullscreen", 0) != 0;  // or the player's setting
        window.frames = o.frames;
        window.frameTimesPath = o.frameTimes;
        if (!o.windowed.empty() && !platform::ParseWindowSize(o.windowed, window.width, window.height)) {
            std::fprintf(stderr, "quarryleap: --windowed: %s is not a window size (WxH, each 64 to 16384, for example 540x960)\n",
                         o.windowed.c_str());
            return 2;
        }
        // An invisible stand-in window would run until killed; only a driver the player chose may be one.
        if (!platform::HasDisplay()) {
            std::fprintf(stderr, "quarryleap: no display found (set DISPLAY, run under xvfb-run, or use --headless)\n");
            return 1;
        }
#ifdef __EMSCRIPTEN__
        // The page has one thread: its sounds are made a clip a frame before the first scene.
        window.startStep = [] { return assets::MakeNextClip(); };
#endif
        // The first scene loads once the window is open (and sees its size from the start).
        window.whenOpen = [&](engine::World& w) {
            clips.get();
            w.LoadSceneNow(startScene);
            // The bot plays from the current level on; the window shows it.
            if (o.autoplay) game::AutoplayBot::Attach(w);
            if (auto* manager = game::GameManager::Instance(); manager && openLevel) manager->StartGame();
        };
        // The bot cannot play a level that did not load: say why and stop, as a headless run does.
        bool refused = false;
        if (o.autoplay)
            window.beforeFrame = [&refused](engine::World& w, int) {
                if (!refused && ReportRefusedLevel(w, std::cout)) {
                    refused = true;
                    w.RequestQuit();
                }
            };
        if (!o.screenshot.empty()) {
            const bool shot = platform::Screenshot(world, window, o.screenshot, o.frames < 0 ? 60 : o.frames);
            return shot && !refused ? 0 : 1;
        }
        const int code = platform::RunWindowed(world, window);
        return refused ? 1 : code;
    }
#else
    if (!o.headless) std::printf("quarryleap: this build has no window; running headless.\n");
#endif

    clips.get();
    world.LoadSceneNow(startScene);
    platform::HeadlessPlatform headless(world);
    if (auto* manager = game::GameManager::Instance(); manager && openLevel) manager->StartGame();
    headless.RunFrames(o.frames < 0 ? 60 : o.frames);
    return ReportRefusedLevel(world, std::cout) ? 1 : 0;
}
