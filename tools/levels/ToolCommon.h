// What the sub-commands of quarryleap-levels share: exit codes, the one-line refusal of a bad command
// line, the common options and the careful read of a level file from outside.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/Files.h"
#include "game/data/Data.h"
#include "game/data/LevelJson.h"

namespace levels_tool {

constexpr int EXIT_OK = 0;
constexpr int EXIT_BAD_INPUT = 1;
constexpr int EXIT_BAD_COMMAND_LINE = 2;

// One line for every bad command line, whatever it was.
inline int RefuseCommandLine(const std::string& what) {
    std::fprintf(stderr, "quarryleap-levels: %s (see --help)\n", what.c_str());
    return EXIT_BAD_COMMAND_LINE;
}

// Options every sub-command takes; applied before a sub-command runs.
struct CommonOptions {
    std::string data;
    void Apply() const {
        if (!data.empty()) engine::Files::SetDataFolder(data);
    }
};

// A level file from outside: size-limited read, then the reader's checks (limits included).
inline std::optional<game::LevelData> ReadLevelFile(const std::string& path) {
    const std::optional<std::string> text = engine::Files::ReadAllText(path, game::LevelLimits::MAX_FILE_BYTES);
    if (!text) return std::nullopt;
    return game::LevelJson::FromJson(*text, path);
}

inline std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The level files a FILE|DIR argument names: the file itself, or the folder's *.json files in level
// order (level_2 before level_10; other names after, by name). Empty, with the reason in `error`,
// when there are none.
std::vector<std::string> LevelFilesOf(const std::string& target, std::string& error);

// Whole numbers from the command line, read here so a word or a number out of range gets a plain answer.
bool ParseWhole(const std::string& text, std::uint64_t low, std::uint64_t high, std::uint64_t& value);

// The sub-commands kept in their own files.
void AddRateCommand(CLI::App& app, const CommonOptions& common, int& exitCode);
void AddGenerateCommand(CLI::App& app, const CommonOptions& common, int& exitCode);

}  // namespace levels_tool
