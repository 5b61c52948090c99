// The maker the game's Daily button asks for today's level: the player's progress band from their
// current level, the generator for the day, and the stored list of the band (Levels/daily/) when the
// generator finds nothing within its budget. A day's level is made once per run and kept.
#pragma once

#include "game/core/DailyPlay.h"
#include "game/solver/LevelGenerator.h"

namespace game {

// `accept` is the content check a generated or stored level must pass (the level validator).
DailyPlay::Maker DailyLevelMaker(LevelCheck accept);

// The stored levels of a band among the game's resources: Levels/daily/daily_<band>_1, _2, ...
std::vector<LevelData> StoredDailyLevels(int band);

}  // namespace game
