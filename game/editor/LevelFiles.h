// LevelFiles: the editor's level folder — the names it lists, the order it lists them in, and the
// writes and deletes it makes there.
//
// Contract:
//  - One folder: the content root's Assets/Resources/Levels, the folder the game plays from and the
//    resource loader serves as "Levels", so a saved level is at once listed and playable.
//  - Names are file names without extension. Writes and deletes take only "level_<digits>" names
//    (at most nine digits), so a name can never reach outside the folder or a file that is not a level.
//  - Every write is atomic (temporary file, flush, rename): a failed write leaves the old file as it
//    was and says why in `error`.
//  - Nothing here throws or shows anything; the editor turns `error` into its popups.
// Callers: the level editor, tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace game {

class LevelFiles {
public:
    static std::string Folder();                                  // ends without a slash
    // The names the resource loader serves from the folder, in list order (see Sort).
    static std::vector<std::string> ListNames();
    // Numbered names first by their number (level_2 before level_10), then the rest by text.
    static void Sort(std::vector<std::string>& names);
    // The number of a "level_<digits>" name; none for any other name.
    static std::optional<int> NumberOf(const std::string& name);
    // One above the highest number in the folder, so a new level never lands on an existing file.
    static int NextNumber();

    // The level's text: through the resource loader, else straight from the folder (a file made a
    // moment ago). None, with `error`, when there is none or it cannot be read.
    static std::optional<std::string> ReadText(const std::string& name, std::string& error);
    static bool Write(const std::string& name, const std::string& text, std::string& error);
    // Removes name.json and its .meta companion. False, with `error`, when there was nothing to
    // delete or the folder refused.
    static bool Delete(const std::string& name, std::string& error);
};

}  // namespace game
