// Files: the few file-system operations the engine and the game need, on plain string paths.
//
// Contract:
//  - Nothing here throws. Every failure is logged as an error naming the path ("Files: ...") and
//    reported through the return value; asking about or deleting a missing file is not a failure.
//  - WriteAllTextAtomic never leaves a half-written file: the text goes to a temporary file in the
//    target's folder, is flushed to disk, renamed over the target, and the folder is flushed. When any
//    step before the rename fails, the temporary file is removed and the old file stays as it was.
//    Temporary files are hidden names (".<name>.tmp-<pid>-<count>-<random>"), so folder listings
//    filtered by extension never pick them up. A write cut short by a kill leaves one behind:
//    RemoveStaleTemporaries clears those of one target at the next start.
//  - ReadAllText reads regular files only (never blocks on a pipe or a device) and can refuse files
//    over a size limit, so a broken or hostile file cannot exhaust memory.
//  - DataFolder() is where the player's settings, progress and log live:
//    $XDG_DATA_HOME/quarryleap (when that is an absolute path), else $HOME/.local/share/quarryleap,
//    unless SetDataFolder (the --data option) chose another folder. It is not created here.
// Callers: Settings (the settings file), Resources (text assets), the level editor (level files), app.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <cstddef>
#include <vector>

namespace engine {

// A whole regular file, read-only, for data that is kept for the run and read here and there (a
// font): mapped where the system can, so only the pages actually read take memory; read into
// memory where mapping fails. Empty (error logged, as ReadAllText) when the file cannot be had.
// The file should not be cut short while it is mapped; files replaced by renaming are safe.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const std::string& path, std::uintmax_t maxBytes);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const unsigned char* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool mapped() const { return mapped_; }

private:
    void Reset();

    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    std::vector<unsigned char> copy_;  // where mapping failed
};

class Files {
public:
    static constexpr std::uintmax_t NoSizeLimit = std::numeric_limits<std::uintmax_t>::max();

    static bool Exists(const std::string& path);            // a regular file (or a link to one) is there
    static bool DirectoryExists(const std::string& path);   // a folder (or a link to one) is there
    static bool Delete(const std::string& path);            // true when a file was removed; false if none or on error

    // The whole file, or nullopt (error logged) when it is missing, unreadable, not a regular file or
    // larger than maxBytes. error, when given, receives the errno of a failed open or read (EACCES
    // for a file we may not read), or 0 when the file was refused for its kind or size.
    static std::optional<std::string> ReadAllText(const std::string& path, std::uintmax_t maxBytes = NoSizeLimit,
                                                  int* error = nullptr);
    // Replaces the file's contents all at once; false (error logged, old file untouched) on failure.
    // The folder must exist. An existing file keeps its permission bits. reason, when given, receives
    // a short text for the player on failure ("the disk is full").
    static bool WriteAllTextAtomic(const std::string& path, std::string_view text, std::string* reason = nullptr);
    // Removes the temporary files a killed WriteAllTextAtomic of this very path left in its folder:
    // regular files named as ours whose writer is gone (no such process, this process itself, or
    // untouched for an hour). Links, folders and other names are never touched. Call it before this
    // process writes the path. Returns how many were removed (each one logged at info level).
    static int RemoveStaleTemporaries(const std::string& path);
    // The same for every file of a folder whose name ends with extension (".json"): the temporaries
    // of saves and renumberings cut short there. A folder that cannot be read gives 0.
    static int RemoveStaleTemporariesIn(const std::string& folder, std::string_view extension);

    static std::string Combine(const std::string& a, const std::string& b);   // "a/b"; b when a is empty or b absolute
    // True when the folder exists afterwards; reason, when given, says why not.
    static bool CreateDirectories(const std::string& path, std::string* reason = nullptr);

    static std::string DataFolder();                   // without a trailing slash
    static void SetDataFolder(const std::string& dir); // an empty dir goes back to the default folder

    // Full paths of the regular files directly in dir whose name ends with extension (".json" or
    // "json"; empty for every file), sorted by file name, byte-wise. A missing folder gives none.
    static std::vector<std::string> ListFiles(const std::string& dir, std::string_view extension = {});

    // True for one file-name component: not empty, not "." or "..", no '/', '\\' or NUL.
    static bool IsSafeName(std::string_view name);
};

}  // namespace engine
