#include "game/editor/LevelValidator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "game/data/LevelJson.h"
#include "game/data/LevelRules.h"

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

// One step from p, held at the int range: a record made in code may hold any position, and a cell
// at the very edge of the range is off the grid either way.
Vector2Int Step(Vector2Int p, Vector2Int d) {
    const auto clamp = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max()));
    };
    return {clamp(std::int64_t{p.x} + d.x), clamp(std::int64_t{p.y} + d.y)};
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
    std::vector<ValidationError> errors = ValidateRules(levelData, errorsToSkip);
    for (const Finding& finding : FindBoardFaults(levelData)) errors.push_back(finding.error);
    const bool valid = errors.empty();
    return {valid, std::move(errors)};
}

std::vector<ValidationError> LevelValidator::ValidateRules(const LevelData& levelData,
                                                           const std::vector<ValidationError>& errorsToSkip) {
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
    return errors;
}

void LevelValidator::ValidateBasicRequirements(const LevelData& levelData, std::vector<ValidationError>& errors,
                                               const std::vector<ValidationError>& errorsToSkip) {
    // NaN is not greater than 0 either, so it fails like any other unusable time limit.
    if (!LevelRules::HasValidTimeLimit(levelData) && !Skips(errorsToSkip, ValidationError::InvalidTimeLimit))
        errors.push_back(ValidationError::InvalidTimeLimit);
    if (!LevelRules::HasStages(levelData) && !Skips(errorsToSkip, ValidationError::NoShips))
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
        case TunnelOrientation::Up: return Step(tunnelPos, {0, -1});
        case TunnelOrientation::Right: return Step(tunnelPos, {1, 0});
        case TunnelOrientation::Down: return Step(tunnelPos, {0, 1});
        case TunnelOrientation::Left: return Step(tunnelPos, {-1, 0});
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
        if (board.Reaches(Step(start, step))) return true;
    return false;
}

// ---- board rules --------------------------------------------------------------------------------

// The game refuses to play most of these too; the rules and their lines live with the level data.
std::vector<LevelValidator::Finding> LevelValidator::FindBoardFaults(const LevelData& levelData) {
    const auto error = [](BoardFault::Kind kind) {
        switch (kind) {
            case BoardFault::Kind::OutOfLimits: return ValidationError::OutOfLimits;
            case BoardFault::Kind::InvalidColor: return ValidationError::InvalidColor;
            case BoardFault::Kind::OutsideGrid: return ValidationError::ObjectOutsideGrid;
            case BoardFault::Kind::OnHole: return ValidationError::ObjectOnHole;
            case BoardFault::Kind::TunnelOrientation: return ValidationError::InvalidTunnelOrientation;
            case BoardFault::Kind::SharedCell: return ValidationError::SharedCell;
            case BoardFault::Kind::InvalidCapacity: return ValidationError::InvalidCapacity;
        }
        return ValidationError::None;
    };
    std::vector<Finding> findings;
    for (BoardFault& fault : LevelRules::BoardFaults(levelData))
        findings.push_back({error(fault.kind), std::move(fault.message)});
    return findings;
}

// ---- messages -----------------------------------------------------------------------------------

std::string LevelValidator::GetValidationErrorMessage(ValidationError error) {
    switch (error) {
        case ValidationError::InvalidTimeLimit: return LevelRules::TIME_LIMIT_MESSAGE;
        case ValidationError::NoShips: return LevelRules::NO_STAGES_MESSAGE;
        case ValidationError::NotEnoughPassengers: return "Not enough dinosaurs to fill ships";
        case ValidationError::TooManyPassengers: return "Too many dinosaurs for available ships";
        case ValidationError::InvalidTunnelSpawnPoint: return "Tunnels have invalid spawn points";
        case ValidationError::BlockedPassengerPath:
            return "Dinosaurs or tunnel spawn points have no valid path to first row";
        case ValidationError::InvalidColor: return "Dinosaurs or stages have a colour outside the five";
        case ValidationError::SharedCell: return "Two objects share a cell";
        case ValidationError::ObjectOutsideGrid: return "Dinosaurs or tunnels are outside the grid";
        case ValidationError::ObjectOnHole: return "Dinosaurs or tunnels stand on a hole";
        case ValidationError::InvalidCapacity: return "Stages must have a capacity greater than 0";
        case ValidationError::InvalidTunnelOrientation: return "Tunnels must face up, right, down or left";
        case ValidationError::OutOfLimits: return "Grid size, bench slots or time limit are outside the game's limits";
        case ValidationError::None: break;
    }
    return "Unknown validation error";
}

std::pair<bool, std::string> LevelValidator::ValidateLevelDataWithMessage(
    const LevelData& levelData, const std::vector<ValidationError>& errorsToSkip) {
    const std::vector<ValidationError> errors = ValidateRules(levelData, errorsToSkip);
    const std::vector<Finding> findings = FindBoardFaults(levelData);
    if (errors.empty() && findings.empty()) return {true, SUCCESS_MESSAGE};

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
    // The board rules come after, each naming its own object.
    for (const Finding& finding : findings) {
        if (!text.empty()) text += '\n';
        text += LINE_MARK + finding.message;
    }
    return {false, text};
}

// ---- file names ---------------------------------------------------------------------------------

namespace {

namespace fs = std::filesystem;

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

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

bool IsLevelExtension(const std::string& extension) { return extension == ".json" || extension == ".txt"; }

// What stands under a name, links not followed: a level can only be a regular file or a link to one;
// anything else is never written over, read or removed.
std::string EntryKind(const fs::path& path) {
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(path, ec);
    if (ec) return "cannot be examined";
    if (fs::is_regular_file(own)) return "";
    if (fs::is_directory(own)) return "a folder";
    if (fs::is_fifo(own)) return "a named pipe";
    if (fs::is_symlink(own)) {
        const fs::file_status target = fs::status(path, ec);
        if (ec || !fs::exists(target)) return "a link to nothing";
        if (fs::is_regular_file(target)) return "";
        if (fs::is_directory(target)) return "a link to a folder";
        return "a link to something that is not a file";
    }
    return "not a regular file";
}

// Every name in the folder, whatever stands under it.
std::vector<std::string> EntryNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The level files of a folder as the resource loader lists them: .json and .txt, not hidden,
// sorted by name. Files that cannot be read are reported rather than dropped.
std::vector<engine::TextAsset> ListLevelAssets(const std::string& folder,
                                               std::vector<LevelValidator::RenumberReport::Untouched>& unreadable) {
    std::vector<engine::TextAsset> assets;
    for (const std::string& file : engine::Files::ListFiles(folder)) {
        const fs::path p(file);
        if (p.filename().string().front() == '.' || !IsLevelExtension(p.extension().string())) continue;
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

// Names that look like level files but that the loader does not serve: "level_13.JSON", or a level
// name under which stands a folder, a pipe or a broken link. They are reported, never touched.
void ReportStrays(const std::string& folder, LevelValidator::RenumberReport& report) {
    for (const std::string& name : EntryNames(folder)) {
        if (name.empty() || name.front() == '.') continue;  // hidden, such as unfinished atomic writes
        const std::string extension = fs::path(name).extension().string();
        std::string lower = extension;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string reason;
        if (IsLevelExtension(extension)) {
            const std::string kind = EntryKind(fs::path(folder) / name);
            if (!kind.empty()) reason = kind + ", not a level file";
        } else if (IsLevelExtension(lower)) {
            reason = "extension " + extension + " is not one the loader serves (.json, .txt)";
        }
        if (reason.empty()) continue;
        engine::Log::Error("Left untouched: " + LevelValidator::PrintableName(name) + ": " + reason);
        report.untouched.push_back({name, reason});
    }
}

// ---- writing ------------------------------------------------------------------------------------

// Moves a level file to a name that holds nothing, in one step: at every instant the level is under
// exactly one of the two names. Never over anything that appeared there meanwhile.
bool MoveToFreeName(const std::string& folder, const std::string& from, const std::string& to, std::string& why) {
    const std::string source = engine::Files::Combine(folder, from);
    const std::string target = engine::Files::Combine(folder, to);
    int moved = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace move: look, then move.
        struct stat taken {};
        if (::lstat(target.c_str(), &taken) == 0) {
            errno = EEXIST;
        } else {
            moved = ::rename(source.c_str(), target.c_str());
        }
    }
    if (moved != 0) {
        why = errno == EEXIST ? to + " is taken by a file renumber did not write" : std::strerror(errno);
        return false;
    }
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Removes a level's ".meta" companion when it is a file (or a link); anything else stays. Returns
// what happened for the report: removed, nothing there, or why it stayed.
enum class MetaOutcome { None, Removed, Kept };
MetaOutcome RemoveMeta(const std::string& path, std::string& why) {
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(path, ec);
    if (ec || !fs::exists(own)) return MetaOutcome::None;
    if (!fs::is_regular_file(own) && !fs::is_symlink(own)) {
        why = EntryKind(path) + ", not a file";
        return MetaOutcome::Kept;
    }
    if (!fs::remove(path, ec) || ec) {
        why = "could not be removed: " + (ec ? ec.message() : std::string("it is gone"));
        return MetaOutcome::Kept;
    }
    return MetaOutcome::Removed;
}

// ---- renumbering --------------------------------------------------------------------------------

struct Entry {
    std::string fileName;   // as found: "level_02.json"
    int fileNumber = 0;
    LevelData record;
    int oldLevelNumber = 0;
    std::string target;     // "level_2.json"
    bool rewrite = false;
    std::string removedMeta;  // the companion removed with it
    std::string originalText;
};

// Renumbers the valid level files among assets (the level files of folder) into 1 ... n.
//
// The plan first: files sorted by number (equal numbers by name), each given the next number whose
// canonical name is not held by anything that stays as it is (another file, a folder, a pipe, a
// link, even a broken one). Then the moves, each run only once its new name no longer holds a file
// still waiting to move, so nothing unprocessed is ever written over; a file's new text is written
// under its new name only while that name is free, before its old name is deleted.
LevelValidator::RenumberReport Renumber(const std::string& folder, const std::vector<engine::TextAsset>& assets,
                                        LevelValidator::RenumberReport report) {
    std::vector<Entry> entries;
    for (const engine::TextAsset& asset : assets) {
        const std::string fileName = FileNameOf(asset.path);
        const std::optional<int> number = FileNumber(asset.name);
        if (!number) {
            engine::Log::Error("Invalid level filename format: " + LevelValidator::PrintableName(asset.name));
            report.untouched.push_back({fileName, "invalid level filename format"});
            continue;
        }
        std::optional<LevelData> record = LevelJson::FromJson(asset.text, asset.path);
        if (!record) {
            engine::Log::Error("Not a valid level record, left untouched: " + LevelValidator::PrintableName(asset.name));
            report.untouched.push_back({fileName, "not a valid level record"});
            continue;
        }
        const int oldLevelNumber = record->levelNumber;
        entries.push_back({fileName, *number, std::move(*record), oldLevelNumber, {}, false, {}, asset.text});
    }
    ReportStrays(folder, report);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.fileNumber < b.fileNumber; });

    // Everything else in the folder keeps its name, so its number is skipped, never written over.
    std::set<std::string> kept;
    for (const std::string& name : EntryNames(folder)) kept.insert(name);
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
    std::size_t failed = 0;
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
            const std::string text = LevelJson::ToJson(entry.record, true);
            std::string why;
            bool written = false;
            if (entry.target == entry.fileName) {
                written = engine::Files::WriteAllTextAtomic(oldPath, text);  // its own file, in place
                if (!written) why = "could not write " + entry.target;
            } else {
                // The new number first, written over its own file, then the move: each step is one
                // rename, so at every instant the level is under exactly one name, and a disk that
                // refuses the write leaves everything as it was. A kill between the two leaves the
                // new number under the old name, which the next renumbering moves on.
                std::string reason;
                written = engine::Files::WriteAllTextAtomic(oldPath, text, &reason);
                if (!written) why = "could not write " + entry.target + ": " + reason;
                if (written && !MoveToFreeName(folder, entry.fileName, entry.target, why)) {
                    written = false;
                    why = "could not move it to " + entry.target + ": " + why;
                    engine::Files::WriteAllTextAtomic(oldPath, entry.originalText);  // as it was found
                }
            }
            if (written) {
                std::string metaWhy;
                const std::string meta = entry.fileName + ".meta";
                switch (RemoveMeta(oldPath + ".meta", metaWhy)) {
                    case MetaOutcome::Removed: entry.removedMeta = meta; break;
                    case MetaOutcome::Kept:
                        engine::Log::Error("Left " + LevelValidator::PrintableName(meta) + " in place: " + metaWhy);
                        report.untouched.push_back({meta, metaWhy});
                        break;
                    case MetaOutcome::None: break;
                }
                waiting.erase(entry.fileName);
                done.push_back(&entry);
                report.rewritten = true;
            } else {
                // The old file stays, and keeps its name reserved against the moves still to come.
                engine::Log::Error("Could not renumber " + LevelValidator::PrintableName(entry.fileName) + " to " +
                                   entry.target + "; it was left untouched (" + why + ")");
                report.untouched.push_back({entry.fileName, why});
                report.complete = false;
                ++failed;
            }
            it = pending.erase(it);
            progress = true;
        }
    }
    for (const Entry* entry : pending) {
        engine::Log::Error("Could not renumber " + LevelValidator::PrintableName(entry->fileName) + ": " +
                           entry->target + " is still taken; it was left untouched");
        report.untouched.push_back({entry->fileName, entry->target + " is still taken"});
        report.complete = false;
        ++failed;
    }

    // The report lists the moves in level order, whatever order they ran in.
    for (const Entry& entry : entries)
        if (std::find(done.begin(), done.end(), &entry) != done.end())
            report.moved.push_back({entry.fileName, entry.target, entry.oldLevelNumber, entry.record.levelNumber,
                                    entry.removedMeta});

    report.failed = failed;
    if (failed > 0) {
        engine::Log::Error(LevelValidator::RenumberOutcome(report));
    } else {
        engine::Log::Info(LevelValidator::RenumberOutcome(report));
    }
    return report;
}

}  // namespace

std::string LevelValidator::PrintableName(std::string_view name) {
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

std::string LevelValidator::RenumberOutcome(const RenumberReport& report) {
    if (report.failed > 0) {
        const bool one = report.failed == 1;
        return "Level files are not in sequence: " + std::to_string(report.failed) +
               (one ? " level could not be given its number" : " levels could not be given their numbers");
    }
    return report.rewritten ? "Level files have been reordered and fixed" : "All level files are properly sequenced";
}

std::string LevelValidator::LevelsFolder() {
    return engine::Files::Combine(engine::Resources::ContentRoot(), LEVELS_PATH);
}

int LevelValidator::RemoveStaleLevelTemporaries(const std::string& folder) {
    return engine::Files::RemoveStaleTemporariesIn(folder, ".json") + engine::Files::RemoveStaleTemporariesIn(folder, ".txt");
}

void LevelValidator::ValidateAllLevels() {
    RemoveStaleLevelTemporaries(LevelsFolder());
    Renumber(LevelsFolder(), engine::Resources::LoadAll("Levels"), {});
}

LevelValidator::RenumberReport LevelValidator::RenumberLevelFiles(const std::string& folder) {
    RemoveStaleLevelTemporaries(folder);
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
