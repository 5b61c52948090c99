// Resources: the game's text assets (level files and the like) under <content root>/Assets/Resources,
// named by their path without extension: "Levels/level_3" reads Levels/level_3.json.
//
// Contract:
//  - Load tries "<path>.json", then "<path>.txt", then the bare path; the first regular file wins.
//    A missing asset gives nullopt without a log line: the game asks for a level to learn whether it
//    exists.
//  - Paths are relative, '/'-separated names that cannot leave the resources folder: an absolute
//    path, a backslash, a NUL, an empty component, "." or ".." is refused with the error
//    "Resources: refused path outside the content folder: <path>" and nothing is read. The check is
//    on the text of the path; links placed inside the content folder are followed.
//  - Assets over MaxAssetBytes (1 MiB) are refused with an error naming the file, so a broken level
//    file cannot exhaust memory.
//  - LoadAll gives the .json and .txt files directly in one folder (not its sub-folders, not hidden
//    files), sorted by name, byte-wise ("level_10" before "level_2"). An empty folder path means the
//    resources folder itself; a missing folder gives none.
// Callers: the game's level loading, the level editor and level tools. The app sets the content root
// (the source tree, the install share folder or --content DIR).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct TextAsset {
    std::string name;   // file name without extension: "level_3"
    std::string text;   // the whole file
    std::string path;   // full path of the file read
};

class Resources {
public:
    static constexpr std::uintmax_t MaxAssetBytes = 1024 * 1024;

    static void SetContentRoot(const std::string& dir);   // the folder that holds Assets/
    static std::string ContentRoot();                      // "." until set
    static std::string ResourcesFolder();                  // <root>/Assets/Resources

    static std::optional<TextAsset> Load(const std::string& path);
    static std::vector<TextAsset> LoadAll(const std::string& folder);

    // True when path names something inside the resources folder (see the rules above); an empty
    // path is allowed only when allowEmpty (the folder itself).
    static bool IsSafeResourcePath(const std::string& path, bool allowEmpty = false);
};

}  // namespace engine
