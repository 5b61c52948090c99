/*
 * Derives a control's interaction state and tint, fires button clicks and keeps a slider's value,
 * range and visuals in step. A Selectable registers itself with its target graphic, which then
 * asks for CurrentColor whenever it needs its tint, so no colour is pushed on a state change.
 * Slider changes after Awake all pass through Set, which clamps, stores, moves the fill and
 * handle, and only then notifies.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

namespace engine {

// ---------------------------------------------------------------------------------------------
// Selectable

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::IsInteractable(gameObject());
}

// The order is the priority: a control that cannot be used shows Disabled even while pressed, and
// Pressed wins over Highlighted.
SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (IsPressed()) return SelectionState::Pressed;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

glm::vec4 Selectable::CurrentColor() const {
    glm::vec4 c = colors.normalColor;
    switch (currentSelectionState()) {
        case SelectionState::Normal: break;
        case SelectionState::Highlighted: c = colors.highlightedColor; break;
        case SelectionState::Pressed: c = colors.pressedColor; break;
        case SelectionState::Disabled: c = colors.disabledColor; break;
    }
    return glm::clamp(c * colors.colorMultiplier, glm::vec4(0.0f), glm::vec4(1.0f));
}

// A target assigned beforehand is kept; otherwise a Graphic on the same object is taken, if there
// is one.
void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    ClaimTargetGraphic();
}

// A graphic holds a single tint source, so the last Selectable to claim it wins.
void Selectable::ClaimTargetGraphic() {
    if (Graphic* g = targetGraphic.get()) g->tintSource_ = this;
}

// Forgets the pointer, so a control enabled again does not come back pressed or highlighted.
void Selectable::OnDisable() {
    pointerDown_ = false;
    pointerInside_ = false;
}

// ---------------------------------------------------------------------------------------------
// Button

void Button::OnPointerUp(glm::vec2, bool releasedOver) {
    // Interactability is tested at release, so a button disabled during the press does not click.
    if (releasedOver && IsInteractable()) onClick.Invoke();
}

// ---------------------------------------------------------------------------------------------
// Slider

void Slider::Awake() {
    Selectable::Awake();
    value_ = Clamp(value_);
    UpdateVisuals();
}

float Slider::Clamp(float v) const {
    // std::clamp needs lo <= hi, and min_ may lie above max_.
    const float lo = std::min(min_, max_);
    const float hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers_) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    if (std::isnan(v)) return;
    const float next = Clamp(v);
    const bool changed = next != value_;
    value_ = next;
    // Runs even if the value is unchanged, since a new range moves the handle: value 5 in 0..10
    // sits at 0.5, in 0..20 at 0.25.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
    min_ = v;
    Set(value_, true);
}

void Slider::SetMaxValue(float v) {
    max_ = v;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    // Avoids dividing by zero. A reversed range still works: 7.5 between min 10 and max 0 gives
    // -2.5 / -10 = 0.25.
    if (max_ == min_) return 0.0f;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) { SetValue(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::SetFromPoint(glm::vec2 p) {
    const Rect r = GetScreenRect();
    float t = 0.0f;
    switch (direction) {
        case SliderDirection::LeftToRight: t = r.width > 0 ? (p.x - r.x) / r.width : 0.0f; break;
        // With x = 100 and width 200, a point at 150 gives (300 - 150) / 200 = 0.75. A rect
        // without extent gives 0, the minimum.
        case SliderDirection::RightToLeft: t = r.width > 0 ? (r.xMax() - p.x) / r.width : 0.0f; break;
        case SliderDirection::BottomToTop: t = r.height > 0 ? (p.y - r.y) / r.height : 0.0f; break;
        case SliderDirection::TopToBottom: t = r.height > 0 ? (r.yMax() - p.y) / r.height : 0.0f; break;
    }
    SetNormalizedValue(t);
}

void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const int axis = horizontal ? 0 : 1;
    // Only the slide axis changes; the other spans 0 to 1. At t = 0.25 reversed, the fill covers
    // 0.75 to 1 and the handle sits at 0.75.
    if (RectTransform* fill = fillRect.get()) {
        glm::vec2 lo(0.0f), hi(1.0f);
        if (reversed)
            lo[axis] = 1.0f - t;
        else
            hi[axis] = t;
        fill->anchorMin = lo;
        fill->anchorMax = hi;
    }
    if (RectTransform* handle = handleRect.get()) {
        glm::vec2 lo(0.0f), hi(1.0f);
        lo[axis] = hi[axis] = reversed ? 1.0f - t : t;
        handle->anchorMin = lo;
        handle->anchorMax = hi;
    }
}

}  // namespace engine
