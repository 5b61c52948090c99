// A document UI layout file from outside: read, instantiated, laid out, picked and pressed.
//
// Properties:
//  - what the reader accepts instantiates into a tree, and laying it out twice gives the same rects;
//  - at every point tried, Pick gives PickAll's first element, and every element picked is
//    displayed, takes picks and holds the point in its rect;
//  - a press and release on each picked point (buttons, toggles, dropdown lists opening and
//    choosing) never breaks the tree: it lays out and picks again afterwards.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Document.h"
#include "fuzz/FuzzSupport.h"

using engine::VisualElement;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

namespace {

void Collect(VisualElement& e, std::vector<VisualElement*>& all) {
    all.push_back(&e);
    for (const auto& child : e.children()) Collect(*child, all);
}

std::vector<engine::Rect> Rects(VisualElement& root) {
    std::vector<VisualElement*> all;
    Collect(root, all);
    std::vector<engine::Rect> rects;
    for (VisualElement* e : all) rects.push_back(e->layout);
    return rects;
}

bool SameRects(const std::vector<engine::Rect>& a, const std::vector<engine::Rect>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // NaN never equals itself: compare bits of meaning, not values.
        const float pa[4] = {a[i].x, a[i].y, a[i].width, a[i].height};
        const float pb[4] = {b[i].x, b[i].y, b[i].width, b[i].height};
        for (int k = 0; k < 4; ++k)
            if (!(pa[k] == pb[k] || (pa[k] != pa[k] && pb[k] != pb[k]))) return false;
    }
    return true;
}

void CheckPicks(engine::Panel& panel, glm::vec2 point) {
    std::vector<VisualElement*> picked;
    panel.PickAll(point, picked);
    VisualElement* top = panel.Pick(point);
    fuzz::Check(top == (picked.empty() ? nullptr : picked.front()), "Pick is not PickAll's first element");
    for (VisualElement* e : picked) {
        fuzz::Check(e->IsDisplayed(), "an element that is not displayed was picked: " + e->name);
        fuzz::Check(e->pickingMode == engine::PickingMode::Position, "an element that ignores picks was picked: " + e->name);
        fuzz::Check(e->layout.Contains(point), "an element was picked outside its rect: " + e->name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto layout = engine::LayoutAsset::Parse(text, "Layouts/fuzz");
    if (!layout) return 0;
    std::unique_ptr<VisualElement> tree = layout->Instantiate();
    fuzz::Check(tree != nullptr, "an accepted layout instantiates into nothing");

    engine::Panel panel;
    panel.SetSize({540.0f, 960.0f});
    panel.SetRoot(std::move(tree));
    panel.SetAttached(true);
    panel.Layout();
    const std::vector<engine::Rect> first = Rects(*panel.root());
    panel.Layout();
    fuzz::Check(SameRects(first, Rects(*panel.root())), "laying out twice gives other rects");

    // A coarse grid over the panel, and the middle of every element.
    std::vector<glm::vec2> points;
    for (float y = 0.0f; y <= 960.0f; y += 120.0f)
        for (float x = 0.0f; x <= 540.0f; x += 90.0f) points.push_back({x, y});
    std::vector<VisualElement*> all;
    Collect(*panel.root(), all);
    for (VisualElement* e : all)
        if (points.size() < 256) points.push_back(e->layout.center());
    for (const glm::vec2 p : points) CheckPicks(panel, p);

    // Press and release where something takes it; the panel's points are already panel pixels.
    int presses = 0;
    for (const glm::vec2 p : points) {
        if (!panel.Pick(p) || ++presses > 16) continue;
        engine::PointerSample down;
        down.position = p;
        down.pressed = down.held = true;
        panel.ProcessPointer(down);
        engine::PointerSample up;
        up.position = p;
        up.released = true;
        panel.ProcessPointer(up);
        panel.Layout();
        CheckPicks(panel, p);
    }
    return 0;
}
