// A script for the scripted runner from outside: the parser never fails on its own words.
//
// Properties: a script the parser accepts gives commands on increasing line numbers within the
// script, names where a command needs one, and written back one command a line it is read again
// into the same commands; a script it refuses names a line of the script.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "app/ScriptRunner.h"
#include "fuzz/FuzzSupport.h"

using app::ScriptCommand;
using Kind = app::ScriptCommand::Kind;

namespace {

std::string Seconds(float s) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(s));
    return buffer;
}

// One command as a script line.
std::string Line(const ScriptCommand& c) {
    const std::string xy = std::to_string(c.x) + " " + std::to_string(c.y);
    switch (c.kind) {
        case Kind::Start: return "start";
        case Kind::Tap: return "tap " + xy;
        case Kind::TapBench: return "tapbench " + std::to_string(c.x);
        case Kind::Wait: return "wait " + Seconds(c.seconds);
        case Kind::WaitIdle: return "waitidle";
        case Kind::Click: return "click " + c.name;
        case Kind::Coins: return "coins";
        case Kind::Time: return "time";
        case Kind::Kill: return "kill";
        case Kind::Look: return "look";
        case Kind::Select: return "select " + c.name + " " + c.value;
        case Kind::TapCell: return "tapcell " + xy;
        case Kind::Show: return "show " + c.name;
        case Kind::Pause: return "pause";
        case Kind::Resume: return "resume";
        case Kind::Stars: return "stars " + std::to_string(c.x);
        case Kind::Plan: return "plan";
    }
    fuzz::Fail("a command of no known kind");
}

bool Same(const ScriptCommand& a, const ScriptCommand& b) {
    return a.kind == b.kind && a.x == b.x && a.y == b.y && a.seconds == b.seconds && a.name == b.name &&
           a.value == b.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;

    std::istringstream in(text);
    app::ScriptError error;
    const auto commands = app::ParseScript(in, error);
    if (!commands) {
        fuzz::Check(error.line >= 1 && error.line <= lines, "a refusal names no line of the script");
        fuzz::Check(!error.message.empty(), "a refusal without words");
        return 0;
    }
    std::string written;
    int last = 0;
    for (const ScriptCommand& c : *commands) {
        fuzz::Check(c.line > last && c.line <= lines, "a command on a line out of order or past the end");
        last = c.line;
        const bool named = c.kind == Kind::Click || c.kind == Kind::Show || c.kind == Kind::Select;
        if (named) fuzz::Check(!c.name.empty(), "a command that needs a name has none");
        if (c.kind == Kind::Select) fuzz::Check(!c.value.empty(), "a select without a value");
        if (c.kind == Kind::Wait) fuzz::Check(c.seconds >= 0.0f && c.seconds <= 86400.0f, "a wait out of range");
        written += Line(c) + "\n";
    }
    std::istringstream again(written);
    const auto reread = app::ParseScript(again, error);
    fuzz::Check(reread.has_value(), "the script written back is refused: " + error.message);
    fuzz::Check(reread->size() == commands->size(), "the script written back has another number of commands");
    for (std::size_t i = 0; i < commands->size(); ++i)
        fuzz::Check(Same((*commands)[i], (*reread)[i]), "a command written back reads as another: " + Line((*commands)[i]));
    return 0;
}
