/*
 * Supplies the daily level for a date and the player's current level, remembering each answer. The
 * maker parses the date, derives the band and looks in its cache; on a miss it loads the band's
 * stored levels and hands them to MakeDailyLevel as the fallback.
 */
#include "game/solver/DailyMaker.h"

#include <map>
#include <memory>
#include <utility>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "game/data/LevelJson.h"
#include "game/solver/DailyLevel.h"

namespace game {

std::vector<LevelData> StoredDailyLevels(int band) {
    std::vector<LevelData> levels;
    // Files are numbered from 1 and the first missing number ends the scan, so a gap hides those
    // after it. One that does not parse is left out and the scan goes on.
    for (int k = 1; k <= 1000; ++k) {
        const std::string path = "Levels/daily/daily_" + std::to_string(band) + "_" + std::to_string(k);
        const std::optional<engine::TextAsset> asset = engine::Resources::Load(path);
        if (!asset) break;
        if (std::optional<LevelData> level = LevelJson::FromJson(asset->text, path)) levels.push_back(std::move(*level));
    }
    return levels;
}

DailyPlay::Maker DailyLevelMaker(LevelCheck accept) {
    // Held through a shared pointer so that copies of the returned callable use one cache. There
    // is no lock around it.
    auto made = std::make_shared<std::map<std::pair<std::string, int>, std::optional<LevelData>>>();
    return [accept = std::move(accept), made](const std::string& date, int currentLevel) -> std::optional<LevelData> {
        const std::optional<CalendarDay> day = CalendarDay::Parse(date);
        if (!day) {
            engine::Log::Error("Daily level: " + date + " is not a day (YYYY-MM-DD, 1970 on)");
            return std::nullopt;
        }
        const int band = DailyBandFor(currentLevel);
        // The band is part of the key: a player who moves from level 20 to 21 during a day gets
        // band 2's level, not the cached one of band 1.
        const auto key = std::make_pair(date, band);
        if (auto it = made->find(key); it != made->end()) return it->second;
        const DailyResult daily = MakeDailyLevel(*day, band, StoredDailyLevels(band), accept);
        if (daily.fromFallback)
            engine::Log::Info("Daily level " + date + ", band " + std::to_string(band) + ": stored level daily_" +
                              std::to_string(band) + "_" + std::to_string(daily.fallbackIndex + 1));
        (*made)[key] = daily.level;
        // An empty result is cached too, so a date that gave no level is not searched again by
        // this maker.
        return daily.level;
    };
}

}  // namespace game
