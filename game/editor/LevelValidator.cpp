#include "game/editor/LevelValidator.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "game/data/LevelJson.h"

// Sections: the board (one flood fill per validation), content rules, messages, file names,
// renumbering, single level and sequence check.

namespace game {

namespace {

using ValidationError = LevelValidator::ValidationError;

constexpr const char* SUCCESS_MESSAGE = "Successfully Saved!";
constexpr const char* LINE_MARK = "\xEF\xBF\xBD ";  // U+FFFD and a blank open every message line

// Beyond this many cells the ways out are not searched: no level file can be that large
// (LevelLimits), and a record that is would only cost memory.
constexpr std::int64_t MAX_SEARCHED_CELLS = 1 << 20;

bool Skips(const std::vector<ValidationError>& errorsToSkip, ValidationError error) {
    return std::find(errorsToSkip.begin(), errorsToSkip.end(), error) != errorsToSkip.end();
}

}  // namespace

// ---- the board ----------------------------------------------------------------------------------

// The level's holes and tunnel cells, and which grid cells have a way to the first row. Dinosaurs
// never block: the question is whether a route exists once the cells are cleared. Since every step
// of a way out is between free cells of the grid, one flood fill from the first row answers the
// question for every starting cell at once.
struct LevelValidator::Board {
    int width = 0;
    int height = 0;
    bool searched = false;                   // the flood fill ran (the grid is not too large)
    std::vector<Vector2Int> invalidCells;    // sorted, for look-ups off the grid as well
    std::vector<Vector2Int> tunnelPositions; // sorted
    std::vector<std::uint8_t> reachesFirstRow;  // per grid cell, row by row

    explicit Board(const LevelData& level) : width(level.gridSize.x), height(level.gridSize.y) {
        for (const auto& cell : level.invalidCells) invalidCells.push_back(cell.ToVector2Int());
        for (const auto& tunnel : level.tunnels) tunnelPositions.push_back({tunnel.x, tunnel.y});
        std::sort(invalidCells.begin(), invalidCells.end());
        std::sort(tunnelPositions.begin(), tunnelPositions.end());

        if (width <= 0 || height <= 0) {
            searched = true;  // no cell of the grid, so nothing but the first row itself leads out
            return;
        }
        const std::int64_t cells = static_cast<std::int64_t>(width) * height;
        if (cells > MAX_SEARCHED_CELLS) return;
        searched = true;
        FloodFromFirstRow();
    }

    bool Inside(Vector2Int p) const { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; }
    bool IsInvalid(Vector2Int p) const { return std::binary_search(invalidCells.begin(), invalidCells.end(), p); }
    bool IsTunnel(Vector2Int p) const { return std::binary_search(tunnelPositions.begin(), tunnelPositions.end(), p); }
    bool Reaches(Vector2Int p) const { return !reachesFirstRow.empty() && Inside(p) && reachesFirstRow[Index(p)] != 0; }

private:
    std::size_t Index(Vector2Int p) const {
        return static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(p.x);
    }

    void FloodFromFirstRow() {
        enum : std::uint8_t { OPEN = 0, BLOCKED = 1, REACHED = 2 };
        std::vector<std::uint8_t> state(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), OPEN);
        for (const Vector2Int& p : invalidCells)
            if (Inside(p)) state[Index(p)] = BLOCKED;
        for (const Vector2Int& p : tunnelPositions)
            if (Inside(p)) state[Index(p)] = BLOCKED;

        std::vector<Vector2Int> queue;
        queue.reserve(state.size());
        for (int x = 0; x < width; ++x) {
            const Vector2Int p{x, 0};
            if (state[Index(p)] == OPEN) {
                state[Index(p)] = REACHED;
                queue.push_back(p);
            }
        }
        for (std::size_t next = 0; next < queue.size(); ++next) {
            const Vector2Int p = queue[next];
            for (const Vector2Int step : {Vector2Int{0, 1}, Vector2Int{0, -1}, Vector2Int{1, 0}, Vector2Int{-1, 0}}) {
                const Vector2Int n = p + step;
                if (Inside(n) && state[Index(n)] == OPEN) {
                    state[Index(n)] = REACHED;
                    queue.push_back(n);
                }
            }
        }
        reachesFirstRow.resize(state.size());
        std::transform(state.begin(), state.end(), reachesFirstRow.begin(),
                       [](std::uint8_t s) -> std::uint8_t { return s == REACHED ? 1 : 0; });
    }
};

// ---- content rules ------------------------------------------------------------------------------

std::pair<bool, std::vector<ValidationError>> LevelValidator::ValidateLevelData(
    const LevelData& levelData, const std::vector<ValidationError>& errorsToSkip) {
    std::vector<ValidationError> errors;
    ValidateBasicRequirements(levelData, errors, errorsToSkip);

    // A level without ships has nothing to count or reach; only the basic rules speak for it.
    if (!levelData.busSequence.empty()) {
        const Board board(levelData);
        ValidateDinosaurCounts(levelData, errors, errorsToSkip);
        if (!Skips(errorsToSkip, ValidationError::InvalidTunnelSpawnPoint))
            ValidateTunnelSpawnPoints(levelData, board, errors);
        if (!Skips(errorsToSkip, ValidationError::BlockedPassengerPath)) ValidatePaths(levelData, board, errors);
    }
    const bool valid = errors.empty();
    return {valid, std::move(errors)};
}

void LevelValidator::ValidateBasicRequirements(const LevelData& levelData, std::vector<ValidationError>& errors,
                                               const std::vector<ValidationError>& errorsToSkip) {
    // NaN is not greater than 0 either, so it fails like any other unusable time limit.
    if (!(levelData.timeLimit > 0.0f) && !Skips(errorsToSkip, ValidationError::InvalidTimeLimit))
        errors.push_back(ValidationError::InvalidTimeLimit);
    if (levelData.busSequence.empty() && !Skips(errorsToSkip, ValidationError::NoShips))
        errors.push_back(ValidationError::NoShips);
}

void LevelValidator::ValidateDinosaurCounts(const LevelData& levelData, std::vector<ValidationError>& errors,
                                            const std::vector<ValidationError>& errorsToSkip) {
    // Colours in order of their first ship; a level has a handful, so a flat list beats a map.
    struct ColorCount {
        DinosaurColor color;
        std::int64_t required = 0;   // wide: capacities come from files and may be anything
        std::int64_t available = 0;
    };
    std::vector<ColorCount> counts;
    for (const ShipData& ship : levelData.busSequence) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const ColorCount& c) { return c.color == ship.color; });
        if (it == counts.end()) it = counts.insert(counts.end(), ColorCount{ship.color});
        it->required += ship.capacity;
    }
    const auto count = [&counts](DinosaurColor color) {
        for (ColorCount& c : counts)
            if (c.color == color) {
                ++c.available;
                return;
            }
        // A colour no ship carries is not compared.
    };
    for (const DinosaurData& dinosaur : levelData.dinosaurs) count(dinosaur.color);
    for (const TunnelData& tunnel : levelData.tunnels)
        for (const TunnelDinosaur& queued : tunnel.dinosaurs) count(queued.color);

    for (const ColorCount& c : counts) {
        if (c.available < c.required && !Skips(errorsToSkip, ValidationError::NotEnoughPassengers))
            errors.push_back(ValidationError::NotEnoughPassengers);
        else if (c.available > c.required && !Skips(errorsToSkip, ValidationError::TooManyPassengers))
            errors.push_back(ValidationError::TooManyPassengers);
    }
}

void LevelValidator::ValidateTunnelSpawnPoints(const LevelData& levelData, const Board& board,
                                               std::vector<ValidationError>& errors) {
    for (const TunnelData& tunnel : levelData.tunnels) {
        const Vector2Int position{tunnel.x, tunnel.y};
        if (!IsValidSpawnPoint(GetTunnelSpawnPoint(position, tunnel.orientation), board, position))
            errors.push_back(ValidationError::InvalidTunnelSpawnPoint);
    }
}

void LevelValidator::ValidatePaths(const LevelData& levelData, const Board& board,
                                   std::vector<ValidationError>& errors) {
    if (!board.searched) {
        engine::Log::Error("LevelValidator: gridSize " + std::to_string(board.width) + " x " +
                           std::to_string(board.height) +
                           " is too large to search for ways out; only the first row counts as reachable");
    }
    for (const DinosaurData& dinosaur : levelData.dinosaurs)
        if (!HasPathToFirstRow({dinosaur.x, dinosaur.y}, board)) errors.push_back(ValidationError::BlockedPassengerPath);
    // A tunnel whose spawn point is invalid is searched from that point all the same.
    for (const TunnelData& tunnel : levelData.tunnels)
        if (!HasPathToFirstRow(GetTunnelSpawnPoint({tunnel.x, tunnel.y}, tunnel.orientation), board))
            errors.push_back(ValidationError::BlockedPassengerPath);
}

Vector2Int LevelValidator::GetTunnelSpawnPoint(Vector2Int tunnelPos, int orientation) {
    switch (static_cast<TunnelOrientation>(orientation)) {
        case TunnelOrientation::Up: return {tunnelPos.x, tunnelPos.y - 1};
        case TunnelOrientation::Right: return {tunnelPos.x + 1, tunnelPos.y};
        case TunnelOrientation::Down: return {tunnelPos.x, tunnelPos.y + 1};
        case TunnelOrientation::Left: return {tunnelPos.x - 1, tunnelPos.y};
    }
    return tunnelPos;  // an unknown orientation releases onto the tunnel's own cell
}

bool LevelValidator::IsValidSpawnPoint(Vector2Int point, const Board& board, Vector2Int excludeTunnel) {
    if (!board.Inside(point)) return false;
    if (board.IsInvalid(point)) return false;
    // A dinosaur standing there does not matter; another tunnel does.
    return !(point != excludeTunnel && board.IsTunnel(point));
}

bool LevelValidator::HasPathToFirstRow(Vector2Int start, const Board& board) {
    // The start cell itself is never tested: a dinosaur in the first row is out whatever surrounds
    // it, and a spawn point off the grid may still open onto a free cell.
    if (start.y == 0) return true;
    for (const Vector2Int step : {Vector2Int{0, 1}, Vector2Int{0, -1}, Vector2Int{1, 0}, Vector2Int{-1, 0}})
        if (board.Reaches(start + step)) return true;
    return false;
}

// ---- messages -----------------------------------------------------------------------------------

std::string LevelValidator::GetValidationErrorMessage(ValidationError error) {
    switch (error) {
        case ValidationError::InvalidTimeLimit: return "Time limit must be greater than 0";
        case ValidationError::NoShips: return "Level must have at least one ship";
        case ValidationError::NotEnoughPassengers: return "Not enough dinosaurs to fill ships";
        case ValidationError::TooManyPassengers: return "Too many dinosaurs for available ships";
        case ValidationError::InvalidTunnelSpawnPoint: return "Tunnels have invalid spawn points";
        case ValidationError::BlockedPassengerPath:
            return "Dinosaurs or tunnel spawn points have no valid path to first row";
        case ValidationError::None: break;
    }
    return "Unknown validation error";
}

std::pair<bool, std::string> LevelValidator::ValidateLevelDataWithMessage(
    const LevelData& levelData, const std::vector<ValidationError>& errorsToSkip) {
    const auto [valid, errors] = ValidateLevelData(levelData, errorsToSkip);
    if (valid) return {true, SUCCESS_MESSAGE};

    std::vector<std::pair<ValidationError, int>> tally;  // in order of first appearance
    for (const ValidationError error : errors) {
        auto it = std::find_if(tally.begin(), tally.end(), [error](const auto& t) { return t.first == error; });
        if (it == tally.end()) {
            tally.emplace_back(error, 1);
        } else {
            ++it->second;
        }
    }
    std::string text;
    for (const auto& [error, count] : tally) {
        if (!text.empty()) text += '\n';
        text += LINE_MARK + GetValidationErrorMessage(error);
        if (count > 1) text += " (x" + std::to_string(count) + ")";
    }
    return {false, text};
}

// ---- file names ---------------------------------------------------------------------------------

namespace {

// The file number of a level name: exactly two pieces around one '_', the second a whole number
// that fits an int ("level_3", "level_02", "level_-1"). The first piece is not examined.
std::optional<int> FileNumber(const std::string& name) {
    const std::size_t cut = name.find('_');
    if (cut == std::string::npos || name.find('_', cut + 1) != std::string::npos) return std::nullopt;
    const char* first = name.data() + cut + 1;
    const char* last = name.data() + name.size();
    int number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last) return std::nullopt;
    return number;
}

std::string CanonicalFileName(int number) { return "level_" + std::to_string(number) + ".json"; }

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The level files of a folder as the resource loader lists them: .json and .txt, not hidden,
// sorted by name. Files that cannot be read are reported rather than dropped.
std::vector<engine::TextAsset> ListLevelAssets(const std::string& folder,
                                               std::vector<LevelValidator::RenumberReport::Untouched>& unreadable) {
    std::vector<engine::TextAsset> assets;
    for (const std::string& file : engine::Files::ListFiles(folder)) {
        const std::filesystem::path p(file);
        const std::string extension = p.extension().string();
        if (p.filename().string().front() == '.' || (extension != ".json" && extension != ".txt")) continue;
        std::optional<std::string> text = engine::Files::ReadAllText(file, engine::Resources::MaxAssetBytes);
        if (!text) {
            unreadable.push_back({p.filename().string(), "could not be read"});
            continue;
        }
        assets.push_back({p.stem().string(), std::move(*text), file});
    }
    std::stable_sort(assets.begin(), assets.end(),
                     [](const engine::TextAsset& a, const engine::TextAsset& b) { return a.name < b.name; });
    return assets;
}

// ---- renumbering --------------------------------------------------------------------------------

struct Entry {
    std::string fileName;   // as found: "level_02.json"
    int fileNumber = 0;
    LevelData record;
    int oldLevelNumber = 0;
    std::string target;     // "level_2.json"
    bool rewrite = false;
};

// Renumbers the valid level files among assets (the level files of folder) into 1 ... n.
//
// The plan first: files sorted by number (equal numbers by name), each given the next number whose
// canonical name is not held by a file that stays as it is. Then the moves, each run only once its
// new name no longer holds a file still waiting to move, so nothing unprocessed is ever written over;
// a file's new text is written (atomically) before its old name is deleted.
LevelValidator::RenumberReport Renumber(const std::string& folder, const std::vector<engine::TextAsset>& assets,
                                        LevelValidator::RenumberReport report) {
    std::vector<Entry> entries;
    for (const engine::TextAsset& asset : assets) {
        const std::string fileName = FileNameOf(asset.path);
        const std::optional<int> number = FileNumber(asset.name);
        if (!number) {
            engine::Log::Error("Invalid level filename format: " + asset.name);
            report.untouched.push_back({fileName, "invalid level filename format"});
            continue;
        }
        std::optional<LevelData> record = LevelJson::FromJson(asset.text, asset.path);
        if (!record) {
            engine::Log::Error("Not a valid level record, left untouched: " + asset.name);
            report.untouched.push_back({fileName, "not a valid level record"});
            continue;
        }
        const int oldLevelNumber = record->levelNumber;
        entries.push_back({fileName, *number, std::move(*record), oldLevelNumber, {}, false});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.fileNumber < b.fileNumber; });

    // Every other file in the folder keeps its name, so its number is skipped, never written over.
    std::set<std::string> kept;
    for (const std::string& path : engine::Files::ListFiles(folder)) kept.insert(FileNameOf(path));
    for (const Entry& entry : entries) kept.erase(entry.fileName);

    int position = 0;
    bool rewriting = false;  // once one file is rewritten, every later one is too
    for (Entry& entry : entries) {
        do ++position;
        while (kept.count(CanonicalFileName(position)) != 0);
        entry.target = CanonicalFileName(position);
        if (entry.record.levelNumber != position) {
            entry.record.levelNumber = position;
            entry.rewrite = true;
        } else {
            entry.rewrite = entry.fileNumber != position || rewriting || entry.fileName != entry.target;
        }
        rewriting = rewriting || entry.rewrite;
    }

    std::set<std::string> waiting;  // names still holding a level that has not been moved
    std::vector<Entry*> pending;
    for (Entry& entry : entries) {
        waiting.insert(entry.fileName);
        if (entry.rewrite) pending.push_back(&entry);
    }
    std::vector<const Entry*> done;
    for (bool progress = true; progress && !pending.empty();) {
        progress = false;
        for (auto it = pending.begin(); it != pending.end();) {
            Entry& entry = **it;
            if (entry.target != entry.fileName && waiting.count(entry.target) != 0) {
                ++it;  // its new name still holds a level that waits to move
                continue;
            }
            const std::string oldPath = engine::Files::Combine(folder, entry.fileName);
            const std::string newPath = engine::Files::Combine(folder, entry.target);
            if (engine::Files::WriteAllTextAtomic(newPath, LevelJson::ToJson(entry.record, true))) {
                if (newPath != oldPath) engine::Files::Delete(oldPath);
                engine::Files::Delete(oldPath + ".meta");
                waiting.erase(entry.fileName);
                done.push_back(&entry);
                report.rewritten = true;
            } else {
                // The old file stays, and keeps its name reserved against the moves still to come.
                engine::Log::Error("Could not renumber " + entry.fileName + " to " + entry.target +
                                   "; it was left untouched");
                report.untouched.push_back({entry.fileName, "could not write " + entry.target});
                report.complete = false;
            }
            it = pending.erase(it);
            progress = true;
        }
    }
    for (const Entry* entry : pending) {
        engine::Log::Error("Could not renumber " + entry->fileName + ": " + entry->target +
                           " is still taken; it was left untouched");
        report.untouched.push_back({entry->fileName, entry->target + " is still taken"});
        report.complete = false;
    }

    // The report lists the moves in level order, whatever order they ran in.
    for (const Entry& entry : entries)
        if (std::find(done.begin(), done.end(), &entry) != done.end())
            report.moved.push_back({entry.fileName, entry.target, entry.oldLevelNumber, entry.record.levelNumber});

    engine::Log::Info(report.rewritten ? "Level files have been reordered and fixed"
                                       : "All level files are properly sequenced");
    return report;
}

}  // namespace

std::string LevelValidator::LevelsFolder() {
    return engine::Files::Combine(engine::Resources::ContentRoot(), LEVELS_PATH);
}

void LevelValidator::ValidateAllLevels() {
    Renumber(LevelsFolder(), engine::Resources::LoadAll("Levels"), {});
}

LevelValidator::RenumberReport LevelValidator::RenumberLevelFiles(const std::string& folder) {
    RenumberReport report;
    const std::vector<engine::TextAsset> assets = ListLevelAssets(folder, report.untouched);
    return Renumber(folder, assets, std::move(report));
}

// ---- single level and sequence check ------------------------------------------------------------

void LevelValidator::ValidateSingleLevel(const std::string& levelName) {
    const std::optional<engine::TextAsset> asset = engine::Resources::Load("Levels/" + levelName);
    if (!asset) {
        engine::Log::Error("Could not find level: " + levelName);
        return;
    }
    const std::optional<int> number = FileNumber(asset->name);
    if (!number) {
        engine::Log::Error("Invalid level filename format: " + levelName);
        return;
    }
    std::optional<LevelData> record = LevelJson::FromJson(asset->text, asset->path);
    if (!record) {
        engine::Log::Error("Not a valid level record, left untouched: " + levelName);
        return;
    }
    if (record->levelNumber == *number) return;

    engine::Log::Warning("Level number mismatch in " + levelName + ": File number is " + std::to_string(*number) +
                         ", internal number is " + std::to_string(record->levelNumber));
    record->levelNumber = *number;
    // The file the loader served is the one fixed, so the name and the number agree where it is read.
    if (engine::Files::WriteAllTextAtomic(asset->path, LevelJson::ToJson(*record, true)))
        engine::Log::Info("Fixed level number in " + levelName);
}

bool LevelValidator::IsLevelSequenceValid() {
    std::vector<int> numbers;
    for (const engine::TextAsset& asset : engine::Resources::LoadAll("Levels"))
        if (const std::optional<int> number = FileNumber(asset.name)) numbers.push_back(*number);
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (static_cast<std::int64_t>(numbers[i]) != static_cast<std::int64_t>(i) + 1) return false;
    return true;
}

}  // namespace game
