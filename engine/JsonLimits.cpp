#include "engine/JsonLimits.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

using Json = nlohmann::json;

// A path in the reader's own words ("tunnels[0].dinosaurs[1].color"), cut short past this length so a
// deep nest cannot make a long line.
constexpr std::size_t MAX_PATH_CHARS = 48;

// Follows the parser's events with a stack of the open arrays and objects; stops the parse at the
// first fault by answering false.
class ShapeChecker {
public:
    explicit ShapeChecker(const JsonTextRules& rules) : rules_(rules) {}

    const std::optional<std::string>& fault() const { return fault_; }

    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(Json::number_integer_t) { return Value(); }
    bool number_unsigned(Json::number_unsigned_t) { return Value(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return Value(); }
    bool string(Json::string_t&) { return Value(); }
    bool binary(Json::binary_t&) { return Value(); }

    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(Json::string_t& name) {
        Frame& frame = stack_.back();
        frame.key = name;
        if (rules_.refuseRepeatedMembers && !frame.keys.insert(name).second) {
            fault_ = "member " + Path() + " is given twice";
            return false;
        }
        return true;
    }

    // Syntax faults are left to the value parser; this only stops.
    bool parse_error(std::size_t, const std::string&, const std::exception&) { return false; }

private:
    struct Frame {
        bool isObject = false;
        std::size_t elements = 0;                // values seen so far in an array
        std::string key;                         // the member being read in an object
        std::unordered_set<std::string> keys;    // the members named so far
    };

    // Counts an array's elements so a path can name the one being read.
    bool Value() {
        if (!stack_.empty() && !stack_.back().isObject) ++stack_.back().elements;
        return true;
    }

    bool Open(bool isObject) {
        Value();
        if (static_cast<std::int64_t>(stack_.size()) >= rules_.maxDepth) {
            fault_ = "arrays and objects are nested deeper than " + std::to_string(rules_.maxDepth) + " levels";
            const std::string where = Path();
            if (!where.empty()) *fault_ += " (at " + where + ")";
            return false;
        }
        stack_.push_back({isObject, 0, {}, {}});
        return true;
    }

    bool Close() {
        if (!stack_.empty()) stack_.pop_back();
        return true;
    }

    std::string Path() const {
        std::string path;
        for (const Frame& frame : stack_) {
            if (frame.isObject) {
                if (!path.empty()) path += '.';
                path += frame.key;
            } else {
                path += "[" + std::to_string(frame.elements == 0 ? 0 : frame.elements - 1) + "]";
            }
            if (path.size() > MAX_PATH_CHARS) return path.substr(0, MAX_PATH_CHARS) + "...";
        }
        return path;
    }

    const JsonTextRules& rules_;
    std::vector<Frame> stack_;
    std::optional<std::string> fault_;
};

}  // namespace

std::optional<std::string> CheckJsonText(std::string_view text, const JsonTextRules& rules) {
    // The parser reads a NUL as the end of the text; nothing valid holds one (strings must escape it).
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        return "stray NUL byte at offset " + std::to_string(nul) + " (a JSON text holds none)";

    ShapeChecker checker(rules);
    try {
        Json::sax_parse(text.begin(), text.end(), &checker, Json::input_format_t::json, true);
    } catch (const std::exception&) {
        // The event parser reports through parse_error; should it throw all the same, the value
        // parser that follows gives the reason.
    }
    return checker.fault();
}

}  // namespace engine
