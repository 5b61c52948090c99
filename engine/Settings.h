// Settings: the persistent key/value store for the player's progress (current level, coins record,
// appearances, power-up uses).
//
// Contract:
//  - Values are ints or strings by key, kept in memory. A key holds one value of one kind: GetInt on
//    a key that holds a string gives the default, and the reverse; setting a key replaces its value
//    whatever its kind was.
//  - Nothing reaches the disk until Save(), which writes the whole store as one file with
//    Files::WriteAllTextAtomic, so a crash leaves either the old file or the new one, never half.
//  - The file is "settings.json" in Files::DataFolder() unless Open(filePath) named another file. It
//    is loaded by Open, or on the first use of the store. The data folder is read at that moment, so
//    the --data option must be applied before anything touches the store.
//  - File format: one JSON object, keys sorted byte-wise, four-space indent; a JSON integer is an int
//    value, a JSON string is a string value:  { "CurrentLevel": 3, "GameProgress": "{\n  ..." }
//  - A bad value costs only itself. Any other JSON value (0.5, 1e30, null, 2147483648, an array) is
//    kept as it is and written back unchanged, so keys the game does not know survive. A key read as
//    a kind it does not hold (GetInt on such a value or on a string, GetString on an int) is reset to
//    its default alone: its old text moves to "<key>.unreadable" and the key is reported unreadable.
//  - A missing file starts the store empty, silently. A file that cannot be read or is not one JSON
//    object is never deleted: it is renamed to "<file>.corrupt-<UTC yyyymmdd-hhmmss>" (with "-2",
//    "-3"... if that name is taken), one warning names both paths, the store starts empty and the
//    file is reported unreadable. If it cannot be moved aside, Save() refuses to write over it (error
//    logged) so it is not lost.
//  - Unreadable saved values are collected for the player (TakeUnreadable, OnUnreadable), to be shown
//    once: "Some saved progress could not be read: ...".
//  - A file that exists but may not be read (no permission) is not broken: it is left where it is,
//    one error names it, the store starts empty and Save() refuses to write over it.
//  - A file nested deeper than 64 arrays or objects is broken, and refused before it is parsed.
//  - Loading first removes the temporary files that saves cut short by a kill left beside the file.
//  - An Action groups one player action: every Save() asked while one is alive (nested ones too) is
//    held back, and the end of the outermost writes the store once. A crash keeps all of the action
//    or none of it.
//  - Save() never writes a file that the next load would refuse (over the size limit): it fails.
//  - Every Save() that fails raises OnSaveFailed with a short reason for the player and keeps the
//    values in memory; the next Save() tries again from the start. A save that works raises OnSaved.
//  - Keys and string values must be valid UTF-8; SetString/SetInt refuse anything else (error logged,
//    old value kept), so Save() can always write the file.
// Callers: the game's progress and power-up code, the save notice; tests use Open and Reset.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"

namespace engine {

class Settings {
public:
    // One player action, one write (see above). Scoped: the write happens when it goes out of scope.
    class Action {
    public:
        Action();
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;
    };

    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);       // a value of either kind
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static bool Save();                             // flush to disk; false (error logged) when it failed
    static std::string LastSaveError();             // the reason the last Save() failed; empty once one works
    static Event<const std::string&>& OnSaveFailed();  // after each failed Save(), with its reason
    static Event<>& OnSaved();                      // after each Save() that reached the disk
    // What of the saved values could not be read since the last call (key names, or the file's
    // name when it was moved aside whole), in the order found; empties the list.
    static std::vector<std::string> TakeUnreadable();
    static Event<const std::string&>& OnUnreadable();  // as each one is found
    // For records stored inside a value (a key whose text the caller could not read): the same
    // report, and the text kept under "<key>.unreadable".
    static void MarkUnreadable(std::string_view key, std::string_view oldText);

    // Reads the file now unless it was read already (at start, so a broken file is dealt with
    // before play begins).
    static void Load();

    // Drops the values in memory (unsaved changes included) and loads filePath instead.
    static void Open(const std::string& filePath);
    static std::string FilePath();                  // the file Save() writes (loads the store if needed)
    // Tests: drops the values in memory and forgets the file; the next use loads from the data folder.
    static void Reset();
};

}  // namespace engine
