/*
 * Lists, reads, creates, saves and deletes level files in a single folder on disk. The only state
 * is two process-wide values, the chosen folder and the change hook; nothing about the files is
 * cached, so each call looks at the disk again. FilesByName feeds the listing and the search for
 * shared numbers, while FileOf picks the path that reading, saving and deleting work on. The three
 * changing calls follow one order: test the name with NumberOf, touch the disk, then run the hook,
 * which a failed call never reaches.
 */
#include "game/editor/LevelFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "engine/Files.h"
#include "engine/Resources.h"
#include "game/data/LevelJson.h"

namespace game {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so SetFolder works even from another file's
// static initialiser. The returned reference serves for reading and for assignment; an empty
// string means no folder was chosen.
std::string& ChosenFolder() {
    static std::string folder;
    return folder;
}

std::function<void()>& ChangedHook() {
    static std::function<void()> hook;
    return hook;
}

// Calling an empty std::function throws, hence the test. The hook runs inside the call that made
// the change, before that call returns.
void Changed() {
    if (ChangedHook()) ChangedHook()();
}

bool IsLevelExtension(const std::string& extension) { return extension == ".json" || extension == ".txt"; }

// The level files of the folder, by name: a name may stand for two files (level_2.json and level_2.txt).
std::map<std::string, std::vector<std::string>> FilesByName() {
    std::map<std::string, std::vector<std::string>> byName;
    for (const std::string& file : engine::Files::ListFiles(LevelFiles::Folder())) {
        const fs::path p(file);
        // The extension match is case-sensitive, so level_3.JSON is not listed.
        if (p.filename().string().front() == '.' || !IsLevelExtension(p.extension().string())) continue;
        byName[p.stem().string()].push_back(p.filename().string());
    }
    return byName;
}

// The file a level is read from and saved to: name.json, else name.txt; name.json for a new one.
fs::path FileOf(const std::string& name) {
    const fs::path folder(LevelFiles::Folder());
    std::error_code ec;
    // With both files present .json wins: deleting level_2 takes level_2.json first, and a second
    // delete takes level_2.txt. A lookup error counts as "not there" and moves on to the next
    // extension.
    for (const char* extension : {".json", ".txt"})
        if (fs::is_regular_file(folder / (name + extension), ec)) return folder / (name + extension);
    return folder / (name + ".json");
}

// Why the user may not write this existing file, or nothing. The mode and the owner are read as they
// stand: run as root, the game still leaves a read-only level file or another user's file alone.
std::optional<std::string> WhyNotWritable(const fs::path& file) {
    // An atomic save replaces the file by a rename, which needs write permission on the folder
    // only. The file's own mode would therefore not stop it, and has to be checked here.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;  // not there: the folder decides
    const std::string shown = file.filename().string();
    if (st.st_uid != ::geteuid()) return shown + " belongs to another user";
    if ((st.st_mode & S_IWUSR) == 0) {
        char mode[8];
        // The mask leaves at most four octal digits, so mode 444 prints as "0444" and fits the
        // buffer with its terminator.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return shown + " is read-only (mode " + mode + ")";
    }
    // Catches what owner and mode don't show, such as a read-only file system.
    if (::geteuid() != 0 && ::access(file.c_str(), W_OK) != 0) return shown + " may not be written: " + std::strerror(errno);
    return std::nullopt;
}

std::string NotALevelName(const std::string& name) { return "'" + name + "' is not a level name (level_ and a number)"; }

}  // namespace

void LevelFiles::SetFolder(const std::string& dir) { ChosenFolder() = dir; }

std::string LevelFiles::Folder() {
    if (!ChosenFolder().empty()) return ChosenFolder();
    return engine::Resources::ResourcesFolder() + "/Levels";
}

void LevelFiles::SetOnChanged(std::function<void()> hook) { ChangedHook() = std::move(hook); }

void LevelFiles::NotifyChanged() { Changed(); }

std::vector<std::string> LevelFiles::ListNames() {
    std::vector<std::string> names;
    for (const auto& [name, files] : FilesByName()) names.push_back(name);
    Sort(names);
    return names;
}

namespace {

// The whole number after the first '_', when the rest of the name is one.
std::optional<long long> PieceNumber(const std::string& name) {
    const size_t cut = name.find('_');
    // Eighteen digits always fit a long long, so a longer tail is treated as text instead of
    // overflowing.
    if (cut == std::string::npos || cut + 1 >= name.size() || name.size() - cut - 1 > 18) return std::nullopt;
    long long value = 0;
    const char* first = name.data() + cut + 1;
    const char* last = name.data() + name.size();
    const auto [stop, ec] = std::from_chars(first, last, value);
    // Parsing must use up the whole tail: level_007 gives 7, level_2b stops at the b and gives
    // none. from_chars accepts a minus sign, so negatives are turned away here.
    if (ec != std::errc() || stop != last || value < 0) return std::nullopt;
    return value;
}

}  // namespace

void LevelFiles::Sort(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const auto na = PieceNumber(a), nb = PieceNumber(b);
        // False sorts before true, which puts numbered names first. The name itself breaks ties,
        // so level_02 comes before level_2 in every run.
        return std::make_tuple(!na.has_value(), na.value_or(0), a) < std::make_tuple(!nb.has_value(), nb.value_or(0), b);
    });
}

std::optional<int> LevelFiles::NumberOf(const std::string& name) {
    constexpr std::string_view prefix = "level_";
    // Nine digits at most keep the value within an int. The bare prefix "level_" is refused too.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    int value = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    // from_chars alone would let "level_-3" through.
    if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    const auto [stop, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || stop != last) return std::nullopt;
    return value;
}

std::optional<int> LevelFiles::NextNumber() {
    // An empty or unreadable folder gives 1. Gaps are not filled: with level_1 and level_5 present
    // the next number is 6.
    int highest = 0;
    std::error_code ec;
    for (fs::directory_iterator it(Folder(), ec), end; !ec && it != end; it.increment(ec)) {
        // Any entry under a level's name counts, whatever its kind: it must never be written over.
        if (const auto n = NumberOf(it->path().stem().string())) highest = std::max(highest, *n);
    }
    // One more would need ten digits, which NumberOf refuses.
    if (highest >= MAX_NUMBER) return std::nullopt;
    return highest + 1;
}

std::vector<std::string> LevelFiles::SharedNumbers() {
    // Keyed by number, not name, so level_2.json and level_02.json are reported together as well.
    std::map<int, std::vector<std::string>> byNumber;
    for (const auto& [name, files] : FilesByName())
        if (const auto n = NumberOf(name))
            for (const std::string& file : files) byNumber[*n].push_back(file);
    std::vector<std::string> lines;
    for (auto& [number, files] : byNumber) {
        if (files.size() < 2) continue;
        std::sort(files.begin(), files.end());
        std::string line;
        for (const std::string& file : files) line += (line.empty() ? "" : ", ") + file;
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::string> LevelFiles::ReadText(const std::string& name, std::string& error) {
    // Unlike the changing calls, reading isn't limited to numbered names. Both checks come before
    // any path is built from the name.
    if (!engine::Files::IsSafeName(name) || !engine::Resources::IsSafeResourcePath("Levels/" + name)) {
        error = "'" + name + "' is not a level name";
        return std::nullopt;
    }
    const fs::path file = FileOf(name);
    if (!engine::Files::Exists(file.string())) {
        error = name + " was not found in the level folder";
        return std::nullopt;
    }
    auto text = engine::Files::ReadAllText(file.string(), LevelLimits::MAX_FILE_BYTES);
    if (!text) error = name + " could not be read";
    return text;
}

bool LevelFiles::Create(const std::string& name, const std::string& text, std::string& error) {
    if (!NumberOf(name)) {
        error = NotALevelName(name);
        return false;
    }
    std::string reason;
    if (!engine::Files::CreateDirectories(Folder(), &reason)) {
        error = reason.empty() ? "the level folder cannot be made" : reason;
        return false;
    }
    // A .txt under the same name would be a second file for one level.
    std::error_code ec;
    // The link itself is examined, so even a dangling link under the .txt name blocks the new
    // level.
    if (fs::exists(fs::symlink_status(fs::path(Folder()) / (name + ".txt"), ec))) {
        error = name + ".txt is there already";
        return false;
    }
    const fs::path file = fs::path(Folder()) / (name + ".json");
    // Exclusive: a file that appears under the name after the folder was looked at stays as it is.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = errno == EEXIST ? name + ".json is there already" : name + ".json cannot be made: " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    bool ok = true;
    // A write may take only part of the text, so the loop resumes at the first unwritten byte. An
    // interrupted call is retried; a result of zero counts as failure, or the loop could spin
    // forever.
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else written += static_cast<size_t>(n);
    }
    const int writeErrno = errno;
    // Some disk errors surface only when the data is flushed, so a failed flush also discards the
    // new file.
    if (ok && ::fsync(fd) != 0) ok = false;
    ::close(fd);
    if (!ok) {
        // Half a level is no level: the new file goes again.
        fs::remove(file, ec);
        error = name + ".json could not be written: " + std::strerror(writeErrno);
        return false;
    }
    // The descriptor is closed by now, so the hook finds the complete file.
    Changed();
    return true;
}

bool LevelFiles::Write(const std::string& name, const std::string& text, std::string& error) {
    if (!NumberOf(name)) {
        error = NotALevelName(name);
        return false;
    }
    const fs::path file = FileOf(name);
    if (const auto why = WhyNotWritable(file)) {
        error = *why;
        return false;
    }
    std::string reason;
    // The write is tried only once the folder exists, and reason comes from whichever step failed.
    if (!engine::Files::CreateDirectories(Folder(), &reason) ||
        !engine::Files::WriteAllTextAtomic(file.string(), text, &reason)) {
        error = reason.empty() ? "the level folder cannot be written" : reason;
        return false;
    }
    Changed();
    return true;
}

bool LevelFiles::Delete(const std::string& name, std::string& error) {
    if (!NumberOf(name)) {
        error = NotALevelName(name);
        return false;
    }
    const fs::path file = FileOf(name);
    const std::string shown = file.filename().string();
    std::error_code ec;
    // Links are not followed here: a link under the level's name is refused and stays.
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) {
        error = shown + " was not found in the level folder";
        return false;
    }
    if (!fs::remove(file, ec) || ec) {
        error = shown + " could not be deleted: " + ec.message();
        return false;
    }
    // The companion carries the full file name, as in level_2.json.meta. It goes only after the
    // level itself, and failing to remove it doesn't fail the delete.
    const fs::path meta = fs::path(file.string() + ".meta");
    if (fs::is_regular_file(fs::symlink_status(meta, ec))) fs::remove(meta, ec);
    Changed();
    return true;
}

}  // namespace game
