/*
 * Lists, orders, reads, writes and deletes the level files of one folder, keeping no state between
 * calls, so each call sees the disk or the resource loader as it is then. NumberOf is the gate for
 * changes: Write and Delete refuse a name it cannot parse before they build a path from it, and
 * NextNumber counts by it. Reading is looser and takes other names too, asking the loader first
 * and the disk second.
 */
#include "game/editor/LevelFiles.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <tuple>

#include "engine/Files.h"
#include "engine/Resources.h"
#include "game/data/LevelJson.h"

namespace game {

namespace fs = std::filesystem;

std::string LevelFiles::Folder() { return engine::Resources::ResourcesFolder() + "/Levels"; }

std::vector<std::string> LevelFiles::ListNames() {
    std::vector<std::string> names;
    for (const engine::TextAsset& asset : engine::Resources::LoadAll("Levels")) names.push_back(asset.name);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    Sort(names);
    // unique drops only neighbouring equals, so this pass has to follow Sort, which brings equal
    // names together.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

namespace {

// The whole number after the first '_', when the rest of the name is one.
std::optional<long long> PieceNumber(const std::string& name) {
    const size_t cut = name.find('_');
    // At most 18 characters may follow the '_', so the value cannot overflow a long long. A name
    // ending in '_' has no number.
    if (cut == std::string::npos || cut + 1 >= name.size() || name.size() - cut - 1 > 18) return std::nullopt;
    long long value = 0;
    const char* first = name.data() + cut + 1;
    const char* last = name.data() + name.size();
    const auto [stop, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || stop != last || value < 0) return std::nullopt;
    return value;
}

}  // namespace

void LevelFiles::Sort(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const auto na = PieceNumber(a), nb = PieceNumber(b);
        // false sorts before true, so numbered names lead: level_2 gives (false, 2), level_10
        // (false, 10), intro (true, 0). The full name breaks ties, putting level_02 before
        // level_2.
        return std::make_tuple(!na.has_value(), na.value_or(0), a) < std::make_tuple(!nb.has_value(), nb.value_or(0), b);
    });
}

std::optional<int> LevelFiles::NumberOf(const std::string& name) {
    constexpr std::string_view prefix = "level_";
    // Nine digits reach 999999999 at most, which fits an int.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    int value = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    // from_chars would accept a minus sign, so level_-1 has to be refused here. Digits alone also
    // keep slashes and dots out of the paths Write and Delete build.
    if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    const auto [stop, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || stop != last) return std::nullopt;
    return value;
}

int LevelFiles::NextNumber() {
    // An empty or unreadable folder leaves this at 0, so the first level gets number 1.
    int highest = 0;
    std::error_code ec;
    for (fs::directory_iterator it(Folder(), ec), end; !ec && it != end; it.increment(ec)) {
        // Any entry under a level's name counts, whatever its kind: it must never be written over.
        if (const auto n = NumberOf(it->path().stem().string())) highest = std::max(highest, *n);
    }
    return highest < 999'999'999 ? highest + 1 : highest;
}

std::optional<std::string> LevelFiles::ReadText(const std::string& name, std::string& error) {
    if (engine::Resources::IsSafeResourcePath("Levels/" + name))
        if (auto asset = engine::Resources::Load("Levels/" + name)) return asset->text;
    if (!engine::Files::IsSafeName(name)) {
        error = "'" + name + "' is not a level name";
        return std::nullopt;
    }
    const std::string path = engine::Files::Combine(Folder(), name + ".json");
    if (!engine::Files::Exists(path)) {
        error = name + " was not found in the level folder";
        return std::nullopt;
    }
    auto text = engine::Files::ReadAllText(path, LevelLimits::MAX_FILE_BYTES);
    if (!text) error = name + " could not be read";
    return text;
}

bool LevelFiles::Write(const std::string& name, const std::string& text, std::string& error) {
    if (!NumberOf(name)) {
        error = "'" + name + "' is not a level name (level_ and a number)";
        return false;
    }
    std::string reason;
    // The write runs only once the folder exists, and reason comes from whichever call failed.
    if (!engine::Files::CreateDirectories(Folder(), &reason) ||
        !engine::Files::WriteAllTextAtomic(engine::Files::Combine(Folder(), name + ".json"), text, &reason)) {
        error = reason.empty() ? "the level folder cannot be written" : reason;
        return false;
    }
    return true;
}

bool LevelFiles::Delete(const std::string& name, std::string& error) {
    if (!NumberOf(name)) {
        error = "'" + name + "' is not a level name (level_ and a number)";
        return false;
    }
    const fs::path file = fs::path(Folder()) / (name + ".json");
    std::error_code ec;
    // symlink_status does not follow links, so a link under a level's name is refused, not
    // removed.
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) {
        error = name + ".json was not found in the level folder";
        return false;
    }
    if (!fs::remove(file, ec) || ec) {
        error = name + ".json could not be deleted: " + ec.message();
        return false;
    }
    const fs::path meta = fs::path(file.string() + ".meta");
    // The level is already gone here, so a companion that stays behind does not turn the result
    // into a failure.
    if (fs::is_regular_file(fs::symlink_status(meta, ec))) fs::remove(meta, ec);
    return true;
}

}  // namespace game
