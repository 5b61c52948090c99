// Stars: how well a level was won, from the seconds left on its clock, and the best kept per level.
//
// Three stars with half the time limit or more left, two with a quarter or more, one otherwise.
// A relaxed timer (the countdown at half speed) never earns more than one. The best of each level
// lives in the settings store under "Stars_<N>" (0 when never won); a worse win never lowers it.
#pragma once

#include <string>

namespace game {

struct Stars {
    static constexpr const char* RELAXED_TIMER_KEY = "RelaxedTimer";
    static constexpr int MAX_STARS = 3;

    // Stars for a win with `timeLeft` of `timeLimit` seconds left (1..3).
    static int ForTimeLeft(float timeLeft, float timeLimit, bool relaxedTimer);
    // The rule that gave a win its stars, for the player: "Half the clock or more left: 3 stars".
    static std::string RuleFor(int stars, bool relaxedTimer);
    static std::string Key(int levelNumber);       // "Stars_<N>"
    static int Best(int levelNumber);              // 0..3, 0 when never won
    // Keeps `stars` as the level's best when it is better, and flushes the store. Returns the best.
    static int Record(int levelNumber, int stars);
    static bool RelaxedTimer();                    // the player's setting
};

}  // namespace game
