// Canvas UI controls: Selectable (base), Button and Slider.
//
// Contract:
//  - The EventSystem (EventSystem.h) feeds the pointer to the topmost control under it; controls never
//    read Input themselves.
//  - IsInteractable: `interactable`, the component active and enabled, and every CanvasGroup up the
//    chain interactable. A control that is not interactable still blocks clicks to what lies under it.
//  - State colours: Disabled when not interactable, Pressed while the pointer that went down on the
//    control is still over it, Highlighted while the mouse hovers over it, Normal otherwise.
//    CurrentColor() is that state's colour × colorMultiplier; the target graphic's DrawColor
//    multiplies it in (targetGraphic defaults to a Graphic on the control's own object).
//  - Button: onClick fires when a press and its release are both over the button and it is
//    interactable at the release.
//  - Slider: value stays within [minValue, maxValue] (rounded with wholeNumbers); onValueChanged fires
//    only when the value actually changes, never from SetValueWithoutNotify. Pressing on the slider
//    jumps to the pointer and dragging follows it along `direction` across the slider's own rect.
//    fillRect and handleRect, when set, get their anchors moved to show the value.
#pragma once

#include <glm/glm.hpp>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

struct ColorBlock {
    glm::vec4 normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
};

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

class Selectable : public Component {
public:
    ENGINE_TYPE(Selectable)

    bool interactable = true;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;

    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    glm::vec4 CurrentColor() const;
    bool IsPressed() const { return pointerDown_ && pointerInside_; }
    Rect GetScreenRect() const { return RectTransform::ScreenRectOf(gameObject()); }

    void Awake() override;
    void Start() override { ClaimTargetGraphic(); }
    void Update() override { ClaimTargetGraphic(); }
    void OnDisable() override;

protected:
    friend class EventSystem;
    virtual void OnPointerDown(glm::vec2) {}
    virtual void OnDrag(glm::vec2) {}
    virtual void OnPointerUp(glm::vec2, bool /*releasedOver*/) {}

private:
    void ClaimTargetGraphic();
    bool pointerDown_ = false;
    bool pointerInside_ = false;
};

class Button : public Selectable {
public:
    ENGINE_TYPE(Button)

    Event<> onClick;

protected:
    void OnPointerUp(glm::vec2, bool releasedOver) override;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
public:
    ENGINE_TYPE(Slider)

    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;    // stretched from the start to the value
    Ref<RectTransform> handleRect;  // anchored at the value
    Event<float> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetMinValue(float value);   // the value is clamped again (and reported when that changes it)
    void SetMaxValue(float value);
    void SetWholeNumbers(bool value);

    float value() const { return value_; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float normalizedValue() const;
    void SetNormalizedValue(float value);

    void Awake() override;

protected:
    void OnPointerDown(glm::vec2 screenPoint) override { SetFromPoint(screenPoint); }
    void OnDrag(glm::vec2 screenPoint) override { SetFromPoint(screenPoint); }

private:
    void Set(float value, bool notify);
    float Clamp(float value) const;
    void SetFromPoint(glm::vec2 screenPoint);
    void UpdateVisuals();

    float min_ = 0.0f;
    float max_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
};

}  // namespace engine
