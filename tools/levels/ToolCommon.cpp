/*
 * Turns command-line text into checked input: a path becomes an ordered list of level files, and
 * digits become a number within bounds.
 */
#include "tools/levels/ToolCommon.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <regex>

namespace levels_tool {

std::vector<std::string> LevelFilesOf(const std::string& target, std::string& error) {
    std::vector<std::string> files;
    if (engine::Files::DirectoryExists(target)) {
        for (const std::string& file : engine::Files::ListFiles(target, ".json")) {
            const std::string name = std::filesystem::path(file).filename().string();
            // Dot-files are skipped only in a folder listing; a file named directly is taken
            // whatever its name.
            if (!name.empty() && name.front() != '.') files.push_back(file);
        }
        // Numbered levels first, by number; other names after them, by name.
        const std::regex numbered(R"(level_([0-9]{1,9})\.json)");
        const auto key = [&numbered](const std::string& file) {
            const std::string name = std::filesystem::path(file).filename().string();
            std::smatch m;
            // Nine digits at most fit a 32-bit long and stay below 1000000000, the key shared by
            // all other names, so level_1234567890.json sorts among those.
            const long number = std::regex_match(name, m, numbered) ? std::stol(m[1]) : 1000000000L;
            // The name settles equal numbers: level_02.json comes before level_2.json.
            return std::make_pair(number, name);
        };
        std::sort(files.begin(), files.end(),
                  [&key](const std::string& a, const std::string& b) { return key(a) < key(b); });
        if (files.empty()) error = "no level files (*.json) in " + target;
    } else if (engine::Files::Exists(target)) {
        files.push_back(target);
    } else {
        error = target + " is neither a level file nor a folder";
    }
    return files;
}

bool ParseWhole(const std::string& text, std::uint64_t low, std::uint64_t high, std::uint64_t& value) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check refuses "12x"; empty text, a sign or overflow already fails in from_chars. On
    // refusal, value keeps what the caller put there.
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
    value = v;
    return true;
}

}  // namespace levels_tool
