// LevelFiles: the editor's level folder — the names it lists, the order it lists them in, and the
// writes and deletes it makes there.
//
// Contract:
//  - One folder at a time (Folder()): the player's own levels in the data folder's Resources/Levels
//    when the app chose it (the installed game, the browser), else the content root's
//    Assets/Resources/Levels (a level designer's --content DIR, and tests), the folder the game plays
//    its pack from.
//  - Names are file names without extension; a level is read from, and saved back to, its own file
//    (level_2.txt stays level_2.txt). Writes and deletes take only "level_<digits>" names (at most
//    nine digits), so a name can never reach outside the folder or a file that is not a level.
//  - Create never replaces anything (an exclusive create); Write refuses a file the user may not
//    write (no write bit for the user, another owner), even when run as root. Every write is atomic
//    (temporary file, flush, rename): a failed write leaves the old file as it was and says why in
//    `error`.
//  - After every change to the folder the OnChanged hook runs (the browser keeps its storage in step).
//  - Nothing here throws or shows anything; the editor turns `error` into its popups.
// Callers: the level editor, the app (folder choice, hook), tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace game {

class LevelFiles {
public:
    static constexpr int MAX_NUMBER = 999'999'999;  // nine digits

    // The folder the editor works on; an empty dir goes back to the content root's levels.
    static void SetFolder(const std::string& dir);
    static std::string Folder();                                  // ends without a slash
    // Runs after a level file is created, written or deleted; empty for none.
    static void SetOnChanged(std::function<void()> hook);
    static void NotifyChanged();                                  // runs the hook (after a renumbering)

    // The names of the folder's .json and .txt files, in list order (see Sort), each once.
    static std::vector<std::string> ListNames();
    // Numbered names first by their number (level_2 before level_10), then the rest by text.
    static void Sort(std::vector<std::string>& names);
    // The number of a "level_<digits>" name; none for any other name.
    static std::optional<int> NumberOf(const std::string& name);
    // One above the highest number in the folder, so a new level never lands on an existing file;
    // none when the highest is MAX_NUMBER.
    static std::optional<int> NextNumber();
    // One line per level number that two or more files hold ("level_2.json, level_2.txt"): the
    // folder cannot be renumbered until one of them goes.
    static std::vector<std::string> SharedNumbers();

    // The level's text from its file (.json, else .txt). None, with `error`, when there is none or it
    // cannot be read.
    static std::optional<std::string> ReadText(const std::string& name, std::string& error);
    // A new file name.json; false, with `error`, when anything stands under that name already.
    static bool Create(const std::string& name, const std::string& text, std::string& error);
    // Saves over the level's own file (name.json for a level not there yet).
    static bool Write(const std::string& name, const std::string& text, std::string& error);
    // Removes the level's file and its .meta companion. False, with `error`, when there was nothing
    // to delete or the folder refused.
    static bool Delete(const std::string& name, std::string& error);
};

}  // namespace game
