/*
 * Converts level records to JSON text and back, and refuses records outside the limits. Reading
 * runs in stages that rely on one another: a size check, a scan of the raw text, the parse, the
 * typed member reads and last the range checks on the filled record. The first stage to fail logs
 * its error and ends the read without a level. Writing builds a JSON tree in a fixed member order
 * and dumps it. Both directions spell the member names as their own string literals, so a renamed
 * member has to change in both places.
 */
#include "game/data/LevelJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/JsonLimits.h"
#include "engine/Log.h"
#include "game/data/JsonText.h"

namespace game {

namespace {

using Json = nlohmann::ordered_json;

std::string FileLabel(std::string_view sourceName) { return "Level file " + std::string(sourceName) + ": "; }

// Used for log lines: names the values that are not finite and gives any other float its shortest
// decimal that reads back the same.
std::string FloatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "infinity" : "-infinity";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating NUL, so the string is built from the range up to result.ptr.
    return std::string(buffer, result.ptr);
}

// The JSON number for a float: the double nearest to the float's shortest decimal, so the writer
// prints "0.1" rather than the float's full binary expansion, and reading it back gives the same float.
Json FloatJson(float value) {
    // Infinity and NaN have no decimal to go through; the JSON library dumps them as null.
    if (!std::isfinite(value)) return Json(static_cast<double>(value));
    char buffer[32];
    // Cast straight to double, 0.1f would print as 0.10000000149011612; its text "0.1" parsed as a
    // double prints as 0.1.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double shortest = 0.0;
    std::from_chars(buffer, written.ptr, shortest);
    return Json(shortest);
}

Json PairJson(const SerializableVector2Int& pair) {
    Json j = Json::object();
    j["x"] = pair.x;
    j["y"] = pair.y;
    return j;
}

// Reads the members of one record into a default-filled record. Stops at the first fault, which it
// logs with the member's full path ("tunnels[0].dinosaurs[1].color").
class Reader {
public:
    explicit Reader(std::string_view sourceName) : label_(FileLabel(sourceName)) {}

    // The && chain stops at the first member that cannot be read, so one call logs at most one
    // error. The members after it keep their defaults, and FromJson drops the half-filled record.
    bool ReadLevel(const Json& root, LevelData& level) {
        // Without this test a root such as [] would pass as a level of defaults, since find on a
        // value that is not an object returns end() and each member would count as missing.
        if (!root.is_object()) return Fail("the top level should be an object, found " + DescribeJsonValue(root));
        return ReadInt(root, "levelNumber", "", level.levelNumber) &&
               ReadPairMember(root, "gridSize", "", level.gridSize) &&
               ReadArray(root, "invalidCells", "", level.invalidCells, &Reader::ReadPair) &&
               ReadArray(root, "dinosaurs", "", level.dinosaurs, &Reader::ReadDinosaur) &&
               ReadArray(root, "tunnels", "", level.tunnels, &Reader::ReadTunnel) &&
               ReadArray(root, "busSequence", "", level.busSequence, &Reader::ReadShip) &&
               ReadFloat(root, "timeLimit", "", level.timeLimit) &&
               ReadInt(root, "benchSlots", "", level.benchSlots);
    }

private:
    // Returns false so that a reader can log and give up in one return statement.
    bool Fail(const std::string& message) {
        engine::Log::Error(label_ + message);
        return false;
    }

    // The prefix is empty at the top level and otherwise ends in a dot: "tunnels[0]." and "x" give
    // "tunnels[0].x".
    static std::string PathOf(const std::string& prefix, const char* key) { return prefix + key; }

    // Has the same parameters as the other element readers, so that ReadArray can call it through
    // a member pointer; ReadPairMember uses it for a single pair.
    bool ReadPair(const Json& j, const std::string& path, SerializableVector2Int& pair) {
        return ReadInt(j, "x", path, pair.x) && ReadInt(j, "y", path, pair.y);
    }

    bool ReadDinosaur(const Json& j, const std::string& path, DinosaurData& dinosaur) {
        return ReadInt(j, "x", path, dinosaur.x) && ReadInt(j, "y", path, dinosaur.y) &&
               ReadColor(j, "color", path, dinosaur.color) && ReadBool(j, "isHidden", path, dinosaur.isHidden);
    }

    bool ReadTunnelDinosaur(const Json& j, const std::string& path, TunnelDinosaur& queued) {
        return ReadColor(j, "color", path, queued.color);
    }

    // The orientation is taken as any 32-bit integer; CheckLimits does not look at it either.
    bool ReadTunnel(const Json& j, const std::string& path, TunnelData& tunnel) {
        return ReadInt(j, "x", path, tunnel.x) && ReadInt(j, "y", path, tunnel.y) &&
               ReadInt(j, "orientation", path, tunnel.orientation) &&
               ReadArray(j, "dinosaurs", path, tunnel.dinosaurs, &Reader::ReadTunnelDinosaur);
    }

    bool ReadShip(const Json& j, const std::string& path, ShipData& ship) {
        return ReadColor(j, "color", path, ship.color) && ReadInt(j, "arrivalOrder", path, ship.arrivalOrder) &&
               ReadInt(j, "capacity", path, ship.capacity);
    }

    // Each Read* below leaves `out` alone when the member is missing.

    bool ReadInt(const Json& record, const char* key, const std::string& prefix, int& out) {
        const auto it = record.find(key);
        if (it == record.end()) return true;
        const Json& value = *it;
        // True for signed and unsigned integers alike. 3.0 is stored as a float and refused, and
        // so is a whole number too large for 64 bits, which the parser also keeps as a float.
        if (!value.is_number_integer()) {
            return Fail(PathOf(prefix, key) + " should be an integer, found " + DescribeJsonValue(value));
        }
        constexpr auto lowest = std::numeric_limits<int>::min();
        constexpr auto highest = std::numeric_limits<int>::max();
        // The parser stores 0 and up as unsigned and negative numbers as signed, so each is
        // compared in its own type. Read as signed, 18446744073709551615 would turn into -1 and
        // pass. 2147483647 fits, 2147483648 does not.
        const bool fits = value.is_number_unsigned()
                              ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(highest)
                              : value.get<std::int64_t>() >= lowest && value.get<std::int64_t>() <= highest;
        if (!fits) return Fail(PathOf(prefix, key) + " " + value.dump() + " is outside the 32-bit integer range");
        out = value.get<int>();
        return true;
    }

    bool ReadColor(const Json& record, const char* key, const std::string& prefix, DinosaurColor& out) {
        // Starts from the current colour: ReadInt leaves value alone when the member is missing,
        // and value is written back to out in that case too.
        int value = static_cast<int>(out);
        if (!ReadInt(record, key, prefix, value)) return false;
        out = static_cast<DinosaurColor>(value);  // kept even when outside the named colours
        return true;
    }

    bool ReadBool(const Json& record, const char* key, const std::string& prefix, bool& out) {
        const auto it = record.find(key);
        if (it == record.end()) return true;
        // The numbers 0 and 1 are refused here, as they are not JSON booleans.
        if (!it->is_boolean()) return Fail(PathOf(prefix, key) + " should be true or false, found " + DescribeJsonValue(*it));
        out = it->get<bool>();
        return true;
    }

    bool ReadFloat(const Json& record, const char* key, const std::string& prefix, float& out) {
        const auto it = record.find(key);
        if (it == record.end()) return true;
        // Integers count as numbers, so 30 and 30.0 read alike. A null, which ToJson produces for
        // a time limit that is not finite, is refused.
        if (!it->is_number()) return Fail(PathOf(prefix, key) + " should be a number, found " + DescribeJsonValue(*it));
        const double value = it->get<double>();
        // Past the largest float (by more than the half step that still rounds down to it) the value
        // becomes infinite, which the limits then refuse; a plain cast out of range would be undefined.
        constexpr double largest = std::numeric_limits<float>::max();
        // Floats at the top of the range lie 2^104 apart, so half a step is 2^103. The largest
        // float needs this margin to survive a save: its shortest decimal, 3.4028235e38, lies
        // slightly above it and must read back as that float. 3.5e38 is past the margin and
        // becomes infinity.
        const double roundsToInfinity = largest + std::ldexp(1.0, 103);
        const double magnitude = std::fabs(value);
        if (magnitude > largest) {
            const float clamped = magnitude < roundsToInfinity ? std::numeric_limits<float>::max()
                                                               : std::numeric_limits<float>::infinity();
            out = value < 0 ? -clamped : clamped;
        } else {
            out = static_cast<float>(value);
        }
        return true;
    }

    bool ReadPairMember(const Json& record, const char* key, const std::string& prefix, SerializableVector2Int& out) {
        const auto it = record.find(key);
        if (it == record.end()) return true;
        const std::string path = PathOf(prefix, key);
        if (!it->is_object()) return Fail(path + " should be an object with x and y, found " + DescribeJsonValue(*it));
        // A pair that holds just x keeps the y that out came with, since ReadPair reads the two
        // members separately.
        return ReadPair(*it, path + ".", out);
    }

    // Reads a list by handing each element to one of the element readers above. An array that is
    // present replaces what out held. When an element fails, the ones before it stay in out, so a
    // caller must not use the list after false.
    template <typename T>
    bool ReadArray(const Json& record, const char* key, const std::string& prefix, std::vector<T>& out,
                   bool (Reader::*readElement)(const Json&, const std::string&, T&)) {
        const auto it = record.find(key);
        if (it == record.end()) return true;  // a missing array reads as empty
        const std::string path = PathOf(prefix, key);
        if (!it->is_array()) return Fail(path + " should be an array, found " + DescribeJsonValue(*it));
        out.clear();
        out.reserve(it->size());
        for (std::size_t i = 0; i < it->size(); ++i) {
            const Json& element = (*it)[i];
            const std::string elementPath = path + "[" + std::to_string(i) + "]";
            // An element such as 5 would otherwise become a default record, because no member
            // would be found in it.
            if (!element.is_object()) return Fail(elementPath + " should be an object, found " + DescribeJsonValue(element));
            // A new record for each element, so that a member missing from one does not take the
            // value of the element before it.
            T record{};
            if (!(this->*readElement)(element, elementPath + ".", record)) return false;
            out.push_back(std::move(record));
        }
        return true;
    }

    // Built once in the constructor and put in front of each error that Fail logs.
    std::string label_;
};

}  // namespace

std::string LevelJson::ToJson(const LevelData& level, bool pretty) {
    if (!std::isfinite(level.timeLimit)) {
        engine::Log::Warning("LevelJson: timeLimit " + FloatText(level.timeLimit) +
                             " is not a finite number; it is written as null and the level will not load");
    }

    // Made an array explicitly: a default Json is null, and a level without holes would then be
    // written with null, which ReadArray refuses. The lists below start the same way.
    Json invalidCells = Json::array();
    for (const auto& cell : level.invalidCells) invalidCells.push_back(PairJson(cell));

    Json dinosaurs = Json::array();
    for (const auto& dinosaur : level.dinosaurs) {
        Json j = Json::object();
        j["x"] = dinosaur.x;
        j["y"] = dinosaur.y;
        // Written as a plain integer, so a colour outside the named ones survives a save and a
        // load.
        j["color"] = static_cast<int>(dinosaur.color);
        j["isHidden"] = dinosaur.isHidden;
        dinosaurs.push_back(std::move(j));
    }

    Json tunnels = Json::array();
    for (const auto& tunnel : level.tunnels) {
        Json queue = Json::array();
        for (const auto& queued : tunnel.dinosaurs) {
            Json q = Json::object();
            q["color"] = static_cast<int>(queued.color);
            queue.push_back(std::move(q));
        }
        Json j = Json::object();
        j["x"] = tunnel.x;
        j["y"] = tunnel.y;
        j["orientation"] = tunnel.orientation;
        j["dinosaurs"] = std::move(queue);
        tunnels.push_back(std::move(j));
    }

    Json ships = Json::array();
    for (const auto& ship : level.busSequence) {
        Json j = Json::object();
        j["color"] = static_cast<int>(ship.color);
        j["arrivalOrder"] = ship.arrivalOrder;
        j["capacity"] = ship.capacity;
        ships.push_back(std::move(j));
    }

    // Ordered JSON keeps insertion order, so the order of these assignments is the order in the
    // file. Reading looks members up by name and does not depend on it.
    Json root = Json::object();
    root["levelNumber"] = level.levelNumber;
    root["gridSize"] = PairJson(level.gridSize);
    root["invalidCells"] = std::move(invalidCells);
    root["dinosaurs"] = std::move(dinosaurs);
    root["tunnels"] = std::move(tunnels);
    root["busSequence"] = std::move(ships);
    root["timeLimit"] = FloatJson(level.timeLimit);
    root["benchSlots"] = level.benchSlots;
    // The strings in the tree are the literal member names above, so dump meets no invalid UTF-8,
    // on which it would throw.
    return pretty ? root.dump(4) : root.dump();
}

std::optional<LevelData> LevelJson::FromJson(std::string_view text, std::string_view sourceName) {
    const std::string label = FileLabel(sourceName);
    // Comes first so that the scan and the parse work on a bounded text. A text of exactly
    // 1,048,576 bytes is still accepted.
    if (text.size() > LevelLimits::MAX_FILE_BYTES) {
        engine::Log::Error(label + "size " + std::to_string(text.size()) + " bytes is over the limit of " +
                           std::to_string(LevelLimits::MAX_FILE_BYTES) + " bytes");
        return std::nullopt;
    }

    // Before any value is built: a deep nest would cost the stack, a repeated member would silently
    // take the last value, and a NUL would hide whatever follows it from the parser.
    if (const auto fault = engine::CheckJsonText(text, {LevelLimits::MAX_NESTING, true})) {
        engine::Log::Error(label + *fault);
        return std::nullopt;
    }

    try {
        // The last member name seen points the player near a fault the parser finds inside a value
        // (such as a number too large to hold).
        std::string lastKey;
        // Returning true keeps the parsed value; false would drop it from the tree.
        const auto noteKeys = [&lastKey](int, Json::parse_event_t event, Json& parsed) {
            if (event == Json::parse_event_t::key && parsed.is_string()) lastKey = parsed.get<std::string>();
            return true;
        };
        Json root;
        // Caught apart from the outer handler, so that a syntax error is worded as one and can
        // name lastKey, which is out of scope further down.
        try {
            root = Json::parse(text.begin(), text.end(), noteKeys);
        } catch (const Json::exception& e) {
            std::string message = label + "not valid JSON: " + JsonErrorText(e);
            if (!lastKey.empty()) message += " (after member \"" + lastKey + "\")";
            engine::Log::Error(message);
            return std::nullopt;
        }

        LevelData level;
        // ReadLevel fills a default record, so CheckLimits also judges the defaults of members the
        // text left out.
        if (!Reader(sourceName).ReadLevel(root, level)) return std::nullopt;
        if (!CheckLimits(level, sourceName)) return std::nullopt;
        return level;
    } catch (const std::exception& e) {
        // Nothing above should throw once the text has parsed; a broken file must still not crash the game.
        engine::Log::Error(label + "could not be read: " + JsonErrorText(e));
        return std::nullopt;
    }
}

// Goes on after a broken limit, unlike the reader, so one call can log up to six lines: grid size,
// bench slots, three position lists and time limit.
bool LevelJson::CheckLimits(const LevelData& level, std::string_view sourceName) {
    const std::string label = FileLabel(sourceName);
    bool ok = true;

    // Both ends are allowed: 64 passes and 65 does not.
    const auto inGrid = [](int n) { return n >= LevelLimits::MIN_GRID_SIZE && n <= LevelLimits::MAX_GRID_SIZE; };
    if (!inGrid(level.gridSize.x) || !inGrid(level.gridSize.y)) {
        const std::string lo = std::to_string(LevelLimits::MIN_GRID_SIZE);
        const std::string hi = std::to_string(LevelLimits::MAX_GRID_SIZE);
        engine::Log::Error(label + "gridSize " + std::to_string(level.gridSize.x) + " x " +
                           std::to_string(level.gridSize.y) + " is outside " + lo + " x " + lo + " .. " + hi + " x " +
                           hi);
        ok = false;
    }

    if (level.benchSlots < LevelLimits::MIN_BENCH_SLOTS || level.benchSlots > LevelLimits::MAX_BENCH_SLOTS) {
        engine::Log::Error(label + "benchSlots " + std::to_string(level.benchSlots) + " is outside " +
                           std::to_string(LevelLimits::MIN_BENCH_SLOTS) + " .. " +
                           std::to_string(LevelLimits::MAX_BENCH_SLOTS));
        ok = false;
    }

    // Works on any list whose records have x and y, and logs one line per list however many
    // records are outside, so that a badly broken file does not flood the log.
    const auto positions = [&](const char* member, const auto& records) {
        const auto outside = [](const auto& r) {
            const auto bad = [](int n) { return n < LevelLimits::MIN_POSITION || n > LevelLimits::MAX_POSITION; };
            return bad(r.x) || bad(r.y);
        };
        std::size_t count = 0;
        std::size_t first = 0;
        // With records 2, 5 and 7 outside, first stays 2 because count++ == 0 holds just once, and
        // count ends at 3: the line names record 2 "and 2 more".
        for (std::size_t i = 0; i < records.size(); ++i)
            if (outside(records[i]) && count++ == 0) first = i;
        if (count == 0) return;
        const auto& r = records[first];
        std::string line = label + member + "[" + std::to_string(first) + "] at " + Vector2Int{r.x, r.y}.ToString() +
                           " is outside " + std::to_string(LevelLimits::MIN_POSITION) + " .. " +
                           std::to_string(LevelLimits::MAX_POSITION);
        if (count > 1) line += " (and " + std::to_string(count - 1) + " more)";
        engine::Log::Error(line);
        ok = false;
    };
    positions("invalidCells", level.invalidCells);
    positions("dinosaurs", level.dinosaurs);
    positions("tunnels", level.tunnels);

    // A plain range comparison would let NaN through, since comparisons with it are false.
    // Infinity made by ReadFloat is stopped here too.
    if (!std::isfinite(level.timeLimit)) {
        engine::Log::Error(label + "timeLimit must be a finite number of seconds (at most 3.4e38), found " +
                           FloatText(level.timeLimit));
        ok = false;
    }
    return ok;
}

}  // namespace game
