/*
 * Pops up short messages at a place in the world, which rise, scale and fade by curves and then
 * remove themselves. The public calls choose text, colour and size and pass them to ShowFeedback,
 * which builds the object, places it and starts AnimateFeedback on it. Match messages share one
 * slot, praise_, and boarding coins another, coins_, so a new message replaces the old one in its
 * slot. Sequence and level messages have no slot and run beside the rest. Start must come first,
 * since it provides the canvas and the parent for new messages.
 */
#include "game/ui/ColorMatchFeedback.h"

#include <algorithm>
#include <limits>

#include "engine/Camera.h"
#include "engine/Random.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace game {

AnimationCurve AnimationCurve::EaseInOut(float time0, float value0, float time1, float value1) {
    // Zero tangents make the curve leave the first key and reach the second one flat. From (0, 0)
    // to (1, 1) Evaluate gives 0.156 at 0.25 and 0.5 at 0.5.
    return AnimationCurve{{{time0, value0, 0.0f, 0.0f}, {time1, value1, 0.0f, 0.0f}}};
}

// Cubic Hermite interpolation between the two keys around the time. Keys must be in ascending time
// order; times outside them hold the first or last value, and an empty curve gives 0.
float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const Key& a = keys[i];
        const Key& b = keys[i + 1];
        if (time > b.time) continue;
        const float span = b.time - a.time;
        if (span <= 0.0f) return b.value;
        // Here the time is past a and not past b, so u runs from just above 0 to 1. Tangents are
        // slopes per unit of time, hence their factor of span below.
        const float u = (time - a.time) / span;
        const float u2 = u * u, u3 = u2 * u;
        return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * span * a.outTangent +
               (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * span * b.inTangent;
    }
    return keys.back().value;
}

void ColorMatchFeedback::Start() {
    if (!worldCanvas) CreateWorldCanvas();
    // Comes after the canvas is made, because that canvas is the default parent; a parent already
    // set is kept.
    if (!feedbackParent && worldCanvas) feedbackParent = &worldCanvas->gameObject();
}

void ColorMatchFeedback::CreateWorldCanvas() {
    engine::GameObject* o = world().CreateObject("Color Match Feedback Canvas");
    auto* canvas = o->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::WorldSpace;
    canvas->referenceResolution = {1920.0f, 1080.0f};
    worldCanvas = canvas;
}

void ColorMatchFeedback::ShowColorMatchFeedback(glm::vec3 worldPosition, bool isCorrect, DinosaurColor dinosaurColor,
                                                DinosaurColor portalColor) {
    if (isCorrect)
        ShowSuccessFeedback(worldPosition, dinosaurColor);
    else
        ShowIncorrectFeedback(worldPosition, dinosaurColor, portalColor);
}

void ColorMatchFeedback::ShowSuccessFeedback(glm::vec3 worldPosition, DinosaurColor) {
    if (successMessages.empty()) return;  // nothing to say
    const int pick = engine::Random::Range(0, static_cast<int>(successMessages.size()));
    // The slot is shared with the incorrect messages, so a quick run of matches shows one verdict
    // at a time. The destroyed message's animation ends by itself when it finds its object gone.
    if (praise_) world().Destroy(praise_.get());
    praise_ = ShowFeedback(worldPosition, successMessages[static_cast<size_t>(pick)], successColor, 1.2f);
}

void ColorMatchFeedback::ShowIncorrectFeedback(glm::vec3 worldPosition, DinosaurColor, DinosaurColor) {
    if (incorrectMessages.empty()) return;
    const int pick = engine::Random::Range(0, static_cast<int>(incorrectMessages.size()));
    if (praise_) world().Destroy(praise_.get());
    praise_ = ShowFeedback(worldPosition, incorrectMessages[static_cast<size_t>(pick)], incorrectColor, 1.0f);
}

std::string ColorMatchFeedback::FormatCoins(int coins) const {
    std::string text = coinsMessage;
    const std::string amount = std::to_string(coins);
    // The search resumes behind the inserted number, so every placeholder is replaced once. In
    // "+{0}" with 15 the match is at 1 and the search goes on from 3. A text without a placeholder
    // comes back unchanged.
    for (size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + amount.size()))
        text.replace(at, 3, amount);
    return text;
}

void ColorMatchFeedback::ShowCoinsFeedback(glm::vec3 worldPosition, int coins) {
    // Coins still on show: one running total, shown afresh, rather than a second text over the first.
    if (coins_ && !coins_->IsPendingDestroy()) {
        // With 5 on show, 3 more give 8. The room left is worked out by subtraction, since adding
        // first could overflow: with 2147483640 shown there is room for 7, so 10 more give the int
        // maximum. The test for a positive total keeps that subtraction itself in range.
        coins = coinsShown_ > 0 && coins > std::numeric_limits<int>::max() - coinsShown_ ? std::numeric_limits<int>::max()
                                                                                          : coinsShown_ + coins;
        world().Destroy(coins_.get());
    }
    // Never reset when the text fades; it is read only while coins_ is still on show, so the next
    // text after a gap starts from its own amount.
    coinsShown_ = coins;
    coins_ = ShowFeedback(worldPosition, FormatCoins(coins), coinsColor, 1.1f);
}

void ColorMatchFeedback::ShowSequenceCompletedFeedback(glm::vec3 worldPosition) {
    ShowFeedback(worldPosition, "Sequence Complete!", {0.0f, 1.0f, 1.0f, 1.0f}, 1.5f);
}

void ColorMatchFeedback::ShowLevelCompletedFeedback(glm::vec3 worldPosition, int totalCoins) {
    // A task, because the second text follows half a second after the first.
    StartTask(ShowLevelCompletedSequence(worldPosition, totalCoins));
}

engine::Task ColorMatchFeedback::ShowLevelCompletedSequence(glm::vec3 worldPosition, int totalCoins) {
    ShowFeedback(worldPosition, "Level Complete!", {1.0f, 0.84f, 0.0f, 1.0f}, 2.0f);
    co_await engine::Seconds(0.5f);
    // The level's whole total, on its own: not added to a boarding's coins still on show.
    ShowFeedback(worldPosition + glm::vec3(100.0f, 0.0f, 0.0f), FormatCoins(totalCoins), coinsColor, 1.1f);
}

engine::GameObject* ColorMatchFeedback::ShowFeedback(glm::vec3 worldPosition, const std::string& message, glm::vec4 color,
                                                    float scale) {
    engine::GameObject* feedbackObj = CreateFeedbackObject(message, color);
    if (!feedbackObj) return nullptr;
    glm::vec3 at = worldPosition;
    if (worldCanvas && worldCanvas->IsScreenSpace()) {
        if (engine::Camera* camera = engine::Camera::main()) {
            // On a screen-space canvas the message needs screen coordinates, and the depth is
            // dropped. A world-space canvas uses the world position as it is.
            const glm::vec3 p = camera->WorldToScreenPoint(worldPosition);
            at = {p.x, p.y, 0.0f};
        }
    }
    // The position must be set before the animation starts, as AnimateFeedback reads it as the
    // starting point of the rise.
    feedbackObj->transform().SetPosition(at);
    StartTask(AnimateFeedback(feedbackObj, scale));
    return feedbackObj;
}

engine::GameObject* ColorMatchFeedback::CreateFeedbackObject(const std::string& message, glm::vec4 color) {
    engine::GameObject* parent = feedbackParent.get();
    if (feedbackPrefab) {
        engine::GameObject* o = world().Instantiate(feedbackPrefab, parent);
        if (!o) return nullptr;
        // A prefab without a text is still returned and animated, only without the message.
        if (auto* text = o->GetComponentInChildren<engine::Text>(true)) {
            text->SetText(message);
            text->color = color;
        }
        return o;
    }
    engine::GameObject* o = world().CreateObject("Feedback Text", parent);
    auto* rect = o->AddComponent<engine::RectTransform>();
    rect->sizeDelta = {320.0f, 60.0f};
    auto* text = o->AddComponent<engine::Text>();
    text->SetText(message);
    text->fontSize = 24.0f;
    text->bold = true;
    text->alignment = engine::TextAnchor::MiddleCenter;
    // Keeps the message from catching clicks meant for what lies beneath it.
    text->raycastTarget = false;
    // The message's colour at the top of each letter, white at its foot.
    text->color = glm::vec4(1.0f);
    text->enableVertexGradient = true;
    text->gradientTop = color;
    text->gradientBottom = glm::vec4(1.0f);
    return o;
}

// Holds a Ref, not a bare pointer, because a newer message may destroy the object while this task
// waits for a frame; each pass checks it again. A feedbackDuration of 0 skips the loop, and so the
// division, and destroys the object at once.
engine::Task ColorMatchFeedback::AnimateFeedback(engine::Ref<engine::GameObject> feedbackObj, float targetScale) {
    if (!feedbackObj) co_return;
    const glm::vec3 start = feedbackObj->transform().position();
    const glm::vec3 end = start + glm::vec3(0.0f, moveDistance, 0.0f);
    const glm::vec3 endScale(targetScale);
    auto* group = feedbackObj->GetComponent<engine::CanvasGroup>();
    if (!group) group = feedbackObj->AddComponent<engine::CanvasGroup>();
    engine::Ref<engine::CanvasGroup> groupRef(group);
    float elapsed = 0.0f;
    while (elapsed < feedbackDuration) {
        if (!feedbackObj) co_return;
        const float u = elapsed / feedbackDuration;
        // Movement and scale are clamped to 0 to 1, so a curve that overshoots is cut off at the
        // end point or full size; alpha is passed on as the curve gives it.
        feedbackObj->transform().SetPosition(start + (end - start) * std::clamp(moveCurve.Evaluate(u), 0.0f, 1.0f));
        feedbackObj->transform().localScale = endScale * std::clamp(scaleCurve.Evaluate(u), 0.0f, 1.0f);
        if (groupRef) groupRef->alpha = alphaCurve.Evaluate(u);
        elapsed += world().deltaTime();
        co_await engine::NextFrame();
    }
    if (feedbackObj) world().Destroy(feedbackObj.get());
}

}  // namespace game
