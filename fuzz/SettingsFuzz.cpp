// A settings.json from outside, read by the store and by the coin ledger, saved by the game and
// opened again.
//
// Properties:
//  - nothing is lost: every member that is a readable value (a 32-bit integer or a string) is in the
//    store with that value, unless the whole file was put aside byte for byte as
//    "settings.json.corrupt-<time>";
//  - a member that is not readable costs only itself: when the file was not put aside, its text is
//    kept under "<key>.unreadable";
//  - the ledger reads "GameProgress" as its reader does, or keeps the unreadable text under
//    "GameProgress.unreadable";
//  - save then open gives the same values: every key the game reads, every key of the file, and the
//    progress record as the ledger sees it.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "fuzz/FuzzSupport.h"
#include "game/systems/CoinsRewardsSystem.h"

namespace fs = std::filesystem;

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

struct Held {
    bool has = false;
    int number = kNoInt;
    std::string text;
    friend bool operator==(const Held&, const Held&) = default;
};

Held Read(const std::string& key) {
    return {engine::Settings::HasKey(key), engine::Settings::GetInt(key, kNoInt),
            engine::Settings::GetString(key, kNoString)};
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

    // The members as the file holds them (the last of a repeated key counts).
    std::vector<std::string> keys = kGameKeys;
    nlohmann::json doc = nlohmann::json::parse(input, nullptr, false);
    const bool aside = !fs::exists(file);
    if (aside) {
        const std::vector<std::string> texts = PutAside();
        fuzz::Check(texts.size() == 1 && texts[0] == input, "the file put aside is not the file that was read");
    }
    if (!doc.is_discarded() && doc.is_object()) {
        const auto readable = [](const nlohmann::json& value) {
            return value.is_string() ||
                   (value.is_number_integer() &&
                    ((value.is_number_unsigned() && value.get<std::uint64_t>() <= INT_MAX) ||
                     (!value.is_number_unsigned() && value.get<std::int64_t>() >= INT_MIN &&
                      value.get<std::int64_t>() <= INT_MAX)));
        };
        for (const auto& [key, value] : doc.items()) {
            keys.push_back(key);
            keys.push_back(key + ".unreadable");
            if (aside) continue;
            // "<key>.unreadable" beside an unreadable "<key>" is where that key's text goes.
            const std::string suffix = ".unreadable";
            if (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0) {
                const std::string stem = key.substr(0, key.size() - suffix.size());
                if (doc.contains(stem) && !readable(doc[stem])) continue;
            }
            const Held held = Read(key);
            if (value.is_number_integer() && readable(value)) {
                fuzz::Check(held.has && held.number == value.get<int>(), "a readable number was lost: " + key);
            } else if (value.is_string()) {
                fuzz::Check(held.has && held.text == value.get<std::string>(), "a readable text was lost: " + key);
            } else {
                fuzz::Check(engine::Settings::HasKey(key + ".unreadable"),
                            "an unreadable value was not kept under its .unreadable key: " + key);
            }
        }
    }

    // The ledger's reading of the record.
    const std::string recordText = engine::Settings::GetString("GameProgress", "");
    const game::GameProgress record = LedgerRecord();
    game::GameProgress parsed;
    std::string error;
    if (recordText.empty() || game::GameProgressJson::FromJson(recordText, parsed, error)) {
        CheckSameRecord(record, recordText.empty() ? game::GameProgress{} : parsed, "from its reader");
        // Written and read again, the record stays.
        const std::string written = game::GameProgressJson::ToJson(record);
        game::GameProgress again;
        fuzz::Check(game::GameProgressJson::FromJson(written, again, error), "the record's own text is refused");
        CheckSameRecord(record, again, "after its own text is read");
        fuzz::Check(game::GameProgressJson::ToJson(again) == written, "the record's text changes when written again");
    } else {
        CheckSameRecord(record, game::GameProgress{}, "when its text is unreadable");
        fuzz::Check(engine::Settings::GetString("GameProgress.unreadable", "") == recordText,
                    "an unreadable record is not kept under GameProgress.unreadable");
    }

    // Save then open: the same values.
    std::vector<Held> before;
    for (const std::string& key : keys) before.push_back(Read(key));
    fuzz::Check(engine::Settings::Save(), "the store could not be saved: " + engine::Settings::LastSaveError());
    engine::Settings::Open(file.string());
    fuzz::Check(fs::exists(file) && PutAside().size() == (aside ? 1u : 0u), "the game's own file was put aside");
    for (std::size_t i = 0; i < keys.size(); ++i)
        fuzz::Check(Read(keys[i]) == before[i], "a value changed between save and open: " + keys[i]);
    CheckSameRecord(LedgerRecord(), record, "after save and open");
    engine::Settings::Reset();
    return 0;
}
