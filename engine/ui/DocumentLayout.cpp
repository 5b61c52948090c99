// The document UI layout file: JSON in, a checked tree of elements out (format in Document.h).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/ui/Document.h"

namespace engine {

namespace {

using json = nlohmann::json;

// Thrown inside this file only; Parse turns it into one error line.
struct LayoutError {
    std::string where;
    std::string what;
};

// Being noreturn lets the value-returning readers below end in a Fail with no return after it. The
// root's path is the empty string so that child paths can be made by appending; here it is shown
// as "/".
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw LayoutError{where.empty() ? "/" : where, what}; }

// Shortens the offending value for the log: a dump over 40 bytes keeps its first 37 and gains
// three dots.
std::string Describe(const json& j) {
    std::string s = j.dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

const std::string& AsString(const json& j, const std::string& where, const char* key) {
    if (!j.is_string()) Fail(where, std::string("'") + key + "' must be a string, not " + Describe(j));
    return j.get_ref<const std::string&>();
}

float AsNumber(const json& j, const std::string& where, const char* key) {
    if (!j.is_number()) Fail(where, std::string("'") + key + "' must be a number, not " + Describe(j));
    const double v = j.get<double>();
    if (!std::isfinite(v)) Fail(where, std::string("'") + key + "' must be finite");
    return static_cast<float>(v);
}

// Tests the JSON kind, not the value, so 3 is accepted while 3.0 and "3" are errors.
int AsInt(const json& j, const std::string& where, const char* key) {
    if (!j.is_number_integer()) Fail(where, std::string("'") + key + "' must be a whole number, not " + Describe(j));
    const auto v = j.get<long long>();
    if (v < -1000000000LL || v > 1000000000LL) Fail(where, std::string("'") + key + "' is out of range");
    return static_cast<int>(v);
}

bool AsBool(const json& j, const std::string& where, const char* key) {
    if (!j.is_boolean()) Fail(where, std::string("'") + key + "' must be true or false, not " + Describe(j));
    return j.get<bool>();
}

// Matches the string exactly, case included. The loop gathers the names it has passed, so when
// none fits the error can list every accepted one.
template <typename E>
E AsChoice(const json& j, const std::string& where, const char* key, std::initializer_list<std::pair<const char*, E>> names) {
    const std::string& s = AsString(j, where, key);
    std::string list;
    for (const auto& [name, value] : names) {
        if (s == name) return value;
        list += list.empty() ? "" : ", ";
        list += name;
    }
    Fail(where, std::string("'") + key + "' must be one of " + list + ", not \"" + s + "\"");
}

// A bare number means pixels. A string is split by strtof into a leading number and whatever
// follows it: "50%" gives 50 and "%", hence 50 percent; "12" leaves an empty unit and means
// pixels; "12em" falls through to the error.
Length AsLength(const json& j, const std::string& where, const char* key) {
    if (j.is_number()) return Length::Px(AsNumber(j, where, key));
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "auto") return Length::Auto();
        char* end = nullptr;
        const float v = std::strtof(s.c_str(), &end);
        const std::string unit = end ? std::string(end) : std::string();
        // When end equals the start, strtof found no number, as in "px", which would otherwise
        // pass as 0 pixels. The finite test turns away "inf" and "nan", which strtof accepts.
        if (end != s.c_str() && std::isfinite(v)) {
            if (unit == "%") return Length::Percent(v);
            if (unit == "px" || unit.empty()) return Length::Px(v);
        }
    }
    Fail(where, std::string("'") + key + "' must be a number of pixels, \"<n>px\", \"<n>%\" or \"auto\", not " + Describe(j));
}

// Edges are filled in left, top, right, bottom order, whereas the arrays start with the vertical
// or the top value. So [4, 8] gives left 8, top 4, right 8, bottom 4, and [1, 2, 3, 4] gives left
// 4, top 1, right 2, bottom 3.
Edges AsEdges(const json& j, const std::string& where, const char* key) {
    if (j.is_number()) return Edges::All(AsNumber(j, where, key));
    if (j.is_array()) {
        std::vector<float> v;
        for (const auto& e : j) v.push_back(AsNumber(e, where, key));
        // An array of none, three or more than four numbers matches no case here and drops through
        // to the error at the end.
        if (v.size() == 1) return Edges::All(v[0]);
        if (v.size() == 2) return {v[1], v[0], v[1], v[0]};
        if (v.size() == 4) return {v[3], v[0], v[1], v[2]};
    }
    if (j.is_object()) {
        Edges e;
        for (const auto& [k, value] : j.items()) {
            if (k == "left") e.left = AsNumber(value, where, key);
            else if (k == "top") e.top = AsNumber(value, where, key);
            else if (k == "right") e.right = AsNumber(value, where, key);
            else if (k == "bottom") e.bottom = AsNumber(value, where, key);
            else Fail(where, std::string("'") + key + "' has an unknown side '" + k + "'");
        }
        return e;
    }
    Fail(where, std::string("'") + key + "' must be a number, [all], [vertical, horizontal], [top, right, bottom, left] or {left, top, right, bottom}");
}

// Returns 0 to 15, or -1 for any other character. The cast matters because tolower is undefined
// for the negative values a plain char may hold for non-ASCII bytes.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

glm::vec4 AsColor(const json& j, const std::string& where, const char* key) {
    const std::string bad = std::string("'") + key + "' must be \"#rgb\", \"#rrggbb\", \"#rrggbbaa\", \"transparent\" or [r, g, b(, a)] in 0..1, not " + Describe(j);
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "transparent") return glm::vec4(0.0f);
        if (s.size() < 2 || s[0] != '#') Fail(where, bad);
        std::vector<int> digits;
        for (size_t i = 1; i < s.size(); ++i) {
            const int d = HexDigit(s[i]);
            if (d < 0) Fail(where, bad);
            digits.push_back(d);
        }
        // Starting from all ones leaves alpha at 1 when no alpha digits are given.
        glm::vec4 c(1.0f);
        if (digits.size() == 3) {
            // Multiplying by 17 repeats the digit, as the short form requires: 8 becomes 136,
            // which is hex 88. So "#f80" yields 1, about 0.533, and 0.
            for (int i = 0; i < 3; ++i) c[i] = static_cast<float>(digits[static_cast<size_t>(i)] * 17) / 255.0f;
            return c;
        }
        if (digits.size() == 6 || digits.size() == 8) {
            // Two digits make one byte: "80" is 8 * 16 + 0 = 128, or about 0.502. With eight
            // digits the fourth pair replaces the default alpha.
            for (size_t i = 0; i < digits.size() / 2; ++i)
                c[static_cast<int>(i)] = static_cast<float>(digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0f;
            return c;
        }
        Fail(where, bad);
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        glm::vec4 c(1.0f);
        // Three numbers leave alpha at 1. Values outside 0..1 are refused, not clamped, so a
        // component written as 255 is reported.
        for (size_t i = 0; i < j.size(); ++i) {
            const float v = AsNumber(j[i], where, key);
            if (v < 0.0f || v > 1.0f) Fail(where, bad);
            c[static_cast<int>(i)] = v;
        }
        return c;
    }
    Fail(where, bad);
}

Align AsAlign(const json& j, const std::string& where, const char* key) {
    return AsChoice<Align>(j, where, key,
                           {{"auto", Align::Auto}, {"flex-start", Align::FlexStart}, {"center", Align::Center},
                            {"flex-end", Align::FlexEnd}, {"stretch", Align::Stretch}});
}

// Overwrites just the fields whose keys appear; the others keep what s held on entry. A new style
// property needs a branch here, as unmatched keys are errors. nlohmann::json keeps object keys
// sorted, so of several mistakes the first by key is reported, not the first in the text.
void ReadStyle(const json& j, const std::string& where, Style& s) {
    if (!j.is_object()) Fail(where, "'style' must be an object");
    for (const auto& [key, v] : j.items()) {
        const char* k = key.c_str();
        if (key == "width") s.width = AsLength(v, where, k);
        else if (key == "height") s.height = AsLength(v, where, k);
        else if (key == "flexDirection")
            s.flexDirection = AsChoice<FlexDirection>(v, where, k, {{"column", FlexDirection::Column}, {"row", FlexDirection::Row}});
        else if (key == "justifyContent")
            s.justifyContent = AsChoice<Justify>(v, where, k,
                                                 {{"flex-start", Justify::FlexStart}, {"center", Justify::Center},
                                                  {"flex-end", Justify::FlexEnd}, {"space-between", Justify::SpaceBetween}});
        else if (key == "alignItems") s.alignItems = AsAlign(v, where, k);
        else if (key == "alignSelf") s.alignSelf = AsAlign(v, where, k);
        else if (key == "padding") s.padding = AsEdges(v, where, k);
        else if (key == "margin") s.margin = AsEdges(v, where, k);
        else if (key == "flexGrow") {
            s.flexGrow = AsNumber(v, where, k);
            if (s.flexGrow < 0.0f) Fail(where, "'flexGrow' cannot be negative");
        } else if (key == "position")
            s.position = AsChoice<PositionType>(v, where, k, {{"relative", PositionType::Relative}, {"absolute", PositionType::Absolute}});
        else if (key == "left") s.left = AsLength(v, where, k);
        else if (key == "top") s.top = AsLength(v, where, k);
        else if (key == "right") s.right = AsLength(v, where, k);
        else if (key == "bottom") s.bottom = AsLength(v, where, k);
        else if (key == "backgroundColor") s.backgroundColor = AsColor(v, where, k);
        else if (key == "color") s.color = AsColor(v, where, k);
        else if (key == "fontSize") {
            const float size = AsNumber(v, where, k);
            if (size <= 0.0f || size > 1000.0f) Fail(where, "'fontSize' must be between 0 and 1000");
            s.fontSize = size;
        } else Fail(where, "unknown style key '" + key + "'");
    }
}

std::vector<std::string> AsStrings(const json& j, const std::string& where, const char* key) {
    if (!j.is_array()) Fail(where, std::string("'") + key + "' must be an array of strings");
    std::vector<std::string> out;
    for (const auto& e : j) out.push_back(AsString(e, where, key));
    return out;
}

// The root is depth 0, so an element at depth 64 still builds and one at 65 fails. This bounds the
// recursion of Build.
constexpr int kMaxDepth = 64;

// Makes one element and calls itself for the children. Parse runs it to check a document and
// Instantiate to use one, so a rule added here holds for both. Errors leave by exception, and the
// unique_ptr then frees the part of the tree built so far.
std::unique_ptr<VisualElement> Build(const json& j, const std::string& where, int depth) {
    if (depth > kMaxDepth) Fail(where, "elements are nested too deeply");
    if (!j.is_object()) Fail(where, "an element must be an object, not " + Describe(j));
    const std::string type = j.contains("type") ? AsString(j["type"], where, "type") : std::string("Container");

    std::unique_ptr<VisualElement> e;
    // Non-owning typed views of the object that e holds. At most one is set and the rest stay
    // null, which is how the steps below tell the kinds apart.
    DropdownField* dropdown = nullptr;
    EnumField* enumField = nullptr;
    Toggle* toggle = nullptr;
    SliderInt* slider = nullptr;
    TextField* textField = nullptr;
    if (type == "Container") e = std::make_unique<VisualElement>();
    else if (type == "Button") e = std::make_unique<ButtonElement>();
    else if (type == "Label") e = std::make_unique<Label>();
    else if (type == "DropdownField") e = std::unique_ptr<VisualElement>(dropdown = new DropdownField());
    else if (type == "EnumField") e = std::unique_ptr<VisualElement>(enumField = new EnumField());
    else if (type == "Toggle") e = std::unique_ptr<VisualElement>(toggle = new Toggle());
    else if (type == "SliderInt") e = std::unique_ptr<VisualElement>(slider = new SliderInt());
    else if (type == "TextField") e = std::unique_ptr<VisualElement>(textField = new TextField());
    else
        Fail(where, "unknown element type \"" + type +
                        "\" (Container, Button, Label, DropdownField, EnumField, Toggle, SliderInt, TextField)");

    // These flags decide which keys a type accepts: 'text' on a Toggle fails its condition in the
    // loop and ends in the unknown-key error.
    const bool hasText = type == "Button" || type == "Label";
    const bool isField = dropdown || enumField || toggle || slider || textField;
    const bool hasChoices = dropdown || enumField;
    auto setLabel = [&](const std::string& label) {
        if (dropdown) dropdown->label = label;
        if (enumField) enumField->label = label;
        if (toggle) toggle->label = label;
        if (slider) slider->label = label;
        if (textField) textField->label = label;
    };

    // Everything but the values, which need the choices and the range first.
    for (const auto& [key, v] : j.items()) {
        const char* k = key.c_str();
        // These keys are handled outside the loop. Without this skip they would reach the
        // unknown-key error below.
        if (key == "type" || key == "value" || key == "index" || key == "low" || key == "high" || key == "children") continue;
        if (key == "name") e->name = AsString(v, where, k);
        else if (key == "display")
            e->display = AsChoice<DisplayStyle>(v, where, k, {{"flex", DisplayStyle::Flex}, {"none", DisplayStyle::None}});
        else if (key == "opacity") {
            e->opacity = AsNumber(v, where, k);
            if (e->opacity < 0.0f || e->opacity > 1.0f) Fail(where, "'opacity' must be between 0 and 1");
        } else if (key == "pickingMode")
            e->pickingMode = AsChoice<PickingMode>(v, where, k, {{"position", PickingMode::Position}, {"ignore", PickingMode::Ignore}});
        else if (key == "enabled") e->SetEnabled(AsBool(v, where, k));
        else if (key == "style") ReadStyle(v, where + "/style", e->style);
        else if (key == "text" && hasText) e->text = AsString(v, where, k);
        else if (key == "label" && isField) setLabel(AsString(v, where, k));
        else if (key == "choices" && hasChoices) {
            if (dropdown) dropdown->choices = AsStrings(v, where, k);
            if (enumField) enumField->choices = AsStrings(v, where, k);
        } else
            Fail(where, "unknown key '" + key + "' for a " + type);
    }
    // The loop let these keys pass for every type, so types that cannot use them are caught here.
    if (j.contains("index") && !hasChoices) Fail(where, "unknown key 'index' for a " + type);
    if ((j.contains("low") || j.contains("high")) && !slider)
        Fail(where, std::string("unknown key '") + (j.contains("low") ? "low" : "high") + "' for a " + type);
    if (j.contains("value") && !isField) Fail(where, "unknown key 'value' for a " + type);

    // The loop has already filled choices, so the order of the two keys in the text does not
    // matter. Without choices every index fails. A dropdown is set by the chosen text, an enum
    // field by the number.
    if (hasChoices && j.contains("index")) {
        const int index = AsInt(j["index"], where, "index");
        const size_t count = dropdown ? dropdown->choices.size() : enumField->choices.size();
        if (index < 0 || static_cast<size_t>(index) >= count)
            Fail(where, "'index' " + std::to_string(index) + " is outside the " + std::to_string(count) + " choices");
        if (dropdown) dropdown->SetValueWithoutNotify(dropdown->choices[static_cast<size_t>(index)]);
        if (enumField) enumField->SetValueWithoutNotify(index);
    }
    if (slider) {
        // Naming one end keeps the element's own value for the other, and the pair is checked
        // together, so a lone 'low' can fail against the existing high. Equal ends pass.
        const int low = j.contains("low") ? AsInt(j["low"], where, "low") : slider->lowValue();
        const int high = j.contains("high") ? AsInt(j["high"], where, "high") : slider->highValue();
        if (low > high) Fail(where, "'low' is above 'high'");
        slider->SetRange(low, high);
    }
    // Comes after 'index', so 'value' wins when both are given, and after SetRange, because the
    // slider check reads the bounds back. A null still counts as present and fails the type
    // checks.
    if (j.contains("value")) {
        const json& v = j["value"];
        if (dropdown) dropdown->SetValueWithoutNotify(AsString(v, where, "value"));
        if (textField) textField->SetValueWithoutNotify(AsString(v, where, "value"));
        if (toggle) toggle->SetValueWithoutNotify(AsBool(v, where, "value"));
        if (slider) {
            const int value = AsInt(v, where, "value");
            if (value < slider->lowValue() || value > slider->highValue()) Fail(where, "'value' is outside low..high");
            slider->SetValueWithoutNotify(value);
        }
        if (enumField) {
            // An enum field takes a choice's text or its position. With the choices "Low" and
            // "High", writing "High" finds position 1, the same as writing 1. Of duplicate texts
            // the first one counts.
            int index = -1;
            if (v.is_string()) {
                const auto& names = enumField->choices;
                auto it = std::find(names.begin(), names.end(), v.get_ref<const std::string&>());
                if (it == names.end()) Fail(where, "'value' \"" + v.get<std::string>() + "\" is not one of the choices");
                index = static_cast<int>(it - names.begin());
            } else {
                index = AsInt(v, where, "value");
                if (index < 0 || static_cast<size_t>(index) >= enumField->choices.size())
                    Fail(where, "'value' " + std::to_string(index) + " is outside the choices");
            }
            enumField->SetValueWithoutNotify(index);
        }
    }

    // No type test guards this key, so every element type may have children. They are added in
    // array order, and the position extends the error path: the root's second child is
    // /children/1.
    if (j.contains("children")) {
        const json& kids = j["children"];
        if (!kids.is_array()) Fail(where, "'children' must be an array");
        for (size_t i = 0; i < kids.size(); ++i)
            e->Add(Build(kids[i], where + "/children/" + std::to_string(i), depth + 1));
    }
    return e;
}

}  // namespace

// Copies share one read-only document through its shared_ptr instead of duplicating the JSON. A
// default-constructed asset has no document, and Instantiate returns null for it.
LayoutAsset::LayoutAsset() = default;
LayoutAsset::~LayoutAsset() = default;
LayoutAsset::LayoutAsset(const LayoutAsset&) = default;
LayoutAsset& LayoutAsset::operator=(const LayoutAsset&) = default;

// Checks syntax first and content second, and returns nullopt after logging if either fails. Empty
// text is not valid JSON, so it fails at the first stage.
std::optional<LayoutAsset> LayoutAsset::Parse(std::string_view text, const std::string& sourceName) {
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        Log::Error("UI layout " + sourceName + " is not valid JSON: " + e.what());
        return std::nullopt;
    }
    try {
        (void)Build(document, "", 0);  // checks everything once
    } catch (const LayoutError& e) {
        Log::Error("UI layout " + sourceName + " at " + e.where + ": " + e.what);
        return std::nullopt;
    } catch (const json::exception& e) {
        Log::Error("UI layout " + sourceName + ": " + e.what());
        return std::nullopt;
    }
    // Reached only when the trial build has succeeded. The document is stored as const, so
    // Instantiate builds from the same content that was checked.
    LayoutAsset asset;
    asset.document_ = std::make_shared<const json>(std::move(document));
    asset.sourceName_ = sourceName;
    return asset;
}

// Puts both the resource path and the path of the loaded text into the source name, so errors
// logged by Parse show where the text came from.
std::optional<LayoutAsset> LayoutAsset::Load(const std::string& resourcePath) {
    std::optional<TextAsset> text = Resources::Load(resourcePath);
    if (!text) {
        Log::Error("UI layout '" + resourcePath + "' not found in " + Resources::ResourcesFolder());
        return std::nullopt;
    }
    return Parse(text->text, "'" + resourcePath + "' (" + text->path + ")");
}

// Each call builds a new tree from the stored document and hands it to the caller, so one asset
// can be instantiated many times.
std::unique_ptr<VisualElement> LayoutAsset::Instantiate() const {
    if (!document_) return nullptr;
    try {
        return Build(*document_, "", 0);
    } catch (...) {
        return nullptr;  // checked when parsed; cannot happen
    }
}

}  // namespace engine
