// LevelValidator: decides whether a level can be played to its end, and keeps the level files
// numbered level_1 ... level_n with each file's levelNumber equal to the number in its name.
//
// Contents
//   ValidationError            the broken rules, with their user texts (GetValidationErrorMessage)
//   content rules              ValidateLevelData, ValidateLevelDataWithMessage
//   file sequencing            ValidateAllLevels, RenumberLevelFiles, ValidateSingleLevel, IsLevelSequenceValid
//
// Contract
//  - Stateless; every operation is static. The content rules read the record and never change it;
//    they never fail, a broken level is reported through the error list and the message.
//  - A level that cannot be played never passes: besides the rules of counts, spawn points and ways
//    out, the board rules (colours, cells, stages, tunnel sides, the game's limits) each report the
//    object at fault in a line of its own, after the other lines. They cannot be skipped, and they are
//    checked with or without ships. Those rules and their lines are LevelRules' (game/data), which
//    the game applies too before it plays a level, so both refuse a level with the same words.
//  - The level folder is LEVELS_PATH under the running game's content root (LevelsFolder()), the
//    same folder the resource loader serves as "Levels", so the editor, the loader and the
//    renumbering always name one folder.
//  - The renumbering never loses a level: a level's new file is written (atomically) before its old
//    file is deleted, and no file is written over a file that has not been moved yet. Files whose
//    name does not qualify, and files that are not valid level records, are logged and left exactly
//    as they are; the numbers they hold are skipped rather than written over.
//  - It never replaces an entry it did not write: a new name is taken only while nothing at all
//    stands there (a folder, a pipe, a link, even a broken one, keeps its name and its number is
//    skipped). Names that look like levels but are not served as levels ("level_13.JSON", a folder
//    named level_4.json) are reported, and so is every ".meta" companion it removes.
//  - Failures are logged (engine::Log), never thrown.
// Callers: the level editor (save, and the renumbering when it closes), the quarryleap-levels tool,
// tests. The game itself never links this library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/data/Data.h"

namespace game {

class LevelValidator {
public:
    enum class ValidationError : int {
        None = 0,
        InvalidTimeLimit = 1,
        NoShips = 2,
        NotEnoughPassengers = 3,
        TooManyPassengers = 4,
        InvalidTunnelSpawnPoint = 5,
        BlockedPassengerPath = 6,
        // Board rules: each broken one also names its object in a line of its own (Finding).
        InvalidColor = 7,              // a dinosaur, a tunnel's queued dinosaur or a stage
        SharedCell = 8,                // two dinosaurs or tunnels on one cell
        ObjectOutsideGrid = 9,         // a dinosaur or tunnel off the grid
        ObjectOnHole = 10,             // a dinosaur or tunnel on an invalid cell
        InvalidCapacity = 11,          // a stage of capacity 0 or less
        InvalidTunnelOrientation = 12, // a tunnel facing none of the four sides
        OutOfLimits = 13,              // grid size, bench slots or time limit the game refuses
    };

    // One broken board rule and the line that names its object ("Stage 2 has capacity 0").
    struct Finding {
        ValidationError error = ValidationError::None;
        std::string message;
    };

    // The level source folder, relative to the content root (the folder that holds Assets/).
    static constexpr const char LEVELS_PATH[] = "Assets/Resources/Levels/";

    // What one renumbering did, file by file (file names, not paths), in level order.
    struct RenumberReport {
        struct Move {
            std::string from;          // "level_3.json"
            std::string to;            // "level_2.json"; equal to from for a rewrite in place
            int oldLevelNumber = 0;    // the record's levelNumber before
            int newLevelNumber = 0;    // and after
            std::string removedMeta;   // "level_3.json.meta" when its companion was removed with it
        };
        struct Untouched {
            std::string name;          // "junk.json"
            std::string reason;        // "invalid level filename format"
        };
        std::vector<Move> moved;           // files written under their new name (or rewritten in place)
        std::vector<Untouched> untouched;  // entries left exactly as they were, with the reason
        bool rewritten = false;            // at least one file was written
        bool complete = true;              // every valid level file got its number (no write failed)
        std::size_t failed = 0;            // valid level files that could not be given their number
    };

    // ---- content rules --------------------------------------------------------------------------

    // Runs every rule; valid is true exactly when the list is empty. The list keeps the order in
    // which the rules found the errors, and their repeats (one per colour, tunnel or dinosaur).
    static std::pair<bool, std::vector<ValidationError>> ValidateLevelData(
        const LevelData& levelData, const std::vector<ValidationError>& errorsToSkip);
    // As above, with the user text: "Successfully Saved!" or one line per broken rule.
    static std::pair<bool, std::string> ValidateLevelDataWithMessage(const LevelData& levelData,
                                                                     const std::vector<ValidationError>& errorsToSkip);
    static std::string GetValidationErrorMessage(ValidationError error);
    // The board rules alone, in level order: limits, dinosaurs, tunnels, shared cells, stages.
    static std::vector<Finding> FindBoardFaults(const LevelData& levelData);

    // ---- file sequencing ------------------------------------------------------------------------

    static std::string LevelsFolder();  // LEVELS_PATH under engine::Resources::ContentRoot()

    // Renumbers the level folder (read through the resource loader) and logs the outcome.
    static void ValidateAllLevels();
    // The same renumbering on any folder of level files (.json and .txt, as the loader lists them).
    static RenumberReport RenumberLevelFiles(const std::string& folder);
    // Removes what saves and renumberings cut short by a kill left in a level folder (hidden
    // ".level_N.json.tmp-..." files whose writer is gone). Returns how many.
    static int RemoveStaleLevelTemporaries(const std::string& folder);
    // The closing line of a renumbering: reordered, already in sequence, or how many levels failed.
    static std::string RenumberOutcome(const RenumberReport& report);
    // A file name fit for one line of output: a newline as "\n", other control bytes as "\xNN".
    static std::string PrintableName(std::string_view name);
    // Makes one file's levelNumber agree with the number in its name ("level_3").
    static void ValidateSingleLevel(const std::string& levelName);
    // True when the qualifying file numbers of the level folder are exactly 1 ... n.
    static bool IsLevelSequenceValid();

private:
    struct Board;  // the grid's blocked cells and the cells that reach the first row, built once

    // The count, spawn-point and path rules (everything but the board rules), in their order.
    static std::vector<ValidationError> ValidateRules(const LevelData& levelData,
                                                      const std::vector<ValidationError>& errorsToSkip);

    static void ValidateBasicRequirements(const LevelData& levelData, std::vector<ValidationError>& errors,
                                          const std::vector<ValidationError>& errorsToSkip);
    static void ValidateDinosaurCounts(const LevelData& levelData, std::vector<ValidationError>& errors,
                                       const std::vector<ValidationError>& errorsToSkip);
    static void ValidateTunnelSpawnPoints(const LevelData& levelData, const Board& board,
                                          std::vector<ValidationError>& errors);
    static void ValidatePaths(const LevelData& levelData, const Board& board, std::vector<ValidationError>& errors);
    static Vector2Int GetTunnelSpawnPoint(Vector2Int tunnelPos, int orientation);
    static bool IsValidSpawnPoint(Vector2Int point, const Board& board, Vector2Int excludeTunnel);
    static bool HasPathToFirstRow(Vector2Int start, const Board& board);
};

}  // namespace game
