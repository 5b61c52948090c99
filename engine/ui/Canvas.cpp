/*
 * Works out where UI objects sit and how parent groups affect them. Layout runs through
 * RectTransform::LocalRectOf, which climbs the parents towards a canvas, writes each Transform on
 * the way back down and returns the object's rect. Screen rects and world corners call it first,
 * because the matrices they read are current only after that pass. ScreenRectOf then maps the rect
 * with LocalToCanvasSpace, which takes the scale from the canvas. The Transform and the stored
 * anchored position hold the same fact twice, and Sync decides which one changed last. The
 * CanvasGroup queries leave layout alone and just combine values up the parent chain.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/World.h"

namespace engine {

namespace {

constexpr Rect kDefaultRect{-50.0f, -50.0f, 100.0f, 100.0f};

glm::vec2 ScreenSize(const Component& c) {
    const World& w = c.world();
    return {static_cast<float>(w.screenWidth()), static_cast<float>(w.screenHeight())};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Canvas

float Canvas::scaleFactor() const {
    // Settings that cannot give a usable factor fall back to 1, which keeps rect() from dividing
    // by a zero constant factor or reference size.
    if (!IsScreenSpace()) return 1.0f;
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScaleFactor > 0.0f ? constantScaleFactor : 1.0f;
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    const glm::vec2 screen = ScreenSize(*this);
    const glm::vec2 ratio = screen / referenceResolution;
    if (screenMatch == CanvasScreenMatch::Expand) return std::min(ratio.x, ratio.y);
    if (screenMatch == CanvasScreenMatch::Shrink) return std::max(ratio.x, ratio.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms treats doubling and halving alike. On a 540 × 3840 screen the ratios are
    // 1 and 4, so match 0.5 gives 2^1 = 2, where a plain average would give 2.5.
    const float logW = std::log2(screen.x / referenceResolution.x);
    const float logH = std::log2(screen.y / referenceResolution.y);
    return std::exp2(logW + (logH - logW) * match);
}

Rect Canvas::rect() const {
    glm::vec2 size, pivot{0.5f};
    if (IsScreenSpace()) {
        // A 1080 × 2400 screen at factor 2 gives 540 × 1200 units, so with the centred pivot the
        // rect starts at (-270, -600).
        size = ScreenSize(*this) / scaleFactor();
    } else if (auto* rt = GetComponent<RectTransform>()) {
        size = rt->sizeDelta;
        pivot = rt->pivot;
    } else {
        return kDefaultRect;
    }
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// The canvas origin is the screen centre. With that same screen and factor, (-270, -600) maps to
// (540 - 540, 1200 - 1200), the bottom-left pixel corner.
glm::vec2 Canvas::CanvasToScreen(glm::vec2 p) const { return ScreenSize(*this) * 0.5f + p * scaleFactor(); }

glm::vec3 Canvas::CanvasToWorld(glm::vec2 p) const { return transform().TransformPoint(glm::vec3(p, 0.0f)); }

void Canvas::SyncTransform() const {
    // A canvas under a parent is left where it is: the values below are screen coordinates and
    // would be wrong as a position relative to a parent.
    if (!IsScreenSpace() || gameObject().parent()) return;
    Transform& t = transform();
    const float s = scaleFactor();
    t.localPosition = glm::vec3(ScreenSize(*this) * 0.5f, 0.0f);
    t.localRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    t.localScale = glm::vec3(s, s, 1.0f);
}

std::vector<Canvas*> Canvas::SortedCanvases(const World& world) {
    std::vector<Canvas*> out;
    for (Canvas* c : world.FindObjectsOfType<Canvas>())
        if (c->enabled()) out.push_back(c);
    // The sort must be stable, so that canvases with equal sortingOrder keep the order in which
    // the world listed them.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

std::vector<GameObject*> Canvas::ObjectsInDrawOrder() const {
    std::vector<GameObject*> out;
    // Checked once for the whole chain above; below this object activeSelf is enough, since the
    // walk skips inactive children.
    if (!gameObject().activeInHierarchy()) return out;
    auto visit = [&](auto&& self, GameObject* o) -> void {
        out.push_back(o);
        for (GameObject* child : o->children()) {
            if (!child->activeSelf() || child->IsPendingDestroy()) continue;
            if (child->GetComponent<Canvas>()) continue;  // a canvas of its own
            self(self, child);
        }
    };
    visit(visit, &gameObject());
    return out;
}

// ---------------------------------------------------------------------------------------------
// RectTransform

glm::vec2 RectTransform::AnchorReference(const Rect& parent) const {
    // With anchors (0, 0) to (1, 0) and pivot (0.5, 0) the anchor is (0.5, 0), the middle of the
    // parent's bottom edge.
    const glm::vec2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
    return parent.min() + parent.size() * anchor;
}

// Calling LocalRectOf on the parent also places the parent, so ancestors are up to date before the
// child reads their rect.
Rect RectTransform::ParentRect() const {
    const GameObject* parent = gameObject().parent();
    return parent ? LocalRectOf(*parent) : Rect{};
}

// Compares the Transform with the last position written here. A difference means an outside move,
// which becomes the new anchored position; otherwise a changed reference just shifts the
// Transform. The z coordinate is left alone.
void RectTransform::Sync(glm::vec2 reference) const {
    Transform& t = transform();
    const glm::vec2 local(t.localPosition.x, t.localPosition.y);
    // Someone moved the Transform since we last placed it: that is the new anchored position.
    if (local != lastLocalPosition_) anchoredPosition_ = local - reference;
    const glm::vec2 placed = reference + anchoredPosition_;
    t.localPosition.x = placed.x;
    t.localPosition.y = placed.y;
    lastLocalPosition_ = placed;
}

glm::vec2 RectTransform::anchoredPosition() const {
    (void)LocalRectOf(gameObject());
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(glm::vec2 position) {
    const Rect parent = ParentRect();
    anchoredPosition_ = position;
    // Without this, Sync could take a pending Transform move for the newer value and overwrite the
    // position just set.
    lastLocalPosition_ = glm::vec2(transform().localPosition);  // not an outside move
    Sync(AnchorReference(parent));
}

glm::vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta * pivot; }
glm::vec2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta * (glm::vec2(1.0f) - pivot); }

void RectTransform::SetOffsets(glm::vec2 lo, glm::vec2 hi) {
    sizeDelta = hi - lo;
    // Inverts offsetMin. Insets of 10 on each side give lo 10, hi -10, sizeDelta -20 and, at pivot
    // 0.5, position 0.
    SetAnchoredPosition(lo + sizeDelta * pivot);
}

void RectTransform::Stretch(glm::vec2 insetMin, glm::vec2 insetMax) {
    // The anchors must be set before SetOffsets, which computes the anchor reference from them.
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    SetOffsets(insetMin, -insetMax);
}

Rect RectTransform::rect() const { return LocalRectOf(gameObject()); }

Rect RectTransform::GetScreenRect() const { return ScreenRectOf(gameObject()); }

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
    // Taken before any TransformPoint call, because computing the rect also updates the
    // transforms.
    const Rect r = rect();
    const Transform& t = transform();
    return {t.TransformPoint({r.xMin(), r.yMin(), 0.0f}), t.TransformPoint({r.xMin(), r.yMax(), 0.0f}),
            t.TransformPoint({r.xMax(), r.yMax(), 0.0f}), t.TransformPoint({r.xMax(), r.yMin(), 0.0f})};
}

Rect RectTransform::LocalRectOf(const GameObject& object) {
    // A Canvas takes precedence over a RectTransform on the same object and ends the climb.
    if (auto* canvas = object.GetComponent<Canvas>()) {
        canvas->SyncTransform();
        return canvas->rect();
    }
    const auto* rt = object.GetComponent<RectTransform>();
    if (!rt) return kDefaultRect;
    const Rect parent = rt->ParentRect();
    // A parent 540 wide with anchors 0 to 1 and sizeDelta -20 gives 520.
    const glm::vec2 size = parent.size() * (rt->anchorMax - rt->anchorMin) + rt->sizeDelta;
    rt->Sync(rt->AnchorReference(parent));
    return {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
}

glm::mat4 RectTransform::LocalToCanvasSpace(const GameObject& object) {
    const glm::mat4 world = object.transform().localToWorldMatrix();
    const Canvas* canvas = CanvasOf(object);
    if (!canvas) return world;
    // Removes the canvas's own placement, leaving the object relative to the canvas. For screen
    // space the scale and centre are then applied afresh, so the result does not depend on where
    // the canvas Transform stands.
    const glm::mat4 toCanvas = canvas->transform().worldToLocalMatrix() * world;
    if (!canvas->IsScreenSpace()) return toCanvas;
    const float s = canvas->scaleFactor();
    const glm::vec2 centre = ScreenSize(*canvas) * 0.5f;
    glm::mat4 toScreen = glm::translate(glm::mat4(1.0f), glm::vec3(centre, 0.0f));
    toScreen = glm::scale(toScreen, glm::vec3(s, s, 1.0f));
    return toScreen * toCanvas;
}

Rect RectTransform::MapRect(const glm::mat4& m, const Rect& r) {
    // All four corners are needed because rotation can make any of them the extreme one: a 100 ×
    // 100 square turned by 45 degrees needs a box about 141 wide.
    const glm::vec2 corners[4] = {r.min(), {r.xMin(), r.yMax()}, r.max(), {r.xMax(), r.yMin()}};
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (const glm::vec2& c : corners) {
        const glm::vec2 p(m * glm::vec4(c, 0.0f, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Rect::FromMinMax(lo, hi);
}

Rect RectTransform::ScreenRectOf(const GameObject& object) {
    const Rect local = LocalRectOf(object);  // places the chain first
    return MapRect(LocalToCanvasSpace(object), local);
}

// ---------------------------------------------------------------------------------------------
// CanvasGroup

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    // Nested groups of 0.5 and 0.5 give 0.25. Each alpha is clamped first, so a value above 1
    // cannot make up for a faded parent.
    float alpha = 1.0f;
    for (const GameObject* o = &object; o; o = o->parent())
        for (const CanvasGroup* g : o->GetComponents<CanvasGroup>())
            if (g->enabled()) alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    return alpha;
}

bool CanvasGroup::IsInteractable(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        for (const CanvasGroup* g : o->GetComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

bool CanvasGroup::BlocksRaycasts(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        for (const CanvasGroup* g : o->GetComponents<CanvasGroup>())
            if (g->enabled() && !g->blocksRaycasts) return false;
    return true;
}

Canvas* CanvasOf(const GameObject& object) {
    // The search starts at the object itself, so an object holding a Canvas belongs to that canvas
    // and not to one above it.
    for (const GameObject* o = &object; o; o = o->parent())
        if (auto* c = o->GetComponent<Canvas>()) return c;
    return nullptr;
}

}  // namespace engine
