// quarryleap-levels generate [--size WxH] [--dinosaurs N] [--colours N] [--decoys N] [--tunnels N]
//     [--tunnel-dinosaurs N] [--hidden N] [--holes N] [--bench N] [--stages N] [--seed S] [--number N]
//     [--slack X] [--random-rate LOW:HIGH] [--tries N] [--attempts N] [--out FILE]
//
// Draws levels from the counts and the seed until one passes the editor's validator with nothing
// skipped, is proven by the solver and, with --random-rate, is won by random play (timer on) within
// that range (as shares, 0 ... 1, over --tries seeded tries). Its time limit is the bot's time times
// --slack, rounded up. Prints the level file (as the editor writes it) on stdout, or writes it to
// --out; stderr gets one line with the candidates drawn and the level's rating. The same command
// line gives the same file. Exit 0 with a level, 1 when none passed within --attempts, 2 for a bad
// command line.
#include <algorithm>
#include <memory>

#include "engine/Files.h"
#include "game/data/LevelJson.h"
#include "game/editor/LevelValidator.h"
#include "game/solver/DailyLevel.h"
#include "game/solver/LevelGenerator.h"
#include "tools/levels/ToolCommon.h"

namespace levels_tool {
namespace {

// Turns the command line of one subcommand into a level and prints or writes it. Options arrive as
// raw texts in a shared Texts, and the callback takes one of two paths once parsing is done: with
// --daily it reads a day and a band and goes through RunDaily, otherwise ReadOptions checks the
// counts and RunGenerate draws from them. Both paths hand Validates to the generator as the test a
// candidate must pass, and both end in WriteLevel. Reports and refusals go to stderr, so stdout
// carries nothing but the level. The result leaves through the caller's exitCode.
struct Texts {
    std::string daily, band, fallback;
    std::string size, dinosaurs, colours, decoys, tunnels, tunnelDinosaurs, hidden, holes, bench, stages, seed, number,
        slack, randomRate, tries, attempts, out;
};

// Reads "WxH".
bool ParseSize(const std::string& text, int& width, int& height) {
    // Splits at the first x: "10x8" gives x = 2, so the width is read from "10" and the height
    // from "8".
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    std::uint64_t w = 0, h = 0;
    // Both numbers go to locals first, so a good width with a bad height leaves the caller's board
    // size untouched.
    if (!ParseWhole(text.substr(0, x), 1, game::LevelJson::MAX_GRID_SIZE, w) ||
        !ParseWhole(text.substr(x + 1), 1, game::LevelJson::MAX_GRID_SIZE, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Reads one end of --random-rate, a share from 0 to 1 with both ends allowed. value is written
// only on success.
bool ParseShare(const std::string& text, double& value) {
    // std::stod throws on text that is no number or is out of range, and it stops quietly at the
    // first character it cannot use. Comparing used with the length catches the second case:
    // "0.5x" uses 3 of 4 characters and is refused. The range test is written as a negated
    // "inside", so that NaN, which fails both comparisons, is refused too.
    try {
        size_t used = 0;
        const double v = std::stod(text, &used);
        if (used != text.size() || !(v >= 0.0 && v <= 1.0)) return false;
        value = v;
        return true;
    } catch (...) {
        return false;
    }
}

// The options from their texts; a refusal names the option at fault.
std::string ReadOptions(const Texts& t, game::GenerateOptions& o) {
    // An empty text means the option was not given, here and for every option below, and the
    // default already in o stays. After a refusal o may be partly filled, so the caller must drop
    // it.
    if (!t.size.empty() && !ParseSize(t.size, o.width, o.height))
        return "--size: " + t.size + " is not a board size (WxH, 1x1 to " + std::to_string(game::LevelJson::MAX_GRID_SIZE) +
               "x" + std::to_string(game::LevelJson::MAX_GRID_SIZE) + ")";
    // One row per whole-number option. text and value are references into t and o, so the loop
    // below writes straight into the options even though the rows are const.
    struct Count {
        const char* name;
        const std::string& text;
        int& value;
        std::uint64_t low, high;
    };
    // The name is used only in the refusal, while the bounds serve both the check and its message.
    // Every upper bound must fit an int, because the parsed value is cast to one; the largest here
    // is 1000000.
    const Count counts[] = {
        {"--dinosaurs", t.dinosaurs, o.dinosaurs, 1, 4096},    {"--colours", t.colours, o.colours, 1, 5},
        {"--decoys", t.decoys, o.decoys, 0, 4096},             {"--tunnels", t.tunnels, o.tunnels, 0, 4096},
        {"--tunnel-dinosaurs", t.tunnelDinosaurs, o.tunnelDinosaurs, 1, 255},
        {"--hidden", t.hidden, o.hidden, 0, 4096},             {"--holes", t.holes, o.holes, 0, 4096},
        {"--bench", t.bench, o.benchSlots, 0, 20},             {"--stages", t.stages, o.stages, 1, 4096},
        {"--number", t.number, o.levelNumber, 1, 1000000},     {"--tries", t.tries, o.rateTries, 1, 100000},
        {"--attempts", t.attempts, o.attempts, 1, 1000000},
    };
    for (const Count& c : counts) {
        if (c.text.empty()) continue;
        std::uint64_t v = 0;
        if (!ParseWhole(c.text, c.low, c.high, v))
            return std::string(c.name) + ": " + c.text + " is not a whole number from " + std::to_string(c.low) + " to " +
                   std::to_string(c.high);
        c.value = static_cast<int>(v);
    }
    // Kept out of the table because a seed may use all 64 bits, which the table's int fields
    // cannot hold.
    if (!t.seed.empty() && !ParseWhole(t.seed, 0, UINT64_MAX, o.seed))
        return "--seed: " + t.seed + " is not a seed (0 to " + std::to_string(UINT64_MAX) + ")";
    if (!t.slack.empty()) {
        try {
            size_t used = 0;
            o.slack = std::stod(t.slack, &used);
            // The throw sends a trailing rest, a value out of range or NaN to the same refusal as
            // the exceptions of std::stod.
            if (used != t.slack.size() || !(o.slack >= 1.0 && o.slack <= 100.0)) throw 0;
        } catch (...) {
            return "--slack: " + t.slack + " is not a slack (1 to 100)";
        }
    }
    if (!t.randomRate.empty()) {
        // "0.2:0.5" splits at index 3 into LOW "0.2" and HIGH "0.5". The comparison of the two
        // comes last, once both have been read; equal ends are accepted.
        const size_t colon = t.randomRate.find(':');
        if (colon == std::string::npos || !ParseShare(t.randomRate.substr(0, colon), o.minRandomRate) ||
            !ParseShare(t.randomRate.substr(colon + 1), o.maxRandomRate) || o.minRandomRate > o.maxRandomRate)
            return "--random-rate: " + t.randomRate + " is not a range of shares (LOW:HIGH, 0 to 1)";
    }
    return {};
}

// The text is built once, so stdout and a file get the same characters, closing newline included.
// False means the file could not be written, and the reason has then already been printed.
bool WriteLevel(const game::LevelData& level, const std::string& out) {
    const std::string text = game::LevelJson::ToJson(level, true) + "\n";
    if (out.empty()) {
        std::fputs(text.c_str(), stdout);
        return true;
    }
    std::string reason;
    if (engine::Files::WriteAllTextAtomic(out, text, &reason)) return true;
    std::fprintf(stderr, "quarryleap-levels: generate: could not write %s: %s\n", out.c_str(), reason.c_str());
    return false;
}

// Fits the validator to the callback form that GenerateLevel and MakeDailyLevel take. why is
// overwritten on every call, also when the level is valid.
bool Validates(const game::LevelData& level, std::string& why) {
    const auto [valid, message] = game::LevelValidator::ValidateLevelDataWithMessage(level, {});
    why = message;
    return valid;
}

// The stored levels of a band: daily_<band>_<k>.json in the folder, by k.
std::vector<game::LevelData> StoredDailyLevels(const std::string& folder, int band) {
    std::vector<std::pair<int, game::LevelData>> found;
    if (!engine::Files::DirectoryExists(folder)) return {};
    // The closing underscore belongs to the prefix, so band 1 does not pick up files of a band 10.
    const std::string prefix = "daily_" + std::to_string(band) + "_";
    for (const std::string& file : engine::Files::ListFiles(folder, ".json")) {
        const std::string name = FileNameOf(file);
        if (name.rfind(prefix, 0) != 0) continue;
        std::uint64_t k = 0;
        // The 5 is the length of ".json". For "daily_2_13.json" the name has 15 characters and the
        // prefix 8, which leaves 2: "13". A name whose middle part is not a whole number from 1 up
        // is passed over without a message, and so is a file that cannot be read as a level.
        if (!ParseWhole(name.substr(prefix.size(), name.size() - prefix.size() - 5), 1, 1000000, k)) continue;
        if (std::optional<game::LevelData> level = ReadLevelFile(file)) found.emplace_back(static_cast<int>(k), *level);
    }
    // Sorts by the number, not the name, which would put 10 before 9. Only the numbers are
    // compared, so LevelData needs no order of its own.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<game::LevelData> levels;
    for (auto& [k, level] : found) levels.push_back(std::move(level));
    return levels;
}

// Makes the level of a day and band. The stored levels are loaded before anything is generated,
// because MakeDailyLevel takes them as an argument.
int RunDaily(const game::CalendarDay& day, int band, const std::string& fallbackFolder, const std::string& out) {
    const std::vector<game::LevelData> stored = StoredDailyLevels(fallbackFolder, band);
    const game::DailyResult daily = game::MakeDailyLevel(day, band, stored, Validates);
    // No level means that neither generating nor the stored levels gave one; nothing is written to
    // out then.
    if (!daily.level) {
        std::fprintf(stderr, "quarryleap-levels: generate: no daily level for %s, band %d: none generated in %d candidates "
                     "and no stored level of the band in %s is proven\n", day.ToString().c_str(), band, daily.attempts,
                     fallbackFolder.c_str());
        return EXIT_BAD_INPUT;
    }
    if (daily.fromFallback) {
        std::fprintf(stderr, "daily %s, band %d: none generated in %d candidates; stored level daily_%d_%d.json\n",
                     day.ToString().c_str(), band, daily.attempts, band, daily.fallbackIndex + 1);
    } else {
        std::fprintf(stderr, "daily %s, band %d: generated after %d candidates: random %.1f%% (timer %.1f%%), bot %.1f s of %.0f s\n",
                     day.ToString().c_str(), band, daily.attempts, 100.0 * daily.rating.RandomRate(),
                     100.0 * daily.rating.RandomRateInTime(), daily.rating.botSeconds, daily.rating.timeLimit);
    }
    return WriteLevel(*daily.level, out) ? EXIT_OK : EXIT_BAD_INPUT;
}

// ReadOptions has checked each option alone; CheckGenerateOptions gets them together, before any
// candidate is drawn.
int RunGenerate(const game::GenerateOptions& options, const std::string& out) {
    const std::string wrong = game::CheckGenerateOptions(options);
    if (!wrong.empty()) {
        std::fprintf(stderr, "quarryleap-levels: generate: %s\n", wrong.c_str());
        return EXIT_BAD_INPUT;
    }
    const game::GenerateResult result = game::GenerateLevel(options, Validates);
    if (!result.level) {
        std::fprintf(stderr, "quarryleap-levels: generate: no level after %d candidates: %s\n", result.attempts,
                     result.error.c_str());
        return EXIT_BAD_INPUT;
    }
    const game::LevelRating& r = result.rating;
    // The rates are shares from 0 to 1, hence the factor 100: 0.624 prints as 62.4%. The cast
    // makes states match %llu whatever 64-bit type it has.
    std::fprintf(stderr, "generated after %d candidates: taps %d, states %llu, random %.1f%% (timer %.1f%%), bot %.1f s of %.0f s\n",
                 result.attempts, r.taps, static_cast<unsigned long long>(r.states), 100.0 * r.RandomRate(),
                 100.0 * r.RandomRateInTime(), r.botSeconds, r.timeLimit);
    return WriteLevel(*result.level, out) ? EXIT_OK : EXIT_BAD_INPUT;
}

}  // namespace

// Registers the subcommand; the work happens later, when CLI11 runs the callback. common and
// exitCode are captured by reference and must outlive the parsing.
void AddGenerateCommand(CLI::App& app, const CommonOptions& common, int& exitCode) {
    CLI::App* command = app.add_subcommand("generate", "Make a level from counts and a seed, proven winnable");
    // CLI11 keeps references to these strings and fills them after this function has returned. The
    // callback's copy of the pointer keeps them alive until then.
    auto t = std::make_shared<Texts>();
    command->add_option("--size", t->size, "Board size, WxH (default 4x4)");
    command->add_option("--dinosaurs", t->dinosaurs, "Dinosaurs on the board (default 12)");
    command->add_option("--colours", t->colours, "Colours the stages take (default 3)");
    command->add_option("--decoys", t->decoys, "Dinosaurs of a colour no stage takes (default 0)");
    command->add_option("--tunnels", t->tunnels, "Tunnels (default 0)");
    command->add_option("--tunnel-dinosaurs", t->tunnelDinosaurs, "Dinosaurs waiting in each tunnel (default 2)");
    command->add_option("--hidden", t->hidden, "Hidden dinosaurs (default 0)");
    command->add_option("--holes", t->holes, "Holes in the board (default 0)");
    command->add_option("--bench", t->bench, "Bench slots (default 3)");
    command->add_option("--stages", t->stages, "Portal stages (default 3)");
    command->add_option("--seed", t->seed, "Seed (default 1)");
    command->add_option("--number", t->number, "levelNumber of the file (default 1)");
    command->add_option("--slack", t->slack, "Time limit over the bot's time (default 1.6)");
    command->add_option("--random-rate", t->randomRate, "Wanted random-play win rate, timer on, LOW:HIGH as shares");
    command->add_option("--tries", t->tries, "Random tries per candidate for --random-rate (default 300)");
    command->add_option("--attempts", t->attempts, "Candidates to draw before giving up (default 500)");
    command->add_option("--out", t->out, "Write the level here instead of stdout");
    command->add_option("--daily", t->daily, "The daily level of a day, YYYY-MM-DD (the counts are the day's own)");
    command->add_option("--band", t->band, "With --daily: the players' progress band, 1 to 3 (default 1)");
    command->add_option("--fallback", t->fallback, "With --daily: the folder of stored daily levels");
    command->callback([t, &common, &exitCode] {
        // --daily decides the path. With it the counts, the seed and the other generator options
        // are not even read, so a bad --size goes unnoticed; without it --band and --fallback are
        // ignored.
        if (!t->daily.empty()) {
            const std::optional<game::CalendarDay> day = game::CalendarDay::Parse(t->daily);
            if (!day) {
                exitCode = RefuseCommandLine("generate: --daily: " + t->daily + " is not a day (YYYY-MM-DD, 1970 on)");
                return;
            }
            std::uint64_t band = 1;
            if (!t->band.empty() && !ParseWhole(t->band, 1, game::kDailyBands, band)) {
                exitCode = RefuseCommandLine("generate: --band: " + t->band + " is not a band (1 to " +
                                             std::to_string(game::kDailyBands) + ")");
                return;
            }
            // Applied only after the command line has been accepted, on both paths, so a refused
            // one changes no common settings.
            common.Apply();
            const std::string folder = t->fallback.empty() ? std::string(QL_SOURCE_CONTENT_DIR) + "/Assets/Resources/Levels/daily"
                                                           : t->fallback;
            exitCode = RunDaily(*day, static_cast<int>(band), folder, t->out);
            return;
        }
        // Starts from the defaults of GenerateOptions. The defaults quoted in the help texts above
        // are plain words and must be changed along with them.
        game::GenerateOptions options;
        const std::string wrong = ReadOptions(*t, options);
        if (!wrong.empty()) {
            exitCode = RefuseCommandLine("generate: " + wrong);
            return;
        }
        common.Apply();
        exitCode = RunGenerate(options, t->out);
    });
}

}  // namespace levels_tool
