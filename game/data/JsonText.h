// JsonText: the words the game's record readers (level files, the saved progress) use for what is
// wrong in a JSON text, so that every reader speaks alike.
#pragma once

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

namespace game {

// The parser's message without its "[json.exception.<kind>.<id>] " prefix.
std::string JsonErrorText(const std::exception& e);
// What a member holds, for "should be X, found Y" lines: "an object", "an array", or the value
// itself, cut short when long.
std::string DescribeJsonValue(const nlohmann::ordered_json& value);

}  // namespace game
