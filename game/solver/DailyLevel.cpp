/*
 * Turns a calendar day and a progress band into one level that the solver has proven. CalendarDay
 * converts between text and a day count; that count feeds both the generator's seed in
 * DailyOptions and the starting place in the stored list. MakeDailyLevel tries GenerateLevel first
 * and walks the stored list only when that yields nothing. Work is bounded by counts of candidates
 * and solver states, so the result does not depend on how fast the machine is.
 */
#include "game/solver/DailyLevel.h"

#include <cstdio>

namespace game {

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `month` must already be 1 to 12, since it indexes the table directly; Parse tests the month
// before it calls this.
int DaysIn(int year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

// The year is counted from March, so a leap day falls at its end and January and February belong
// to the year before. For 1970-01-01: y = 1969, era = 4, yoe = 369, mp = 10, doy = 306, doe =
// 135080, and 4 * 146097 + 135080 - 719468 = 0.
long long CalendarDay::DayNumber() const {
    // Days from civil: a closed form over 400-year eras.
    const long long y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted by 399 to round down: y = -1
    // gives era -1, not 0, and yoe stays within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long mp = (month + 9) % 12;
    const long long doy = (153 * mp + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string CalendarDay::ToString() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

std::optional<CalendarDay> CalendarDay::Parse(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Only plain digits get past here, which keeps signs and spaces out and means std::stoi below
    // cannot throw.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return std::nullopt;
    CalendarDay d;
    d.year = std::stoi(text.substr(0, 4));
    d.month = std::stoi(text.substr(5, 2));
    d.day = std::stoi(text.substr(8, 2));
    // The month range is tested before DaysIn runs, because short-circuiting is what keeps its
    // table index valid.
    if (d.year < 1970 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysIn(d.year, d.month)) return std::nullopt;
    return d;
}

// The limits are inclusive: 20 is still band 1, 21 and 50 are band 2, 51 is band 3.
int DailyBandFor(int currentLevel) {
    if (currentLevel <= 20) return 1;
    if (currentLevel <= 50) return 2;
    return 3;
}

// A band other than 1 or 2 takes the last set of counts. Changing a number here changes the level
// of every date in that band, because the same seed then draws differently.
GenerateOptions DailyOptions(const CalendarDay& day, int band) {
    GenerateOptions o;
    switch (band) {
        case 1:
            o.width = 5, o.height = 5, o.dinosaurs = 18, o.colours = 3, o.tunnels = 1, o.hidden = 3, o.holes = 1;
            o.benchSlots = 2, o.stages = 6, o.minRandomRate = 0.20, o.maxRandomRate = 0.45;
            break;
        case 2:
            o.width = 6, o.height = 6, o.dinosaurs = 26, o.colours = 4, o.decoys = 1, o.tunnels = 2, o.hidden = 6;
            o.holes = 3, o.benchSlots = 2, o.stages = 10, o.minRandomRate = 0.05, o.maxRandomRate = 0.20;
            break;
        default:
            o.width = 6, o.height = 6, o.dinosaurs = 26, o.colours = 5, o.tunnels = 2, o.hidden = 7;
            o.holes = 2, o.benchSlots = 2, o.stages = 12, o.minRandomRate = 0.01, o.maxRandomRate = 0.08;
            break;
    }
    // The seed: the day and the band, spread so that neighbouring days do not share candidates.
    std::uint64_t mix = static_cast<std::uint64_t>(day.DayNumber()) * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(band);
    o.seed = NextRandom(mix);
    o.levelNumber = 1;
    o.slack = 1.6;
    o.rateTries = 200;
    o.attempts = 80;
    o.stateBudget = 200000;
    return o;
}

DailyResult MakeDailyLevel(const CalendarDay& day, int band, const std::vector<LevelData>& fallback,
                           const LevelCheck& accept, const std::optional<GenerateOptions>& options) {
    DailyResult daily;
    const GenerateOptions o = options ? *options : DailyOptions(day, band);
    const GenerateResult made = GenerateLevel(o, accept);
    daily.attempts = made.attempts;
    if (made.level) {
        daily.level = made.level;
        daily.rating = made.rating;
        return daily;
    }
    // The stored list, from the day's place in it, the first one proven.
    const long long n = static_cast<long long>(fallback.size());
    for (long long k = 0; k < n; ++k) {
        // Starts at the day number modulo n and wraps, so each stored level is tried at most once:
        // day 10 with n = 7 visits 3, 4, 5, 6, 0, 1, 2. The second modulo keeps the index
        // non-negative for days before 1970. An empty list never enters the loop, so there is no
        // division by zero.
        const long long index = (((day.DayNumber() + k) % n) + n) % n;
        const LevelData& level = fallback[static_cast<size_t>(index)];
        std::string why;
        if (accept && !accept(level, why)) continue;
        const std::optional<Puzzle> puzzle = Puzzle::FromLevel(level);
        if (!puzzle) continue;
        SolverOptions solver;
        solver.stateBudget = o.stateBudget;
        // A time limit this long leaves the state budget to decide, so a slow machine does not
        // skip a level that a fast one accepts.
        solver.seconds = 1e9;
        if (LevelSolver::Solve(*puzzle, solver).status != SolveStatus::Solved) continue;
        daily.level = level;
        daily.fromFallback = true;
        daily.fallbackIndex = static_cast<int>(index);
        return daily;
    }
    return daily;
}

}  // namespace game
