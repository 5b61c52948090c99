// JsonLimits: checks on a JSON text from outside (a level file, the settings file) that run before
// any value is built from it.
//
// Contract:
//  - CheckJsonText walks the text once with the parser's event interface, which keeps no recursion of
//    its own, and stops at the first fault, so a hostile text costs neither stack nor memory.
//  - It refuses what the value parser would let through or die on: nesting deeper than maxDepth
//    arrays and objects, a member named twice in one object (the parser keeps the last silently), and a
//    NUL byte anywhere (the parser takes it for the end of the text, so bytes after it pass unseen).
//  - Syntax faults are not its business: for a malformed text it answers "no fault" and leaves the
//    words to the value parser that follows, unless one of its own faults comes first in the text.
//  - Nothing here throws or logs; the caller labels the reason with the file's name.
// Callers: game/data/LevelJson (level files); meant for the settings reader too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct JsonTextRules {
    static constexpr int DEFAULT_MAX_DEPTH = 64;

    int maxDepth = DEFAULT_MAX_DEPTH;   // arrays and objects open at once, the outermost counting as 1
    bool refuseRepeatedMembers = true;  // one object naming a member twice
};

// nullopt when the text keeps the rules; else a short reason, such as
// "arrays and objects are nested deeper than 64 levels (at junk[0][0])",
// "member tunnels[0].x is given twice" or "stray NUL byte at offset 17 (a JSON text holds none)".
std::optional<std::string> CheckJsonText(std::string_view text, const JsonTextRules& rules = {});

}  // namespace engine
