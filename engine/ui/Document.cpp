// Document UI: elements, the flexbox subset, picking, pointer dispatch and the UIDocument component.
// The layout file reader lives in DocumentLayout.cpp.
#include "engine/ui/Document.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "engine/ui/Font.h"

namespace engine {

// Lays out a tree of elements, finds which one lies under a point and turns pointer samples into
// presses, drags and clicks. Sizes come bottom-up from Measure, then LayoutRoot and LayoutChildren
// assign rectangles top-down, so a parent must have its layout before its children are placed. An
// open dropdown list is a second tree beside the root, laid out after it because it is anchored to
// a field there. Trees replaced or closed during a dispatch are parked in retired_ until the
// outermost dispatch ends. UIDocument sizes the panel and converts the coordinates before handing
// work to it.
const char* ElementKindName(ElementKind kind) {
    switch (kind) {
        case ElementKind::Container: return "Container";
        case ElementKind::Button: return "Button";
        case ElementKind::Label: return "Label";
        case ElementKind::DropdownField: return "DropdownField";
        case ElementKind::EnumField: return "EnumField";
        case ElementKind::Toggle: return "Toggle";
        case ElementKind::SliderInt: return "SliderInt";
        case ElementKind::TextField: return "TextField";
        case ElementKind::MenuItem: return "MenuItem";
    }
    return "?";
}

// Auto yields nullopt rather than 0, so callers can tell an unset length from a real zero. A
// Percent length of 50 against a reference of 200 gives 100.
std::optional<float> Length::Resolve(float reference) const {
    switch (unit) {
        case Unit::Auto: return std::nullopt;
        case Unit::Pixels: return value;
        case Unit::Percent: return reference * value / 100.0f;
    }
    return std::nullopt;
}

namespace {

const Font& DocumentFont() { return Font::Default(false); }

// The height never drops below one line, so a button or label with empty text still keeps its row.
glm::vec2 MeasureLine(const VisualElement& e, const std::string& text) {
    const float size = e.ResolvedFontSize();
    const glm::vec2 m = DocumentFont().MeasureText(text, size);
    return {m.x, std::max(m.y, DocumentFont().LineHeight(size))};
}

}  // namespace

namespace detail {

// The empty label returns early so that the 8 px gap is not added either. Measuring and InputRect
// both use this width, which keeps the natural size and the input box in agreement.
float FieldLabelWidth(const VisualElement& field, const std::string& label) {
    if (label.empty()) return 0.0f;
    return DocumentFont().MeasureText(label, field.ResolvedFontSize()).x + 8.0f;
}

float LineHeightOf(const VisualElement& e) { return DocumentFont().LineHeight(e.ResolvedFontSize()); }

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// VisualElement

VisualElement::VisualElement(std::string n) : VisualElement(std::move(n), ElementKind::Container) {}

// The picking mode is chosen from the parameter, not from kind_, because kind_ is declared later
// and is still uninitialised at that point.
VisualElement::VisualElement(std::string n, ElementKind kind)
    : name(std::move(n)),
      pickingMode(kind == ElementKind::Container ? PickingMode::Ignore : PickingMode::Position),
      kind_(kind) {}

// This body runs before children_ is destroyed, so the element is already marked dead while its
// children are being torn down.
VisualElement::~VisualElement() { LifeToken()->alive = false; }

// Takes ownership. The child's panel_ is cleared because just the root of a tree carries that
// pointer. The returned address stays valid when children_ grows, since the vector moves the
// owning pointers and not the elements.
VisualElement* VisualElement::Add(std::unique_ptr<VisualElement> child) {
    if (!child) return nullptr;
    child->parent_ = this;
    child->panel_ = nullptr;
    children_.push_back(std::move(child));
    return children_.back().get();
}

// Ownership passes to the caller, so ignoring the result destroys the subtree. The detached
// element becomes a root with a null panel_, and panel() returns null throughout its subtree.
std::unique_ptr<VisualElement> VisualElement::RemoveChild(VisualElement* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<VisualElement> out = std::move(*it);
    children_.erase(it);
    out->parent_ = nullptr;
    return out;
}

// The children are destroyed at once and do not pass through a panel's retired_ list, so raw
// pointers to them end here.
void VisualElement::Clear() { children_.clear(); }

VisualElement* VisualElement::Q(std::string_view n) { return Query<VisualElement>(n); }

bool VisualElement::enabledInHierarchy() const {
    for (const VisualElement* e = this; e; e = e->parent_)
        if (!e->enabled_) return false;
    return true;
}

bool VisualElement::IsDisplayed() const {
    for (const VisualElement* e = this; e; e = e->parent_)
        if (e->display == DisplayStyle::None) return false;
    return true;
}

// Each factor is clamped before multiplying, so an opacity of 2 counts as 1 and cannot undo a
// faded parent. An element at 0.5 inside a parent at 0.5 resolves to 0.25.
float VisualElement::ResolvedOpacity() const {
    float o = 1.0f;
    for (const VisualElement* e = this; e; e = e->parent_) o *= std::clamp(e->opacity, 0.0f, 1.0f);
    return o;
}

glm::vec4 VisualElement::ResolvedColor() const {
    for (const VisualElement* e = this; e; e = e->parent_)
        if (e->style.color) return *e->style.color;
    return glm::vec4(1.0f);
}

// The nearest size that is set wins, even if it is 0; a negative one becomes 0 instead of falling
// through to the parent.
float VisualElement::ResolvedFontSize() const {
    for (const VisualElement* e = this; e; e = e->parent_)
        if (e->style.fontSize) return std::max(0.0f, *e->style.fontSize);
    return kDefaultFontSize;
}

// Padding wider than the box gives an empty content rect, not a negative one: a width of 10 with 8
// px on both sides gives width 0, with x still moved by 8.
Rect VisualElement::ContentRect() const {
    const Edges& p = style.padding;
    return {layout.x + p.left, layout.y + p.top, std::max(0.0f, layout.width - p.horizontal()),
            std::max(0.0f, layout.height - p.vertical())};
}

// Climbs to the root and reads the pointer there, so attaching or detaching a whole tree takes a
// single write.
Panel* VisualElement::panel() const {
    const VisualElement* e = this;
    while (e->parent_) e = e->parent_;
    return e->panel_;
}

glm::vec2 VisualElement::MeasureContent() const { return {0.0f, 0.0f}; }

// ---------------------------------------------------------------------------------------------
// Element kinds

ButtonElement::ButtonElement(std::string n, std::string t) : VisualElement(std::move(n), ElementKind::Button) {
    text = std::move(t);
    style.padding = {8.0f, 4.0f, 8.0f, 4.0f};
}

glm::vec2 ButtonElement::MeasureContent() const { return MeasureLine(*this, text); }

Label::Label(std::string n, std::string t) : VisualElement(std::move(n), ElementKind::Label) { text = std::move(t); }

glm::vec2 Label::MeasureContent() const { return MeasureLine(*this, text); }

namespace {

// The extra text lets a dropdown count its current value, which need not be among the choices.
// With a widest text of 60 and a line height of 16, the result is 76 by 16.
glm::vec2 MeasureChoices(const VisualElement& e, const std::vector<std::string>& choices, const std::string& extra) {
    float widest = DocumentFont().MeasureText(extra, e.ResolvedFontSize()).x;
    for (const auto& c : choices) widest = std::max(widest, DocumentFont().MeasureText(c, e.ResolvedFontSize()).x);
    const float line = detail::LineHeightOf(e);
    return {widest + line, line};
}

}  // namespace

DropdownField::DropdownField(std::string n, std::vector<std::string> c)
    : BaseField(std::move(n), ElementKind::DropdownField, std::string()), choices(std::move(c)) {}

// With duplicate choices the first match is reported.
int DropdownField::index() const {
    auto it = std::find(choices.begin(), choices.end(), value());
    return it == choices.end() ? -1 : static_cast<int>(it - choices.begin());
}

void DropdownField::SetIndex(int i) {
    if (i < 0 || static_cast<size_t>(i) >= choices.size()) return;
    SetValue(choices[static_cast<size_t>(i)]);
}

glm::vec2 DropdownField::MeasureInput() const { return MeasureChoices(*this, choices, value()); }

void DropdownField::OnClick() {
    Panel* p = panel();
    if (!p) return;
    // The menu callback holds a Ref and tests it before use, because the field can be destroyed
    // while the list is still open. A raw pointer would dangle.
    Ref<DropdownField> self(this);
    p->OpenMenu(*this, choices, index(), [self](int i) {
        if (self) self->SetIndex(i);
    });
}

EnumField::EnumField(std::string n, std::vector<std::string> c)
    : BaseField(std::move(n), ElementKind::EnumField, 0), choices(std::move(c)) {}

// Returning the current value makes Assign see no difference, so a refused request fires no
// callback. With no choices every request is refused, so choices have to be filled before a value
// is set.
int EnumField::Coerce(const int& requested) const {
    if (requested < 0 || static_cast<size_t>(requested) >= choices.size()) return value();
    return requested;
}

std::string EnumField::valueName() const {
    // The check is needed although Coerce guards the value: choices is public and may shrink
    // later, and the value starts at 0 even with an empty list.
    if (value() < 0 || static_cast<size_t>(value()) >= choices.size()) return {};
    return choices[static_cast<size_t>(value())];
}

glm::vec2 EnumField::MeasureInput() const { return MeasureChoices(*this, choices, {}); }

void EnumField::OnClick() {
    Panel* p = panel();
    if (!p) return;
    Ref<EnumField> self(this);
    p->OpenMenu(*this, choices, value(), [self](int i) {
        if (self) self->SetValue(i);
    });
}

Toggle::Toggle(std::string n, bool v) : BaseField(std::move(n), ElementKind::Toggle, v) {}

glm::vec2 Toggle::MeasureInput() const {
    const float line = detail::LineHeightOf(*this);
    return {line, line};
}

// The initial value is clamped from the parameters because low_ and high_ do not exist yet while
// the base is built. Ordering the bounds with min and max satisfies std::clamp, which requires low
// not above high, when they are given reversed.
SliderInt::SliderInt(std::string n, int low, int high, int v)
    : BaseField(std::move(n), ElementKind::SliderInt, std::clamp(v, std::min(low, high), std::max(low, high))),
      low_(low),
      high_(high) {}

int SliderInt::Coerce(const int& requested) const {
    return std::clamp(requested, std::min(low_, high_), std::max(low_, high_));
}

void SliderInt::SetRange(int low, int high) {
    low_ = low;
    high_ = high;
    // Runs the current value through Coerce again under the new bounds: a value of 8 after
    // SetRange(0, 5) becomes 5 and reports (8, 5), while a value still in range reports nothing.
    SetValue(value());
}

// Maps the position across the input box linearly and rounds to the nearest integer. With range 1
// to 10, a box at x 100 that is 90 wide and a point at 145, t is 0.5, the raw value 5.5 and the
// result 6. Points outside the box stick to the ends, and a box without width gives the low value.
int SliderInt::ValueAtPanelPoint(glm::vec2 p) const {
    const Rect r = InputRect();
    const float t = r.width > 0.0f ? std::clamp((p.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
    return static_cast<int>(std::lround(static_cast<float>(low_) + t * static_cast<float>(high_ - low_)));
}

glm::vec2 SliderInt::MeasureInput() const { return {120.0f, detail::LineHeightOf(*this)}; }

TextField::TextField(std::string n, std::string v) : BaseField(std::move(n), ElementKind::TextField, std::move(v)) {}

glm::vec2 TextField::MeasureInput() const {
    return {std::max(100.0f, DocumentFont().MeasureText(value(), ResolvedFontSize()).x), detail::LineHeightOf(*this)};
}

MenuItem::MenuItem(std::string t, bool isSelected, std::function<void()> onChoose)
    : VisualElement("DropdownMenuItem", ElementKind::MenuItem), selected(isSelected), onChoose_(std::move(onChoose)) {
    text = std::move(t);
    style.padding = {6.0f, 4.0f, 6.0f, 4.0f};
    if (selected) style.backgroundColor = {0.26f, 0.46f, 0.82f, 1.0f};
}

glm::vec2 MenuItem::MeasureContent() const { return MeasureLine(*this, text); }

void MenuItem::OnClick() {
    auto choose = onChoose_;  // choosing closes the list this entry belongs to
    if (choose) choose();
}

namespace {

// Covers the panel while a dropdown list is open; a click on it only closes the list.
class MenuBackdrop : public VisualElement {
public:
    // Containers default to Ignore, so the mode must be set here or clicks beside the list would
    // reach the tree below. The list container keeps Ignore, so a click on its padding also lands
    // on the backdrop.
    MenuBackdrop() : VisualElement("DropdownMenu", ElementKind::Container) { pickingMode = PickingMode::Position; }

protected:
    bool HandlesClicks() const override { return true; }
    void OnClick() override {
        if (Panel* p = panel()) p->CloseMenu();
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layout

void Panel::ClearLayout(VisualElement& e) {
    e.layout = {};
    for (auto& c : e.children_) ClearLayout(*c);
}

// Works bottom-up and needs no parent size, so percent lengths count as auto here. A column with
// children 20 and 30 high, each with 2 px margins above and below, and 4 px padding on each side
// measures 24 + 34 + 8 = 66 high.
glm::vec2 Panel::Measure(const VisualElement& e) {
    glm::vec2 content = e.MeasureContent();
    const bool row = e.style.flexDirection == FlexDirection::Row;
    glm::vec2 stacked(0.0f);
    for (const auto& c : e.children_) {
        if (c->display == DisplayStyle::None || c->style.position == PositionType::Absolute) continue;
        const glm::vec2 size = Measure(*c) + glm::vec2(c->style.margin.horizontal(), c->style.margin.vertical());
        if (row) {
            stacked.x += size.x;
            stacked.y = std::max(stacked.y, size.y);
        } else {
            stacked.y += size.y;
            stacked.x = std::max(stacked.x, size.x);
        }
    }
    // An element's own content and its children share the same box, so the larger counts and not
    // the sum.
    content = glm::max(content, stacked);
    glm::vec2 size = content + glm::vec2(e.style.padding.horizontal(), e.style.padding.vertical());
    // A pixel size replaces the sum including the padding, so padding is taken from inside a width
    // of 120 and not added to it.
    if (e.style.width.unit == Length::Unit::Pixels) size.x = e.style.width.value;
    if (e.style.height.unit == Length::Unit::Pixels) size.y = e.style.height.value;
    return glm::max(size, glm::vec2(0.0f));
}

void Panel::LayoutRoot(VisualElement& e, glm::vec2 panelSize) {
    if (e.display == DisplayStyle::None) {
        ClearLayout(e);
        return;
    }
    const Style& s = e.style;
    const auto left = s.left.Resolve(panelSize.x);
    const auto top = s.top.Resolve(panelSize.y);
    const auto right = s.right.Resolve(panelSize.x);
    const auto bottom = s.bottom.Resolve(panelSize.y);
    // An auto width fills what the insets and margins leave: on a 540 px panel, left 20 and right
    // 40 give a width of 480.
    const float w = s.width.Resolve(panelSize.x)
                        .value_or(panelSize.x - left.value_or(0.0f) - right.value_or(0.0f) - s.margin.horizontal());
    const float h = s.height.Resolve(panelSize.y)
                        .value_or(panelSize.y - top.value_or(0.0f) - bottom.value_or(0.0f) - s.margin.vertical());
    float x = left.value_or(0.0f) + s.margin.left;
    float y = top.value_or(0.0f) + s.margin.top;
    // The right inset moves the root when left is unset; with both set, left decides the position.
    // On a 540 px panel, width 100 and right 10 put x at 430.
    if (!left && right) x = panelSize.x - *right - s.margin.right - w;
    if (!top && bottom) y = panelSize.y - *bottom - s.margin.bottom - h;
    e.layout = {x, y, std::max(0.0f, w), std::max(0.0f, h)};
    LayoutChildren(e);
}

// Sets just the rectangle of c, so the caller must run LayoutChildren on it afterwards.
// Percentages and insets refer to box, the parent's whole layout, while contentStart is used on an
// axis where neither inset is set.
void Panel::PlaceAbsolute(VisualElement& c, const Rect& box, glm::vec2 contentStart) {
    const Style& s = c.style;
    const auto left = s.left.Resolve(box.width);
    const auto top = s.top.Resolve(box.height);
    const auto right = s.right.Resolve(box.width);
    const auto bottom = s.bottom.Resolve(box.height);
    // Measure walks the whole subtree, so it runs on first need and its result serves both axes.
    std::optional<glm::vec2> natural;
    auto measured = [&] {
        if (!natural) natural = Measure(c);
        return *natural;
    };
    float w, h;
    if (auto v = s.width.Resolve(box.width))
        w = *v;
    else if (left && right)
        w = box.width - *left - *right - s.margin.horizontal();
    else
        w = measured().x;
    if (auto v = s.height.Resolve(box.height))
        h = *v;
    else if (top && bottom)
        h = box.height - *top - *bottom - s.margin.vertical();
    else
        h = measured().y;
    float x = contentStart.x + s.margin.left;
    float y = contentStart.y + s.margin.top;
    if (left)
        x = box.x + *left + s.margin.left;
    else if (right)
        x = box.xMax() - *right - s.margin.right - w;
    if (top)
        y = box.y + *top + s.margin.top;
    else if (bottom)
        y = box.yMax() - *bottom - s.margin.bottom - h;
    c.layout = {x, y, std::max(0.0f, w), std::max(0.0f, h)};
}

// Expects e.layout to be final. A first loop sizes the children in the stack, the leftover space
// is then shared out, a second loop places them, and absolute children come last. Main and cross
// stand for x and y in a row and are swapped in a column, so one set of formulas covers both
// directions.
void Panel::LayoutChildren(VisualElement& e) {
    const Rect content = e.ContentRect();
    const bool row = e.style.flexDirection == FlexDirection::Row;
    const float mainSize = row ? content.width : content.height;
    const float crossSize = row ? content.height : content.width;
    const float mainStart = row ? content.x : content.y;
    const float crossStart = row ? content.y : content.x;

    struct Item {
        VisualElement* element;
        float main, cross;
        float marginMainStart, marginMainEnd, marginCrossStart, marginCrossEnd;
        Align align;
    };
    std::vector<Item> items;
    float used = 0.0f;
    float totalGrow = 0.0f;
    for (auto& child : e.children_) {
        VisualElement& c = *child;
        if (c.display == DisplayStyle::None) {
            ClearLayout(c);
            continue;
        }
        if (c.style.position == PositionType::Absolute) continue;
        const Style& s = c.style;
        Item item{&c, 0, 0, 0, 0, 0, 0, Align::Stretch};
        item.marginMainStart = row ? s.margin.left : s.margin.top;
        item.marginMainEnd = row ? s.margin.right : s.margin.bottom;
        item.marginCrossStart = row ? s.margin.top : s.margin.left;
        item.marginCrossEnd = row ? s.margin.bottom : s.margin.right;
        // The child's own alignment wins; Auto defers to the parent, and Auto there too ends as
        // Stretch.
        item.align = s.alignSelf != Align::Auto ? s.alignSelf : e.style.alignItems;
        if (item.align == Align::Auto) item.align = Align::Stretch;

        std::optional<glm::vec2> natural;
        auto measured = [&] {
            if (!natural) natural = Measure(c);
            return *natural;
        };
        const Length& mainLength = row ? s.width : s.height;
        const Length& crossLength = row ? s.height : s.width;
        if (auto v = mainLength.Resolve(mainSize))
            item.main = *v;
        else
            item.main = row ? measured().x : measured().y;
        // An explicit cross size takes precedence over Stretch. Such an item keeps its size and
        // sits at the cross start, since placement below treats just Center and FlexEnd specially.
        if (auto v = crossLength.Resolve(crossSize))
            item.cross = *v;
        else if (item.align == Align::Stretch)
            item.cross = crossSize - item.marginCrossStart - item.marginCrossEnd;
        else
            item.cross = row ? measured().y : measured().x;
        item.main = std::max(0.0f, item.main);
        item.cross = std::max(0.0f, item.cross);
        used += item.main + item.marginMainStart + item.marginMainEnd;
        totalGrow += std::max(0.0f, s.flexGrow);
        items.push_back(item);
    }

    float free = mainSize - used;
    // Two 50 px items with flexGrow 1 and 3 in a 300 px box share 200 px and end at 100 and 200.
    // The free space is then zeroed so that justifyContent does not spend it again.
    if (free > 0.0f && totalGrow > 0.0f) {
        for (Item& item : items) item.main += free * std::max(0.0f, item.element->style.flexGrow) / totalGrow;
        free = 0.0f;
    }
    float offset = 0.0f;
    float gap = 0.0f;
    // Free space may be negative when items overflow. With -40, Center starts 20 px before the
    // content box and FlexEnd 40 px before it.
    switch (e.style.justifyContent) {
        case Justify::FlexStart: break;
        case Justify::Center: offset = free * 0.5f; break;
        case Justify::FlexEnd: offset = free; break;
        case Justify::SpaceBetween:
            // Three items with 60 px free get gaps of 30. The test for more than one item avoids
            // dividing by zero; a lone item or an overflowing stack stays at the start.
            if (items.size() > 1 && free > 0.0f) gap = free / static_cast<float>(items.size() - 1);
            break;
    }

    float pos = mainStart + offset;
    for (const Item& item : items) {
        const float m = pos + item.marginMainStart;
        float c = crossStart + item.marginCrossStart;
        // Centres the item together with its margins: in a cross size of 100, an item of 40 with a
        // start margin of 10 begins at (100 - 40 - 10) / 2 + 10 = 35.
        if (item.align == Align::Center)
            c = crossStart + (crossSize - item.cross - item.marginCrossStart - item.marginCrossEnd) * 0.5f +
                item.marginCrossStart;
        else if (item.align == Align::FlexEnd)
            c = crossStart + crossSize - item.cross - item.marginCrossEnd;
        item.element->layout = row ? Rect{m, c, item.main, item.cross} : Rect{c, m, item.cross, item.main};
        pos = m + item.main + item.marginMainEnd + gap;
        // The recursion must follow the assignment above it, because the child derives its content
        // box from its own layout.
        LayoutChildren(*item.element);
    }

    for (auto& child : e.children_) {
        VisualElement& c = *child;
        if (c.display == DisplayStyle::None || c.style.position != PositionType::Absolute) continue;
        PlaceAbsolute(c, e.layout, content.min());
        LayoutChildren(c);
    }
}

// ---------------------------------------------------------------------------------------------
// Panel

Panel::Panel() = default;
Panel::~Panel() = default;

// Parks a tree instead of freeing it, since the code asking for the removal may be running inside
// one of its elements.
void Panel::Retire(std::unique_ptr<VisualElement> tree) {
    if (tree) retired_.push_back(std::move(tree));
}

// The menu and the pressed element refer to the old tree, so both are dropped first. Clearing the
// old root's panel_ makes panel() null there, so a callback still running in that tree cannot open
// a menu on this panel.
void Panel::SetRoot(std::unique_ptr<VisualElement> root) {
    CloseMenu();
    pressed_.reset();
    if (root_) {
        root_->panel_ = nullptr;
        Retire(std::move(root_));
    }
    root_ = std::move(root);
    if (root_) {
        root_->parent_ = nullptr;
        root_->panel_ = attached_ ? this : nullptr;
    }
    // Outside a dispatch nothing parked is in use and it is freed now; during one, ProcessPointer
    // does it at the end.
    if (!dispatching_) retired_.clear();
}

void Panel::SetAttached(bool attached) {
    attached_ = attached;
    if (root_) root_->panel_ = attached ? this : nullptr;
    if (!attached) {
        // The closed list stays in retired_ until the next dispatch ends or SetRoot runs outside
        // one.
        CloseMenu();
        pressed_.reset();
    }
}

void Panel::Layout() {
    if (root_) LayoutRoot(*root_, size_);
    if (menu_) {
        VisualElement* owner = menuOwner_.get();
        // The list cannot outlast its field's place on screen: it closes when the owner is
        // destroyed, hidden by itself or a parent, or moved out of this panel's tree.
        if (!owner || !owner->IsDisplayed() || owner->panel() != this) {
            CloseMenu();
        } else {
            PlaceMenu();
        }
    }
}

void Panel::PlaceMenu() {
    VisualElement* owner = menuOwner_.get();
    VisualElement* list = menu_->ElementAt(0);
    if (!owner || !list) return;
    const Rect anchor = owner->MenuAnchor();
    const glm::vec2 natural = Measure(*list);
    float top = owner->layout.yMax();
    // Flips above the field if the list overflows below and fits above. On a 960 px high panel, a
    // field from 900 to 920 with a 100 px list gives 1020 below, so the top becomes 800.
    if (top + natural.y > size_.y && owner->layout.y - natural.y >= 0.0f) top = owner->layout.y - natural.y;
    list->style.left = Length::Px(anchor.x);
    // If neither side fits, the list is shifted up to stay inside the panel; one taller than the
    // panel starts at 0 and overflows at the bottom.
    list->style.top = Length::Px(std::max(0.0f, std::min(top, size_.y - natural.y)));
    list->style.width = Length::Px(std::max(anchor.width, natural.x));
    LayoutRoot(*menu_, size_);
}

void Panel::OpenMenu(VisualElement& owner, const std::vector<std::string>& choices, int selected,
                     std::function<void(int)> onChoose) {
    CloseMenu();
    auto backdrop = std::make_unique<MenuBackdrop>();
    // The backdrop is the root of its own tree, so it needs the panel pointer itself for its click
    // handler to find the panel.
    backdrop->panel_ = this;
    auto* list = backdrop->Create<VisualElement>("DropdownMenuList");
    list->style.position = PositionType::Absolute;
    list->style.backgroundColor = {0.12f, 0.12f, 0.14f, 0.97f};
    list->style.padding = Edges::All(2.0f);
    // The list is not a descendant of the field, so inheritance cannot reach it; the field's
    // resolved font size and colour are copied over.
    list->style.fontSize = owner.ResolvedFontSize();
    list->style.color = owner.ResolvedColor();
    // One shared callable serves all entries, so handlers with state are not duplicated for each
    // choice.
    auto choose = std::make_shared<std::function<void(int)>>(std::move(onChoose));
    for (size_t i = 0; i < choices.size(); ++i) {
        const int index = static_cast<int>(i);
        list->Create<MenuItem>(choices[i], index == selected, [this, choose, index] {
            // Closing comes before the callback, so a menu that the callback opens is not closed
            // again here.
            CloseMenu();
            if (*choose) (*choose)(index);
        });
    }
    menu_ = std::move(backdrop);
    menuOwner_ = &owner;
    PlaceMenu();
}

void Panel::CloseMenu() {
    // Retired and not freed, because this is reached from the click handlers of the list's own
    // entries and backdrop.
    if (menu_) Retire(std::move(menu_));
    menuOwner_.reset();
}

namespace {

// Reverse pre-order: what is drawn last comes first.
void CollectPicked(VisualElement& e, glm::vec2 point, std::vector<VisualElement*>& out) {
    if (e.display == DisplayStyle::None) return;
    // Children are visited even when the point is outside this element, so those that overflow
    // their parent can still be picked.
    for (auto it = e.children().rbegin(); it != e.children().rend(); ++it) CollectPicked(**it, point, out);
    if (e.pickingMode == PickingMode::Position && e.layout.Contains(point)) out.push_back(&e);
}

void CollectDrawn(VisualElement& e, std::vector<VisualElement*>& out) {
    if (e.display == DisplayStyle::None) return;
    out.push_back(&e);
    for (auto& c : e.children()) CollectDrawn(*c, out);
}

}  // namespace

void Panel::PickAll(glm::vec2 point, std::vector<VisualElement*>& picked) {
    if (!attached_) return;
    Layout();
    // The menu goes first to keep the list topmost; its backdrop fills the panel and so precedes
    // every element of the root tree.
    if (menu_) CollectPicked(*menu_, point, picked);
    if (root_) CollectPicked(*root_, point, picked);
}

VisualElement* Panel::Pick(glm::vec2 point) {
    std::vector<VisualElement*> picked;
    PickAll(point, picked);
    return picked.empty() ? nullptr : picked.front();
}

std::vector<VisualElement*> Panel::ElementsInDrawOrder() {
    std::vector<VisualElement*> out;
    if (!attached_) return out;
    Layout();
    if (root_) CollectDrawn(*root_, out);
    if (menu_) CollectDrawn(*menu_, out);
    return out;
}

// Climbs from the topmost picked element alone. A label inside a button leads to the button, but a
// label lying over an unrelated button blocks it.
VisualElement* Panel::ClickTargetAt(glm::vec2 point) {
    for (VisualElement* e = Pick(point); e; e = e->parent_)
        if (e->HandlesClicks()) return e;
    return nullptr;
}

// Press, release and cancel are tested separately, so a tap that begins and ends within one sample
// still clicks. The counter, unlike a flag, keeps retired trees alive until the outermost of
// nested dispatches returns.
void Panel::ProcessPointer(const PointerSample& p) {
    if (!attached_) {
        pressed_.reset();
        return;
    }
    ++dispatching_;
    Layout();
    if (p.pressed) {
        pressed_.reset();
        VisualElement* target = ClickTargetAt(p.position);
        // A disabled target swallows the press: pressed_ stays empty, so the later drag and
        // release do nothing, and elements beneath are not tried.
        if (target && target->enabledInHierarchy()) {
            pressed_ = target;
            target->OnPointerDown(p.position);
        }
    } else if (p.held) {
        VisualElement* target = pressed_.get();
        if (target && target->enabledInHierarchy()) target->OnPointerDrag(p.position);
    }
    if (p.released) {
        VisualElement* target = pressed_.get();
        // Cleared before the click so that callbacks find no press in progress. The raw target
        // stays usable if finding the release target closes the menu, since closed trees are
        // parked during a dispatch.
        pressed_.reset();
        if (target && ClickTargetAt(p.position) == target && target->enabledInHierarchy()) target->OnClick();
    }
    if (p.canceled) pressed_.reset();
    --dispatching_;
    if (!dispatching_) retired_.clear();
}

// ---------------------------------------------------------------------------------------------
// UIDocument

void UIDocument::Awake() {
    // A tree set by code before Awake is kept, and sourceAsset is then not loaded.
    if (!sourceAsset.empty() && !rootVisualElement()) LoadLayout(sourceAsset);
}

bool UIDocument::LoadLayout(const std::string& resourcePath) {
    std::optional<LayoutAsset> asset = LayoutAsset::Load(resourcePath);
    if (!asset) {
        // A failed load also removes the tree shown before, so the old layout does not stay up as
        // if it were the requested one.
        SetRoot(nullptr);
        return false;
    }
    SetLayout(*asset);
    return true;
}

bool UIDocument::LoadLayoutFromString(std::string_view json, const std::string& sourceName) {
    std::optional<LayoutAsset> asset = LayoutAsset::Parse(json, sourceName);
    if (!asset) {
        SetRoot(nullptr);
        return false;
    }
    SetLayout(*asset);
    return true;
}

void UIDocument::SetLayout(const LayoutAsset& layout) { SetRoot(layout.Instantiate()); }

void UIDocument::SetRoot(std::unique_ptr<VisualElement> root) { panel_.SetRoot(std::move(root)); }

bool UIDocument::IsAttachedToPanel() const {
    const VisualElement* root = rootVisualElement();
    return root && root->panel() != nullptr;
}

namespace {
// NaN, infinity and anything below 1 fall back to 1, so the divisions by the scale below never
// meet zero.
float UsableScale(float scale) { return std::isfinite(scale) && scale >= 1.0f ? scale : 1.0f; }
}  // namespace

// Must run before layout so that changes of screen size or scale take effect. A 1080 by 1920
// screen at scale 2 gives a panel of 540 by 960.
void UIDocument::FitPanel() {
    const float s = UsableScale(panelScale);
    panel_.SetSize({static_cast<float>(world().screenWidth()) / s, static_cast<float>(world().screenHeight()) / s});
}

// The flip happens in screen pixels, before the scale: on a 1920 px high screen at scale 2, (100,
// 1900) becomes (50, 10). PanelToScreen reverses these steps in the opposite order.
glm::vec2 UIDocument::ScreenToPanel(glm::vec2 p) const {
    const float s = UsableScale(panelScale);
    return {p.x / s, (static_cast<float>(world().screenHeight()) - p.y) / s};
}

glm::vec2 UIDocument::PanelToScreen(glm::vec2 p) const {
    const float s = UsableScale(panelScale);
    return {p.x * s, static_cast<float>(world().screenHeight()) - p.y * s};
}

// The element must belong to this panel, or its rectangle is not refreshed here. The panel's
// bottom edge becomes the screen rect's y: top 10 and height 20 at scale 2 on a 1920 px screen
// give y 1920 - 60 = 1860 and height 40.
Rect UIDocument::ScreenRectOf(const VisualElement& element) {
    FitPanel();
    panel_.Layout();
    const Rect r = element.layout;
    const float s = UsableScale(panelScale);
    return {r.x * s, static_cast<float>(world().screenHeight()) - r.yMax() * s, r.width * s, r.height * s};
}

void UIDocument::PickAll(glm::vec2 panelPoint, std::vector<VisualElement*>& picked) {
    if (!IsAttachedToPanel()) return;
    FitPanel();
    panel_.PickAll(panelPoint, picked);
}

// Goes through this class's PickAll and not the panel's Pick, so the attachment check and the
// resize apply here too.
VisualElement* UIDocument::Pick(glm::vec2 panelPoint) {
    std::vector<VisualElement*> picked;
    PickAll(panelPoint, picked);
    return picked.empty() ? nullptr : picked.front();
}

// The panel is resized and the pointer converted before dispatch, because ProcessPointer lays out
// with the current size and compares positions in panel units.
void UIDocument::Update() {
    if (!IsAttachedToPanel()) return;
    FitPanel();
    PointerSample p = ReadPointer(world().input());
    p.position = ScreenToPanel(p.position);
    panel_.ProcessPointer(p);
}

}  // namespace engine
