#include "engine/Settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/JsonLimits.h"
#include "engine/Log.h"

namespace engine {

namespace {

// Any other JSON value is kept as it is: the game does not read it, or reads it once as unreadable.
using Value = std::variant<int, std::string, nlohmann::json>;

// Far above anything the game writes; a bigger file is treated as broken, not read into memory.
constexpr std::uintmax_t kMaxFileBytes = 16u * 1024u * 1024u;
// The file is one flat object; anything nested this deep is broken, and is refused before the
// parser builds (and later tears down) values that deep.
constexpr int kMaxNesting = JsonTextRules::DEFAULT_MAX_DEPTH;

struct Store {
    bool loaded = false;
    bool mayWrite = true;                  // false when the file on disk must not be written over
    std::string keepReason;                // why not, for the player
    std::string lastSaveError;             // empty after a save that worked
    std::string path;
    std::map<std::string, Value, std::less<>> values;
    int actionDepth = 0;                   // Actions alive
    bool saveWanted = false;               // a Save() asked inside them
    std::vector<std::string> unreadable;   // not yet taken for the player
};

struct Events {
    Event<const std::string&> saveFailed;
    Event<> saved;
    Event<const std::string&> unreadable;
};

Events& SaveEvents() {
    static Events events;
    return events;
}

Store& State() {
    static Store store;
    return store;
}

// dump uses the strict error handler by default and throws on text that is not UTF-8, so trying it
// serves as the check; its output is dropped.
bool IsValidUtf8(std::string_view text) {
    try {
        (void)nlohmann::json(std::string(text)).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

void ReportUnreadable(Store& store, const std::string& what) {
    store.unreadable.push_back(what);
    SaveEvents().unreadable(what);
}

// The values of a well-formed file, or nullopt with the reason it is not one.
std::optional<std::map<std::string, Value, std::less<>>> Parse(const std::string& text, std::string& reason) {
    // Only the shape limits here: a key given twice is harmless in a file of ours, the last wins.
    JsonTextRules rules;
    rules.maxDepth = kMaxNesting;
    rules.refuseRepeatedMembers = false;
    if (std::optional<std::string> fault = CheckJsonText(text, rules)) {
        reason = *fault;
        return std::nullopt;
    }
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        reason = "not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        reason = "not a JSON object";
        return std::nullopt;
    }
    std::map<std::string, Value, std::less<>> values;
    for (auto& [key, value] : doc.items()) {
        if (value.is_string()) {
            values.emplace(key, value.get<std::string>());
        } else if (value.is_number_integer() && !value.is_number_unsigned() &&
                   value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                   value.get<std::int64_t>() <= std::numeric_limits<int>::max()) {
            values.emplace(key, static_cast<int>(value.get<std::int64_t>()));
        } else if (value.is_number_unsigned() &&
                   value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            values.emplace(key, static_cast<int>(value.get<std::uint64_t>()));
        } else {
            values.emplace(key, value);
        }
    }
    return values;
}

std::string AsideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string base = path + ".corrupt-" + stamp;
    std::string name = base;
    std::error_code ec;
    // rename would replace a file already at the target, so a free name is searched for.
    // symlink_status does not follow links, so a dangling link counts as taken too.
    for (int n = 2; std::filesystem::symlink_status(name, ec).type() != std::filesystem::file_type::not_found; ++n) {
        name = base + "-" + std::to_string(n);
    }
    return name;
}

void MoveAside(Store& store, const std::string& reason) {
    std::string aside = AsideName(store.path);
    int error = std::rename(store.path.c_str(), aside.c_str()) == 0 ? 0 : errno;
    if (error == 0) {
        Log::Warning("Settings: " + store.path + " is unreadable (" + reason + "); moved it to " + aside +
                     " and started with empty settings");
        ReportUnreadable(store, std::filesystem::path(store.path).filename().string() + " (kept as " +
                                    std::filesystem::path(aside).filename().string() + ")");
        return;
    }
    store.mayWrite = false;
    store.keepReason = store.path + " is unreadable and could not be moved aside";
    Log::Error("Settings: " + store.path + " is unreadable (" + reason + ") and could not be moved to " + aside +
               ": " + std::strerror(error) + "; started with empty settings and will not save over it");
    ReportUnreadable(store, std::filesystem::path(store.path).filename().string());
}

void LoadFile(Store& store) {
    store.loaded = true;
    store.mayWrite = true;
    store.keepReason.clear();
    store.values.clear();
    store.unreadable.clear();
    // Saves cut short by a kill leave their temporary files beside ours; this run has written
    // nothing yet, so any of ours still there is stale.
    Files::RemoveStaleTemporaries(store.path);
    std::error_code ec;
    auto status = std::filesystem::symlink_status(store.path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return;

    int error = 0;
    std::optional<std::string> text = Files::ReadAllText(store.path, kMaxFileBytes, &error);
    if (!text && (error == EACCES || error == EPERM)) {
        // Not broken, only out of reach: moving it or saving over it would lose the progress in it.
        store.mayWrite = false;
        store.keepReason = "no permission to read " + store.path;
        Log::Error("Settings: " + store.path + " cannot be read (" + std::strerror(error) +
                   "); left it as it is, started with empty settings and will not save over it");
        return;
    }
    if (!text) {
        MoveAside(store, "it could not be read");
        return;
    }
    std::string reason;
    auto values = Parse(*text, reason);
    if (!values) {
        MoveAside(store, reason);
        return;
    }
    store.values = std::move(*values);
}

Store& Loaded() {
    Store& store = State();
    if (!store.loaded) {
        if (store.path.empty()) store.path = Files::Combine(Files::DataFolder(), "settings.json");
        LoadFile(store);
    }
    return store;
}

bool CheckUtf8(std::string_view key, std::string_view value) {
    if (!IsValidUtf8(key)) {
        Log::Error("Settings: refused a key that is not valid UTF-8");
        return false;
    }
    if (!IsValidUtf8(value)) {
        Log::Error("Settings: refused the value of \"" + std::string(key) + "\": it is not valid UTF-8");
        return false;
    }
    return true;
}

// The text a value was saved as, for "<key>.unreadable".
std::string TextOf(const Value& value) {
    if (const int* number = std::get_if<int>(&value)) return std::to_string(*number);
    if (const std::string* text = std::get_if<std::string>(&value)) return *text;
    return std::get<nlohmann::json>(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SetUnreadable(Store& store, std::string_view key, std::string text) {
    const std::string keep = std::string(key) + ".unreadable";
    store.values.insert_or_assign(keep, Value(std::move(text)));
    Log::Warning("Settings: the saved value of \"" + std::string(key) + "\" could not be read; it is reset and its old text kept under \"" + keep + "\"");
    ReportUnreadable(store, std::string(key));
}

// A key read as a kind it does not hold: it goes back to its default alone, its text kept aside.
template <class T>
const T* Read(std::string_view key) {
    Store& store = Loaded();
    auto it = store.values.find(key);
    if (it == store.values.end()) return nullptr;
    if (const T* value = std::get_if<T>(&it->second)) return value;
    std::string text = TextOf(it->second);
    store.values.erase(it);
    SetUnreadable(store, key, std::move(text));
    return nullptr;
}

template <class T>
void Put(std::string_view key, T value) {
    // The std::less<> comparator lets find take the string_view without building a string first.
    // Assigning a whole Value replaces an int with a string as readily as with another int.
    auto& values = Loaded().values;
    auto it = values.find(key);
    if (it == values.end()) {
        values.emplace(std::string(key), Value(std::move(value)));
    } else {
        it->second = Value(std::move(value));
    }
}

}  // namespace

int Settings::GetInt(std::string_view key, int defaultValue) {
    const int* value = Read<int>(key);
    return value ? *value : defaultValue;
}

void Settings::SetInt(std::string_view key, int value) {
    if (!CheckUtf8(key, {})) return;
    Put(key, value);
}

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* value = Read<std::string>(key);
    return value ? *value : std::string(defaultValue);
}

void Settings::SetString(std::string_view key, std::string_view value) {
    if (!CheckUtf8(key, value)) return;
    Put(key, std::string(value));
}

bool Settings::HasKey(std::string_view key) {
    auto& values = Loaded().values;
    return values.find(key) != values.end();
}

void Settings::DeleteKey(std::string_view key) {
    auto& values = Loaded().values;
    auto it = values.find(key);
    if (it != values.end()) values.erase(it);
}

// Loading first matters: clearing a store not yet read would let the next access bring the old
// values back from disk.
void Settings::DeleteAll() { Loaded().values.clear(); }

namespace {

bool Finish(Store& store, bool ok, std::string reason) {
    if (ok) {
        store.lastSaveError.clear();
        SaveEvents().saved();
    } else {
        store.lastSaveError = reason.empty() ? std::string("the file could not be written") : std::move(reason);
        Log::Error("Settings: could not save " + store.path + ": " + store.lastSaveError);
        SaveEvents().saveFailed(store.lastSaveError);
    }
    return ok;
}

}  // namespace

bool Settings::Save() {
    Store& store = Loaded();
    if (store.actionDepth > 0) {
        store.saveWanted = true;  // written once, when the action ends
        return true;
    }
    if (!store.mayWrite) {
        Log::Error("Settings: not saving over the unreadable file " + store.path);
        return Finish(store, false, store.keepReason);
    }
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : store.values) {
        if (const int* number = std::get_if<int>(&value)) {
            doc[key] = *number;
        } else if (const std::string* text = std::get_if<std::string>(&value)) {
            doc[key] = *text;
        } else {
            doc[key] = std::get<nlohmann::json>(value);
        }
    }
    std::string text = doc.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (text.size() > kMaxFileBytes) {
        // The next start would refuse it and lose everything in it: better not written at all.
        Log::Error("Settings: not saving " + store.path + ": " + std::to_string(text.size()) +
                   " bytes is more than the game reads back");
        return Finish(store, false, "the saved progress has grown too big");
    }

    std::string reason;
    std::filesystem::path folder = std::filesystem::path(store.path).parent_path();
    if (!folder.empty() && !Files::CreateDirectories(folder.string(), &reason)) return Finish(store, false, reason);
    const bool written = Files::WriteAllTextAtomic(store.path, text, &reason);
    return Finish(store, written, reason);
}

// Reads State directly, so asking for the reason does not load the file.
std::string Settings::LastSaveError() { return State().lastSaveError; }

Event<const std::string&>& Settings::OnSaveFailed() { return SaveEvents().saveFailed; }

Event<>& Settings::OnSaved() { return SaveEvents().saved; }

std::vector<std::string> Settings::TakeUnreadable() {
    std::vector<std::string> taken;
    taken.swap(Loaded().unreadable);
    return taken;
}

Event<const std::string&>& Settings::OnUnreadable() { return SaveEvents().unreadable; }

void Settings::MarkUnreadable(std::string_view key, std::string_view oldText) {
    if (!CheckUtf8(key, oldText)) return;
    SetUnreadable(Loaded(), key, std::string(oldText));
}

Settings::Action::Action() { ++State().actionDepth; }

Settings::Action::~Action() {
    Store& store = State();
    if (--store.actionDepth > 0 || !store.saveWanted) return;
    store.saveWanted = false;
    (void)Settings::Save();
}

void Settings::Load() { (void)Loaded(); }

void Settings::Open(const std::string& filePath) {
    Store& store = State();
    store.path = filePath;
    // Loads even if a store is already in memory; the path has to be set first because LoadFile
    // takes it from the store.
    LoadFile(store);
}

std::string Settings::FilePath() { return Loaded().path; }

void Settings::Reset() {
    Store& store = State();
    store.loaded = false;
    store.mayWrite = true;
    store.keepReason.clear();
    store.lastSaveError.clear();
    store.path.clear();
    store.values.clear();
    store.saveWanted = false;
    store.unreadable.clear();
}

}  // namespace engine
