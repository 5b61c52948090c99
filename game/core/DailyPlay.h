// DailyPlay: the daily level as the player meets it, from the main menu.
//
// The day comes from the system clock (the player's own calendar day), or from --date for a test. The
// level itself is made by the level generator, which lives above the game; the app hands the game a
// maker for it (SetMaker), so the game asks for "the level of this day for a player on this level"
// and never links the generator. A daily win keeps its own best stars per day and a streak of days
// won one after the other; it is no step in the player's progress and earns no coins, as a replay.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "game/data/Data.h"

namespace game {

struct DailyPlay {
    // The day's level for a player whose next level is `currentLevel`, proven; none when none could be made.
    using Maker = std::function<std::optional<LevelData>(const std::string& date, int currentLevel)>;

    static constexpr const char* STREAK_KEY = "DailyStreak";
    static constexpr const char* LAST_WON_KEY = "DailyLastWon";
    static std::string StarsKey(const std::string& date) { return "DailyStars_" + date; }

    static void SetMaker(Maker maker);
    static bool HasMaker();
    // "YYYY-MM-DD" for every day from now on; empty goes back to the system clock.
    static void SetDate(const std::string& date);
    static std::string Today();
    // Days from 1970-01-01 of a "YYYY-MM-DD" day; none for anything else.
    static std::optional<long long> DayNumber(const std::string& date);

    static std::optional<LevelData> Make(const std::string& date, int currentLevel);
    // Best stars of the day and the streak, saved in one write.
    static void RecordWin(const std::string& date, int stars);
    // The streak as it stands on `today`: the saved one while its last win was today or yesterday, else 0.
    static int Streak(const std::string& today);
    static int BestStars(const std::string& date);
};

}  // namespace game
