// The coins ledger and the saved progress record: loading, every reward and purchase with its events
// and log lines, the saved text, and the sequence bonus that goes with the win.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "game/gameplay/portals/Portal.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/Recorder.h"
#include "support/TempContent.h"

using namespace game;
using engine::LogLevel;
using testing_support::Recorder;

namespace {

// Stands in for the level controller: hears the portal from its creation (so before the coins
// system), pays 10 + 5 for each right-coloured arrival and reports the win unless it refuses it, as
// a level paused at the extra-time offer or already lost does.
class WinReporter : public engine::Component {
public:
    ENGINE_TYPE(WinReporter)
    engine::Ref<PortalController> portal;
    // Set after this component is added, because the coins system has to be created later to
    // subscribe later.
    engine::Ref<CoinsRewardsSystem> coins;
    // Read when the portal's event fires, so a test may change it after the scene is built.
    bool acceptsWin = true;
    // At five coins a second the default of 10 s gives a time bonus of 50.
    float timeLeft = 10.0f;
    int wins = 0;

    // The portal is used here without a check, so it must be assigned before Awake runs.
    // MakeWithPortal does that inside its BuildScope, which holds Awake back until the scope
    // closes.
    void Awake() override {
        portal->OnSequenceCompleted.Add(this, &WinReporter::SequenceCompleted);
        portal->OnDinosaurBoarded.Add(this, &WinReporter::Boarded);
    }
    void OnDestroy() override {
        // With no portal to reach there is nothing to unsubscribe from, and going on would
        // dereference an empty reference.
        if (!portal) return;
        portal->OnSequenceCompleted.Remove(this, &WinReporter::SequenceCompleted);
        portal->OnDinosaurBoarded.Remove(this, &WinReporter::Boarded);
    }
    void SequenceCompleted() {
        // The portal can raise its event again on a late arrival. The wins count lets the first
        // accepted event through and drops the rest, so the level is not paid twice.
        if (!acceptsWin || wins > 0) return;
        ++wins;
        // This runs inside the portal's event, ahead of the coins system's own handler for it. The
        // sequence bonus therefore has to be worked out during this call to make it into the save.
        coins->OnLevelCompleted(timeLeft, true);
    }
    void Boarded(bool correct, DinosaurColor, DinosaurColor) {
        if (!correct) return;
        coins->OnDinosaurRescued();
        coins->OnColorMatched();
    }
};

engine::Prefab PortalTemplate() {
    return {"Portal", [](engine::World& w) {
                engine::GameObject* o = w.CreateObject("Portal");
                o->AddComponent<Portal>();
                w.CreateObject("Light", o)->AddComponent<engine::Light>();
                return o;
            }};
}

// A stored record with these numbers.
std::string Record(int coins, int level = 1, int highest = 1, int tokens = 3) {
    // The default arguments match a fresh record (level 1, highest 1, three tokens), so a test
    // spells out just the numbers it cares about. The text is a single line, unlike the indented
    // text of a real save.
    return "{\"totalCoins\": " + std::to_string(coins) + ", \"currentLevel\": " + std::to_string(level) +
           ", \"highestUnlockedLevel\": " + std::to_string(highest) + ", \"unlockedAppearances\": [], " +
           "\"retryTokens\": " + std::to_string(tokens) + "}";
}

// The fallback is not valid JSON, so StoredRecord fails when nothing was saved instead of passing
// off default values as a stored record.
std::string Stored() { return engine::Settings::GetString(CoinsRewardsSystem::PROGRESS_KEY, "(none)"); }

// The record as the store holds it now.
GameProgress StoredRecord() {
    GameProgress p;
    std::string error;
    // An EXPECT is used because ASSERT cannot return from a function that has a result. After a
    // failure the caller still gets a record, so later checks in the test may fail as well.
    EXPECT_TRUE(GameProgressJson::FromJson(Stored(), p, error)) << error;
    return p;
}

// Hears the coins events for the length of a test and builds the system either alone (Make) or
// behind a portal (MakeWithPortal). The events are static, so these handlers also hear systems
// that a test creates in a world of its own.
class CoinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.RegisterScene("Empty", [](engine::World&) {});
        coinsId_ = CoinsRewardsSystem::OnCoinsChanged().Add([this](int n) { events.Add("coins " + std::to_string(n)); });
        levelId_ = CoinsRewardsSystem::OnLevelCompletedEvent().Add([this](int n) {
            // What a player who quits right now would find stored.
            events.Add("level done " + std::to_string(n) + ", stored " + std::to_string(StoredRecord().totalCoins));
        });
        unlockId_ = CoinsRewardsSystem::OnAppearanceUnlocked().Add(
            [this](const DinosaurAppearance& a) { events.Add("unlocked " + a.name); });
        tokensId_ = CoinsRewardsSystem::OnRetryTokensChanged().Add(
            [this](int n) { events.Add("tokens " + std::to_string(n)); });
    }
    void TearDown() override {
        // The handlers capture this fixture, and the static events outlive it. Left in place, they
        // would be called on a destroyed object in the next test.
        CoinsRewardsSystem::OnCoinsChanged().Remove(coinsId_);
        CoinsRewardsSystem::OnLevelCompletedEvent().Remove(levelId_);
        CoinsRewardsSystem::OnAppearanceUnlocked().Remove(unlockId_);
        CoinsRewardsSystem::OnRetryTokensChanged().Remove(tokensId_);
    }

    // The coins system alone, created and through its first frame.
    CoinsRewardsSystem* Make() {
        {
            // Components wake when the scope closes, so the inner braces matter: the record must
            // be loaded before the step below runs the first frame.
            engine::World::BuildScope build(world);
            coins = world.CreateObject("CoinsRewardsSystem")->AddComponent<CoinsRewardsSystem>();
        }
        run.Step();
        return coins;
    }

    // A portal with these stages, the stand-in level controller, then the coins system, as the
    // gameplay scene orders them; through the first frame, with the sequence started.
    void MakeWithPortal(std::vector<ShipData> stages) {
        level.busSequence = std::move(stages);
        {
            engine::World::BuildScope build(world);
            engine::GameObject* spawn = world.CreateObject("Spawn");
            portal = world.CreateObject("PortalController")->AddComponent<PortalController>();
            portal->portalPrefab = PortalTemplate();
            portal->portalSpawnPoint = spawn;
            // The reporter is created before the coins system so that it subscribes first and
            // hears a completed sequence first. Swapping the two would change the order that the
            // bonus tests depend on.
            reporter = world.CreateObject("LevelController")->AddComponent<WinReporter>();
            reporter->portal = portal;
            coins = world.CreateObject("CoinsRewardsSystem")->AddComponent<CoinsRewardsSystem>();
            reporter->coins = coins;
        }
        run.Step();
        // The sequence starts after the first frame, when both listeners are already subscribed.
        portal->InitializePortalSystem(level);
        // A failed ASSERT leaves just this helper. The calling test carries on, so its later
        // failures may follow from this one.
        ASSERT_TRUE(portal->IsPortalReady());
    }
    void Arrive(DinosaurColor c, int times = 1) {
        for (int i = 0; i < times; ++i) {
            // The dinosaur is announced as sent and then boards at once, which leaves out the walk
            // between the two.
            portal->NoteDinosaurSent();
            portal->ProcessDinosaurBoarding(c);
        }
    }
    // Info lines from the coins system (the portal's own lines left out), in order.
    std::vector<std::string> CoinLines() {
        static const char* portalPrefixes[] = {"Portal sequence started", "Portal successfully", "Correct dinosaur",
                                               "Advanced to next"};
        std::vector<std::string> out;
        for (const auto& e : log->Entries()) {
            // This line is compared whole because the coins system's "Portal sequence completed!
            // +50 coins" starts with the same words. As a prefix it would filter out the very line
            // that the bonus test looks for.
            bool portalLine = e.text == "Portal sequence completed!";
            // Searching backwards from position 0 can match nowhere but at the start, which makes
            // rfind a starts-with test.
            for (const char* prefix : portalPrefixes) portalLine = portalLine || e.text.rfind(prefix, 0) == 0;
            if (e.level == LogLevel::Info && !portalLine) out.push_back(e.text);
        }
        return out;
    }

    // Members are destroyed in reverse order, so the log, the temporary content and the recorder
    // declared ahead of the world are still there while its components are torn down.
    engine::ScopedLogCapture log;
    testing_support::TempContent content;
    Recorder events;
    LevelData level;
    engine::World world;
    platform::HeadlessPlatform run{world};
    // These three are plain pointers into the world. Destroying the object or loading another
    // scene leaves them dangling until Make or MakeWithPortal sets them again.
    CoinsRewardsSystem* coins = nullptr;
    PortalController* portal = nullptr;
    WinReporter* reporter = nullptr;

private:
    engine::Event<int>::Id coinsId_ = 0, levelId_ = 0, tokensId_ = 0;
    engine::Event<const DinosaurAppearance&>::Id unlockId_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Loading

TEST_F(CoinsTest, AMissingOrEmptyRecordGivesTheFreshOneWithoutWarning) {
    // The case without a key has to come first, because the second one stores the key and nothing
    // in the loop removes it.
    for (const bool storedEmpty : {false, true}) {
        SCOPED_TRACE(storedEmpty ? "empty text stored" : "no key");
        log->Clear();
        if (storedEmpty) engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, "");
        engine::World w;
        CoinsRewardsSystem* c = nullptr;
        {
            engine::World::BuildScope build(w);
            c = w.CreateObject("Coins")->AddComponent<CoinsRewardsSystem>();
        }
        EXPECT_EQ(c->GetTotalCoins(), 0);
        EXPECT_EQ(c->GetCurrentLevel(), 1);
        EXPECT_EQ(c->GetHighestUnlockedLevel(), 1);
        EXPECT_TRUE(c->GetUnlockedAppearances().empty());
        EXPECT_EQ(c->GetRetryTokens(), 3);
        EXPECT_EQ(log->Count(LogLevel::Warning), 0u);
        EXPECT_TRUE(log->Contains(LogLevel::Info, "Game progress loaded. Total coins: 0, Level: 1"));
        // Empty text counts as no record at all, so there is nothing to keep aside.
        EXPECT_FALSE(engine::Settings::HasKey(CoinsRewardsSystem::UNREADABLE_PROGRESS_KEY));
    }
}

TEST_F(CoinsTest, AnUnreadableRecordWarnsStartsFreshAndIsKeptAsideThroughTheFirstSave) {
    struct Case {
        std::string text;
        std::string warning;
    };
    // The cases go from text that is not JSON, through a wrong outer type and wrong member types,
    // to a number out of range: 4294967296 is 2^32. Faults inside the list must be reported with
    // their index, such as unlockedAppearances[1].cost.
    const std::vector<Case> cases = {
        {"coins: lots", "Failed to load game progress: parse error at line 1, column 1: syntax error while parsing "
                        "value - invalid literal; last read: 'c'"},
        {"[1, 2]", "Failed to load game progress: the record should be an object, found an array"},
        {"{\"totalCoins\": \"many\"}", "Failed to load game progress: totalCoins should be an integer, found \"many\""},
        {"{\"retryTokens\": 4294967296}",
         "Failed to load game progress: retryTokens 4294967296 is outside the 32-bit integer range"},
        {"{\"unlockedAppearances\": [{\"id\": 1}, {\"cost\": true}]}",
         "Failed to load game progress: unlockedAppearances[1].cost should be an integer, found true"},
        {"{\"unlockedAppearances\": [{\"isUnlocked\": 1}]}",
         "Failed to load game progress: unlockedAppearances[0].isUnlocked should be true or false, found 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log->Clear();
        // Clears the copy kept aside by the previous case as well, so that a leftover cannot pass
        // for this one's.
        engine::Settings::DeleteAll();
        engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, c.text);
        engine::World w;
        CoinsRewardsSystem* coinsHere = nullptr;
        {
            engine::World::BuildScope build(w);
            coinsHere = w.CreateObject("Coins")->AddComponent<CoinsRewardsSystem>();
        }
        EXPECT_TRUE(log->Contains(LogLevel::Warning, c.warning));
        EXPECT_TRUE(log->Contains(LogLevel::Info, "Game progress loaded. Total coins: 0, Level: 1"));
        // One bad member discards the record as a whole. The out-of-range token count, for
        // instance, gives the fresh value of 3, not a clamped number.
        EXPECT_EQ(coinsHere->GetRetryTokens(), 3);
        EXPECT_EQ(Stored(), c.text);  // untouched until a save

        // Setting the level saves at once. This is the first save after the failed load, so it
        // replaces the unreadable text and must have put that text under its second key.
        coinsHere->SetCurrentLevel(2);
        EXPECT_EQ(StoredRecord().currentLevel, 2);
        engine::Settings::Reset();
        engine::Settings::Open(content.settingsPath());  // what is on the disk
        EXPECT_EQ(engine::Settings::GetString(CoinsRewardsSystem::UNREADABLE_PROGRESS_KEY), c.text);
        EXPECT_EQ(StoredRecord().currentLevel, 2);
    }
}

TEST_F(CoinsTest, TheSavedTextHasTheMembersInOrderIndentedAndComesBackInTheNextRun) {
    engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, Record(450, 2, 3, 1));
    Make();
    DinosaurAppearance stripes{3, "Stripes", SpriteRef{"stripes_icon"}, {}, 300, false};
    // Moving to level 4 leaves the highest unlocked level at 3. This call does not raise it, while
    // winning a level above the highest does.
    coins->SetCurrentLevel(4);
    // Takes 300 from 450 and leaves 150. The save also carries the mark set on stripes, which is
    // why isUnlocked is true in the text below though the appearance started out false.
    ASSERT_TRUE(coins->PurchaseAppearance(stripes));
    // Asset handles are given out while the game runs, so the expected number has to be asked for
    // and cannot be written into the text. The empty prefab has the fixed handle 0.
    const std::string sprite = std::to_string(GameProgressJson::InstanceIdOf(stripes.sprite));
    EXPECT_EQ(Stored(),
              "{\n"
              "    \"totalCoins\": 150,\n"
              "    \"currentLevel\": 4,\n"
              "    \"highestUnlockedLevel\": 3,\n"
              "    \"unlockedAppearances\": [\n"
              "        {\n"
              "            \"id\": 3,\n"
              "            \"name\": \"Stripes\",\n"
              "            \"sprite\": {\n"
              "                \"instanceID\": " + sprite + "\n"
              "            },\n"
              "            \"dinosaurPrefab\": {\n"
              "                \"instanceID\": 0\n"
              "            },\n"
              "            \"cost\": 300,\n"
              "            \"isUnlocked\": true\n"
              "        }\n"
              "    ],\n"
              "    \"retryTokens\": 1\n"
              "}");

    // The next run of the game, on the same data folder.
    engine::Settings::Reset();
    // Opening the same path again after the reset makes the second system load what reached the
    // disk, not values still held in memory.
    engine::Settings::Open(content.settingsPath());
    engine::World next;
    CoinsRewardsSystem* again = nullptr;
    {
        engine::World::BuildScope build(next);
        again = next.CreateObject("Coins")->AddComponent<CoinsRewardsSystem>();
    }
    EXPECT_EQ(again->GetTotalCoins(), 150);
    EXPECT_EQ(again->GetCurrentLevel(), 4);
    EXPECT_EQ(again->GetHighestUnlockedLevel(), 3);
    EXPECT_EQ(again->GetRetryTokens(), 1);
    ASSERT_EQ(again->GetUnlockedAppearances().size(), 1u);
    EXPECT_EQ(again->GetUnlockedAppearances()[0].id, 3);
    EXPECT_EQ(again->GetUnlockedAppearances()[0].name, "Stripes");
    EXPECT_TRUE(again->GetUnlockedAppearances()[0].isUnlocked);
    EXPECT_TRUE(log->Contains(LogLevel::Info, "Game progress loaded. Total coins: 150, Level: 4"));
}

TEST_F(CoinsTest, AssetReferencesGetOneRunTimeHandleEachAndNoneGetsZero) {
    const engine::Prefab rex{"RexLook", [](engine::World& w) { return w.CreateObject("Rex"); }};
    const engine::Prefab spike{"SpikeLook", [](engine::World& w) { return w.CreateObject("Spike"); }};
    // The first request gives the asset its handle, and asking again must return the same one.
    // Zero is kept for empty references, so a real asset must not get it.
    const int rexId = GameProgressJson::InstanceIdOf(rex);
    EXPECT_NE(rexId, 0);
    EXPECT_EQ(GameProgressJson::InstanceIdOf(rex), rexId);
    EXPECT_NE(GameProgressJson::InstanceIdOf(spike), rexId);
    EXPECT_NE(GameProgressJson::InstanceIdOf(SpriteRef{"RexLook"}), rexId);  // another asset of another kind
    EXPECT_EQ(GameProgressJson::InstanceIdOf(engine::Prefab{}), 0);
    EXPECT_EQ(GameProgressJson::InstanceIdOf(SpriteRef{}), 0);
}

// ---------------------------------------------------------------------------------------------
// Earning

TEST_F(CoinsTest, TheTimeBonusIsTheSinglePrecisionProductRoundedHalfToEven) {
    // Exact halves go to the even neighbour: 2.5 s gives 12.5 and pays 12, 3.5 s gives 17.5 and
    // pays 18, 4.5 s gives 22.5 and pays 22.
    struct Case {
        float seconds;
        int bonus;
    };
    // 0.1 s: 5 x 0.1f is exactly 0.5 in single precision (and just above it in double), so 0;
    // 0.7 s: 5 x 0.7f is exactly 3.5 in single precision (just below in double), so 4.
    const std::vector<Case> cases = {{0.0f, 0},  {2.5f, 12}, {3.5f, 18}, {4.5f, 22}, {10.0f, 50},
                                     {12.0f, 60}, {0.1f, 0},  {0.7f, 4},  {2.4f, 12}, {2.6f, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The win of the previous case was saved. Without this its coins would be loaded again and
        // added to the expected totals.
        engine::Settings::DeleteAll();
        engine::World w;
        engine::Ref<CoinsRewardsSystem> here;
        {
            engine::World::BuildScope build(w);
            here = w.CreateObject("Coins")->AddComponent<CoinsRewardsSystem>();
        }
        log->Clear();
        events.Clear();
        here->OnLevelCompleted(c.seconds, true);
        const std::string bonus = std::to_string(c.bonus), total = std::to_string(c.bonus + 100);
        // The time bonus and the perfect bonus each raise their own event, even when the first is
        // zero. For 2.5 s the lines are coins 12, coins 112, then level done 112 with 112 stored.
        EXPECT_EQ(events.Lines(), (std::vector<std::string>{"coins " + bonus, "coins " + total,
                                                            "level done " + total + ", stored " + total}));
        EXPECT_TRUE(log->Contains(LogLevel::Info, "Time bonus: +" + bonus + " coins"));
        EXPECT_EQ(here->GetTotalCoins(), c.bonus + 100);
    }
}

TEST_F(CoinsTest, AWinPaysTimeAndPerfectBonusesLogsInOrderAndSavesBeforeItsEvent) {
    engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, Record(40, 7, 5));
    Make();
    coins->OnDinosaurRescued();
    coins->OnColorMatched();
    EXPECT_EQ(StoredRecord().totalCoins, 40);  // boarding rewards wait for the next save
    log->Clear();
    events.Clear();
    coins->OnLevelCompleted(12.0f, true);
    // The balance goes 40 + 10 + 5 = 55 from boarding, then 55 + 60 = 115 for 12 s, then 115 + 100
    // = 215. The level's own coins leave out the starting 40 and come to 175.
    EXPECT_EQ(events.Lines(), (std::vector<std::string>{"coins 115", "coins 215", "level done 175, stored 215"}));
    // The log order differs from the payment order: the time bonus is paid first, but its line
    // follows the perfect bonus and the level total.
    EXPECT_EQ(CoinLines(), (std::vector<std::string>{"Perfect level! +100 bonus coins",
                                                     "Level completed! Total coins this level: 175",
                                                     "Time bonus: +60 coins", "Game progress saved"}));
    // The record began at level 7 with 5 as the highest, and the win raises the highest to the
    // level just played.
    EXPECT_EQ(StoredRecord().highestUnlockedLevel, 7);

    // Not perfect, and a level below the highest: the highest stays.
    engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, Record(0, 3, 5));
    // A system reads the store when it is created, so a second one is needed to pick up the new
    // record. The first still holds its 215 coins in memory and takes no further part.
    engine::World w;
    engine::Ref<CoinsRewardsSystem> here;
    {
        engine::World::BuildScope build(w);
        here = w.CreateObject("Coins")->AddComponent<CoinsRewardsSystem>();
    }
    log->Clear();
    here->OnLevelCompleted(1.0f, false);
    EXPECT_EQ(here->GetTotalCoins(), 5);
    EXPECT_EQ(here->GetHighestUnlockedLevel(), 5);
    EXPECT_FALSE(log->ContainsSubstring("Perfect level!"));
}

TEST_F(CoinsTest, BoardingRewardsAndALossCountLevelCoinsFromTheFirstFrame) {
    engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, Record(1000));
    {
        // Make is not used because it would run the first frame, and the next call has to come
        // before that frame.
        engine::World::BuildScope build(world);
        coins = world.CreateObject("CoinsRewardsSystem")->AddComponent<CoinsRewardsSystem>();
    }
    coins->DebugAddCoins();  // before the first frame: in the balance, not in the level's coins
    run.Step();
    // The first frame starts the level's count at zero, while the 100 debug coins stay in the
    // balance, now 1100.
    EXPECT_EQ(coins->GetCurrentLevelCoins(), 0);
    log->Clear();
    events.Clear();
    // The amount is read at each rescue, so changing it after creation takes effect on the next
    // one.
    coins->coinsPerDinosaur = 12;
    coins->OnDinosaurRescued();
    coins->OnColorMatched();
    ASSERT_TRUE(coins->SpendCoins(200));  // spending leaves the level's coins alone
    coins->OnLevelFailed();
    // From 1100 the steps are +12, +5 and -200. The loss pays nothing and raises none of the
    // recorded events. The level's coins are 12 + 5 = 17, whatever was spent.
    EXPECT_EQ(events.Lines(), (std::vector<std::string>{"coins 1112", "coins 1117", "coins 917"}));
    EXPECT_EQ(CoinLines(), (std::vector<std::string>{"Dinosaur rescued! +12 coins", "Color matched! +5 bonus coins",
                                                     "Game progress saved", "Spent 200 coins. Remaining: 917",
                                                     "Level failed. Coins earned: 17", "Game progress saved"}));
    EXPECT_EQ(StoredRecord().totalCoins, 917);
}

TEST_F(CoinsTest, CoinsFromOutsideAddOnlyAPositiveAmountThatTheBalanceHoldsInFull) {
    struct Case {
        int start;
        int added;
        int total;
        bool saved;
    };
    // The last two cases sit on either side of the limit: INT_MAX - 500 takes 500 exactly, while
    // INT_MAX - 10 has no room and gets nothing, not the 10 that would fit.
    const std::vector<Case> cases = {
        {10, 0, 10, false}, {10, -5, 10, false}, {10, 500, 510, true}, {INT_MAX - 500, 500, INT_MAX, true},
        {INT_MAX - 10, 500, INT_MAX - 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.added));
        engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, Record(c.start));
        engine::World w;
        engine::Ref<CoinsRewardsSystem> here;
        {
            engine::World::BuildScope build(w);
            here = w.CreateObject("Coins")->AddComponent<CoinsRewardsSystem>();
        }
        log->Clear();
        events.Clear();
        here->AddCoinsPublic(c.added);
        EXPECT_EQ(here->GetTotalCoins(), c.total);
        EXPECT_EQ(StoredRecord().totalCoins, c.saved ? c.total : c.start);
        // Coins from outside count towards the level as well as the balance, but a refused amount
        // leaves both alone.
        EXPECT_EQ(here->GetCurrentLevelCoins(), c.saved ? c.added : 0);
        EXPECT_EQ(events.Lines(), c.saved ? std::vector<std::string>{"coins " + std::to_string(c.total)}
                                          : std::vector<std::string>{});
        EXPECT_EQ(log->Contains(LogLevel::Info, "Added " + std::to_string(c.added) + " coins via external source"),
                  c.saved);
    }
}

TEST_F(CoinsTest, AHugeTimeBonusStopsAtTheLargestValueInsteadOfGoingNegative) {
    engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, Record(INT_MAX - 1000));
    Make();
    // Five times 1e12 is far beyond an int, so the bonus itself must be capped before it is added,
    // and the sum capped again. Level rewards stop at the limit, whereas AddCoinsPublic refuses an
    // amount that does not fit.
    coins->OnLevelCompleted(1.0e12f, true);
    EXPECT_EQ(coins->GetTotalCoins(), INT_MAX);
    EXPECT_EQ(StoredRecord().totalCoins, INT_MAX);
    EXPECT_TRUE(log->Contains(LogLevel::Info, "Time bonus: +" + std::to_string(INT_MAX) + " coins"));
}

// ---------------------------------------------------------------------------------------------
// Spending and buying

TEST_F(CoinsTest, SpendingSucceedsOnAnExactBalanceAndChangesNothingWhenShortOrNegative) {
    struct Case {
        int have;
        int price;
        bool ok;
        std::string line;
    };
    // A price of zero is a real purchase that saves and raises the event. A negative price has to
    // be refused, since subtracting -5 would add coins.
    const std::vector<Case> cases = {
        {100, 100, true, "Spent 100 coins. Remaining: 0"},
        {99, 100, false, "Not enough coins! Need 100, have 99"},
        {50, 0, true, "Spent 0 coins. Remaining: 50"},
        {50, -5, false, "Refused to spend a negative amount of coins: -5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.have) + " - " + std::to_string(c.price));
        engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, Record(c.have));
        // The stored text is the one-line form from Record, and a save writes it indented.
        // Comparing the text later therefore reveals even a save that left the numbers unchanged.
        const std::string before = Stored();
        engine::World w;
        engine::Ref<CoinsRewardsSystem> here;
        {
            engine::World::BuildScope build(w);
            here = w.CreateObject("Coins")->AddComponent<CoinsRewardsSystem>();
        }
        log->Clear();
        events.Clear();
        EXPECT_EQ(here->SpendCoins(c.price), c.ok);
        const int after = c.ok ? c.have - c.price : c.have;
        EXPECT_EQ(here->GetTotalCoins(), after);
        EXPECT_EQ(here->GetCurrentLevelCoins(), 0);
        EXPECT_TRUE(log->ContainsSubstring(c.line));
        if (c.ok) {
            EXPECT_EQ(events.Lines(), (std::vector<std::string>{"coins " + std::to_string(after)}));
            EXPECT_EQ(StoredRecord().totalCoins, after);
        } else {
            EXPECT_TRUE(events.Lines().empty());
            EXPECT_EQ(Stored(), before);
        }
    }
}

TEST_F(CoinsTest, BuyingAnAppearanceMarksItPutsItLastAndRaisesCoinsThenUnlocked) {
    engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, Record(500));
    Make();
    coins->availableAppearances = {{1, "Rex", {}, {}, 200, false}, {2, "Spike", {}, {}, 300, false},
                                   {3, "Owned", {}, {}, 10, true}};
    // The reference matters: a purchase marks the entry it is given, and the checks below look for
    // that mark in the offered list itself, not in a copy.
    auto& offered = coins->GetAvailableAppearances();
    EXPECT_FALSE(coins->PurchaseAppearance(offered[2]));  // already unlocked, coins or not
    // 500 - 300 leaves exactly 200, the price of Rex, so the second purchase brings the balance to
    // 0.
    ASSERT_TRUE(coins->PurchaseAppearance(offered[1]));
    EXPECT_FALSE(coins->CanPurchaseAppearance(offered[1]));
    EXPECT_TRUE(coins->CanPurchaseAppearance(offered[0]));  // exactly 200 left
    ASSERT_TRUE(coins->PurchaseAppearance(offered[0]));
    EXPECT_FALSE(coins->PurchaseAppearance(offered[0]));
    EXPECT_TRUE(offered[0].isUnlocked);
    EXPECT_TRUE(offered[1].isUnlocked);
    EXPECT_EQ(events.Lines(),
              (std::vector<std::string>{"coins 200", "unlocked Spike", "coins 0", "unlocked Rex"}));
    EXPECT_EQ(CoinLines().back(), "Purchased appearance: Rex for 200 coins");
    EXPECT_EQ(log->Count(LogLevel::Warning) + log->Count(LogLevel::Error), 0u);
    const GameProgress saved = StoredRecord();
    // The record lists purchases in the order they were made, not by id. The entry that was merely
    // flagged as unlocked in the offered list does not appear.
    ASSERT_EQ(saved.unlockedAppearances.size(), 2u);
    EXPECT_EQ(saved.unlockedAppearances[0].name, "Spike");
    EXPECT_EQ(saved.unlockedAppearances[1].name, "Rex");
    EXPECT_TRUE(saved.unlockedAppearances[1].isUnlocked);
    EXPECT_EQ(saved.totalCoins, 0);
}

TEST_F(CoinsTest, RetryTokensAreBoughtForTheirPriceAndUsedUntilNoneAreLeft) {
    engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, Record(199, 1, 1, 0));
    Make();
    EXPECT_FALSE(coins->UseRetryToken());
    // A token costs 100, so 199 coins buy one and the remaining 99 fall short of a second.
    ASSERT_TRUE(coins->PurchaseRetryToken());
    EXPECT_FALSE(coins->PurchaseRetryToken());  // 99 left
    EXPECT_EQ(StoredRecord().retryTokens, 1);
    ASSERT_TRUE(coins->UseRetryToken());
    EXPECT_FALSE(coins->UseRetryToken());
    // The refused purchase and the two refused uses raise nothing, so three lines cover all five
    // calls.
    EXPECT_EQ(events.Lines(), (std::vector<std::string>{"coins 99", "tokens 1", "tokens 0"}));
    EXPECT_EQ(StoredRecord().retryTokens, 0);
    EXPECT_EQ(StoredRecord().totalCoins, 99);
    // Buying a token makes one save that holds both the payment and the token, so the store does
    // not pass through a state with one and not the other.
    EXPECT_EQ(CoinLines(), (std::vector<std::string>{"Game progress loaded. Total coins: 199, Level: 1",
                                                     "Game progress saved", "Purchased retry token for 100 coins",
                                                     "Game progress saved", "Used retry token"}));
}

TEST_F(CoinsTest, TheDeveloperCommandsAddWithoutSavingAndResetOnlyTheRecord) {
    engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, Record(70, 6, 6, 1));
    // These two settings live outside the progress record. They are here to show that the reset
    // does not wipe the whole store.
    engine::Settings::SetInt("CurrentLevel", 6);
    engine::Settings::SetInt("FreezeTimerUses", 1);
    Make();
    // The command is called by its name as text, so the result is checked to catch a name that no
    // longer leads to a method.
    ASSERT_TRUE(coins->CallMethod("DebugAddCoins").has_value());
    EXPECT_EQ(coins->GetTotalCoins(), 170);
    EXPECT_EQ(StoredRecord().totalCoins, 70);
    events.Clear();
    ASSERT_TRUE(coins->CallMethod("DebugResetProgress").has_value());
    // The reset reports both values it puts back, and listeners see the three fresh tokens as well
    // as the zero balance.
    EXPECT_EQ(events.Lines(), (std::vector<std::string>{"coins 0", "tokens 3"}));
    EXPECT_TRUE(log->Contains(LogLevel::Info, "Game progress reset"));
    EXPECT_EQ(Stored(), GameProgressJson::ToJson(GameProgress{}));
    EXPECT_EQ(engine::Settings::GetInt("CurrentLevel"), 6);
    EXPECT_EQ(engine::Settings::GetInt("FreezeTimerUses"), 1);
}

TEST_F(CoinsTest, AFailedWriteIsReportedAndPlayGoesOnWithTheRecordInMemory) {
    // The settings file would go inside a plain file: no write can succeed.
    const auto blocker = content.root() / "blocker";
    // The temporary stream closes at the end of this statement, so the plain file is in place
    // before the settings path below it is opened.
    std::ofstream(blocker) << "x";
    engine::Settings::Reset();
    engine::Settings::Open((blocker / "settings.json").string());
    // The value can still be read from memory although it cannot reach the disk, which is how Make
    // comes to load 300 coins.
    engine::Settings::SetString(CoinsRewardsSystem::PROGRESS_KEY, Record(300));
    Make();
    log->Clear();
    // Spending succeeds on the balance in memory, whether or not the save after it works.
    EXPECT_TRUE(coins->SpendCoins(200));
    EXPECT_EQ(coins->GetTotalCoins(), 100);
    // The reason after the prefix depends on the system, so the check asks that some text follows
    // it and does not fix the wording.
    bool reported = false;
    for (const auto& e : log->Entries())
        reported = reported || (e.level == LogLevel::Error && e.text.rfind("Failed to save game progress: ", 0) == 0 &&
                                e.text.size() > std::string("Failed to save game progress: ").size());
    EXPECT_TRUE(reported);
    EXPECT_FALSE(log->Contains(LogLevel::Info, "Game progress saved"));
    EXPECT_TRUE(log->Contains(LogLevel::Info, "Spent 200 coins. Remaining: 100"));
}

// ---------------------------------------------------------------------------------------------
// The portal and the sequence bonus

TEST_F(CoinsTest, ThePortalIsHeardFromTheFirstFrameUntilDestruction) {
    MakeWithPortal({ShipData{DinosaurColor::Red, 0, 1}});
    EXPECT_EQ(coins->GetPortalController(), portal);
    EXPECT_EQ(portal->OnSequenceCompleted.Count(), 2u);  // the level controller's, then this one
    world.Destroy(&coins->gameObject());
    // The count is read after a frame, by which time the destroyed system must have unsubscribed.
    // A handler left behind would have the portal call into a component that is gone.
    run.Step();
    EXPECT_EQ(portal->OnSequenceCompleted.Count(), 1u);
}

TEST_F(CoinsTest, TheSequenceBonusIsPaidOnceWithAnAcceptedWinAndBeforeItsSave) {
    struct Case {
        const char* name;
        bool acceptsWin;
        bool lateArrival;      // one more arrival of the last colour after the sequence completed
        bool winReportedLater; // the win reaches the coins system after the portal's event
        int total;
        bool bonusPaid;
    };
    // Two stages of 2: four boardings pay 4 x 15 = 60; the win pays 50 + 50 (10 s) + 100.
    const std::vector<Case> cases = {
        {"accepted win", true, false, false, 260, true},
        {"accepted win, a late arrival raises the event again", true, true, false, 275, true},
        {"refused win (paused at the offer, or lost)", false, false, false, 60, false},
        {"win reported after the event", false, false, true, 260, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Settings::DeleteAll();
        log->Clear();
        events.Clear();
        world.LoadSceneNow("Empty");  // nothing left of the previous case
        MakeWithPortal({ShipData{DinosaurColor::Red, 0, 2}, ShipData{DinosaurColor::Blue, 1, 2}});
        // MakeWithPortal creates a new reporter for every case, so the choice has to be made after
        // it and before the sequence can complete.
        reporter->acceptsWin = c.acceptsWin;
        Arrive(DinosaurColor::Red, 2);
        // Gives the portal time to move on to the Blue stage, so that the next two arrivals match
        // its colour and pay 15 each.
        run.RunSeconds(2.1f);
        Arrive(DinosaurColor::Blue, 2);
        run.RunSeconds(2.1f);
        if (c.lateArrival) {
            // Another Blue after the end pays its 15, giving 260 + 15 = 275, and raises the
            // completion event again. Neither the win nor the sequence bonus may be paid a second
            // time.
            Arrive(DinosaurColor::Blue);
            run.RunSeconds(2.1f);
        }
        // Here the reporter turned the event down and the win comes later by itself. The coins
        // system must remember that the sequence was completed and pay the bonus with this call.
        if (c.winReportedLater) coins->OnLevelCompleted(10.0f, true);
        // A refused win that ends in a loss saves the 60 from boarding, and the completed sequence
        // alone earns no bonus.
        if (!c.acceptsWin && !c.winReportedLater) coins->OnLevelFailed();
        EXPECT_EQ(coins->GetTotalCoins(), c.total);
        EXPECT_EQ(coins->SequenceBonusPaid(), c.bonusPaid);
        EXPECT_EQ(log->Contains(LogLevel::Info, "Portal sequence completed! +50 coins"), c.bonusPaid);
        const int storedTotal = StoredRecord().totalCoins;
        EXPECT_EQ(storedTotal, c.lateArrival ? c.total - 15 : c.total);  // the late boarding waits for a save
        if (c.bonusPaid) {
            // Paid before the save: what the level-done event sees stored already holds it.
            EXPECT_EQ(events.With("level done"), (std::vector<std::string>{"level done 260, stored 260"}));
            const auto lines = CoinLines();
            const auto bonusAt = std::find(lines.begin(), lines.end(), "Portal sequence completed! +50 coins");
            const auto doneAt = std::find(lines.begin(), lines.end(), "Level completed! Total coins this level: 260");
            // A missing bonus line gives end(), which is not before anything, so this check fails
            // as it should. A missing level line would let it pass, which is why doneAt is checked
            // against end() as well.
            EXPECT_LT(bonusAt, doneAt);
            EXPECT_NE(doneAt, lines.end());
        }
    }
}

TEST_F(CoinsTest, WithoutAPortalTheSequenceBonusIsNeverPaid) {
    Make();
    EXPECT_EQ(coins->GetPortalController(), nullptr);
    // Zero seconds pay no time bonus, so the 100 for a perfect level is the whole balance and a
    // stray sequence bonus would show up as 150.
    coins->OnLevelCompleted(0.0f, true);
    EXPECT_EQ(coins->GetTotalCoins(), 100);
    // The trailing plus sign picks out the coins system's bonus line, since the portal's own
    // completion line has no amount.
    EXPECT_FALSE(log->ContainsSubstring("Portal sequence completed! +"));
}

}  // namespace
