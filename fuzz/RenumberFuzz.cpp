// Renumbering a level folder that holds a hostile file beside three good levels.
//
// The first byte of the input picks the hostile file's name (a level name that clashes, one with
// leading zeros, one past the others, a .txt level, names the loader does not serve); the rest is
// its text.
//
// Properties: no level is lost or doubled (the levels the folder holds afterwards, their numbers
// aside, are the levels it held before); every level file reads back and its levelNumber is the
// number of its name; the numbers run 1 ... n, skipping only names held by files left as they
// were; a file that is not a level is left byte for byte; a second renumbering changes nothing.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Resources.h"
#include "fuzz/FuzzSupport.h"
#include "game/data/LevelJson.h"
#include "game/editor/LevelValidator.h"

namespace fs = std::filesystem;
using game::LevelJson;

namespace {

fs::path folder;
std::vector<std::string> goodLevels;  // three level texts

const char* const kHostileNames[] = {
    "level_2.json", "level_02.json", "level_3.json", "level_0.json", "level_9.json", "level_5.txt",
    "level_4.json", "level_999999999.json", "level_1.txt", "junk.json", "level_3.JSON", "level_x.json",
    "level_-1.json", "level_4.json.meta", ".level_2.json", "level_2.json.txt",
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool IsLevelExtension(const fs::path& p) { return p.extension() == ".json" || p.extension() == ".txt"; }

// The number a renumbering reads from a name: one '_' and a whole number after it ("level_02",
// "level_-1" and "x_3" too).
std::optional<long long> NumberOf(const std::string& stem) {
    const std::size_t cut = stem.find('_');
    if (cut == std::string::npos || stem.find('_', cut + 1) != std::string::npos) return std::nullopt;
    const char* first = stem.data() + cut + 1;
    const char* last = stem.data() + stem.size();
    int number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last) return std::nullopt;
    return number;
}

// A level without its number, as a key for "the same level".
std::string Content(game::LevelData level) {
    level.levelNumber = 0;
    return LevelJson::ToJson(level, false);
}

struct Folder {
    std::map<std::string, std::string> files;  // name -> text
    std::multiset<std::string> levels;         // the level contents of the files a renumbering takes
};

Folder Look() {
    Folder f;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        f.files[name] = ReadFile(entry.path());
        if (name.front() == '.' || !IsLevelExtension(entry.path()) || !NumberOf(entry.path().stem().string())) continue;
        if (auto level = LevelJson::FromJson(f.files[name], name)) f.levels.insert(Content(*level));
    }
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    folder = fuzz::ScratchFolder("renumber");
    for (int n : {1, 2, 3}) {
        game::LevelData level;
        level.levelNumber = n;
        level.gridSize = {n + 2, 3};
        level.dinosaurs = {{0, 0, game::DinosaurColor::Red, false}, {1, 0, game::DinosaurColor::Red, false},
                           {2, 0, game::DinosaurColor::Red, n == 2}};
        level.busSequence = {{game::DinosaurColor::Red, 0, 3}};
        level.timeLimit = 10.0f * static_cast<float>(n);
        goodLevels.push_back(LevelJson::ToJson(level, true));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string hostileName = kHostileNames[data[0] % std::size(kHostileNames)];
    const std::string hostile(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::EmptyFolder(folder);
    // The good levels on level_1, level_3 and level_7: a gap to close, and a file to move.
    WriteFile(folder / "level_1.json", goodLevels[0]);
    WriteFile(folder / "level_3.json", goodLevels[1]);
    WriteFile(folder / "level_7.json", goodLevels[2]);
    WriteFile(folder / hostileName, hostile);  // may stand in for one of them

    const Folder before = Look();
    const auto report = game::LevelValidator::RenumberLevelFiles(folder.string());
    const Folder after = Look();

    fuzz::Check(report.complete && report.failed == 0, "a renumbering in a writable folder failed");
    fuzz::Check(before.levels == after.levels, "a level was lost or doubled by the renumbering");

    std::set<long long> numbers;
    std::set<long long> held;  // numbers whose names are held by files left as they were
    for (const auto& [name, text] : after.files) {
        const fs::path p(name);
        const auto number = NumberOf(p.stem().string());
        const bool served = name.front() != '.' && IsLevelExtension(p) && number.has_value();
        const auto level = served ? LevelJson::FromJson(text, name) : std::nullopt;
        if (level) {
            fuzz::Check(level->levelNumber == *number, "a level's number is not its name's: " + name);
            fuzz::Check(numbers.insert(*number).second, "two level files share a number: " + name);
            continue;
        }
        // Not a level: it is left exactly as it was.
        const auto was = before.files.find(name);
        fuzz::Check(was != before.files.end() && was->second == text, "a file that is not a level was changed: " + name);
        if (number && name == "level_" + std::to_string(*number) + ".json") held.insert(*number);
    }
    long long expected = 1;
    for (const long long n : numbers) {
        while (held.count(expected) != 0 && expected < n) ++expected;
        fuzz::Check(n == expected, "the level numbers leave a gap before " + std::to_string(n));
        ++expected;
    }

    const auto second = game::LevelValidator::RenumberLevelFiles(folder.string());
    fuzz::Check(!second.rewritten, "a second renumbering changed the folder again");
    fuzz::Check(Look().files == after.files, "a second renumbering changed a file");
    return 0;
}
