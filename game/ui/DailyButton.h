// The main menu's Daily button: today's level, and under its name the streak of days won.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/World.h"

namespace game {

// "Streak: 3 days", "Streak: 1 day", "Play a day to start a streak"; " · won today" once today is won.
std::string DailyStreakText(int streak, bool wonToday);

// The button on `canvas`, its bottom at `position` from the canvas's bottom.
engine::GameObject* BuildDailyButton(engine::World& world, engine::GameObject* canvas, glm::vec2 position);

}  // namespace game
