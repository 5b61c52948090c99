/*
 * Builds the main menu button for the daily level and words the streak line under its name. The
 * streak and today's result are read once, when the button is built.
 */
#include "game/ui/DailyButton.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/DailyPlay.h"
#include "game/core/GameManager.h"
#include "game/templates/PlayTemplates.h"

namespace game {

// A streak of zero or less gets the prompt instead of a count, and the won-today ending joins
// either wording: 1 and true give "Streak: 1 day · won today".
std::string DailyStreakText(int streak, bool wonToday) {
    std::string text = streak <= 0 ? std::string("Win a day to start a streak")
                                   : "Streak: " + std::to_string(streak) + (streak == 1 ? " day" : " days");
    if (wonToday) text += " \u00b7 won today";
    return text;
}

engine::GameObject* BuildDailyButton(engine::World& world, engine::GameObject* canvas, glm::vec2 position) {
    engine::Button* button = ui::Button(world, canvas, "DailyButton", ui::kBottom, position, {300, 76}, "Daily level",
                                        glm::vec4(0.62f, 0.42f, 0.85f, 1.0f), 30.0f);
    if (engine::GameObject* label = button->gameObject().FindChild("Label"))
        label->GetComponent<engine::RectTransform>()->Stretch({0, 26}, {0, 0});  // the name above, the streak below
    const std::string today = DailyPlay::Today();
    const bool wonToday = DailyPlay::BestStars(today) > 0;
    engine::Text* streak = ui::Label(world, &button->gameObject(), "DailyStreak", ui::kBottom, {0, 4}, {290, 28},
                                     DailyStreakText(DailyPlay::Streak(today), wonToday), 20.0f, glm::vec4(1.0f), true);
    // The label lies over the button, so it lets taps pass through to it.
    streak->raycastTarget = false;
    button->interactable = DailyPlay::HasMaker();
    // The click handler keeps a Ref and tests it, as the label may be gone by the time of a tap.
    engine::Ref<engine::Text> streakRef(streak);
    button->onClick.Add([streakRef] {
        GameManager* manager = GameManager::Instance();
        if (!manager || manager->StartDaily()) return;
        if (streakRef) streakRef->SetText("No daily level today, sorry");
    });
    return &button->gameObject();
}

}  // namespace game
