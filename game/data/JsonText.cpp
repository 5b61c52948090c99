/*
 * Turns parser exceptions and JSON values into short phrases for error lines.
 */
#include "game/data/JsonText.h"

namespace game {

std::string JsonErrorText(const std::exception& e) {
    std::string text = e.what();
    if (!text.empty() && text.front() == '[') {
        const auto end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

std::string DescribeJsonValue(const nlohmann::ordered_json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // A text of 41 bytes becomes its first 37 plus three dots, so the result is at most 40 bytes.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

}  // namespace game
