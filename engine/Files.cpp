/*
 * Reads, writes, maps, lists and deletes files through POSIX calls and std::filesystem, reporting
 * trouble through the log and the return value instead of exceptions of its own. A write goes to a
 * hidden temporary beside the target, which is flushed and then renamed over it. The naming scheme
 * of those temporaries is shared with the clean-up functions, which parse it to find what a dead
 * writer left behind. Reading goes through a mapping where the system grants one, and otherwise
 * through the plain read loop, under the same size limit. The data folder override is the one
 * setting kept between calls.
 */
#include "engine/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Holds the folder given to SetDataFolder; empty means none was set. Being a local static, it is
// built on first use, so code running before main can already call it.
std::string& DataFolderOverride() {
    static std::string dir;
    return dir;
}

std::string ErrnoText(int error) { return std::strerror(error); }

void ReadError(const std::string& path, const std::string& reason) {
    Log::Error("Files: could not read " + path + ": " + reason);
}

// Takes the error as a number because errno may change as soon as another call is made, the string
// building here included.
void WriteError(const std::string& path, const std::string& step, int error) {
    Log::Error("Files: could not write " + path + ": " + step + ": " + ErrnoText(error));
}

// What a player can act on, for the usual ways a write fails; the step and the system's words
// otherwise.
std::string WriteReason(const fs::path& folder, const std::string& step, int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT: return "the disk is full";
        case EFBIG: return "the file size limit was reached";
        case EROFS: return "the folder " + folder.string() + " is read-only";
        case EACCES:
        case EPERM: return "no permission to write in " + folder.string();
        default: return step + ": " + ErrnoText(error);
    }
}

// TemporaryName writes this mark and both RemoveStale functions search for it. If they disagreed,
// leftovers would never be found.
constexpr const char* kTemporaryMark = ".tmp-";

// Closes a descriptor on every way out of a function.
class Descriptor {
public:
    // Takes ownership of fd. A negative value is accepted, so the result of open can be passed
    // straight in and checked afterwards with Get.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same number twice, and by then it might belong to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Gives up ownership: the destructor then does nothing and the caller must close the number.
    // The atomic write uses this to see what close returns.
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// A fresh hidden name next to the target; the counter and random part keep two writers apart.
std::string TemporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    static std::minstd_rand salt(static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::random_device{}()));
    // For a target "save.json" in process 4242 the first name could be
    // ".save.json.tmp-4242-0-73519": process, count, random part. RemoveStaleIn reads the process
    // number back from this, so the order of the parts matters.
    std::string name = "." + target.filename().string() + kTemporaryMark + std::to_string(::getpid()) + "-" +
                       std::to_string(counter++) + "-" + std::to_string(salt() % 1000000);
    // Staying in the target's folder keeps both names on one file system, which rename needs.
    return (target.parent_path() / name).string();
}

// Loops because write may take only part of the bytes. Sets error only when it returns false;
// empty text succeeds without a write.
bool WriteAll(int fd, std::string_view text, int& error) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // A signal arrived before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool Files::Exists(const std::string& path) {
    // With an error_code the query does not throw for a system error; a path that cannot be
    // examined counts as not existing. Links are followed.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Files::DirectoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Returns true only if this call removed something. A path that does not exist gives false without
// a log entry. lstat looks at the link itself, so a link to a folder is unlinked, not refused as a
// folder.
bool Files::Delete(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // ENOTDIR means that a part of the path meant as a folder is a file, so nothing can exist
        // below it.
        if (errno == ENOENT || errno == ENOTDIR) return false;
        Log::Error("Files: could not delete " + path + ": " + ErrnoText(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        Log::Error("Files: could not delete " + path + ": it is a folder");
        return false;
    }
    if (::unlink(path.c_str()) != 0) {
        Log::Error("Files: could not delete " + path + ": " + ErrnoText(errno));
        return false;
    }
    return true;
}

MappedFile::MappedFile(const std::string& path, std::uintmax_t maxBytes) {
    // O_NONBLOCK keeps open from waiting for a writer when the path is a named pipe; the type
    // check below then turns it away.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0) {
        ReadError(path, ErrnoText(errno));
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        ReadError(path, S_ISDIR(info.st_mode) ? "it is a folder" : "not a regular file");
        return;
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > maxBytes) {
        Log::Error("Files: refused " + path + ": " + std::to_string(size) + " bytes is over the limit of " +
                   std::to_string(maxBytes) + " bytes");
        return;
    }
    // mmap rejects a length of zero, so an empty file ends here with nothing mapped.
    if (size == 0) return;
    // The mapping outlives the descriptor, which closes when the constructor returns; only Reset
    // unmaps it.
    void* at = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd.Get(), 0);
    if (at != MAP_FAILED) {
        data_ = static_cast<const unsigned char*>(at);
        size_ = static_cast<size_t>(size);
        mapped_ = true;
        return;
    }
    // Some file systems cannot map files. The bytes are then read into copy_, and mapped_ stays
    // false so that Reset does not unmap memory owned by the vector.
    std::optional<std::string> text = Files::ReadAllText(path, maxBytes);
    if (!text) return;
    copy_.assign(text->begin(), text->end());
    data_ = copy_.data();
    size_ = copy_.size();
}

MappedFile::~MappedFile() { Reset(); }

// The assignment calls Reset first, so this relies on mapped_ starting out false.
MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    // Without this check Reset would discard the very data about to be moved.
    if (this == &other) return *this;
    Reset();
    mapped_ = other.mapped_;
    size_ = other.size_;
    copy_ = std::move(other.copy_);
    // Must follow the move of copy_: for copied bytes the pointer has to come from the vector that
    // now owns them. A mapping keeps its address.
    data_ = mapped_ ? other.data_ : copy_.data();
    // Leaves other empty, so its destructor does not unmap the region a second time.
    other.data_ = nullptr;
    other.size_ = 0;
    other.mapped_ = false;
    return *this;
}

void MappedFile::Reset() {
    // Must run before the fields are cleared, since munmap needs the old address and size. Calling
    // Reset again is harmless because mapped_ is false by then.
    if (mapped_) ::munmap(const_cast<unsigned char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
    copy_.clear();
}

// On failure, error receives the errno of the open, fstat or read that failed. It is 0 after
// success and also after a refusal decided here (not a regular file, or over the limit), so
// nullopt with 0 means refused.
std::optional<std::string> Files::ReadAllText(const std::string& path, std::uintmax_t maxBytes, int* error) {
    int unused = 0;
    int& failure = error ? *error : unused;
    failure = 0;
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        failure = errno;
        ReadError(path, ErrnoText(failure));
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        failure = errno;
        ReadError(path, ErrnoText(failure));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        ReadError(path, S_ISDIR(info.st_mode) ? "it is a folder" : "not a regular file");
        return std::nullopt;
    }
    auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > maxBytes) {
        Log::Error("Files: refused " + path + ": " + std::to_string(size) + " bytes is over the limit of " +
                   std::to_string(maxBytes) + " bytes");
        return std::nullopt;
    }

    // Read to the end rather than trusting the size: the file may grow while we read it.
    std::string text;
    // Only a hint to avoid regrowth; the limit check above bounds how much is reserved.
    text.reserve(static_cast<size_t>(size));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            ReadError(path, ErrnoText(failure));
            return std::nullopt;
        }
        if (got == 0) break;
        // text.size() never exceeds maxBytes, so the subtraction cannot wrap, whereas adding got
        // to the size could overflow for a huge limit. With a limit of 100000 and 65536 bytes
        // read, 34464 remain, and a further 40000 are refused.
        if (static_cast<std::uintmax_t>(got) > maxBytes - text.size()) {
            Log::Error("Files: refused " + path + ": it is over the limit of " + std::to_string(maxBytes) + " bytes");
            return std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// Until the rename succeeds the old file is untouched, and every failure before that returns
// false. reason, if given, is set only on failure and gets wording meant for the player.
bool Files::WriteAllTextAtomic(const std::string& path, std::string_view text, std::string* reason) {
    const fs::path target(path);
    if (!target.has_filename()) {
        Log::Error("Files: could not write " + path + ": not a file name");
        if (reason) *reason = path + " is not a file name";
        return false;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    // Keep the permission bits of the file being replaced; a new file gets 0666 less the umask.
    mode_t mode = 0666;
    struct stat old {};
    bool hadOld = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    if (hadOld) mode = old.st_mode & 07777;

    std::string temp;
    int fdValue = -1;
    // O_EXCL makes open fail if the name is taken, so an existing file is never written into. Only
    // that case earns another name, up to 16 in all; another error would just repeat.
    for (int attempt = 0; attempt < 16 && fdValue < 0; ++attempt) {
        temp = TemporaryName(target);
        fdValue = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fdValue < 0 && errno != EEXIST) break;
    }
    if (fdValue < 0) {
        const int error = errno;
        WriteError(path, "creating the temporary file", error);
        if (reason) *reason = WriteReason(folder, "creating the temporary file", error);
        return false;
    }
    Descriptor fd(fdValue);

    // Cleans up, reports and returns false, so each step can return its result directly. The errno
    // is passed as an argument and thus saved before close and unlink can change it.
    auto fail = [&](const char* step, int error) {
        if (fd.Get() >= 0) ::close(fd.Release());
        ::unlink(temp.c_str());
        WriteError(path, step, error);
        if (reason) *reason = WriteReason(folder, step, error);
        return false;
    };

    int error = 0;
    if (!WriteAll(fd.Get(), text, error)) return fail("writing", error);
    // The umask does not cut fchmod as it cuts the mode given to open, so the old bits come back
    // exactly.
    if (hadOld && ::fchmod(fd.Get(), mode) != 0) return fail("setting permissions", errno);
    // The contents must reach the disk before the rename does, or a power cut could leave the new
    // name on an incomplete file.
    if (::fsync(fd.Get()) != 0) return fail("flushing", errno);
    // Released first, so neither fail nor the destructor closes the number again. Some file
    // systems report a failed write only at close, hence the check.
    if (::close(fd.Release()) != 0) return fail("closing", errno);
    // Replaces the target in one step: a reader opening the path gets either the whole old file or
    // the whole new one.
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("replacing the old file", errno);

    // The new text is in place from here on; a folder that cannot be flushed only weakens the
    // guarantee after a power cut, so it is a warning and the write still counts as done.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0 || ::fsync(dir.Get()) != 0) {
        Log::Warning("Files: wrote " + path + " but could not flush its folder: " + ErrnoText(errno));
    }
    return true;
}

std::string Files::Combine(const std::string& a, const std::string& b) {
    // An absolute b also replaces a entirely, as the path operator does: "/x" with "/y" gives
    // "/y".
    if (a.empty()) return b;
    return (fs::path(a) / b).string();
}

bool Files::CreateDirectories(const std::string& path, std::string* reason) {
    std::error_code ec;
    fs::create_directories(path, ec);
    std::error_code typeError;
    // The outcome is judged by what is there now, because create_directories also returns false
    // when the folder already existed.
    if (fs::is_directory(path, typeError)) return true;
    const std::string why = ec ? ec.message() : std::string("a file is in the way");
    Log::Error("Files: could not create the folder " + path + ": " + why);
    if (reason) *reason = "the folder " + path + " cannot be made (" + why + ")";
    return false;
}

namespace {

// Removes the stale temporaries in folder whose name `matches` gives the part after ".tmp-" of:
// regular files named as ours (<pid>-<count>[-<random>], all digits) whose writer is gone (no such
// process, this process itself, or untouched for an hour).
template <class Match>
int RemoveStaleIn(const fs::path& folder, int fewestParts, Match matches) {
    // A save takes a moment; a temporary this old lost its writer even if its number lives again.
    constexpr time_t kAbandonedAfterSeconds = 60 * 60;

    int removed = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return 0;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        const std::optional<std::string> suffix = matches(name);
        if (!suffix) continue;

        // Ours look like <pid>-<count>-<random>; a level folder's from before had no <random>.
        int parts = 0;
        bool digits = true;
        size_t start = 0;
        // Runs one step past the end so that the last part is closed like the others.
        // "4242-0-73519" gives three parts; "42--1" fails on its empty middle part.
        for (size_t i = 0; i <= suffix->size() && digits; ++i) {
            if (i == suffix->size() || (*suffix)[i] == '-') {
                // At most 18 digits always fit a long long, so stoll below cannot throw.
                if (i == start || i - start > 18) digits = false;
                ++parts;
                start = i + 1;
            } else if ((*suffix)[i] < '0' || (*suffix)[i] > '9') {
                digits = false;
            }
        }
        if (!digits || parts < fewestParts || parts > 3) continue;
        const long long pid = std::stoll(suffix->substr(0, suffix->find('-')));

        const std::string full = it->path().string();
        struct stat info {};
        if (::lstat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Our own number counts as stale because a restarted program may get the number of its
        // dead predecessor. Clean-up must therefore not overlap a write by this process in the
        // same folder.
        const bool ownNumber = pid == static_cast<long long>(::getpid());
        // Signal 0 sends nothing and only tests whether the process exists. EPERM means it is
        // alive under another user, so only ESRCH counts as gone. The range checks come first
        // because kill treats zero and negative numbers as groups, and a larger one would not
        // survive the cast.
        const bool writerGone =
            pid <= 0 || pid > std::numeric_limits<pid_t>::max() ||
            (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        const bool abandoned = std::time(nullptr) - info.st_mtime > kAbandonedAfterSeconds;
        if (!ownNumber && !writerGone && !abandoned) continue;
        if (::unlink(full.c_str()) != 0) {
            Log::Warning("Files: could not remove the stale temporary file " + full + ": " + ErrnoText(errno));
            continue;
        }
        Log::Info("Files: removed the stale temporary file " + full);
        ++removed;
    }
    return removed;
}

}  // namespace

int Files::RemoveStaleTemporaries(const std::string& path) {
    const fs::path target(path);
    if (!target.has_filename()) return 0;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = "." + target.filename().string() + kTemporaryMark;
    // All three parts are required here, as TemporaryName writes them.
    return RemoveStaleIn(folder, 3, [&](const std::string& name) -> std::optional<std::string> {
        if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
        return name.substr(prefix.size());
    });
}

// Covers every target with this extension in the folder, and accepts two parts so that the older
// names without a random part are removed too.
int Files::RemoveStaleTemporariesIn(const std::string& folder, std::string_view extension) {
    return RemoveStaleIn(folder.empty() ? fs::path(".") : fs::path(folder), 2,
                         [&](const std::string& name) -> std::optional<std::string> {
                             // ".<name><extension>.tmp-<digits>...": a hidden temporary of one of our files.
                             const std::string mark = std::string(extension) + kTemporaryMark;
                             if (name.size() < 2 || name[0] != '.') return std::nullopt;
                             // The last mark counts, in case the target's own name contains one.
                             // For ".a.json.tmp-12-3" and ".json" it is found at 2, leaving
                             // "12-3"; a smaller position would mean no name before the extension.
                             const size_t at = name.rfind(mark);
                             if (at == std::string::npos || at < 2) return std::nullopt;
                             return name.substr(at + mark.size());
                         });
}

// The first that applies wins: the override, an absolute XDG_DATA_HOME, a non-empty HOME, the
// user's account entry, then the current folder. It only builds the path and creates nothing.
std::string Files::DataFolder() {
    if (!DataFolderOverride().empty()) return DataFolderOverride();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "quarryleap").string();
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] != '\0') {
        home = env;
    } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
        home = user->pw_dir;
    } else {
        home = ".";
    }
    return (fs::path(home) / ".local" / "share" / "quarryleap").string();
}

void Files::SetDataFolder(const std::string& dir) {
    std::string folder = dir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // An empty dir removes the override, so DataFolder works from the environment again. Trailing
    // slashes are already gone, though "/" itself stays.
    DataFolderOverride() = folder;
}

// Looks at the folder itself, not below it, and returns full paths sorted by file name. A folder
// that cannot be opened gives an empty list and no log entry.
std::vector<std::string> Files::ListFiles(const std::string& dir, std::string_view extension) {
    std::string suffix;
    if (!extension.empty()) {
        // "json" and ".json" mean the same; an empty extension leaves the suffix empty, which
        // matches every name.
        if (extension.front() != '.') suffix = ".";
        suffix += extension;
    }
    std::vector<std::pair<std::string, std::string>> found;   // file name, full path
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        // The length is compared first, since the subtraction would wrap for a name shorter than
        // the suffix.
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        found.emplace_back(std::move(name), it->path().string());
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (auto& entry : found) paths.push_back(std::move(entry.second));
    return paths;
}

bool Files::IsSafeName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length is given because the set includes a zero byte, at which a plain string literal
    // would end.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace engine
