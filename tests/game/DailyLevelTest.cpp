// The daily level's calendar: days counted from 1970-01-01 across leap years, and only real days read.
#include <gtest/gtest.h>

#include "game/solver/DailyLevel.h"

namespace {

TEST(DailyLevelTest, CountsDaysAcrossLeapYearsAndReadsOnlyRealDays) {
    struct Case {
        const char* text;
        long long day;  // -1: refused
    };
    // 1970-03-01 is day 59 because January and February of 1970 give 31 + 28 days. 2100 is
    // divisible by 100 but not by 400, so it has no February 29, while 2400 has one. The last
    // three texts fail on form alone: a one-digit month, a trailing space and a plus sign.
    for (const Case& c : {Case{"1970-01-01", 0}, Case{"1970-03-01", 59}, Case{"2000-02-29", 11016}, Case{"2000-03-01", 11017},
                          Case{"2026-12-31", 20818}, Case{"2027-01-01", 20819}, Case{"2028-02-29", 21243},
                          Case{"2027-02-29", -1}, Case{"2100-02-29", -1}, Case{"2400-02-29", 157113}, Case{"2027-04-31", -1}, Case{"2027-00-10", -1},
                          Case{"1969-12-31", -1}, Case{"2027-1-01", -1}, Case{"2027-01-01 ", -1}, Case{"2027+01-01", -1}}) {
        SCOPED_TRACE(c.text);
        const std::optional<game::CalendarDay> day = game::CalendarDay::Parse(c.text);
        ASSERT_EQ(day.has_value(), c.day >= 0);
        if (!day) continue;
        EXPECT_EQ(day->DayNumber(), c.day);
        EXPECT_EQ(day->ToString(), c.text);
    }
}

// Both sides of each band edge are checked, 20 against 21 and 50 against 51, so an edge moved by
// one level fails here.
TEST(DailyLevelTest, TheBandFollowsTheProgressAndEachBandHasItsOwnLevel) {
    EXPECT_EQ(game::DailyBandFor(1), 1);
    EXPECT_EQ(game::DailyBandFor(20), 1);
    EXPECT_EQ(game::DailyBandFor(21), 2);
    EXPECT_EQ(game::DailyBandFor(50), 2);
    EXPECT_EQ(game::DailyBandFor(51), 3);
    const game::CalendarDay day = *game::CalendarDay::Parse("2027-03-04");
    EXPECT_NE(game::DailyOptions(day, 1).seed, game::DailyOptions(day, 2).seed);
    EXPECT_NE(game::DailyOptions(day, 1).seed, game::DailyOptions(*game::CalendarDay::Parse("2027-03-05"), 1).seed);
    // A date parsed afresh must give the same seed, so the seed follows from day and band alone.
    EXPECT_EQ(game::DailyOptions(day, 3).seed, game::DailyOptions(*game::CalendarDay::Parse("2027-03-04"), 3).seed);
}

}  // namespace
