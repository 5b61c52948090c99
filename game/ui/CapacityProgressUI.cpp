/*
 * Shows a count against a limit as text, a sliding bar and a fill colour. A new count is stored
 * first, then AnimateTo starts a task that slides the bar from where it stands, and ShowCapacityUI
 * reveals the panel and restarts its hide timer. A portal colour change takes another path and
 * sets an empty bar directly, without a slide. The slide and the hide timer each sit in a task
 * handle so that a newer one can stop the older, while the pulse at a full count runs on its own.
 */
#include "game/ui/CapacityProgressUI.h"

#include <algorithm>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/gameplay/portals/PortalController.h"

namespace game {

void CapacityProgressUI::Awake() {
    if (capacityPanel) {
        capacityPanel->SetActive(false);
        baseScale_ = capacityPanel->transform().localScale;
    }
    if (capacitySlider) {
        capacitySlider->SetMinValue(0.0f);
        capacitySlider->SetMaxValue(1.0f);
        capacitySlider->SetValueWithoutNotify(0.0f);
    }
    if (fillImage) fillImage->color = normalColor;
}

void CapacityProgressUI::Start() {
    if (auto* portal = world().FindFirstObjectOfType<PortalController>())
        portal->OnPortalColorChanged.Add(this, &CapacityProgressUI::OnPortalColorChanged);
}

void CapacityProgressUI::OnDestroy() {
    if (auto* portal = world().FindFirstObjectOfType<PortalController>())
        portal->OnPortalColorChanged.Remove(this, &CapacityProgressUI::OnPortalColorChanged);
}

void CapacityProgressUI::UpdateCapacity(int current, int max) {
    currentDinosaurs = current;
    maxCapacity = max;
    AnimateTo();
    ShowCapacityUI();
}

void CapacityProgressUI::IncrementCapacity() {
    // At 3 of 3 a further call does nothing: the panel is not shown and the hide timer is not
    // restarted. UpdateCapacity has no such limit and takes the count it is given.
    if (currentDinosaurs >= maxCapacity) return;
    ++currentDinosaurs;
    AnimateTo();
    ShowCapacityUI();
}

void CapacityProgressUI::ForceHide() {
    if (hideCoroutine.state) {
        StopTask(hideCoroutine);
        hideCoroutine = {};
    }
    if (capacityPanel) capacityPanel->SetActive(false);
    // The flag must fall with the panel, because ShowCapacityUI activates the panel only while the
    // flag is false.
    isVisible = false;
}

void CapacityProgressUI::OnPortalColorChanged(DinosaurColor) { ResetCapacity(); }

// The count returns to 0 even when the portal is not ready, but in that case the text, bar and
// panel keep what they show.
void CapacityProgressUI::ResetCapacity() {
    currentDinosaurs = 0;
    auto* portal = world().FindFirstObjectOfType<PortalController>();
    if (!portal || !portal->IsPortalReady()) return;  // the first stage: nothing to show before an arrival
    maxCapacity = portal->GetCurrentPortalCapacity();
    // A new stage starts empty: the bar with its count at once, not a full bar sliding down under "0/3".
    if (fillTask_.state) StopTask(fillTask_);
    // Left running, the old slide would go on writing its own values over the 0 set next.
    fillTask_ = {};
    if (capacitySlider) capacitySlider->SetValueWithoutNotify(0.0f);
    if (capacityText) capacityText->SetText("0/" + std::to_string(maxCapacity));
    if (fillImage) fillImage->color = normalColor;
    if (capacityPanel) capacityPanel->transform().localScale = baseScale_;
    ShowCapacityUI();
}

void CapacityProgressUI::AnimateTo() {
    // One animation at a time: two at once would each end on their own count and fight over the bar.
    if (fillTask_.state) StopTask(fillTask_);
    fillTask_ = StartTask(AnimateCapacityUpdate());
}

void CapacityProgressUI::ShowCapacityUI() {
    if (capacityPanel && !isVisible) {
        capacityPanel->SetActive(true);
        isVisible = true;
    }
    // Each call replaces the timer, so the delay counts from the latest one: with showDuration 2,
    // calls at 0 s and 1.5 s hide the panel at 3.5 s, not at 2 s.
    if (hideCoroutine.state) StopTask(hideCoroutine);
    hideCoroutine = StartTask(HideAfterDelay());
}

engine::Task CapacityProgressUI::AnimateCapacityUpdate() {
    const int current = currentDinosaurs;
    const int max = maxCapacity;
    // A max of 0 gives an empty bar instead of a division by zero.
    const float target = max > 0 ? static_cast<float>(current) / static_cast<float>(max) : 0.0f;
    if (capacityText) capacityText->SetText(std::to_string(current) + "/" + std::to_string(max));
    if (capacitySlider) {
        // Starting from the shown value keeps an interrupted slide from jumping. From 0.25 towards
        // 2 of 4 (0.5) over 0.3 s, the bar stands at 0.375 after 0.15 s.
        const float start = capacitySlider->value();
        float elapsed = 0.0f;
        while (elapsed < updateAnimationDuration) {
            elapsed += world().deltaTime();
            const float u = std::clamp(elapsed / updateAnimationDuration, 0.0f, 1.0f);
            if (capacitySlider) capacitySlider->SetValueWithoutNotify(start + u * (target - start));
            co_await engine::NextFrame();
        }
        if (capacitySlider) capacitySlider->SetValueWithoutNotify(target);
    }
    if (fillImage) fillImage->color = current < max ? normalColor : fullColor;
    // Being a separate task, the pulse survives AnimateTo stopping this one for a newer count, and
    // so still reaches its last line, which restores the resting scale.
    if (current >= max) StartTask(ShowCompletionFeedback());
}

engine::Task CapacityProgressUI::ShowCompletionFeedback() {
    if (!capacityPanel) co_return;
    constexpr float kPhase = 0.2f;
    const glm::vec3 base = baseScale_;
    const glm::vec3 peak = base * 1.2f;
    float elapsed = 0.0f;
    do {
        elapsed += world().deltaTime();
        if (capacityPanel) capacityPanel->transform().localScale = base + std::clamp(elapsed / kPhase, 0.0f, 1.0f) * (peak - base);
        co_await engine::NextFrame();
    } while (elapsed < kPhase);
    elapsed = 0.0f;
    do {
        elapsed += world().deltaTime();
        if (capacityPanel) capacityPanel->transform().localScale = peak + std::clamp(elapsed / kPhase, 0.0f, 1.0f) * (base - peak);
        co_await engine::NextFrame();
    } while (elapsed < kPhase);
    if (capacityPanel) capacityPanel->transform().localScale = base;
}

engine::Task CapacityProgressUI::HideAfterDelay() {
    co_await engine::Seconds(showDuration);
    if (capacityPanel && isVisible) {
        capacityPanel->SetActive(false);
        isVisible = false;
    }
}

}  // namespace game
