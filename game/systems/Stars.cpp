/*
 * Scores a win by the share of the clock left and keeps the best score per level; scoring never
 * touches the store, so a result counts only once Record gets it.
 */
#include "game/systems/Stars.h"

#include <algorithm>

#include "engine/Settings.h"

namespace game {

int Stars::ForTimeLeft(float timeLeft, float timeLimit, bool relaxedTimer) {
    if (relaxedTimer) return 1;
    if (!(timeLimit > 0.0f)) return 1;
    // Multiplying avoids a division: of 60 seconds, 30 left gives 60 >= 60 here, and 15 left gives
    // 60 >= 60 below.
    if (timeLeft * 2.0f >= timeLimit) return 3;
    if (timeLeft * 4.0f >= timeLimit) return 2;
    return 1;
}

std::string Stars::RuleFor(int stars, bool relaxedTimer) {
    if (relaxedTimer) return "Relaxed timer: 1 star at most";
    if (stars >= 3) return "Half the clock or more left: 3 stars";
    if (stars == 2) return "A quarter of the clock or more left: 2 stars";
    return "Less than a quarter of the clock left: 1 star";
}

std::string Stars::Key(int levelNumber) { return "Stars_" + std::to_string(levelNumber); }

int Stars::Best(int levelNumber) { return std::clamp(engine::Settings::GetInt(Key(levelNumber), 0), 0, MAX_STARS); }

int Stars::Record(int levelNumber, int stars) {
    stars = std::clamp(stars, 0, MAX_STARS);
    const int best = Best(levelNumber);
    // A tie also returns here, so only a new best is written and flushed.
    if (stars <= best) return best;
    engine::Settings::SetInt(Key(levelNumber), stars);
    engine::Settings::Save();
    return stars;
}

bool Stars::RelaxedTimer() { return engine::Settings::GetInt(RELAXED_TIMER_KEY, 0) != 0; }

}  // namespace game
