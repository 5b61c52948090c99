// quarryleap-levels: the level designer's command line.
//
//   quarryleap-levels [--data DIR] paths FILE
//       Builds FILE's board headless as the game does (tunnels release at construction) and prints
//       one line per dinosaur of the file, in file order:
//         (x, y): (x, y) (x, y) ...   its way out to the first row, from its own cell
//         (x, y): blocked             no way out
//         (x, y): skipped             the board did not place it (off the board, on a hole, or
//                                     replaced by a later dinosaur on the same cell)
//
//   quarryleap-levels validate FILE|DIR
//       Runs the editor's content rules on one level file, or on every *.json file of DIR (by name),
//       with no error skipped. Prints one line per file, "<file name>: Successfully Saved!", or one
//       line per line of the validator's message, each prefixed by the file name; a file that cannot
//       be read as a level prints "<file name>: not a usable level file". Exit 1 when any is invalid.
//
//   quarryleap-levels renumber DIR
//       Renumbers the level files of DIR into level_1 ... level_n as the editor does when it closes
//       (no level is lost; files that are not levels are left alone and their numbers skipped).
//       Prints one line per file written and per file left untouched, then the outcome. Exit 1 when
//       DIR is not a folder or a level could not be given its number.
//
//   quarryleap-levels solve [--budget N] [--seconds S] [--memory MB] [--script] FILE
//       Decides whether FILE can be won by careful play (every walk and stage change ended before the
//       next tap) and prints a winning order, one "tap X Y" line per tap (the cell of the dinosaur
//       when it is tapped), or "unsolvable" (every order loses) or "unknown" (a limit stopped the
//       search first: the state budget, S seconds of wall time or MB megabytes of memory, by default
//       the game's 2 s and 256 MB; stderr says which), then "states: N". --script prints the order
//       as a script for `quarryleap --headless --script` instead (start, then waitidle before each
//       tap and at the end). Exit 0 when solved, 1 when unsolvable, unknown or FILE is not a usable level.
//
// Layout: each sub-command is one Add...Command function that registers its options and sets the
// exit code from its run; new ones (validate, solve, renumber) go beside AddPathsCommand.
// Exit codes: 0 done; 1 failed (an invalid level, a file that is not a usable level, a level that
// could not be renumbered: a clear error on stderr); 2 bad command line, said in one line on stderr
// ("quarryleap-levels: --bogus is not an option (see --help)").
#include <CLI/CLI.hpp>

#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "game/data/Data.h"
#include "game/data/LevelJson.h"
#include "game/editor/LevelValidator.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/solver/LevelSolver.h"
#include "game/templates/BoardTemplates.h"
#include "tools/levels/ToolCommon.h"

namespace {

using levels_tool::CommonOptions;
using levels_tool::EXIT_BAD_COMMAND_LINE;
using levels_tool::EXIT_BAD_INPUT;
using levels_tool::EXIT_OK;
using levels_tool::FileNameOf;
using levels_tool::ReadLevelFile;
using levels_tool::RefuseCommandLine;

constexpr const char* COMMANDS = "paths, validate, renumber, solve, rate or generate";

// The largest limits `solve` takes: a year of wall time, a terabyte of memory.
constexpr double kMaxSolveSeconds = 365.0 * 24 * 3600;
constexpr std::uint64_t kMaxSolveMegabytes = 1u << 20;

// ---- shared by the sub-commands ------------------------------------------------------------------

// The board of one level in a headless world, built the way the gameplay scene builds it.
class HeadlessBoard {
public:
    explicit HeadlessBoard(const game::LevelData& level) {
        engine::GameObject* camera = world_.CreateObject("Main Camera");
        camera->tag = "MainCamera";
        camera->AddComponent<engine::Camera>();
        levelController_ = world_.CreateObject("LevelController")->AddComponent<game::LevelController>();
        grid_ = world_.Instantiate(game::BoardTemplate())->GetComponent<game::GridController>();
        grid_->InitializeGrid(level, levelController_);
    }

    const game::GridController& grid() const { return *grid_; }

private:
    engine::World world_;
    game::LevelController* levelController_ = nullptr;
    game::GridController* grid_ = nullptr;
};

// ---- paths ----------------------------------------------------------------------------------------

std::string PathLine(const game::LevelData& level, size_t index, const game::GridController& grid) {
    const game::DinosaurData& d = level.dinosaurs[index];
    const game::Vector2Int cell{d.x, d.y};
    std::string line = cell.ToString() + ":";

    // The board places a dinosaur only on a valid cell, and a later one on the same cell takes its place.
    bool placed = grid.IsValidCell(cell);
    for (size_t later = index + 1; placed && later < level.dinosaurs.size(); ++later)
        if (level.dinosaurs[later].x == d.x && level.dinosaurs[later].y == d.y) placed = false;
    if (!placed) return line + " skipped";

    const std::optional<std::vector<game::Vector2Int>> path = grid.GetPathToFirstRow(cell);
    if (!path) return line + " blocked";
    for (const game::Vector2Int& step : *path) line += " " + step.ToString();
    return line;
}

int RunPaths(const std::string& file) {
    const std::optional<game::LevelData> level = ReadLevelFile(file);
    if (!level) {
        std::fprintf(stderr, "quarryleap-levels: %s is not a usable level file\n", file.c_str());
        return EXIT_BAD_INPUT;
    }
    const HeadlessBoard board(*level);
    for (size_t i = 0; i < level->dinosaurs.size(); ++i) std::printf("%s\n", PathLine(*level, i, board.grid()).c_str());
    return EXIT_OK;
}

void AddPathsCommand(CLI::App& app, const CommonOptions& common, int& exitCode) {
    CLI::App* command = app.add_subcommand("paths", "Print every dinosaur's way out to the first row");
    auto file = std::make_shared<std::string>();
    command->add_option("FILE", *file, "Level file (JSON)")->required();
    command->callback([file, &common, &exitCode] {
        common.Apply();
        exitCode = RunPaths(*file);
    });
}

// ---- validate -------------------------------------------------------------------------------------

int RunValidate(const std::string& target) {
    std::vector<std::string> files;
    if (engine::Files::DirectoryExists(target)) {
        for (const std::string& file : engine::Files::ListFiles(target, ".json"))
            if (FileNameOf(file).front() != '.') files.push_back(file);
        if (files.empty()) {
            std::fprintf(stderr, "quarryleap-levels: no level files (*.json) in %s\n", target.c_str());
            return EXIT_BAD_INPUT;
        }
    } else if (engine::Files::Exists(target)) {
        files.push_back(target);
    } else {
        std::fprintf(stderr, "quarryleap-levels: %s is neither a level file nor a folder\n", target.c_str());
        return EXIT_BAD_INPUT;
    }

    bool allValid = true;
    for (const std::string& file : files) {
        const std::string name = FileNameOf(file);
        const std::optional<game::LevelData> level = ReadLevelFile(file);
        if (!level) {
            std::printf("%s: not a usable level file\n", name.c_str());
            allValid = false;
            continue;
        }
        const auto [valid, message] = game::LevelValidator::ValidateLevelDataWithMessage(*level, {});
        allValid = allValid && valid;
        // Every line carries the file name, so the output of a whole folder can be searched by line.
        for (size_t start = 0;;) {
            const size_t end = message.find('\n', start);
            std::printf("%s: %s\n", name.c_str(), message.substr(start, end - start).c_str());
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return allValid ? EXIT_OK : EXIT_BAD_INPUT;
}

void AddValidateCommand(CLI::App& app, const CommonOptions& common, int& exitCode) {
    CLI::App* command = app.add_subcommand("validate", "Check level files against the editor's content rules");
    auto target = std::make_shared<std::string>();
    command->add_option("FILE|DIR", *target, "Level file (JSON), or a folder of them")->required();
    command->callback([target, &common, &exitCode] {
        common.Apply();
        exitCode = RunValidate(*target);
    });
}

// ---- renumber -------------------------------------------------------------------------------------

std::string LevelNumberChange(int before, int after) {
    if (before == after) return "(levelNumber " + std::to_string(after) + ")";
    return "(levelNumber " + std::to_string(before) + " -> " + std::to_string(after) + ")";
}

int RunRenumber(const std::string& dir) {
    if (!engine::Files::DirectoryExists(dir)) {
        std::fprintf(stderr, "quarryleap-levels: %s is not a folder\n", dir.c_str());
        return EXIT_BAD_INPUT;
    }
    const game::LevelValidator::RenumberReport report = game::LevelValidator::RenumberLevelFiles(dir);
    // Names are printed escaped, so a newline in one cannot break the one-line-per-file output.
    const auto name = [](const std::string& fileName) { return game::LevelValidator::PrintableName(fileName); };
    for (const auto& move : report.moved) {
        const std::string change = LevelNumberChange(move.oldLevelNumber, move.newLevelNumber);
        if (move.from == move.to) {
            std::printf("%s rewritten %s\n", name(move.from).c_str(), change.c_str());
        } else {
            std::printf("%s -> %s %s\n", name(move.from).c_str(), move.to.c_str(), change.c_str());
        }
        if (!move.removedMeta.empty())
            std::printf("%s removed with %s\n", name(move.removedMeta).c_str(), name(move.from).c_str());
    }
    for (const auto& file : report.untouched)
        std::printf("%s left untouched: %s\n", name(file.name).c_str(), file.reason.c_str());
    std::printf("%s\n", game::LevelValidator::RenumberOutcome(report).c_str());
    return report.complete ? EXIT_OK : EXIT_BAD_INPUT;
}

void AddRenumberCommand(CLI::App& app, const CommonOptions& common, int& exitCode) {
    CLI::App* command = app.add_subcommand("renumber", "Renumber a folder of level files into level_1 ... level_n");
    auto dir = std::make_shared<std::string>();
    command->add_option("DIR", *dir, "Folder of level files")->required();
    command->callback([dir, &common, &exitCode] {
        common.Apply();
        exitCode = RunRenumber(*dir);
    });
}

// ---- solve ----------------------------------------------------------------------------------------

// The option that would lift the limit a search stopped at, for the designer's next try.
std::string LimitAdvice(game::SolveLimit limit, const game::SolverOptions& options) {
    switch (limit) {
        case game::SolveLimit::States: return "the state budget (--budget " + std::to_string(options.stateBudget) + ")";
        case game::SolveLimit::Time: {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", options.seconds);
            return std::string("the time limit (--seconds ") + seconds + ")";
        }
        case game::SolveLimit::Memory: return "the memory limit (--memory " + std::to_string(options.memoryBytes >> 20) + ")";
        case game::SolveLimit::Cancelled:
        case game::SolveLimit::None: break;
    }
    return "a limit";
}

int RunSolve(const std::string& file, const game::SolverOptions& options, bool asScript) {
    const std::optional<game::LevelData> level = ReadLevelFile(file);
    if (!level) {
        std::fprintf(stderr, "quarryleap-levels: %s is not a usable level file\n", file.c_str());
        return EXIT_BAD_INPUT;
    }
    std::string error;
    const std::optional<game::SolveResult> result = game::LevelSolver::SolveLevel(*level, options, &error);
    if (!result) {
        std::fprintf(stderr, "quarryleap-levels: %s cannot be solved: %s\n", file.c_str(), error.c_str());
        return EXIT_BAD_INPUT;
    }
    const bool solved = result->status == game::SolveStatus::Solved;
    if (asScript) std::printf("# %s: %s\n", file.c_str(), game::ToString(result->status).c_str());
    if (solved && asScript) std::printf("start\n");
    for (const game::Vector2Int& tap : result->taps) {
        if (asScript) std::printf("waitidle\n");
        std::printf("tap %d %d\n", tap.x, tap.y);
    }
    if (solved && asScript) std::printf("waitidle\n");
    if (!solved && !asScript) std::printf("%s\n", game::ToString(result->status).c_str());
    std::printf("%sstates: %llu\n", asScript ? "# " : "", static_cast<unsigned long long>(result->statesSearched));
    if (result->status == game::SolveStatus::Unknown)
        std::fprintf(stderr, "quarryleap-levels: %s: the search stopped at %s\n", file.c_str(),
                     LimitAdvice(result->stoppedBy, options).c_str());
    return solved ? EXIT_OK : EXIT_BAD_INPUT;
}

void AddSolveCommand(CLI::App& app, const CommonOptions& common, int& exitCode) {
    CLI::App* command = app.add_subcommand("solve", "Find a winning order of taps, or show that there is none");
    struct Options {
        std::string file;
        std::string budget;  // read here, so a word or a number past 64 bits gets a plain answer
        std::string seconds;
        std::string memory;
        bool script = false;
    };
    auto options = std::make_shared<Options>();
    command->add_option("FILE", options->file, "Level file (JSON)")->required();
    command->add_option("--budget", options->budget,
                        "States to search before answering unknown (a whole number, 1 or more)");
    command->add_option("--seconds", options->seconds,
                        "Wall time to search before answering unknown (seconds, 0 or more; default 2)");
    command->add_option("--memory", options->memory,
                        "Memory the search may hold before answering unknown (whole megabytes, 1 or more; default 256)");
    command->add_flag("--script", options->script, "Print the order as a script for quarryleap --script");
    command->callback([options, &common, &exitCode] {
        game::SolverOptions solver;
        if (!options->budget.empty()) {
            const std::string& text = options->budget;
            std::uint64_t budget = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), budget);
            if (error != std::errc() || end != text.data() + text.size() || budget == 0) {
                exitCode = RefuseCommandLine("solve: --budget: " + text + " is not a number of states (1 to " +
                                             std::to_string(UINT64_MAX) + ")");
                return;
            }
            solver.stateBudget = budget;
        }
        if (!options->seconds.empty()) {
            const std::string& text = options->seconds;
            double seconds = -1.0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
            // A year of searching is more than any level needs; past it the number is a mistake.
            if (error != std::errc() || end != text.data() + text.size() || !(seconds >= 0.0 && seconds <= kMaxSolveSeconds)) {
                exitCode = RefuseCommandLine("solve: --seconds: " + text + " is not a number of seconds (0 to " +
                                             std::to_string(static_cast<long long>(kMaxSolveSeconds)) + ")");
                return;
            }
            solver.seconds = seconds;
        }
        if (!options->memory.empty()) {
            const std::string& text = options->memory;
            std::uint64_t megabytes = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), megabytes);
            if (error != std::errc() || end != text.data() + text.size() || megabytes == 0 || megabytes > kMaxSolveMegabytes) {
                exitCode = RefuseCommandLine("solve: --memory: " + text + " is not a number of megabytes (1 to " +
                                             std::to_string(kMaxSolveMegabytes) + ")");
                return;
            }
            solver.memoryBytes = static_cast<std::size_t>(megabytes) << 20;
        }
        common.Apply();
        exitCode = RunSolve(options->file, solver, options->script);
    });
}

// ---- the command line's own faults ---------------------------------------------------------------

// What was wrong, in this tool's words, naming the argument at fault.
std::string DescribeParseError(const CLI::App& app, const CLI::ParseError& e) {
    const std::vector<CLI::App*> given = app.get_subcommands();
    const std::string command = given.empty() ? "" : given.front()->get_name() + ": ";
    std::string text = e.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        // "The following argument was not expected: --bogus" (or "arguments were ... a b"): the first.
        std::string extra = text.substr(text.find(": ") == std::string::npos ? 0 : text.find(": ") + 2);
        extra = extra.substr(0, extra.find(' '));
        if (!extra.empty() && extra.front() == '-') return command + extra + " is not an option";
        if (given.empty()) return extra + " is not a command (commands: " + COMMANDS + ")";
        return command + "unexpected argument " + extra;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
        // "--data: 1 required TEXT missing"
        return command + text.substr(0, text.find(':')) + " needs a value";
    }
    return command + text;  // "FILE is required" and the rest say it well enough
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN);  // past a file-size limit a write fails and is reported; no death
    CLI::App app{"Quarry Leap level tools: check level files from the command line."};
    CommonOptions common;
    app.add_option("--data", common.data, "Folder of the player's settings (the saved look is only reported)");
    app.require_subcommand(0, 1);  // none is refused below, in this tool's own words

    int exitCode = EXIT_OK;
    AddPathsCommand(app, common, exitCode);
    AddValidateCommand(app, common, exitCode);
    AddRenumberCommand(app, common, exitCode);
    AddSolveCommand(app, common, exitCode);
    levels_tool::AddRateCommand(app, common, exitCode);
    levels_tool::AddGenerateCommand(app, common, exitCode);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return RefuseCommandLine(DescribeParseError(app, e));
    }
    if (app.get_subcommands().empty()) return RefuseCommandLine(std::string("a command is required: ") + COMMANDS);
    return exitCode;
}
