/*
 * Keeps the player's coins, level, bought looks and retry tokens, and stores them as one JSON text
 * in the settings. Awake loads and repairs the record, and Start resets the counters of the level.
 * Earning goes through AddCoins, which changes the balance in memory and marks it unsaved until a
 * completed, failed or abandoned level writes it; spending and buying save at once and then
 * notify. OnLevelCompleted must pay its bonuses before it saves and invokes its event. The JSON
 * half reads member by member, so one damaged value does not cost the player the whole record.
 */
#include "game/systems/CoinsRewardsSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "game/data/JsonText.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/systems/AppearanceManager.h"

namespace game {

using engine::Log;

namespace {

using Json = nlohmann::ordered_json;

// The ends of the range as named constants, shared by the saturating sums, the coin rounding and
// the JSON range check.
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// a + b, held at the ends of the 32-bit range instead of wrapping round.
int SaturatingAdd(int a, int b) {
    // Added in 64 bits, where two 32-bit values cannot overflow: 2147483640 + 10 gives 2147483650,
    // which is then held at 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > kIntMax) return kIntMax;
    if (sum < kIntMin) return kIntMin;
    return static_cast<int>(sum);
}

int SaturatingSub(int a, int b) {
    // Widened before subtracting, because taking away a negative number can pass the upper end
    // just as a large positive one can pass the lower.
    const std::int64_t difference = static_cast<std::int64_t>(a) - b;
    if (difference > kIntMax) return kIntMax;
    if (difference < kIntMin) return kIntMin;
    return static_cast<int>(difference);
}

// Coins for seconds left: the product in single precision, rounded to the nearest whole coin with
// halves going to the even one (12.5 -> 12, 17.5 -> 18). A product beyond the 32-bit range is held
// at its end; one that is not a number pays nothing.
int TimeBonus(int coinsPerSecond, float secondsLeft) {
    const float product = static_cast<float>(coinsPerSecond) * secondsLeft;
    if (std::isnan(product)) return 0;
    // As a float, kIntMax becomes 2147483648, one more than an int can hold. Testing with >=
    // therefore catches that value too, and what passes both tests can be cast to int without
    // undefined behaviour.
    if (product >= static_cast<float>(kIntMax)) return kIntMax;
    if (product <= static_cast<float>(kIntMin)) return kIntMin;
    // Floor rounds towards minus infinity, so the fraction lies between 0 and 1 for negative
    // products as well: -2.5 gives whole -3 and fraction 0.5, and since -3 is odd the result is
    // -2.
    float whole = std::floor(product);
    const float fraction = product - whole;
    if (fraction > 0.5f || (fraction == 0.5f && std::fmod(whole, 2.0f) != 0.0f)) whole += 1.0f;
    return static_cast<int>(whole);
}

// Reads members into a fresh record; a missing member keeps its fresh value. Stops at the first
// fault and names the member's path ("unlockedAppearances[1].cost").
class ProgressReader {
public:
    // A bad member costs only itself: it keeps its fresh value, the rest is read. False when any was bad.
    bool Read(const Json& root, GameProgress& progress) {
        // A root that is not an object ends the reading at once, as there are no members to look
        // up. After that, the results of the single reads are ignored and error_ alone decides the
        // answer.
        if (!root.is_object()) return Fail("the record should be an object, found " + DescribeJsonValue(root));
        ReadInt(root, "totalCoins", "", progress.totalCoins);
        ReadInt(root, "currentLevel", "", progress.currentLevel);
        ReadInt(root, "highestUnlockedLevel", "", progress.highestUnlockedLevel);
        ReadAppearances(root, progress.unlockedAppearances);
        ReadInt(root, "retryTokens", "", progress.retryTokens);
        return error_.empty();
    }
    const std::string& Error() const { return error_; }

private:
    // Returns false so that a reader can report and leave in one statement. Later faults do not
    // change the message, so the text names the first one met in reading order.
    bool Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);  // the first fault names the record's trouble
        return false;
    }

    // Appends the entries that are objects. One that is not is reported and skipped, while an
    // entry with a bad member is still appended with that member at its fresh value. The true at
    // the end does not mean that the entries were faultless; Read learns that from error_.
    bool ReadAppearances(const Json& root, std::vector<DinosaurAppearance>& out) {
        const auto it = root.find("unlockedAppearances");
        if (it == root.end()) return true;
        if (!it->is_array()) return Fail("unlockedAppearances should be an array, found " + DescribeJsonValue(*it));
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& item = (*it)[i];
            const std::string path = "unlockedAppearances[" + std::to_string(i) + "].";
            if (!item.is_object()) {
                // Cuts the trailing dot off the path, so the message names the entry itself, as in
                // "unlockedAppearances[1]".
                Fail(path.substr(0, path.size() - 1) + " should be an object, found " + DescribeJsonValue(item));
                continue;
            }
            DinosaurAppearance appearance;
            // sprite and dinosaurPrefab are run-time handles of an earlier run: not read back.
            ReadInt(item, "id", path, appearance.id);
            ReadString(item, "name", path, appearance.name);
            ReadInt(item, "cost", path, appearance.cost);
            ReadBool(item, "isUnlocked", path, appearance.isUnlocked);
            out.push_back(std::move(appearance));
        }
        return true;
    }

    // Leaves out untouched unless the value is an integer that fits. A number written with a
    // fraction, such as 5.0, is refused rather than rounded.
    bool ReadInt(const Json& record, const char* key, const std::string& prefix, int& out) {
        const auto it = record.find(key);
        if (it == record.end()) return true;
        if (!it->is_number_integer()) return Fail(prefix + key + " should be an integer, found " + DescribeJsonValue(*it));
        // The JSON library parses non-negative integers as unsigned and negative ones as signed,
        // so each kind is compared in its own 64-bit type. 3000000000 arrives unsigned and fails
        // against kIntMax; -5 takes the signed branch and fits. Reading it as int before this test
        // could silently cut the value.
        const bool fits = it->is_number_unsigned()
                              ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(kIntMax)
                              : it->get<std::int64_t>() >= kIntMin && it->get<std::int64_t>() <= kIntMax;
        if (!fits) return Fail(prefix + key + " " + it->dump() + " is outside the 32-bit integer range");
        out = it->get<int>();
        return true;
    }

    // Follows the same rule as ReadInt: a missing key is no fault, and a wrong type leaves out as
    // it was.
    bool ReadString(const Json& record, const char* key, const std::string& prefix, std::string& out) {
        const auto it = record.find(key);
        if (it == record.end()) return true;
        if (!it->is_string()) return Fail(prefix + key + " should be a string, found " + DescribeJsonValue(*it));
        out = it->get<std::string>();
        return true;
    }

    // Accepts only JSON true and false; 0 and 1 are reported as faults.
    bool ReadBool(const Json& record, const char* key, const std::string& prefix, bool& out) {
        const auto it = record.find(key);
        if (it == record.end()) return true;
        if (!it->is_boolean()) return Fail(prefix + key + " should be true or false, found " + DescribeJsonValue(*it));
        out = it->get<bool>();
        return true;
    }

    // Empty as long as nothing went wrong. It is not cleared between reads, so each record needs a
    // reader of its own, as in FromJson.
    std::string error_;
};

// Wraps an id in a small object, so a reference is written as an instanceID member rather than as
// a bare number.
Json ReferenceJson(int instanceId) {
    Json j = Json::object();
    j["instanceID"] = instanceId;
    return j;
}

// Asset names to their run-time handles, one numbering for every kind of asset.
int RunTimeIdOf(char kind, const std::string& name) {
    // Lives as long as the program, so a name keeps its number through repeated saves. Numbers
    // follow the order of first request and may differ in the next run.
    static std::map<std::pair<char, std::string>, int> ids;
    // The size is read before the insertion, so the first asset gets 1, the second 2, and 0 stays
    // free to mean no asset. The kind is part of the key: a sprite and a prefab with the same name
    // get different numbers. For a known key the new number is dropped and the old one returned.
    const auto [it, added] = ids.try_emplace({kind, name}, static_cast<int>(ids.size()) + 1);
    return it->second;
}

// Keeps the first error line logged while it is attached: the store's own words for a failed write.
class FirstErrorSink : public engine::LogSink {
public:
    void Write(engine::LogLevel level, std::string_view text) override {
        // The text is a view into the logger's message, so it is copied into the string to be read
        // after the call.
        if (level == engine::LogLevel::Error && first.empty()) first = text;
    }
    std::string first;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The saved text

int GameProgressJson::InstanceIdOf(const SpriteRef& sprite) { return sprite ? RunTimeIdOf('s', sprite.name) : 0; }

int GameProgressJson::InstanceIdOf(const engine::Prefab& prefab) {
    return prefab ? RunTimeIdOf('p', prefab.name) : 0;
}

// The ordered JSON type writes members in the order they are set here. FromJson looks them up by
// name, so a key renamed on one side only would read as missing and silently take its fresh value.
std::string GameProgressJson::ToJson(const GameProgress& progress) {
    Json appearances = Json::array();
    for (const DinosaurAppearance& a : progress.unlockedAppearances) {
        Json j = Json::object();
        j["id"] = a.id;
        j["name"] = a.name;
        j["sprite"] = ReferenceJson(InstanceIdOf(a.sprite));
        j["dinosaurPrefab"] = ReferenceJson(InstanceIdOf(a.dinosaurPrefab));
        j["cost"] = a.cost;
        j["isUnlocked"] = a.isUnlocked;
        appearances.push_back(std::move(j));
    }
    Json root = Json::object();
    root["totalCoins"] = progress.totalCoins;
    root["currentLevel"] = progress.currentLevel;
    root["highestUnlockedLevel"] = progress.highestUnlockedLevel;
    root["unlockedAppearances"] = std::move(appearances);
    root["retryTokens"] = progress.retryTokens;
    // A name with broken bytes is written with replacement characters rather than not at all.
    return root.dump(4, ' ', false, Json::error_handler_t::replace);
}

// Has three outcomes. A faultless record fills out and returns true. An object with bad members
// also fills out, with what could be read, but returns false and sets error. Text that does not
// parse, or whose root is not an object, returns false and leaves out untouched.
bool GameProgressJson::FromJson(const std::string& text, GameProgress& out, std::string& error) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const std::exception& e) {
        error = JsonErrorText(e);
        return false;
    }
    ProgressReader reader;
    // Read into a separate record, so out is replaced as a whole or not at all.
    GameProgress progress;
    if (!reader.Read(root, progress)) {
        error = reader.Error();
        // What could be read is kept: a bad member costs only itself.
        if (root.is_object()) out = std::move(progress);
        return false;
    }
    out = std::move(progress);
    return true;
}

// Repairs values that parse well but make no sense: coins and tokens below 0 become 0, levels
// below 1 become 1. Both ways of loading the record call it after FromJson, whether or not that
// succeeded.
void GameProgressJson::BringIntoRange(GameProgress& progress, int lookCount) {
    progress.totalCoins = std::max(progress.totalCoins, 0);
    progress.retryTokens = std::max(progress.retryTokens, 0);
    progress.currentLevel = std::max(progress.currentLevel, 1);
    progress.highestUnlockedLevel = std::max(progress.highestUnlockedLevel, 1);
    // One entry per look that exists: a list grown by hand could never be saved back.
    std::vector<DinosaurAppearance> kept;
    // Keeps the first entry for each id and the order of the list. With four looks, the ids 1, 7,
    // 1, 3 become 1, 3: 7 is out of range and the second 1 is a duplicate.
    for (DinosaurAppearance& a : progress.unlockedAppearances) {
        if (a.id < 0 || a.id >= lookCount) continue;
        if (std::any_of(kept.begin(), kept.end(), [&](const DinosaurAppearance& k) { return k.id == a.id; })) continue;
        kept.push_back(std::move(a));
    }
    progress.unlockedAppearances = std::move(kept);
}

// Reads the record afresh from the settings on each call, without needing a CoinsRewardsSystem in
// the scene. Coins not yet saved do not show in it.
GameProgress GameProgressJson::Saved(int lookCount) {
    GameProgress progress;
    std::string error;
    const std::string text = engine::Settings::GetString(CoinsRewardsSystem::PROGRESS_KEY, "");
    // The result is ignored on purpose: a partly damaged record still gives its readable members,
    // and an unreadable one leaves the fresh record.
    if (!text.empty()) (void)FromJson(text, progress, error);
    BringIntoRange(progress, lookCount);
    return progress;
}

// ---------------------------------------------------------------------------------------------
// Events

engine::Event<int>& CoinsRewardsSystem::OnCoinsChanged() {
    // One event shared by every instance, so a subscription is not tied to the life of a single
    // CoinsRewardsSystem. The other three events are built the same way.
    static engine::Event<int> event;
    return event;
}

engine::Event<int>& CoinsRewardsSystem::OnLevelCompletedEvent() {
    static engine::Event<int> event;
    return event;
}

engine::Event<const DinosaurAppearance&>& CoinsRewardsSystem::OnAppearanceUnlocked() {
    static engine::Event<const DinosaurAppearance&> event;
    return event;
}

engine::Event<int>& CoinsRewardsSystem::OnRetryTokensChanged() {
    static engine::Event<int> event;
    return event;
}

// ---------------------------------------------------------------------------------------------
// Life

void CoinsRewardsSystem::Awake() { LoadGameProgress(); }

// Finds the scene's portal controller and sets up the counters for one run of the level. The
// balance itself is not touched here; Awake has loaded it already.
void CoinsRewardsSystem::Start() {
    portalController = world().FindFirstObjectOfType<PortalController>();
    if (portalController)
        portalController->OnSequenceCompleted.Add(this, &CoinsRewardsSystem::OnPortalSequenceCompleted);
    currentLevelCoins = 0;  // a restarted level (a reloaded scene) counts from 0 again
    // Clears the breakdown before the carried coins are entered in it. If a try earned 30 coins
    // and a token was used, both the level count and kept start at 30 while the balance stays as
    // it is. The exchange also empties the carried amount, so the next Start counts from 0 again.
    earnings_ = {};
    // A token retry goes on counting the lost try's coins; they are in the balance already.
    currentLevelCoins = earnings_.kept = std::exchange(carriedLevelCoins_, 0);
    sequenceFinished = false;
    sequenceBonusPaid = false;
}

// The subscription made in Start is taken back, so the portal's event does not go on calling a
// destroyed object.
void CoinsRewardsSystem::OnDestroy() {
    if (portalController)
        portalController->OnSequenceCompleted.Remove(this, &CoinsRewardsSystem::OnPortalSequenceCompleted);
    portalController.reset();
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

void CoinsRewardsSystem::LoadGameProgress() {
    // A record that is not a string at all is set aside by the store itself, like a broken one.
    const std::string text = engine::Settings::GetString(PROGRESS_KEY, "");
    // Starts from a fresh record, so an empty or unparsable text leaves default values rather than
    // those of an earlier load.
    gameProgress = GameProgress{};
    if (!text.empty()) {
        std::string error;
        if (!GameProgressJson::FromJson(text, gameProgress, error)) {
            Log::Warning("Failed to load game progress: " + error);
            // The next save writes over the damaged text; a copy beside it can still be mended by hand.
            // Said to the player once, not again by each scene that loads the same text.
            if (engine::Settings::GetString(UNREADABLE_PROGRESS_KEY, "") != text)
                engine::Settings::MarkUnreadable(PROGRESS_KEY, text);
            Log::Info(std::string("The unreadable game progress is kept under \"") + UNREADABLE_PROGRESS_KEY + "\"");
        }
    }
    // Runs after a failed read as well, because a partly read record may hold values out of range.
    GameProgressJson::BringIntoRange(gameProgress, AppearanceManager::LOOK_COUNT);
    Log::Info("Game progress loaded. Total coins: " + std::to_string(gameProgress.totalCoins) +
              ", Level: " + std::to_string(gameProgress.currentLevel));
}

// Writes the whole record and checks that it arrived. A failure is logged and leaves unsavedCoins
// as it was, so KeepLevelCoins can try again for coins still marked unsaved.
void CoinsRewardsSystem::SaveGameProgress() {
    const std::string text = GameProgressJson::ToJson(gameProgress);
    // Attached only around the store calls, so the line it keeps comes from that stretch and can
    // be given as the reason below.
    auto errors = std::make_shared<FirstErrorSink>();
    Log::AddSink(errors);
    engine::Settings::SetString(PROGRESS_KEY, text);
    // Reads the text back to see whether the store took it. Save is tried only then, so a refused
    // record is not reported as saved.
    const bool stored = engine::Settings::GetString(PROGRESS_KEY, "") == text;
    const bool flushed = stored && engine::Settings::Save();
    Log::RemoveSink(errors);
    if (!flushed) {
        // The store's own error line is preferred. Without one, stored tells apart a record that
        // was refused from one that was accepted but not written out.
        std::string why = errors->first;
        if (why.empty())
            why = stored ? "the settings store could not be written" : "the settings store refused the record";
        Log::Error("Failed to save game progress: " + why);
        return;
    }
    unsavedCoins = false;
    Log::Info("Game progress saved");
}

// ---------------------------------------------------------------------------------------------
// Earning

void CoinsRewardsSystem::AddCoins(int coins) {
    // Adding nothing leaves the flag alone, so a bonus of 0 does not cause a save when the level
    // is left.
    if (coins != 0) unsavedCoins = true;
    // The level count and the balance are held at the limit separately: a balance already at the
    // maximum stays there while the level count still grows.
    currentLevelCoins = SaturatingAdd(currentLevelCoins, coins);
    gameProgress.totalCoins = SaturatingAdd(gameProgress.totalCoins, coins);
    OnCoinsChanged().Invoke(gameProgress.totalCoins);
}

// Pays the fixed amount for one dinosaur and books it under boardings as well, so the breakdown by
// source follows the level count. Nothing is saved here; that waits for the end of the level.
void CoinsRewardsSystem::OnDinosaurRescued() {
    if (paysNoCoins) return;
    AddCoins(coinsPerDinosaur);
    earnings_.boardings = SaturatingAdd(earnings_.boardings, coinsPerDinosaur);
    Log::Info("Dinosaur rescued! +" + std::to_string(coinsPerDinosaur) + " coins");
}

void CoinsRewardsSystem::OnColorMatched() {
    if (paysNoCoins) return;
    AddCoins(COLOR_MATCH_BONUS);
    // Shares the boardings entry with OnDinosaurRescued, so that figure holds the fixed pay and
    // the colour bonus together.
    earnings_.boardings = SaturatingAdd(earnings_.boardings, COLOR_MATCH_BONUS);
    Log::Info("Color matched! +" + std::to_string(COLOR_MATCH_BONUS) + " bonus coins");
}

// Only notes the fact. The bonus is paid in OnLevelCompleted, so a level that is not completed
// does not get it.
void CoinsRewardsSystem::OnPortalSequenceCompleted() { sequenceFinished = true; }

// True once the portal's event has come, or when the portal's state already shows the end: no
// portal left in the sequence and the current one full. With a capacity of 3 and an empty
// sequence, the third dinosaur makes it true even if the event has not arrived yet.
bool CoinsRewardsSystem::PortalSequenceFinished() const {
    if (sequenceFinished) return true;
    const PortalController* portal = portalController.get();
    if (!portal || !portal->currentPortalData || !portal->portalSequence.empty()) return false;
    return portal->dinosaursOnPortal >= portal->currentPortalData->capacity;
}

void CoinsRewardsSystem::PaySequenceBonus() {
    // Pays at most once between two calls of Start, which resets the flag.
    if (sequenceBonusPaid || paysNoCoins) return;
    sequenceBonusPaid = true;
    AddCoins(sequenceCompletionBonus);
    earnings_.sequence = sequenceCompletionBonus;
    Log::Info("Portal sequence completed! +" + std::to_string(sequenceCompletionBonus) + " coins");
}

// Closes a won level: bonuses first, then the highest level, then the save, and the event last, so
// its subscribers see the final count and a record whose save has been attempted. A replay skips
// the bonuses and the highest level but still saves and notifies.
void CoinsRewardsSystem::OnLevelCompleted(float timeRemaining, bool isPerfect) {
    // Paid before the save, so a player who leaves at the win popup keeps it.
    if (PortalSequenceFinished()) PaySequenceBonus();
    if (paysNoCoins) {
        // A level won before: its coins were paid the first time.
        Log::Info("Level completed again: a replay earns no coins");
        SaveGameProgress();
        OnLevelCompletedEvent().Invoke(currentLevelCoins);
        return;
    }
    // No clock left is no bonus: a time bonus never takes coins.
    const int timeBonus = std::max(0, TimeBonus(bonusCoinsPerSecondLeft, timeRemaining));
    // At 5 coins per second, 2.5 seconds left give 12.5, rounded to 12; -1 second gives -5, which
    // the max above turns into 0.
    AddCoins(timeBonus);
    earnings_.time = timeBonus;
    if (isPerfect) {
        AddCoins(perfectLevelBonus);
        earnings_.perfect = perfectLevelBonus;
        Log::Info("Perfect level! +" + std::to_string(perfectLevelBonus) + " bonus coins");
    }
    // Only ever raises the value: winning level 2 with 5 already reached leaves 5.
    if (gameProgress.currentLevel > gameProgress.highestUnlockedLevel)
        gameProgress.highestUnlockedLevel = gameProgress.currentLevel;
    Log::Info("Level completed! Total coins this level: " + std::to_string(currentLevelCoins));
    Log::Info("Time bonus: +" + std::to_string(timeBonus) + " coins");
    SaveGameProgress();
    OnLevelCompletedEvent().Invoke(currentLevelCoins);
}

// The coins of a lost try stay in the balance, and this save makes them last.
void CoinsRewardsSystem::OnLevelFailed() {
    Log::Info("Level failed. Coins earned: " + std::to_string(currentLevelCoins));
    SaveGameProgress();
}

// For leaving a level before it is won or lost. A successful save clears unsavedCoins, so calling
// this after one writes nothing.
void CoinsRewardsSystem::KeepLevelCoins() {
    if (!unsavedCoins) return;
    Log::Info("Level left. Coins earned: " + std::to_string(currentLevelCoins));
    SaveGameProgress();
}

// Stores the level as given, without a range check; a value below 1 is raised to 1 when the record
// is next loaded.
void CoinsRewardsSystem::SetCurrentLevel(int level) {
    gameProgress.currentLevel = level;
    SaveGameProgress();
}

// ---------------------------------------------------------------------------------------------
// Spending and buying

bool CoinsRewardsSystem::SpendCoins(int amount) {
    if (amount < 0) {
        // A negative price would hand coins out.
        Log::Warning("Refused to spend a negative amount of coins: " + std::to_string(amount));
        return false;
    }
    // Past this test the amount lies between 0 and the balance, so the plain subtraction below can
    // neither overflow nor go negative.
    if (gameProgress.totalCoins < amount) {
        Log::Info("Not enough coins! Need " + std::to_string(amount) + ", have " +
                  std::to_string(gameProgress.totalCoins));
        return false;
    }
    gameProgress.totalCoins -= amount;
    SaveGameProgress();
    OnCoinsChanged().Invoke(gameProgress.totalCoins);
    Log::Info("Spent " + std::to_string(amount) + " coins. Remaining: " + std::to_string(gameProgress.totalCoins));
    return true;
}

// Adds in 64 bits so that the test itself cannot wrap: 2147483600 + 100 is 2147483700, above the
// limit, so the answer is false.
bool CoinsRewardsSystem::CanHold(int coins) const {
    return static_cast<std::int64_t>(gameProgress.totalCoins) + coins <= kIntMax;
}

bool CoinsRewardsSystem::AddCoinsPublic(int coins) {
    // Zero and negative amounts are turned away without a log line or an event.
    if (coins <= 0) return false;
    if (!CanHold(coins)) {
        // Granted in part, a pack would say one amount and give another.
        Log::Warning("Refused to add " + std::to_string(coins) + " coins: the balance of " +
                     std::to_string(gameProgress.totalCoins) + " cannot hold them");
        return false;
    }
    // CanHold has passed, so the saturating sum inside AddCoins adds the full amount to the
    // balance.
    AddCoins(coins);
    SaveGameProgress();
    Log::Info("Added " + std::to_string(coins) + " coins via external source");
    return true;
}

bool CoinsRewardsSystem::CanPurchaseAppearance(const DinosaurAppearance& appearance) const {
    return gameProgress.totalCoins >= appearance.cost && !appearance.isUnlocked;
}

// Takes the price, marks the look as owned and records it, in that order, before saving. The
// caller's object is changed too, so a second call with it is refused by CanPurchaseAppearance.
bool CoinsRewardsSystem::PurchaseAppearance(DinosaurAppearance& appearance) {
    if (!CanPurchaseAppearance(appearance)) return false;
    gameProgress.totalCoins = SaturatingSub(gameProgress.totalCoins, appearance.cost);
    appearance.isUnlocked = true;
    // Copied after isUnlocked is set, so the stored entry carries the new state. IsOwned in
    // AppearanceManager finds the look by this entry's id once the record is saved.
    gameProgress.unlockedAppearances.push_back(appearance);
    SaveGameProgress();
    OnCoinsChanged().Invoke(gameProgress.totalCoins);
    OnAppearanceUnlocked().Invoke(appearance);
    Log::Info("Purchased appearance: " + appearance.name + " for " + std::to_string(appearance.cost) + " coins");
    return true;
}

bool CoinsRewardsSystem::CanPurchaseRetryToken() const { return gameProgress.totalCoins >= retryTokenCost; }

// Balance and token count both change before the single save, so the stored record does not show
// one without the other. Subscribers are told afterwards, coins first.
bool CoinsRewardsSystem::PurchaseRetryToken() {
    if (!CanPurchaseRetryToken()) return false;
    gameProgress.totalCoins = SaturatingSub(gameProgress.totalCoins, retryTokenCost);
    gameProgress.retryTokens = SaturatingAdd(gameProgress.retryTokens, 1);
    SaveGameProgress();
    OnCoinsChanged().Invoke(gameProgress.totalCoins);
    OnRetryTokensChanged().Invoke(gameProgress.retryTokens);
    Log::Info("Purchased retry token for " + std::to_string(retryTokenCost) + " coins");
    return true;
}

// The count is tested first, so it cannot fall below 0. False means that nothing was changed,
// saved or announced.
bool CoinsRewardsSystem::UseRetryToken() {
    if (gameProgress.retryTokens <= 0) return false;
    gameProgress.retryTokens -= 1;
    SaveGameProgress();
    OnRetryTokensChanged().Invoke(gameProgress.retryTokens);
    Log::Info("Used retry token");
    return true;
}

// Spends a token and puts the level's coins aside for the next Start, which takes them over.
// Without a token nothing is put aside and the next try counts from 0.
bool CoinsRewardsSystem::RetryKeepingLevelCoins() {
    // Taken before UseRetryToken, which runs the token event's subscribers.
    const int earned = currentLevelCoins;
    if (!UseRetryToken()) return false;
    carriedLevelCoins_ = earned;
    Log::Info("Retry token used: the level keeps its " + std::to_string(earned) + " coins");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Developer commands

void CoinsRewardsSystem::DebugAddCoins() { AddCoins(DEBUG_COINS); }

// Replaces the record with a fresh one and announces coins and tokens, so displays that listen can
// follow. The running level's own count is left as it is.
void CoinsRewardsSystem::DebugResetProgress() {
    gameProgress = GameProgress{};
    SaveGameProgress();
    OnCoinsChanged().Invoke(gameProgress.totalCoins);
    OnRetryTokensChanged().Invoke(gameProgress.retryTokens);
    Log::Info("Game progress reset");
}

}  // namespace game
