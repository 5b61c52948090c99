// CapacityProgressUI: how full the current portal stage is — "current/max", a bar, and a fill that
// turns from normalColor to fullColor when the stage is full. Every count the level controller
// forwards and every new stage shows the panel; a full stage pulses it once; it hides showDuration
// seconds after the last change.
//
// The pulse grows from the panel's resting size, taken once at creation: two full counts close
// together (3/3 then 4/3) would otherwise start the second pulse from an enlarged panel and leave
// it enlarged for good.
#pragma once

#include <glm/glm.hpp>

#include "engine/World.h"
#include "game/data/Data.h"

namespace engine {
class Text;
class Slider;
class Image;
}  // namespace engine

namespace game {

class CapacityProgressUI : public engine::Component {
public:
    ENGINE_TYPE(CapacityProgressUI)

    // Per-scene settings; every one may be left unset.
    engine::Ref<engine::Text> capacityText;
    engine::Ref<engine::Slider> capacitySlider;
    engine::Ref<engine::Image> fillImage;
    engine::Ref<engine::GameObject> capacityPanel;
    glm::vec4 normalColor{0.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 fullColor{0.0f, 1.0f, 0.0f, 1.0f};
    float updateAnimationDuration = 0.3f;
    float showDuration = 2.0f;

    int currentDinosaurs = 0;
    int maxCapacity = 0;
    bool isVisible = false;
    engine::TaskHandle hideCoroutine;
    engine::TaskHandle fillTask_;   // the one bar animation under way: a newer count replaces it

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void UpdateCapacity(int current, int max);
    void IncrementCapacity();
    void ForceShow() { ShowCapacityUI(); }
    void ForceHide();
    void OnPortalColorChanged(DinosaurColor color);

    // The panel's resting scale, the pulse's start and end.
    glm::vec3 BaseScale() const { return baseScale_; }

private:
    void ResetCapacity();
    void ShowCapacityUI();
    engine::Task AnimateCapacityUpdate();
    void AnimateTo();
    engine::Task ShowCompletionFeedback();
    engine::Task HideAfterDelay();

    glm::vec3 baseScale_{1.0f};
};

}  // namespace game
