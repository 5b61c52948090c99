// The window's own figures, in a real window (run it under a virtual display with software GL):
//
//   xvfb-run -a -s "-screen 0 1080x1920x24" build/bench/window_frame_bench [--frames N] [--runs N]
//                                                    [--play-runs N] [--shot FILE.png]
//
//   start   time from spawning the process to the first presented frame of the main menu (median
//           of --runs, 5)
//   frame   process CPU time of one frame (every thread: the game, the sound mixer and the software
//           rasterizer), median over N frames of the 8 × 8 level with 40 dinosaurs, after warm-up:
//           "waiting" is the board after the tap that starts it, "autoplay" has the bot playing;
//           medians over --play-runs sessions (3)
//   memory  peak resident memory of a play session (main menu, then the level played by the bot),
//           taken before the last frame is read back for the picture
//   idle    CPU of the main menu left alone, measured from 3 s to 7 s after it opens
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

    Session(const std::string& content, int level) {
        platform::ReturnBigBlocksToTheSystem();  // as the game's main does
        data = std::filesystem::temp_directory_path() / ("quarryleap-window-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        engine::Files::SetDataFolder(data.string());
        engine::Resources::SetContentRoot(content);
        engine::Random::InitState(7);
        if (level > 0) engine::Settings::SetInt(game::GameManager::LEVEL_KEY, level);
        assets::RegisterClips();
        world.MakeCurrent();
        game::RegisterScenes(world);
        world.LoadSceneNow(game::kStartScene);
    }
    ~Session() { std::filesystem::remove_all(data); }
};

// The main menu as the game opens it; reports the moment its first frame has been presented.
int PartStart(const std::string& content) {
    Session s(content, 0);
    platform::WindowOptions options;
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
        if (cpuFrom < 0.0 && t >= 3.0) {
            cpuFrom = CpuSeconds();
            wallFrom = WallSeconds();
        }
        if (t >= 7.0) w.RequestQuit();
    };
    if (platform::RunWindowed(s.world, options) != 0 || cpuFrom < 0.0) return 1;
    std::printf("idle_percent %.3f\n", 100.0 * (CpuSeconds() - cpuFrom) / (WallSeconds() - wallFrom));
    return 0;
}

// The 8 × 8 level: from the main menu into play, then `frames` frames measured after warm-up.
int PartPlay(const std::string& content, int frames, bool autoplay, const std::string& shot) {
    Session s(content, 1);
    platform::WindowOptions options;
    std::vector<double> cpu, wall;
    int playFrom = -1;
    double peakMb = 0.0;
    // Fixed 1/60 s steps and every frame drawn, with no pacing: the frames are the same on every machine.
    const int total = 2 + 5 + kWarmupFrames + frames + 1;
    options.beforeFrame = [&](engine::World& w, int frame) {
        // The session's peak before the last frame: reading that frame back into a picture is the
        // benchmark's own doing, not the game's.
        if (frame == total - 1) peakMb = PeakRssMb();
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
    std::printf("wall_median_ms %.3f\n", Percentile(wallMs, 0.5));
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

}  // namespace

int main(int argc, char** argv) {
    std::string part, content = std::string(QL_SOURCE_CONTENT_DIR) + "/tests/window/content", shot;
    int frames = 300, runs = 5, playRuns = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--part") part = next();
        else if (a == "--content") content = next();
        else if (a == "--frames") frames = std::max(2, std::atoi(next().c_str()));
        else if (a == "--runs") runs = std::max(1, std::atoi(next().c_str()));
        else if (a == "--play-runs") playRuns = std::max(1, std::atoi(next().c_str()));
        else if (a == "--shot") shot = next();  // keep the last frame of the autoplay run
        else {
            std::fprintf(stderr,
                         "usage: window_frame_bench [--frames N] [--runs N] [--play-runs N] [--content DIR] "
                         "[--shot FILE.png]\n");
            return 2;
        }
    }
    if (!part.empty()) {
        engine::Log::SetStderrVerbose(false);
        if (part == "start") return PartStart(content);
        if (part == "idle") return PartIdle(content);
        if (part == "play") return PartPlay(content, frames, false, shot);
        if (part == "autoplay") return PartPlay(content, frames, true, shot);
        std::fprintf(stderr, "window_frame_bench: no part named '%s'\n", part.c_str());
        return 2;
    }

    // A virtual display has no sound card; the dummy driver still runs the mixer, as a desktop would.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("window_frame_bench: 540 x 960, LP_NUM_THREADS=%s\n", threads ? threads : "unset (the window's own choice)");
    std::fflush(stdout);

    std::vector<double> starts;
    for (int r = 0; r < runs; ++r) {
        double spawnedAt = 0.0;
        const auto v = RunChild({"--part", "start", "--content", content}, spawnedAt);
        if (v.count("presented")) starts.push_back((v.at("presented") - spawnedAt) * 1000.0);
    }
    double unused = 0.0;
    const std::string n = std::to_string(frames);
    // Play runs differ from one process to the next (thread placement, clock): the figures are the
    // medians over `playRuns` sessions, the peak memory the highest.
    auto playSessions = [&](const char* which) {
        std::vector<std::map<std::string, double>> all;
        for (int r = 0; r < playRuns; ++r) {
            std::vector<std::string> args = {"--part", which, "--content", content, "--frames", n};
            if (!shot.empty() && r == 0 && std::string(which) == "autoplay") args.insert(args.end(), {"--shot", shot});
            auto v = RunChild(args, unused);
            if (!v.empty()) all.push_back(v);
        }
        std::map<std::string, double> out;
        if (all.empty()) return out;
        for (const char* key : {"frames", "cpu_median_ms", "cpu_p90_ms", "wall_median_ms"}) {
            std::vector<double> values;
            for (const auto& v : all) values.push_back(v.count(key) ? v.at(key) : 0.0);
            out[key] = Percentile(values, 0.5);
        }
        for (const auto& v : all) out["peak_rss_mb"] = std::max(out["peak_rss_mb"], v.count("peak_rss_mb") ? v.at("peak_rss_mb") : 0.0);
        out["runs"] = static_cast<double>(all.size());
        return out;
    };
    const auto waiting = playSessions("play");
    const auto autoplay = playSessions("autoplay");
    const auto idle = RunChild({"--part", "idle", "--content", content}, unused);

    auto get = [](const std::map<std::string, double>& m, const char* key) {
        auto it = m.find(key);
        return it == m.end() ? -1.0 : it->second;
    };
    std::printf("%-44s %10s %10s\n", "figure", "value", "goal");
    std::printf("%-44s %7.0f ms %10s   (median of %zu, min %.0f)\n", "start to first presented frame", Percentile(starts, 0.5),
                "< 500 ms", starts.size(), starts.empty() ? -1.0 : *std::min_element(starts.begin(), starts.end()));
    for (const auto& [label, m] : {std::pair{"waiting", &waiting}, std::pair{"autoplay", &autoplay}}) {
        std::printf("%-44s %7.2f ms %10s   (p90 %.2f, wall median %.2f, %d frames, %d runs)\n",
                    (std::string("frame CPU, 8x8 level, 40 dinosaurs, ") + label).c_str(), get(*m, "cpu_median_ms"),
                    "< 8 ms", get(*m, "cpu_p90_ms"), get(*m, "wall_median_ms"), static_cast<int>(get(*m, "frames")),
                    static_cast<int>(get(*m, "runs")));
    }
    std::printf("%-44s %7.1f MB %10s\n", "peak memory, play session (autoplay)", get(autoplay, "peak_rss_mb"), "< 120 MB");
    std::printf("%-44s %7.1f MB\n", "peak memory, board waiting", get(waiting, "peak_rss_mb"));
    std::printf("%-44s %7.2f %%  %10s\n", "idle main menu, CPU of one core", get(idle, "idle_percent"), "< 1 %");
    const bool ok = !starts.empty() && !waiting.empty() && !autoplay.empty() && !idle.empty();
    return ok ? 0 : 1;
}
