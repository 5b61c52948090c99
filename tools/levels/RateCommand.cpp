// quarryleap-levels rate [--tries N] [--seed S] [--json] [--try-script K] FILE|DIR
//
// How hard each level is, one line per level file (DIR: every *.json, in level order):
//   level_12.json: taps 9, states 14, random 62.4% (timer 40.1%), greedy won (27.6 s), bot 27.6 s of 90 s,
//   slack 3.26, board 3x3, dinosaurs 9, colours 3, tunnels 0, hidden 0, holes 0, bench 1, stages 3
// taps and states are the solver's; random is the share of N seeded random tries won with the timer
// ignored, and in brackets those won within the level's time limit; greedy is the greedy player's
// outcome (won, late: won after the limit, or lost); bot is the clock of the solver's winning order;
// slack is the time limit over it. A level the solver cannot prove prints its verdict in place of the
// solver's figures. --json prints the same figures as one JSON document. --try-script K prints random
// try K (1 ... N) of FILE as a script for `quarryleap --headless --script`, with its outcome as comments.
// Exit 0 when every level was rated and proven, 1 otherwise.
#include <cmath>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "game/solver/LevelRating.h"
#include "tools/levels/ToolCommon.h"

namespace levels_tool {
namespace {

constexpr std::uint64_t kMaxTries = 1000000;

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string GreedyWord(const game::LevelRating& r) {
    if (!r.greedyWon) return "lost";
    return r.greedyWonInTime ? "won" : "late";
}

std::string RateLine(const std::string& name, const game::LevelRating& r) {
    std::string line = name + ": ";
    if (r.status == game::SolveStatus::Solved) {
        line += "taps " + std::to_string(r.taps) + ", states " + std::to_string(r.states);
    } else {
        line += game::ToString(r.status) + ", states " + std::to_string(r.states);
    }
    line += ", random " + Fixed(100.0 * r.RandomRate(), 1) + "% (timer " + Fixed(100.0 * r.RandomRateInTime(), 1) + "%)";
    line += ", greedy " + GreedyWord(r) + " (" + Fixed(r.greedySeconds, 1) + " s)";
    if (r.status == game::SolveStatus::Solved)
        line += ", bot " + Fixed(r.botSeconds, 1) + " s of " + Fixed(r.timeLimit, 0) + " s, slack " + Fixed(r.slack, 2);
    const game::LevelIdeas& i = r.ideas;
    line += ", board " + std::to_string(i.width) + "x" + std::to_string(i.height) + ", dinosaurs " +
            std::to_string(i.dinosaurs) + ", colours " + std::to_string(i.colours) + ", tunnels " +
            std::to_string(i.tunnels) + ", hidden " + std::to_string(i.hidden) + ", holes " + std::to_string(i.holes) +
            ", bench " + std::to_string(i.benchSlots) + ", stages " + std::to_string(i.stages);
    return line;
}

double Rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

nlohmann::json RateJson(const std::string& name, int levelNumber, const game::LevelRating& r) {
    const game::LevelIdeas& i = r.ideas;
    return nlohmann::json{
        {"file", name},
        {"levelNumber", levelNumber},
        {"status", game::ToString(r.status)},
        {"taps", r.taps},
        {"states", r.states},
        {"tries", r.tries},
        {"randomWins", r.randomWins},
        {"randomWinsInTime", r.randomWinsInTime},
        {"randomRate", Rounded(r.RandomRate(), 4)},
        {"randomRateTimer", Rounded(r.RandomRateInTime(), 4)},
        {"greedy", GreedyWord(r)},
        {"greedyTaps", r.greedyTaps},
        {"greedySeconds", Rounded(r.greedySeconds, 2)},
        {"botSeconds", Rounded(r.botSeconds, 2)},
        {"timeLimit", Rounded(r.timeLimit, 2)},
        {"slack", Rounded(r.slack, 3)},
        {"width", i.width},
        {"height", i.height},
        {"dinosaurs", i.dinosaurs},
        {"colours", i.colours},
        {"tunnels", i.tunnels},
        {"hidden", i.hidden},
        {"holes", i.holes},
        {"benchSlots", i.benchSlots},
        {"stages", i.stages},
    };
}

int RunTryScript(const std::string& file, const game::RateOptions& options, int tryNumber) {
    const std::optional<game::LevelData> level = ReadLevelFile(file);
    std::string error;
    const std::optional<game::Puzzle> puzzle = level ? game::Puzzle::FromLevel(*level, &error) : std::nullopt;
    if (!puzzle) {
        std::fprintf(stderr, "quarryleap-levels: %s is not a usable level file%s%s\n", file.c_str(),
                     error.empty() ? "" : ": ", error.c_str());
        return EXIT_BAD_INPUT;
    }
    std::uint64_t rng = game::TrySeed(options.seed, level->levelNumber);
    game::PlayResult play;
    for (int t = 1; t <= tryNumber; ++t) play = game::PlayRandom(*puzzle, rng);
    std::printf("# %s: random try %d of seed %llu: %s after %zu taps, %.2f s\n", FileNameOf(file).c_str(), tryNumber,
                static_cast<unsigned long long>(options.seed), play.won ? "won" : "no moves left", play.taps.size(),
                play.seconds);
    std::printf("start\n");
    for (const game::Vector2Int& tap : play.taps) std::printf("waitidle\ntap %d %d\n", tap.x, tap.y);
    std::printf("waitidle\n");
    return EXIT_OK;
}

int RunRate(const std::string& target, const game::RateOptions& options, bool json) {
    std::string error;
    const std::vector<std::string> files = LevelFilesOf(target, error);
    if (files.empty()) {
        std::fprintf(stderr, "quarryleap-levels: %s\n", error.c_str());
        return EXIT_BAD_INPUT;
    }
    bool allProven = true;
    nlohmann::json levels = nlohmann::json::array();
    for (const std::string& file : files) {
        const std::string name = FileNameOf(file);
        const std::optional<game::LevelData> level = ReadLevelFile(file);
        std::string why;
        const std::optional<game::LevelRating> rating = level ? game::RateLevel(*level, options, &why) : std::nullopt;
        if (!rating) {
            allProven = false;
            const std::string reason = level ? "cannot be rated: " + why : "not a usable level file";
            if (json) {
                levels.push_back({{"file", name}, {"status", "unusable"}, {"error", reason}});
            } else {
                std::printf("%s: %s\n", name.c_str(), reason.c_str());
            }
            continue;
        }
        allProven = allProven && rating->status == game::SolveStatus::Solved;
        if (json) {
            levels.push_back(RateJson(name, level->levelNumber, *rating));
        } else {
            std::printf("%s\n", RateLine(name, *rating).c_str());
        }
        std::fflush(stdout);
    }
    if (json) {
        const nlohmann::json document{{"tries", options.tries}, {"seed", options.seed}, {"levels", levels}};
        std::printf("%s\n", document.dump(2).c_str());
    }
    return allProven ? EXIT_OK : EXIT_BAD_INPUT;
}

}  // namespace

void AddRateCommand(CLI::App& app, const CommonOptions& common, int& exitCode) {
    CLI::App* command = app.add_subcommand("rate", "Measure how hard levels are: solver, random and greedy players, time slack");
    struct Options {
        std::string target;
        std::string tries;
        std::string seed;
        std::string tryScript;
        bool json = false;
    };
    auto options = std::make_shared<Options>();
    command->add_option("FILE|DIR", options->target, "Level file (JSON), or a folder of them")->required();
    command->add_option("--tries", options->tries, "Random tries per level (1 or more; default 1000)");
    command->add_option("--seed", options->seed, "Seed of the random tries (a whole number; default 1)");
    command->add_option("--try-script", options->tryScript,
                        "Print random try K of FILE as a script for quarryleap --script");
    command->add_flag("--json", options->json, "Print the figures as JSON");
    command->callback([options, &common, &exitCode] {
        game::RateOptions rate;
        std::uint64_t value = 0;
        if (!options->tries.empty()) {
            if (!ParseWhole(options->tries, 1, kMaxTries, value)) {
                exitCode = RefuseCommandLine("rate: --tries: " + options->tries + " is not a number of tries (1 to " +
                                             std::to_string(kMaxTries) + ")");
                return;
            }
            rate.tries = static_cast<int>(value);
        }
        if (!options->seed.empty()) {
            if (!ParseWhole(options->seed, 0, UINT64_MAX, value)) {
                exitCode = RefuseCommandLine("rate: --seed: " + options->seed + " is not a seed (0 to " +
                                             std::to_string(UINT64_MAX) + ")");
                return;
            }
            rate.seed = value;
        }
        common.Apply();
        if (!options->tryScript.empty()) {
            if (!ParseWhole(options->tryScript, 1, kMaxTries, value)) {
                exitCode = RefuseCommandLine("rate: --try-script: " + options->tryScript + " is not a try number (1 to " +
                                             std::to_string(kMaxTries) + ")");
                return;
            }
            exitCode = RunTryScript(options->target, rate, static_cast<int>(value));
            return;
        }
        exitCode = RunRate(options->target, rate, options->json);
    });
}

}  // namespace levels_tool
