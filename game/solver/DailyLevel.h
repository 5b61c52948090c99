// DailyLevel: one level a day, the same for every player of a progress band on that date.
//
// The date (a calendar day, YYYY-MM-DD) and the band pick the generator's seed; the band picks the
// counts and the random-play win rate wanted (a medium one for players that far into the pack). The
// generator gets a budget of candidates and solver states, counted rather than timed, so every
// machine arrives at the same answer. A day whose generation does not find a level within it takes
// one of the stored levels instead, by the day's number, skipping any the solver does not prove.
// Whatever comes out has been proven by the solver before it is offered.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/data/Data.h"
#include "game/solver/LevelGenerator.h"

namespace game {

struct CalendarDay {
    int year = 1970;
    int month = 1;
    int day = 1;
    // Days since 1970-01-01 (negative before it).
    long long DayNumber() const;
    std::string ToString() const;  // "2027-01-05"
    // "YYYY-MM-DD" with a real day of the Gregorian calendar, years 1970 to 9999; none otherwise.
    static std::optional<CalendarDay> Parse(const std::string& text);
};

constexpr int kDailyBands = 3;
// The band of a player whose next level is `currentLevel`: 1 up to level 20, 2 up to 50, 3 after.
int DailyBandFor(int currentLevel);

struct DailyResult {
    std::optional<LevelData> level;  // none only when nothing could be proven, stored levels included
    bool fromFallback = false;
    int fallbackIndex = -1;          // which stored level, when fromFallback
    int attempts = 0;                // candidates the generator drew
    LevelRating rating;              // of a generated level
};

// The generator's options for a day and band (exposed for the level tool and the tests).
GenerateOptions DailyOptions(const CalendarDay& day, int band);

// The day's level. `fallback` is the stored list, in its order; `accept` the content check as for
// GenerateLevel. `options` overrides the day's generator options when given (a test's tiny budget).
DailyResult MakeDailyLevel(const CalendarDay& day, int band, const std::vector<LevelData>& fallback,
                           const LevelCheck& accept, const std::optional<GenerateOptions>& options = std::nullopt);

}  // namespace game
