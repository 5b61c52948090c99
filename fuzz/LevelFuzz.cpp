// A level file from outside: the reader, its round trip, the validator's verdict and its message,
// the rules' model of the board, and a solve bounded in states and time.
//
// Properties:
//  - read -> write -> read gives the same record, and writing it again gives the same text, for the
//    compact and the indented form alike;
//  - the validator's verdict is the same with and without its message; the message is
//    "Successfully Saved!" exactly when the level passes, and otherwise holds one line per broken
//    rule (repeats counted) plus one per board fault;
//  - a level the validator passes can be built by the rules' model;
//  - a solved level is won by replaying the solver's taps, each of them a successful tap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "game/data/LevelJson.h"
#include "game/editor/LevelValidator.h"
#include "game/solver/LevelSolver.h"
#include "game/solver/Puzzle.h"

using game::LevelJson;
using game::LevelValidator;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

namespace {

void RoundTrip(const game::LevelData& level, bool pretty) {
    const std::string text = LevelJson::ToJson(level, pretty);
    const auto again = LevelJson::FromJson(text, "round trip");
    fuzz::Check(again.has_value(), std::string("the level's own text is refused: ") + text);
    fuzz::Check(*again == level, "the level read back from its text differs");
    fuzz::Check(LevelJson::ToJson(*again, pretty) == text, "writing the level again gives another text");
}

std::size_t CountLines(const std::string& text) {
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto level = LevelJson::FromJson(text, "Levels/fuzz");
    if (!level) return 0;

    RoundTrip(*level, false);
    RoundTrip(*level, true);

    const auto [valid, errors] = LevelValidator::ValidateLevelData(*level, {});
    const auto [validToo, message] = LevelValidator::ValidateLevelDataWithMessage(*level, {});
    fuzz::Check(valid == errors.empty(), "the verdict disagrees with its list of errors");
    fuzz::Check(valid == validToo, "the verdict differs with and without its message");
    fuzz::Check(valid == (message == "Successfully Saved!"), "the message disagrees with the verdict: " + message);
    const auto findings = LevelValidator::FindBoardFaults(*level);
    if (!valid) {
        // The list is the count, spawn and path rules first, then one entry per board fault.
        fuzz::Check(errors.size() >= findings.size(), "fewer errors than board faults");
        const std::size_t rules = errors.size() - findings.size();
        for (std::size_t i = 0; i < findings.size(); ++i)
            fuzz::Check(errors[rules + i] == findings[i].error, "a board fault is not in the list in its place");
        std::size_t distinct = 0;
        for (std::size_t i = 0; i < rules; ++i) {
            std::size_t repeats = 0;
            bool seen = false;
            for (std::size_t j = 0; j < rules; ++j) {
                repeats += errors[j] == errors[i];
                seen = seen || (j < i && errors[j] == errors[i]);
            }
            if (seen) continue;
            ++distinct;
            std::string words = LevelValidator::GetValidationErrorMessage(errors[i]);
            if (repeats > 1) words += " (x" + std::to_string(repeats) + ")";
            fuzz::Check(message.find(words) != std::string::npos, "the message leaves out a broken rule: " + words);
        }
        for (const auto& finding : findings)
            fuzz::Check(message.find(finding.message) != std::string::npos,
                        "the message leaves out a board fault: " + finding.message);
        fuzz::Check(CountLines(message) == distinct + findings.size(),
                    "the message has " + std::to_string(CountLines(message)) + " lines for " +
                        std::to_string(distinct) + " rules and " + std::to_string(findings.size()) + " faults");
    } else {
        fuzz::Check(findings.empty(), "a level that passes has board faults");
    }

    std::string why;
    const auto puzzle = game::Puzzle::FromLevel(*level, &why);
    if (valid) fuzz::Check(puzzle.has_value(), "a level that passes cannot be modelled: " + why);
    if (!puzzle) return 0;

    game::SolverOptions options;
    options.stateBudget = 2000;
    options.seconds = 1.0;
    options.memoryBytes = std::size_t{16} << 20;
    const game::SolveResult result = game::LevelSolver::Solve(*puzzle, options);
    fuzz::Check(result.peakMemoryBytes <= options.memoryBytes, "the solver held more than its memory limit");
    if (result.status == game::SolveStatus::Solved) {
        game::PuzzleState state = puzzle->InitialState();
        for (const game::Vector2Int tap : result.taps) {
            fuzz::Check(!state.IsOver(), "the solver's taps go on after the level is over");
            game::TapResult step = game::Apply(*puzzle, state, tap);
            fuzz::Check(step.Succeeded(), "a tap of the solver's answer fails: " + game::ToString(step.outcome));
            state = step.state;
        }
        fuzz::Check(state.IsWon(), "the solver's answer does not win the level");
    } else if (result.status == game::SolveStatus::Unknown) {
        fuzz::Check(result.stoppedBy != game::SolveLimit::None, "an unknown answer names no limit");
    }
    return 0;
}
