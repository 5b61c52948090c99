// Document UI: a tree of named elements laid out like a small flexbox, for the editor screens.
//
// Sections: 1. style values  2. VisualElement  3. element kinds  4. Panel (layout, picking, pointer)
//           5. LayoutAsset (the layout file)  6. UIDocument (the scene component)
//
// Coordinates: panel pixels, origin top-left, y down; the panel is the size of the screen.
// UIDocument::ScreenToPanel flips a screen point (origin bottom-left) into it.
//
// Layout (Panel::Layout, run before every pick and every pointer dispatch, so it is never stale):
//  - The root fills the panel unless it sets its own width/height (then it sits at its margins, or
//    at left/top when given).
//  - Children with position Relative stack along flexDirection (Column: top to bottom; Row: left to
//    right) inside the parent's content box (its layout minus padding), each with its margins.
//  - Main-axis size: width/height in px, or percent of the parent's content box, or auto = the
//    element's natural size (its text, or its children stacked, plus padding). Space left over is
//    shared by flexGrow; there is no shrinking (content that does not fit overflows). With no grow,
//    justifyContent places the children: FlexStart, Center, FlexEnd, SpaceBetween.
//  - Cross-axis size: explicit, else Stretch fills the content box (minus margins), else natural.
//    alignSelf (or the parent's alignItems) places it: FlexStart, Center, FlexEnd, Stretch.
//  - Position Absolute children take no space in the stack: they are placed in the parent's padding
//    box by left/top/right/bottom (left and right both set with auto width stretch between them);
//    an unset side falls back to the parent's content start.
//  - Display None takes the element and its subtree out: no space, no drawing, no picking; its
//    layout is the empty rect. Opacity multiplies through the parents (ResolvedOpacity) but does not
//    change picking: an element at opacity 0 still takes clicks. color and fontSize inherit.
//  - Natural sizes come from the default font (Font.h) at the element's font size: a label is its
//    text (at least one line tall); a field is its label (+ 8 px) and its input: dropdowns and enum
//    fields the widest choice plus one line height for the arrow, toggles a one-line-height box,
//    integer sliders 120 px, text fields max(text, 100 px). Buttons start with padding 8/4 px and
//    fields with padding 2 px; a layout file may override them.
//
// Picking: only displayed elements whose pickingMode is Position count; containers default to
// Ignore, every other kind to Position. PickAll lists every such element whose layout holds the
// point, topmost first (children over parents, later siblings over earlier ones, an open dropdown
// list over everything); Pick gives the first.
//
// Pointer (Panel::ProcessPointer, fed by UIDocument::Update from ReadPointer): a press goes to the
// topmost picked element's nearest clickable element (itself or a parent: buttons, toggles,
// dropdowns, enum fields, integer sliders, dropdown list entries); a release over the same one
// clicks it. Clicking a button fires its clicked callbacks; a toggle flips; an integer slider jumps
// to the pointer on press and follows it while held; a dropdown or enum field opens a list of its
// choices right under it (above it when there is no room below). While the list is open it covers
// the panel: clicking an entry chooses it and closes the list, clicking anywhere else only closes
// it. Disabled elements (SetEnabled(false) on them or a parent) are picked but do nothing.
//
// Value-changed callbacks receive (previous, next) and fire only when the value differs;
// SetValueWithoutNotify never fires them. Callbacks run inside the dispatch; replacing the whole
// layout from a callback is safe (the old tree lives until the dispatch ends).
// Callers: the level editor (game/editor), the tap controller (picking), the sdl backend (drawing).
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/Rect.h"

namespace engine {

class Panel;

// ---------------------------------------------------------------------------------------------
// 1. Style values

enum class ElementKind { Container, Button, Label, DropdownField, EnumField, Toggle, SliderInt, TextField, MenuItem };
enum class DisplayStyle { Flex, None };
enum class PickingMode { Position, Ignore };
enum class FlexDirection { Column, Row };
enum class Justify { FlexStart, Center, FlexEnd, SpaceBetween };
enum class Align { Auto, FlexStart, Center, FlexEnd, Stretch };
enum class PositionType { Relative, Absolute };

const char* ElementKindName(ElementKind kind);

struct Length {
    enum class Unit { Auto, Pixels, Percent };
    Unit unit = Unit::Auto;
    float value = 0.0f;

    static Length Auto() { return {}; }
    static Length Px(float v) { return {Unit::Pixels, v}; }
    static Length Percent(float v) { return {Unit::Percent, v}; }
    bool IsAuto() const { return unit == Unit::Auto; }
    // Pixels, or percent of the reference; nullopt for auto.
    std::optional<float> Resolve(float reference) const;
    friend bool operator==(const Length&, const Length&) = default;
};

struct Edges {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    static Edges All(float v) { return {v, v, v, v}; }
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
    friend bool operator==(const Edges&, const Edges&) = default;
};

struct Style {
    Length width;
    Length height;
    FlexDirection flexDirection = FlexDirection::Column;
    Justify justifyContent = Justify::FlexStart;
    Align alignItems = Align::Stretch;
    Align alignSelf = Align::Auto;
    Edges padding;
    Edges margin;
    float flexGrow = 0.0f;
    PositionType position = PositionType::Relative;
    Length left, top, right, bottom;        // Absolute only; Auto = not set
    glm::vec4 backgroundColor{0.0f};        // alpha 0: no background
    std::optional<glm::vec4> color;         // text colour; inherited when unset
    std::optional<float> fontSize;          // inherited when unset
};

// ---------------------------------------------------------------------------------------------
// 2. VisualElement

class VisualElement : public Object {
public:
    static constexpr float kDefaultFontSize = 14.0f;

    explicit VisualElement(std::string name = {});
    ~VisualElement() override;

    std::string name;
    std::string text;                       // what a Button, Label or list entry shows
    DisplayStyle display = DisplayStyle::Flex;
    float opacity = 1.0f;
    PickingMode pickingMode;                // Ignore for containers, Position for the rest
    Style style;
    Rect layout;                            // computed by Panel::Layout, panel coordinates

    ElementKind kind() const { return kind_; }

    // Tree.
    VisualElement* parent() const { return parent_; }
    const std::vector<std::unique_ptr<VisualElement>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    VisualElement* ElementAt(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    VisualElement* Add(std::unique_ptr<VisualElement> child);
    template <typename T, typename... A>
    T* Create(A&&... args) {
        return static_cast<T*>(Add(std::make_unique<T>(std::forward<A>(args)...)));
    }
    std::unique_ptr<VisualElement> RemoveChild(VisualElement* child);  // null when not a child
    void Clear();

    // Depth-first, this element first, the first match by name (any name when empty).
    VisualElement* Q(std::string_view name);
    template <typename T>
    T* Query(std::string_view name = {}) {
        if ((name.empty() || this->name == name))
            if (auto* t = dynamic_cast<T*>(this)) return t;
        for (auto& c : children_)
            if (T* t = c->template Query<T>(name)) return t;
        return nullptr;
    }

    bool enabledSelf() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool enabledInHierarchy() const;

    bool IsDisplayed() const;               // this and every parent display Flex
    float ResolvedOpacity() const;          // own opacity × the parents'
    glm::vec4 ResolvedColor() const;        // style.color or the nearest parent's (white)
    float ResolvedFontSize() const;         // style.fontSize or the nearest parent's (14)
    Rect ContentRect() const;               // layout minus padding

    // The panel of the tree when it is attached to one (see UIDocument), else null.
    Panel* panel() const;

protected:
    VisualElement(std::string name, ElementKind kind);

    // Natural size of the content, without padding (see the layout rules above).
    virtual glm::vec2 MeasureContent() const;
    virtual bool HandlesClicks() const { return false; }
    virtual void OnPointerDown(glm::vec2 /*panelPoint*/) {}
    virtual void OnPointerDrag(glm::vec2 /*panelPoint*/) {}
    virtual void OnClick() {}
    // The columns a dropdown list opens in (dropdowns and enum fields: their input box).
    virtual Rect MenuAnchor() const { return layout; }

private:
    friend class Panel;
    ElementKind kind_;
    bool enabled_ = true;
    VisualElement* parent_ = nullptr;
    Panel* panel_ = nullptr;  // set on the root of an attached tree
    std::vector<std::unique_ptr<VisualElement>> children_;
};

// ---------------------------------------------------------------------------------------------
// 3. Element kinds

class ButtonElement : public VisualElement {
public:
    explicit ButtonElement(std::string name = {}, std::string text = {});

    Event<> clicked;
    Event<>::Id RegisterClicked(std::function<void()> handler) { return clicked.Add(std::move(handler)); }
    void UnregisterClicked(Event<>::Id id) { clicked.Remove(id); }

protected:
    glm::vec2 MeasureContent() const override;
    bool HandlesClicks() const override { return true; }
    void OnClick() override { clicked.Invoke(); }
};

class Label : public VisualElement {
public:
    explicit Label(std::string name = {}, std::string text = {});

protected:
    glm::vec2 MeasureContent() const override;
};

namespace detail {
float FieldLabelWidth(const VisualElement& field, const std::string& label);
float LineHeightOf(const VisualElement& element);
}  // namespace detail

// A labelled field holding a value of type T.
template <typename T>
class BaseField : public VisualElement {
public:
    using ValueChanged = std::function<void(const T& previous, const T& next)>;

    std::string label;  // shown left of the input; empty = no label

    const T& value() const { return value_; }
    void SetValue(const T& next) { Assign(next, true); }
    void SetValueWithoutNotify(const T& next) { Assign(next, false); }
    typename Event<const T&, const T&>::Id RegisterValueChanged(ValueChanged handler) {
        return valueChanged.Add(std::move(handler));
    }
    void UnregisterValueChanged(typename Event<const T&, const T&>::Id id) { valueChanged.Remove(id); }
    Event<const T&, const T&> valueChanged;

    float LabelWidth() const { return detail::FieldLabelWidth(*this, label); }  // 0 without a label
    Rect InputRect() const {                                                      // the content box right of the label
        Rect r = ContentRect();
        const float w = std::min(LabelWidth(), r.width);
        r.x += w;
        r.width -= w;
        return r;
    }

protected:
    BaseField(std::string name, ElementKind kind, T initial) : VisualElement(std::move(name), kind), value_(std::move(initial)) {
        style.padding = Edges::All(2.0f);
    }
    // What a requested value becomes (clamped, or refused by returning the current value).
    virtual T Coerce(const T& requested) const { return requested; }
    glm::vec2 MeasureContent() const override {
        const glm::vec2 input = MeasureInput();
        return {LabelWidth() + input.x, std::max(input.y, detail::LineHeightOf(*this))};
    }
    virtual glm::vec2 MeasureInput() const = 0;

private:
    void Assign(const T& requested, bool notify) {
        T next = Coerce(requested);
        if (next == value_) return;
        T previous = std::move(value_);
        value_ = std::move(next);
        if (notify) valueChanged.Invoke(previous, value_);
    }
    T value_;
};

// A dropdown of strings. The value may be any string; index() is its place among the choices (−1
// when it is not one of them). Changing the choices keeps the value.
class DropdownField : public BaseField<std::string> {
public:
    explicit DropdownField(std::string name = {}, std::vector<std::string> choices = {});

    std::vector<std::string> choices;
    int index() const;
    void SetIndex(int index);  // outside the choices: ignored

protected:
    glm::vec2 MeasureInput() const override;
    bool HandlesClicks() const override { return true; }
    void OnClick() override;
    Rect MenuAnchor() const override { return InputRect(); }
};

// An enumeration: the value is the index of the selected name in `choices` (the value names of the
// enumeration, in value order). A value outside the names is refused.
class EnumField : public BaseField<int> {
public:
    explicit EnumField(std::string name = {}, std::vector<std::string> choices = {});

    std::vector<std::string> choices;
    std::string valueName() const;  // empty when there are no names

protected:
    int Coerce(const int& requested) const override;
    glm::vec2 MeasureInput() const override;
    bool HandlesClicks() const override { return true; }
    void OnClick() override;
    Rect MenuAnchor() const override { return InputRect(); }
};

class Toggle : public BaseField<bool> {
public:
    explicit Toggle(std::string name = {}, bool value = false);

protected:
    glm::vec2 MeasureInput() const override;
    bool HandlesClicks() const override { return true; }
    void OnClick() override { SetValue(!value()); }
};

// An integer slider over [lowValue, highValue]; values are clamped into the range.
class SliderInt : public BaseField<int> {
public:
    explicit SliderInt(std::string name = {}, int low = 0, int high = 10, int value = 0);

    int lowValue() const { return low_; }
    int highValue() const { return high_; }
    void SetRange(int low, int high);  // clamps the value again (and reports the change)
    int ValueAtPanelPoint(glm::vec2 panelPoint) const;

protected:
    int Coerce(const int& requested) const override;
    glm::vec2 MeasureInput() const override;
    bool HandlesClicks() const override { return true; }
    void OnPointerDown(glm::vec2 p) override { SetValue(ValueAtPanelPoint(p)); }
    void OnPointerDrag(glm::vec2 p) override { SetValue(ValueAtPanelPoint(p)); }

private:
    int low_;
    int high_;
};

// A text value set by code (there is no keyboard input in the engine).
class TextField : public BaseField<std::string> {
public:
    explicit TextField(std::string name = {}, std::string value = {});

protected:
    glm::vec2 MeasureInput() const override;
};

// One entry of an open dropdown list (made by the panel, not by layouts).
class MenuItem : public VisualElement {
public:
    MenuItem(std::string text, bool selected, std::function<void()> onChoose);
    bool selected;  // the entry that is the field's current value

protected:
    glm::vec2 MeasureContent() const override;
    bool HandlesClicks() const override { return true; }
    void OnClick() override;

private:
    std::function<void()> onChoose_;
};

// ---------------------------------------------------------------------------------------------
// 4. Panel: one laid-out tree, its picking and its pointer.

class Panel {
public:
    Panel();
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    glm::vec2 size() const { return size_; }
    void SetSize(glm::vec2 size) { size_ = size; }

    VisualElement* root() const { return root_.get(); }
    // Replaces the tree; the old one is freed once no pointer dispatch is running.
    void SetRoot(std::unique_ptr<VisualElement> root);
    bool IsAttached() const { return attached_; }
    void SetAttached(bool attached);

    void Layout();
    void PickAll(glm::vec2 point, std::vector<VisualElement*>& picked);  // appends, topmost first
    VisualElement* Pick(glm::vec2 point);
    // Displayed elements back to front (the open list, if any, last): what the backend draws.
    std::vector<VisualElement*> ElementsInDrawOrder();

    // Feeds one frame of pointer input, its position already in panel coordinates.
    void ProcessPointer(const PointerSample& pointer);
    VisualElement* pressedElement() const { return pressed_.get(); }

    // The dropdown list.
    void OpenMenu(VisualElement& owner, const std::vector<std::string>& choices, int selected,
                  std::function<void(int)> onChoose);
    void CloseMenu();
    bool IsMenuOpen() const { return menu_ != nullptr; }
    VisualElement* menu() const { return menu_.get(); }

private:
    VisualElement* ClickTargetAt(glm::vec2 point);
    void Retire(std::unique_ptr<VisualElement> tree);
    void PlaceMenu();
    static glm::vec2 Measure(const VisualElement& e);
    static void LayoutRoot(VisualElement& e, glm::vec2 size);
    static void LayoutChildren(VisualElement& e);
    static void PlaceAbsolute(VisualElement& e, const Rect& box, glm::vec2 contentStart);
    static void ClearLayout(VisualElement& e);

    glm::vec2 size_{540.0f, 960.0f};
    std::unique_ptr<VisualElement> root_;
    std::unique_ptr<VisualElement> menu_;
    Ref<VisualElement> menuOwner_;
    std::vector<std::unique_ptr<VisualElement>> retired_;
    Ref<VisualElement> pressed_;
    bool attached_ = true;
    int dispatching_ = 0;
};

// ---------------------------------------------------------------------------------------------
// 5. LayoutAsset: a layout file, read once and instantiated as often as needed.
//
// Format (JSON), one object per element:
//   {
//     "type": "Container" | "Button" | "Label" | "DropdownField" | "EnumField" | "Toggle" |
//             "SliderInt" | "TextField",                 (default "Container")
//     "name": "AddButton",
//     "display": "flex" | "none",   "opacity": 0.5,   "pickingMode": "position" | "ignore",
//     "enabled": true,
//     "text": "Add",                                      (Button, Label)
//     "label": "Width",                                   (fields)
//     "choices": ["Red", "Green"],                        (DropdownField, EnumField)
//     "index": 0,                                         (DropdownField, EnumField)
//     "value": ...,         (DropdownField/TextField: string, EnumField: name or index,
//                            Toggle: bool, SliderInt: integer)
//     "low": 1, "high": 10,                               (SliderInt)
//     "style": {
//       "width": 120 | "120px" | "50%" | "auto",   "height": ...,
//       "flexDirection": "column" | "row",   "flexGrow": 1,
//       "justifyContent": "flex-start" | "center" | "flex-end" | "space-between",
//       "alignItems" / "alignSelf": "auto" | "flex-start" | "center" | "flex-end" | "stretch",
//       "padding" / "margin": 4 | [all] | [vertical, horizontal] | [top, right, bottom, left] |
//                             {"left": 4, "top": 2, "right": 4, "bottom": 2},
//       "position": "relative" | "absolute",   "left" / "top" / "right" / "bottom": 10 | "5%",
//       "backgroundColor" / "color": "#rgb" | "#rrggbb" | "#rrggbbaa" | [r, g, b] | [r, g, b, a]
//                                    (0..1) | "transparent",
//       "fontSize": 16
//     },
//     "children": [ ... ]
//   }
// Anything else (an unknown key, a key the type does not take, a wrong value) is an error: the
// whole file is refused with an error naming the file and the place ("/children/2/style").
class LayoutAsset {
public:
    LayoutAsset();
    ~LayoutAsset();
    LayoutAsset(const LayoutAsset&);
    LayoutAsset& operator=(const LayoutAsset&);

    // Reads "<content>/Assets/Resources/<path>.json" through Resources; nullopt (error logged) when
    // it is missing or broken.
    static std::optional<LayoutAsset> Load(const std::string& resourcePath);
    static std::optional<LayoutAsset> Parse(std::string_view json, const std::string& sourceName);

    std::unique_ptr<VisualElement> Instantiate() const;
    const std::string& sourceName() const { return sourceName_; }

private:
    std::shared_ptr<const nlohmann::json> document_;
    std::string sourceName_;
};

// ---------------------------------------------------------------------------------------------
// 6. UIDocument: the scene component that holds one panel.

class UIDocument : public Component {
public:
    ENGINE_TYPE(UIDocument)

    std::string sourceAsset;  // layout resource loaded at Awake when set and no tree is there yet
    // Screen pixels per panel unit (at least 1): a big screen lays the panel out at its size over
    // this scale and draws it that much larger, so its text stays readable.
    float panelScale = 1.0f;

    bool LoadLayout(const std::string& resourcePath);  // false (error logged, document empty) on failure
    bool LoadLayoutFromString(std::string_view json, const std::string& sourceName = "layout text");
    void SetLayout(const LayoutAsset& layout);
    void SetRoot(std::unique_ptr<VisualElement> root);

    VisualElement* rootVisualElement() const { return panel_.root(); }
    // The tree is on the panel: there is one, and the component is active and enabled.
    bool IsAttachedToPanel() const;

    glm::vec2 ScreenToPanel(glm::vec2 screenPoint) const;
    glm::vec2 PanelToScreen(glm::vec2 panelPoint) const;
    // An element's layout as a screen rect (origin bottom-left), after a fresh layout.
    Rect ScreenRectOf(const VisualElement& element);

    void PickAll(glm::vec2 panelPoint, std::vector<VisualElement*>& picked);  // appends; none when detached
    VisualElement* Pick(glm::vec2 panelPoint);

    Panel& panel() { return panel_; }
    const Panel& panel() const { return panel_; }

    void Awake() override;
    void OnEnable() override { panel_.SetAttached(true); }
    void OnDisable() override { panel_.SetAttached(false); }
    void Update() override;

    UIDocument() { panel_.SetAttached(false); }

private:
    void FitPanel();
    Panel panel_;
};

}  // namespace engine
