// A settings.json from outside, read by the store and by the coin ledger, saved by the game and
// opened again.
//
// Properties:
//  - a bad value costs only itself: unless the whole file was put aside byte for byte as
//    "settings.json.corrupt-<time>", every member that is a readable value (a 32-bit integer or a
//    string) is in the store with that value, and every other member, once read, gives the default
//    with its text kept under "<key>.unreadable";
//  - the ledger reads "GameProgress" as its reader does (all of it, or what it could read, with the
//    unreadable text kept under "GameProgress.unreadable"), brought into the range play can hold;
//  - save then open gives the same values (every key the game reads, every key of the file, the
//    progress record as the ledger sees it), and saving again writes the same file.
// Every value is read only as the kind it holds: reading a key as another kind is itself a change.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "fuzz/FuzzSupport.h"
#include "game/systems/AppearanceManager.h"
#include "game/systems/CoinsRewardsSystem.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

fs::path folder;

// Every key the game reads, spelled as the game saves it.
const std::vector<std::string> kGameKeys = {
    "CurrentLevel", "GameProgress", "GameProgress.unreadable", "SelectedAppearance", "AppearanceUnlocked_0",
    "AppearanceUnlocked_1", "AppearanceUnlocked_2", "AppearanceUnlocked_3", "FreezeTimerUses", "ShowHintsUses",
    "Fullscreen", "Symbols", "Palette", "SameColours", "MusicVolume", "EffectsVolume", "RelaxedTimer", "Stars_1",
    "Stars_2", "FirstSteps_Tunnel", "FirstSteps_Hidden", "FirstSteps_Holes", "FirstSteps_OneSlot",
};

constexpr int kNoInt = INT_MIN + 7;
constexpr const char* kNoString = "\x01no value";

bool IsInt(const json& value) {
    if (!value.is_number_integer()) return false;
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= INT_MAX;
    return value.get<std::int64_t>() >= INT_MIN && value.get<std::int64_t>() <= INT_MAX;
}

// A key's value read as the kind `as` says it holds (absent or another kind: only whether it is there).
struct Held {
    bool has = false;
    int number = kNoInt;
    std::string text = kNoString;
    friend bool operator==(const Held&, const Held&) = default;
};

Held Read(const std::string& key, const json* as) {
    Held held;
    held.has = engine::Settings::HasKey(key);
    if (as && IsInt(*as)) held.number = engine::Settings::GetInt(key, kNoInt);
    if (as && as->is_string()) held.text = engine::Settings::GetString(key, kNoString);
    return held;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files put aside, by their text.
std::vector<std::string> PutAside() {
    std::vector<std::string> texts;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("settings.json.corrupt-", 0) == 0)
            texts.push_back(ReadFile(entry.path()));
    return texts;
}

// The record as the ledger of a fresh scene reads it.
game::GameProgress LedgerRecord() {
    engine::World world;
    auto* ledger = world.CreateObject("Coins")->AddComponent<game::CoinsRewardsSystem>();
    return ledger->Progress();
}

void CheckSameRecord(const game::GameProgress& a, const game::GameProgress& b, const std::string& when) {
    bool same = a.totalCoins == b.totalCoins && a.currentLevel == b.currentLevel &&
                a.highestUnlockedLevel == b.highestUnlockedLevel && a.retryTokens == b.retryTokens &&
                a.unlockedAppearances.size() == b.unlockedAppearances.size();
    for (std::size_t i = 0; same && i < a.unlockedAppearances.size(); ++i) {
        const auto& x = a.unlockedAppearances[i];
        const auto& y = b.unlockedAppearances[i];
        same = x.id == y.id && x.name == y.name && x.cost == y.cost && x.isUnlocked == y.isUnlocked;
    }
    fuzz::Check(same, "the progress record differs " + when);
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    folder = fuzz::ScratchFolder("settings");
    engine::Files::SetDataFolder(folder.string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::EmptyFolder(folder);
    const fs::path file = folder / "settings.json";
    {
        std::ofstream out(file, std::ios::binary);
        out << input;
    }
    engine::Settings::Open(file.string());

    const bool aside = !fs::exists(file);
    if (aside) {
        const std::vector<std::string> texts = PutAside();
        fuzz::Check(texts.size() == 1 && texts[0] == input, "the file put aside is not the file that was read");
    }
    // The members as the file holds them (the last of a repeated key counts).
    std::vector<std::string> keys = kGameKeys;
    const json doc = json::parse(input, nullptr, false);
    if (!doc.is_discarded() && doc.is_object()) {
        for (const auto& [key, value] : doc.items()) {
            keys.push_back(key);
            keys.push_back(key + ".unreadable");
        }
    }
    if (!aside && !doc.is_discarded() && doc.is_object()) {
        for (const auto& [key, value] : doc.items()) {
            // "<key>.unreadable" beside an unreadable "<key>" is where that key's text goes.
            if (EndsWith(key, ".unreadable")) {
                const std::string stem = key.substr(0, key.size() - std::string(".unreadable").size());
                if (doc.contains(stem) && !IsInt(doc[stem]) && !doc[stem].is_string()) continue;
            }
            if (IsInt(value)) {
                fuzz::Check(engine::Settings::GetInt(key, kNoInt) == value.get<int>(), "a readable number was lost: " + key);
            } else if (value.is_string()) {
                fuzz::Check(engine::Settings::GetString(key, kNoString) == value.get<std::string>(),
                            "a readable text was lost: " + key);
            } else {
                fuzz::Check(engine::Settings::GetInt(key, kNoInt) == kNoInt, "an unreadable value read as a number: " + key);
                fuzz::Check(engine::Settings::GetString(key + ".unreadable", kNoString) ==
                                value.dump(-1, ' ', false, json::error_handler_t::replace),
                            "an unreadable value's text is not kept under its .unreadable key: " + key);
            }
        }
    }

    // The ledger's reading of the record: its reader's, brought into the range play can hold.
    const std::string recordText = engine::Settings::GetString("GameProgress", "");
    const game::GameProgress record = LedgerRecord();
    game::GameProgress expected;
    std::string error;
    const bool readable = recordText.empty() || game::GameProgressJson::FromJson(recordText, expected, error);
    if (!readable) {
        // What the reader could read is kept; a bad member costs only itself.
        fuzz::Check(engine::Settings::GetString("GameProgress.unreadable", "") == recordText,
                    "an unreadable record is not kept under GameProgress.unreadable");
    }
    game::GameProgressJson::BringIntoRange(expected, game::AppearanceManager::LOOK_COUNT);
    CheckSameRecord(record, expected, readable ? "from its reader" : "when its text is unreadable");
    // Written and read again, a record in range stays as it is.
    const std::string written = game::GameProgressJson::ToJson(record);
    game::GameProgress again;
    fuzz::Check(game::GameProgressJson::FromJson(written, again, error), "the record's own text is refused");
    CheckSameRecord(record, again, "after its own text is read");
    game::GameProgressJson::BringIntoRange(again, game::AppearanceManager::LOOK_COUNT);
    CheckSameRecord(record, again, "when a record in range is brought into range");
    fuzz::Check(game::GameProgressJson::ToJson(again) == written, "the record's text changes when written again");

    // Save then open: the same values, and the same file when saved again.
    fuzz::Check(engine::Settings::Save(), "the store could not be saved: " + engine::Settings::LastSaveError());
    const std::string saved = ReadFile(file);
    const json savedDoc = json::parse(saved, nullptr, false);
    fuzz::Check(savedDoc.is_object(), "the saved file is not one JSON object");
    std::vector<Held> before;
    for (const std::string& key : keys) before.push_back(Read(key, savedDoc.contains(key) ? &savedDoc[key] : nullptr));
    engine::Settings::Open(file.string());
    fuzz::Check(fs::exists(file) && PutAside().size() == (aside ? 1u : 0u), "the game's own file was put aside");
    for (std::size_t i = 0; i < keys.size(); ++i)
        fuzz::Check(Read(keys[i], savedDoc.contains(keys[i]) ? &savedDoc[keys[i]] : nullptr) == before[i],
                    "a value changed between save and open: " + keys[i]);
    CheckSameRecord(LedgerRecord(), record, "after save and open");
    fuzz::Check(engine::Settings::Save(), "the store could not be saved again");
    fuzz::Check(ReadFile(file) == saved, "saving the opened file again writes another file");
    engine::Settings::Reset();
    return 0;
}
