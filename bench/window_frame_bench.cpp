// The window's own figures, in a real window (run it under a virtual display with software GL):
//
//   xvfb-run -a -s "-screen 0 1920x1920x24" build/bench/window_frame_bench [--frames N] [--runs N]
//       [--play-runs N] [--shot FILE.png] [--paced-runs N] [--paced-seconds N] [--only unpaced|paced]
//
//   start   time from spawning the process to the first presented frame of the main menu (median
//           of --runs, 5)
//   frame   process CPU time of one frame (every thread: the game, the sound mixer and the software
//           rasterizer), median over N frames of the 8 × 8 level with 40 dinosaurs, after warm-up:
//           "waiting" is the board after the tap that starts it, "autoplay" has the bot playing;
//           medians over --play-runs sessions (3)
//   memory  peak resident memory of a play session (main menu, then the level played by the bot),
//           taken before the last frame is read back for the picture
//   idle    CPU of the main menu left alone, measured from 6 s to 10 s after it opens (once the title is typed and the buttons are in), and the
//           menu session's peak memory
//   paced   the game's own frame loop as a player runs it (vsync or the display-rate cap, real
//           frame steps), read from its --frame-times lines: CPU and wall time per frame (median
//           and 95th percentile), frames a second and share of one core, for level 28 at
//           540 × 960, 1920 × 1080 and 1080 × 1920 (the bot playing, and the board left alone after
//           the first tap), level 28 on its tap-to-start screen, and a generated 12 × 12 board
//           with 140 dinosaurs at 540 × 960; --paced-runs sessions each (3), medians of them,
//           spread as min–max
//
// --only paced skips the unpaced figures; --paced-seconds N measures N seconds a session (5).
//
// Each figure comes from a fresh child process (this program again, with --part), so start-up and
// peak memory are those of one session, not of the runs before it. A frame is measured from one
// frame's start to the next one's, the buffer swap included. Plain executable, not a Google
// Benchmark: these are whole-process figures.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/scenes/Scenes.h"
#include "game/solver/AutoplayBot.h"
#include "platform/assets/Sounds.h"
#include "platform/sdl/SdlPlatform.h"

extern char** environ;

namespace {

constexpr int kWarmupFrames = 60;  // after the level opens: first draws, shader variants, the tap

double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
double CpuSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
double WallSeconds() { return Seconds(CLOCK_MONOTONIC); }

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// --- child side: one part, results printed as "key value" lines

struct Session {
    std::filesystem::path data;
    engine::World world;

    // deferred: as the game starts a window, the sounds are made while the window opens and the
    // first scene loads once it is open (Open, from WindowOptions::whenOpen).
    Session(const std::string& content, int level, bool deferred = false) {
        platform::ReturnBigBlocksToTheSystem();  // as the game's main does
        data = std::filesystem::temp_directory_path() / ("quarryleap-window-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        engine::Files::SetDataFolder(data.string());
        engine::Resources::SetContentRoot(content);
        engine::Random::InitState(7);
        if (level > 0) engine::Settings::SetInt(game::GameManager::LEVEL_KEY, level);
        if (deferred) clips = std::async(std::launch::async, [] { assets::RegisterClips(); });
        else assets::RegisterClips();
        world.MakeCurrent();
        game::RegisterScenes(world);
        if (!deferred) world.LoadSceneNow(game::kStartScene);
    }
    void Open(engine::World& w) {
        clips.get();
        w.LoadSceneNow(game::kStartScene);
    }
    std::future<void> clips;
    ~Session() { std::filesystem::remove_all(data); }
};

// The main menu as the game opens it; reports the moment its first frame has been presented.
int PartStart(const std::string& content) {
    Session s(content, 0, true);
    if (!platform::HasDisplay()) return 1;  // as the game checks before its window
    platform::WindowOptions options;
    options.whenOpen = [&s](engine::World& w) { s.Open(w); };
    double presented = -1.0;
    options.beforeFrame = [&](engine::World&, int frame) {
        if (frame == 1) presented = WallSeconds();  // frame 0 is drawn and swapped by now
    };
    const std::string png = (s.data / "start.png").string();
    if (!platform::Screenshot(s.world, options, png, 2) || presented < 0.0) return 1;
    std::printf("presented %.6f\n", presented);
    return 0;
}

// The main menu left alone for seven seconds, in the game's own frame loop.
int PartIdle(const std::string& content) {
    Session s(content, 0);
    platform::WindowOptions options;
    const double start = WallSeconds();
    double cpuFrom = -1.0, wallFrom = 0.0;
    options.beforeFrame = [&](engine::World& w, int) {
        const double t = WallSeconds() - start;
        // From 6 s: the title has been typed and the buttons are in by then, so what is measured is
        // the menu left alone.
        if (cpuFrom < 0.0 && t >= 6.0) {
            cpuFrom = CpuSeconds();
            wallFrom = WallSeconds();
        }
        if (t >= 10.0) w.RequestQuit();
    };
    if (platform::RunWindowed(s.world, options) != 0 || cpuFrom < 0.0) return 1;
    std::printf("idle_percent %.3f\n", 100.0 * (CpuSeconds() - cpuFrom) / (WallSeconds() - wallFrom));
    std::printf("menu_peak_rss_mb %.1f\n", PeakRssMb());
    return 0;
}

// A 12 × 12 board with 140 dinosaurs in four colours and four empty cells along the portal's row,
// written as level 1 of a content folder of its own.
std::string WriteBigBoard(const std::filesystem::path& folder) {
    const std::filesystem::path levels = folder / "Assets" / "Resources" / "Levels";
    std::filesystem::create_directories(levels);
    std::ofstream out(levels / "level_1.json");
    out << "{\"levelNumber\": 1, \"gridSize\": {\"x\": 12, \"y\": 12}, \"invalidCells\": [], \"dinosaurs\": [";
    int placed = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            if (y == 0 && x >= 4 && x < 8) continue;
            out << (placed ? ", " : "") << "{\"x\": " << x << ", \"y\": " << y << ", \"color\": " << (x + 3 * y) % 4
                << ", \"isHidden\": false}";
            ++placed;
        }
    out << "], \"tunnels\": [], \"busSequence\": [";
    for (int i = 0; i < 35; ++i) out << (i ? ", " : "") << "{\"color\": " << i % 4 << ", \"arrivalOrder\": " << i << ", \"capacity\": 4}";
    out << "], \"timeLimit\": 600.0, \"benchSlots\": 3}\n";
    return folder.string();
}

// The game's own loop (RunWindowed: vsync or the display-rate cap, real frame steps), its frames
// read back from the --frame-times file. mode: "waiting" leaves the level on its tap-to-start
// screen, "tapped" taps once to start it and then leaves the board alone, "autoplay" lets the bot
// play. Measured for `seconds` from 2 s after the level opens.
int PartPaced(std::string content, int level, int width, int height, const std::string& mode, double seconds,
              bool bigBoard, bool vsync) {
    Session s(content, level);
    if (bigBoard) {
        engine::Resources::SetContentRoot(WriteBigBoard(s.data / "content"));
        engine::Settings::SetInt(game::GameManager::LEVEL_KEY, 1);
    }
    platform::WindowOptions options;
    options.width = width;
    options.height = height;
    const std::filesystem::path log = s.data / "frames.txt";
    options.frameTimesPath = log.string();
    options.vsync = vsync;
    int playFrom = -1, measureFrom = -1, measureTo = -1;
    double playWall = 0.0;
    options.beforeFrame = [&](engine::World& w, int frame) {
        if (frame == 2) game::GameManager::Instance()->StartGame();  // the menu's start button
        if (playFrom < 0 && w.activeSceneName() == game::kGameplayScene) {
            playFrom = frame;
            playWall = WallSeconds();
        }
        if (playFrom < 0) return;
        const int inPlay = frame - playFrom;
        const glm::vec2 centre(static_cast<float>(w.screenWidth()) * 0.5f, static_cast<float>(w.screenHeight()) * 0.5f);
        if (mode == "tapped" && inPlay == 10) w.input().QueueMouseButton(0, true, centre);
        if (mode == "tapped" && inPlay == 12) w.input().QueueMouseButton(0, false, centre);
        const double t = WallSeconds() - playWall;
        if (measureFrom < 0 && t >= 2.0) measureFrom = frame;
        if (measureTo < 0 && t >= 2.0 + seconds) {
            measureTo = frame;
            w.RequestQuit();
        }
    };
    if (mode == "autoplay") game::AutoplayBot::Attach(s.world);
    if (platform::RunWindowed(s.world, options) != 0 || measureFrom < 0 || measureTo <= measureFrom) return 1;
    std::ifstream in(log);
    std::vector<double> cpuMs, wallMs;
    long long frame = 0;
    double wall = 0.0, cpu = 0.0, wallSum = 0.0, cpuSum = 0.0;
    while (in >> frame >> wall >> cpu)
        if (frame >= measureFrom && frame < measureTo) {
            wallMs.push_back(wall);
            cpuMs.push_back(cpu);
            wallSum += wall;
            cpuSum += cpu;
        }
    if (wallMs.size() < 2 || wallSum <= 0.0) return 1;
    std::printf("frames %zu\n", wallMs.size());
    std::printf("cpu_median_ms %.3f\n", Percentile(cpuMs, 0.5));
    std::printf("cpu_p95_ms %.3f\n", Percentile(cpuMs, 0.95));
    std::printf("wall_median_ms %.3f\n", Percentile(wallMs, 0.5));
    std::printf("wall_p95_ms %.3f\n", Percentile(wallMs, 0.95));
    std::printf("fps %.2f\n", 1000.0 * static_cast<double>(wallMs.size()) / wallSum);
    std::printf("core_percent %.2f\n", 100.0 * cpuSum / wallSum);
    std::printf("peak_rss_mb %.1f\n", PeakRssMb());
    return 0;
}

// A level (the 8 × 8 one of the test content unless told): from the main menu into play, then
// `frames` frames measured after warm-up, unpaced.
int PartPlay(const std::string& content, int level, int width, int height, int frames, bool autoplay,
             const std::string& shot, int sleepMs) {
    Session s(content, level);
    platform::WindowOptions options;
    options.width = width;
    options.height = height;
    std::vector<double> cpu, wall;
    int playFrom = -1;
    double peakMb = 0.0;
    // Fixed 1/60 s steps and every frame drawn, with no pacing: the frames are the same on every machine.
    const int total = 2 + 5 + kWarmupFrames + frames + 1;
    options.beforeFrame = [&](engine::World& w, int frame) {
        // The session's peak before the last frame: reading that frame back into a picture is the
        // benchmark's own doing, not the game's.
        if (frame == total - 1) peakMb = PeakRssMb();
        // The unpaced loop with the paced one's pause between frames, and nothing else of it.
        if (sleepMs > 0) usleep(static_cast<useconds_t>(sleepMs) * 1000);
        if (frame == 2) game::GameManager::Instance()->StartGame();  // the menu's start button
        if (playFrom < 0 && w.activeSceneName() == game::kGameplayScene) playFrom = frame;
        if (playFrom < 0) return;
        const int inPlay = frame - playFrom;
        // Without the bot, a tap on the board starts the level, as a player's first tap does.
        const glm::vec2 centre(static_cast<float>(w.screenWidth()) * 0.5f, static_cast<float>(w.screenHeight()) * 0.5f);
        if (!autoplay && inPlay == 10) w.input().QueueMouseButton(0, true, centre);
        if (!autoplay && inPlay == 12) w.input().QueueMouseButton(0, false, centre);
        if (inPlay >= kWarmupFrames && cpu.size() <= static_cast<size_t>(frames)) {
            cpu.push_back(CpuSeconds());
            wall.push_back(WallSeconds());
        }
    };
    if (autoplay) game::AutoplayBot::Attach(s.world);
    const std::string png = shot.empty() ? (s.data / "play.png").string() : shot;
    if (!platform::Screenshot(s.world, options, png, total) || cpu.size() < 2) return 1;
    std::vector<double> cpuMs, wallMs;
    for (size_t i = 1; i < cpu.size(); ++i) {
        cpuMs.push_back((cpu[i] - cpu[i - 1]) * 1000.0);
        wallMs.push_back((wall[i] - wall[i - 1]) * 1000.0);
    }
    std::printf("frames %zu\n", cpuMs.size());
    std::printf("cpu_median_ms %.3f\n", Percentile(cpuMs, 0.5));
    std::printf("cpu_p90_ms %.3f\n", Percentile(cpuMs, 0.9));
    std::printf("cpu_p95_ms %.3f\n", Percentile(cpuMs, 0.95));
    std::printf("wall_median_ms %.3f\n", Percentile(wallMs, 0.5));
    std::printf("wall_p95_ms %.3f\n", Percentile(wallMs, 0.95));
    std::printf("peak_rss_mb %.1f\n", peakMb > 0.0 ? peakMb : PeakRssMb());
    return 0;
}

// --- parent side

// Runs this program again with `args` and reads its "key value" lines; empty when it failed.
std::map<std::string, double> RunChild(const std::vector<std::string>& args, double& spawnedAt) {
    std::vector<char*> argv;
    std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    spawnedAt = WallSeconds();
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "window_frame_bench: the '%s' run failed\n", args.size() > 1 ? args[1].c_str() : "?");
        return {};
    }
    std::map<std::string, double> values;
    char key[64];
    double value = 0.0;
    for (const char* p = out.c_str(); *p;) {
        if (std::sscanf(p, "%63s %lf", key, &value) == 2) values[key] = value;
        const char* nl = std::strchr(p, '\n');
        if (!nl) break;
        p = nl + 1;
    }
    return values;
}

// Medians over sessions of each figure, and their lowest and highest ("key_min", "key_max").
std::map<std::string, double> Summarize(const std::vector<std::map<std::string, double>>& all) {
    std::map<std::string, double> out;
    if (all.empty()) return out;
    for (const auto& [key, unused] : all.front()) {
        std::vector<double> values;
        for (const auto& v : all) values.push_back(v.count(key) ? v.at(key) : 0.0);
        out[key] = Percentile(values, 0.5);
        out[key + "_min"] = *std::min_element(values.begin(), values.end());
        out[key + "_max"] = *std::max_element(values.begin(), values.end());
    }
    for (const auto& v : all) out["peak_rss_mb"] = std::max(out["peak_rss_mb"], v.count("peak_rss_mb") ? v.at("peak_rss_mb") : 0.0);
    out["runs"] = static_cast<double>(all.size());
    return out;
}

double Get(const std::map<std::string, double>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? -1.0 : it->second;
}

}  // namespace

int main(int argc, char** argv) {
    std::string part, content = std::string(QL_SOURCE_CONTENT_DIR) + "/tests/window/content", shot, only, mode = "tapped";
    int frames = 300, runs = 5, playRuns = 3, pacedRuns = 3, level = 1, width = 540, height = 960;
    double pacedSeconds = 5.0;
    bool bigBoard = false, vsync = true;
    int sleepMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--part") part = next();
        else if (a == "--content") content = next();
        else if (a == "--frames") frames = std::max(2, std::atoi(next().c_str()));
        else if (a == "--runs") runs = std::max(1, std::atoi(next().c_str()));
        else if (a == "--play-runs") playRuns = std::max(1, std::atoi(next().c_str()));
        else if (a == "--paced-runs") pacedRuns = std::max(1, std::atoi(next().c_str()));
        else if (a == "--paced-seconds") pacedSeconds = std::max(1.0, std::atof(next().c_str()));
        else if (a == "--only" && i + 1 < argc && (std::string(argv[i + 1]) == "paced" || std::string(argv[i + 1]) == "unpaced")) only = next();
        else if (a == "--shot") shot = next();  // keep the last frame of the autoplay run
        // the child's own options
        else if (a == "--level") level = std::max(1, std::atoi(next().c_str()));
        else if (a == "--size" && std::sscanf(next().c_str(), "%dx%d", &width, &height) == 2) continue;
        else if (a == "--mode") mode = next();
        else if (a == "--big-board") bigBoard = true;
        else if (a == "--no-vsync") vsync = false;  // paced by the loop's own sleep
        else if (a == "--sleep-ms") sleepMs = std::max(0, std::atoi(next().c_str()));
        else {
            std::fprintf(stderr,
                         "usage: window_frame_bench [--frames N] [--runs N] [--play-runs N] [--content DIR] "
                         "[--shot FILE.png] [--paced-runs N] [--paced-seconds N] [--only unpaced|paced]\n");
            return 2;
        }
    }
    if (!part.empty()) {
        engine::Log::SetStderrVerbose(false);
        if (part == "start") return PartStart(content);
        if (part == "idle") return PartIdle(content);
        if (part == "play") return PartPlay(content, level, width, height, frames, false, shot, sleepMs);
        if (part == "autoplay") return PartPlay(content, level, width, height, frames, true, shot, sleepMs);
        if (part == "paced") return PartPaced(content, level, width, height, mode, pacedSeconds, bigBoard, vsync);
        std::fprintf(stderr, "window_frame_bench: no part named '%s'\n", part.c_str());
        return 2;
    }

    // A virtual display has no sound card; the dummy driver still runs the mixer, as a desktop would.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("window_frame_bench: 540 x 960 unless told, LP_NUM_THREADS=%s\n", threads ? threads : "unset (the window's own choice)");
    std::fflush(stdout);
    double unused = 0.0;
    bool ok = true;

    if (only != "paced") {
        std::vector<double> starts;
        for (int r = 0; r < runs; ++r) {
            double spawnedAt = 0.0;
            const auto v = RunChild({"--part", "start", "--content", content}, spawnedAt);
            if (v.count("presented")) starts.push_back((v.at("presented") - spawnedAt) * 1000.0);
        }
        const std::string n = std::to_string(frames);
        // Play runs differ from one process to the next (thread placement, clock): the figures are the
        // medians over `playRuns` sessions, the peak memory the highest.
        auto playSessions = [&](const char* which, std::vector<std::string> extra) {
            std::vector<std::map<std::string, double>> all;
            for (int r = 0; r < playRuns; ++r) {
                std::vector<std::string> args = {"--part", which, "--content", content, "--frames", n};
                args.insert(args.end(), extra.begin(), extra.end());
                if (!shot.empty() && r == 0 && std::string(which) == "autoplay" && extra.empty())
                    args.insert(args.end(), {"--shot", shot});
                auto v = RunChild(args, unused);
                if (!v.empty()) all.push_back(v);
            }
            return Summarize(all);
        };
        const auto waiting = playSessions("play", {});
        const auto autoplay = playSessions("autoplay", {});
        const std::vector<std::string> level28 = {"--content", QL_SOURCE_CONTENT_DIR, "--level", "28"};
        const auto waiting28 = playSessions("play", level28);
        const auto idle = RunChild({"--part", "idle", "--content", content}, unused);

        std::printf("%-44s %10s %10s\n", "figure", "value", "goal");
        std::printf("%-44s %7.0f ms %10s   (median of %zu, min %.0f, max %.0f)\n", "start to first presented frame",
                    Percentile(starts, 0.5), "<= 200 ms", starts.size(),
                    starts.empty() ? -1.0 : *std::min_element(starts.begin(), starts.end()),
                    starts.empty() ? -1.0 : *std::max_element(starts.begin(), starts.end()));
        for (const auto& [label, m] : {std::pair{"8x8 level, 40 dinosaurs, waiting", &waiting},
                                       std::pair{"8x8 level, 40 dinosaurs, autoplay", &autoplay},
                                       std::pair{"level 28, in play", &waiting28}}) {
            std::printf("%-44s %7.2f ms %10s   (p90 %.2f, p95 %.2f, wall median %.2f, %d frames, %d runs, medians %.2f-%.2f)\n",
                        (std::string("frame CPU unpaced, ") + label).c_str(), Get(*m, "cpu_median_ms"), "< 8 ms",
                        Get(*m, "cpu_p90_ms"), Get(*m, "cpu_p95_ms"), Get(*m, "wall_median_ms"),
                        static_cast<int>(Get(*m, "frames")), static_cast<int>(Get(*m, "runs")),
                        Get(*m, "cpu_median_ms_min"), Get(*m, "cpu_median_ms_max"));
        }
        std::printf("%-44s %7.1f MB %10s\n", "peak memory, play session (autoplay)", Get(autoplay, "peak_rss_mb"), "< 120 MB");
        std::printf("%-44s %7.1f MB\n", "peak memory, board waiting", Get(waiting, "peak_rss_mb"));
        std::printf("%-44s %7.1f MB %10s\n", "peak memory, main menu", Get(idle, "menu_peak_rss_mb"), "<= 100 MB");
        std::printf("%-44s %7.2f %%  %10s\n", "idle main menu, CPU of one core", Get(idle, "idle_percent"), "< 1 %");
        std::fflush(stdout);
        ok = ok && !starts.empty() && !waiting.empty() && !autoplay.empty() && !waiting28.empty() && !idle.empty();
    }

    if (only != "unpaced") {
        // The real loop: what a player pays for, frame by frame.
        struct Case {
            const char* label;
            const char* size;
            const char* mode;
            bool bigBoard;
            const char* goal;
        };
        const Case cases[] = {
            {"level 28, 540x960, bot playing", "540x960", "autoplay", false, "cpu median <= 6 ms"},
            {"level 28, 540x960, in play, untouched", "540x960", "tapped", false, "<= 15 % core"},
            {"level 28, 540x960, tap-to-start screen", "540x960", "waiting", false, "<= 15 % core"},
            {"level 28, 1920x1080, bot playing", "1920x1080", "autoplay", false, "60 fps, p95 <= 16.7 ms"},
            {"level 28, 1080x1920, bot playing", "1080x1920", "autoplay", false, "60 fps, p95 <= 16.7 ms"},
            {"12x12, 140 dinosaurs, 540x960, in play", "540x960", "tapped", true, "60 fps"},
        };
        std::printf("\npaced loop (the game's own, --frame-times), %d sessions of %.0f s each; medians of the sessions [min-max]\n",
                    pacedRuns, pacedSeconds);
        std::printf("%-40s %18s %18s %18s %18s %14s %12s  %s\n", "case", "cpu median ms", "cpu p95 ms", "wall median ms",
                    "wall p95 ms", "fps", "% of a core", "goal");
        for (const Case& c : cases) {
            std::vector<std::map<std::string, double>> all;
            for (int r = 0; r < pacedRuns; ++r) {
                std::vector<std::string> args = {"--part", "paced", "--content", QL_SOURCE_CONTENT_DIR, "--level", "28",
                                                 "--size", c.size, "--mode", c.mode,
                                                 "--paced-seconds", std::to_string(pacedSeconds)};
                if (c.bigBoard) args.push_back("--big-board");
                auto v = RunChild(args, unused);
                if (!v.empty()) all.push_back(v);
            }
            const auto m = Summarize(all);
            ok = ok && !m.empty();
            auto cell = [&m](const char* key, int decimals) {
                char text[64];
                std::snprintf(text, sizeof text, "%.*f [%.*f-%.*f]", decimals, Get(m, key), decimals,
                              Get(m, std::string(key) + "_min"), decimals, Get(m, std::string(key) + "_max"));
                return std::string(text);
            };
            std::printf("%-40s %18s %18s %18s %18s %14s %12s  %s\n", c.label, cell("cpu_median_ms", 2).c_str(),
                        cell("cpu_p95_ms", 2).c_str(), cell("wall_median_ms", 2).c_str(), cell("wall_p95_ms", 2).c_str(),
                        cell("fps", 1).c_str(), cell("core_percent", 1).c_str(), c.goal);
            std::fflush(stdout);
        }
    }
    return ok ? 0 : 1;
}
