// ColorMatchFeedback: short texts that rise from a point of the scene, grow from nothing and fade —
// praise for a dinosaur of the portal's colour, a correction for one of another colour, and the
// coins a boarding earned. Each text is its own object with its own frame task, so several can be
// up at once.
//
// With a screen canvas the point is turned into its screen point and the text rises moveDistance
// pixels; on a world canvas it rises moveDistance scene units. An empty message list shows nothing.
//
// Texts never pile up into an unreadable heap: a new praise or correction takes the place of the
// one still rising, and coins shown while earlier coins are still up join them in one running total
// ("+15 Coins!" then "+30 Coins!").
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/World.h"
#include "game/data/Data.h"

namespace engine {
class Canvas;
}

namespace game {

// A curve through (time, value) keys with a tangent at each side of a key, evaluated as cubic
// Hermite pieces; flat tangents give the ease 3u² − 2u³ between two keys. Clamped outside the keys.
struct AnimationCurve {
    struct Key {
        float time = 0.0f;
        float value = 0.0f;
        float inTangent = 0.0f;
        float outTangent = 0.0f;
    };
    std::vector<Key> keys;

    static AnimationCurve EaseInOut(float time0, float value0, float time1, float value1);
    float Evaluate(float time) const;
};

class ColorMatchFeedback : public engine::Component {
public:
    ENGINE_TYPE(ColorMatchFeedback)

    // Per-scene settings.
    engine::Prefab feedbackPrefab;                  // optional template of one text
    engine::Ref<engine::GameObject> feedbackParent; // unset: the canvas
    engine::Ref<engine::Canvas> worldCanvas;        // unset: one is made
    float feedbackDuration = 1.5f;
    float moveDistance = 50.0f;
    AnimationCurve moveCurve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    AnimationCurve scaleCurve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    AnimationCurve alphaCurve = AnimationCurve::EaseInOut(0.0f, 1.0f, 1.0f, 0.0f);
    std::vector<std::string> successMessages{"Perfect!", "Great!", "Nice!", "Excellent!"};
    glm::vec4 successColor{0.0f, 1.0f, 0.0f, 1.0f};
    std::vector<std::string> incorrectMessages{"Wrong Color!", "Try Again!", "Not This One!"};
    glm::vec4 incorrectColor{1.0f, 0.0f, 0.0f, 1.0f};
    std::string coinsMessage = "+{0} Coins!";
    glm::vec4 coinsColor{1.0f, 0.92156863f, 0.015686275f, 1.0f};

    void Start() override;

    void ShowColorMatchFeedback(glm::vec3 worldPosition, bool isCorrect, DinosaurColor dinosaurColor, DinosaurColor portalColor);
    void ShowSuccessFeedback(glm::vec3 worldPosition, DinosaurColor color);
    void ShowIncorrectFeedback(glm::vec3 worldPosition, DinosaurColor dinosaurColor, DinosaurColor expectedColor);
    void ShowCoinsFeedback(glm::vec3 worldPosition, int coins);
    void ShowSequenceCompletedFeedback(glm::vec3 worldPosition);
    void ShowLevelCompletedFeedback(glm::vec3 worldPosition, int totalCoins);

    // "+{0} Coins!" with the amount in place of {0}.
    std::string FormatCoins(int coins) const;

private:
    engine::GameObject* ShowFeedback(glm::vec3 worldPosition, const std::string& message, glm::vec4 color, float scale);
    engine::Ref<engine::GameObject> praise_;   // the praise or correction still rising
    engine::Ref<engine::GameObject> coins_;    // the coins text still rising, and its total
    int coinsShown_ = 0;
    engine::GameObject* CreateFeedbackObject(const std::string& message, glm::vec4 color);
    void CreateWorldCanvas();
    engine::Task AnimateFeedback(engine::Ref<engine::GameObject> feedbackObj, float targetScale);
    engine::Task ShowLevelCompletedSequence(glm::vec3 worldPosition, int totalCoins);
};

}  // namespace game
