/*
 * Turns calendar dates into day numbers and keeps each day's best stars and the winning streak in
 * the settings store. The maker and the date override are process-wide state that lasts from one
 * call to the next. A win goes through DayNumber first, so a malformed date changes nothing;
 * Streak later reads what RecordWin saved and judges it against the day it is given.
 */
#include "game/core/DailyPlay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/Log.h"
#include "engine/Settings.h"

namespace game {

namespace {
DailyPlay::Maker& MakerRef() {
    static DailyPlay::Maker maker;
    return maker;
}
std::string& DateOverride() {
    static std::string date;
    return date;
}
}  // namespace

void DailyPlay::SetMaker(Maker maker) { MakerRef() = std::move(maker); }
bool DailyPlay::HasMaker() { return static_cast<bool>(MakerRef()); }
void DailyPlay::SetDate(const std::string& date) { DateOverride() = date; }

std::string DailyPlay::Today() {
    if (!DateOverride().empty()) return DateOverride();
    // The player's own calendar day: the daily changes at their midnight.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[48];
    // tm_year counts from 1900 and tm_mon from 0. The zero padding gives the ten characters
    // DayNumber insists on.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::optional<long long> DailyPlay::DayNumber(const std::string& date) {
    // With the shape fixed and digits checked below, stoi gets at most four digits and cannot
    // throw.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    for (size_t i = 0; i < date.size(); ++i)
        if (i != 4 && i != 7 && (date[i] < '0' || date[i] > '9')) return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year(std::stoi(date.substr(0, 4))),
                                          std::chrono::month(static_cast<unsigned>(std::stoi(date.substr(5, 2)))),
                                          std::chrono::day(static_cast<unsigned>(std::stoi(date.substr(8, 2))))};
    // ok() refuses days that do not exist, such as 2023-02-29. The 1970 floor keeps the count from
    // going negative: 1970-01-01 is 0.
    if (!day.ok() || day.year() < std::chrono::year(1970)) return std::nullopt;
    return std::chrono::sys_days(day).time_since_epoch().count();
}

std::optional<LevelData> DailyPlay::Make(const std::string& date, int currentLevel) {
    if (!MakerRef()) {
        engine::Log::Warning("Daily level: this build has no level generator");
        return std::nullopt;
    }
    return MakerRef()(date, currentLevel);
}

int DailyPlay::BestStars(const std::string& date) { return std::clamp(engine::Settings::GetInt(StarsKey(date), 0), 0, 3); }

void DailyPlay::RecordWin(const std::string& date, int stars) {
    const std::optional<long long> day = DayNumber(date);
    if (!day) return;
    // Stars, streak and the day of the last win: a crash keeps all of them or none.
    engine::Settings::Action action;
    if (stars > BestStars(date)) engine::Settings::SetInt(StarsKey(date), std::clamp(stars, 0, 3));
    const std::optional<long long> last = DayNumber(engine::Settings::GetString(LAST_WON_KEY));
    const int streak = std::max(0, engine::Settings::GetInt(STREAK_KEY, 0));
    // Won again the same day, or on a clock turned back: the streak stands.
    if (!last || *last < *day) {
        // Day numbers carry over month ends: last won 2024-02-29, won again 2024-03-01, a streak
        // of 4 becomes 5. A longer gap, or no readable last day, starts it at 1.
        engine::Settings::SetInt(STREAK_KEY, last && *last == *day - 1 ? streak + 1 : 1);
        engine::Settings::SetString(LAST_WON_KEY, date);
    }
    engine::Settings::Save();
}

int DailyPlay::Streak(const std::string& today) {
    const std::optional<long long> day = DayNumber(today);
    const std::optional<long long> last = DayNumber(engine::Settings::GetString(LAST_WON_KEY));
    // A broken streak is only reported as 0 here; the saved number stays until the next win.
    if (!day || !last || *last > *day || *day - *last > 1) return 0;
    return std::max(0, engine::Settings::GetInt(STREAK_KEY, 0));
}

}  // namespace game
