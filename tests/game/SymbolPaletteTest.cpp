// Colour never alone: every dinosaur and the portal carry their colour value's symbol; the three
// palettes and the symbols change only what is drawn, never how a level plays.
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/data/ColorUtility.h"
#include "game/gameplay/PortalSymbol.h"
#include "game/gameplay/portals/Portal.h"
#include "tests/game/PlayFixture.h"

namespace {

using namespace game_test;
using game::ColorUtility;
using game::DinosaurColor;

// Sets settings keys for one test and puts them back afterwards.
struct ScopedSetting {
    std::string key;
    // The body must use the member, because the parameter has already been moved from.
    ScopedSetting(std::string k, int value) : key(std::move(k)) { engine::Settings::SetInt(key, value); }
    // Deletes the key instead of writing an earlier value back, so later reads get their default.
    ~ScopedSetting() { engine::Settings::DeleteKey(key); }
};

// In value order, so an index into this array is also the row named in the failure messages.
const DinosaurColor kColours[] = {DinosaurColor::Red, DinosaurColor::Green, DinosaurColor::Blue, DinosaurColor::Purple,
                                  DinosaurColor::Cyan};

TEST(ColorUtilityTest, FiveDistinctSymbolsByValueAndFiveDistinctColoursInEveryPalette) {
    std::set<std::string> meshes;
    // The set merges equal names, so a size of five means that no two colours share a symbol.
    for (DinosaurColor c : kColours) meshes.insert(ColorUtility::SymbolMesh(c));
    EXPECT_EQ(meshes.size(), 5u);
    // An empty name would count as one of the five, so it is ruled out separately.
    EXPECT_EQ(meshes.count(""), 0u);
    EXPECT_EQ(ColorUtility::SymbolMesh(static_cast<DinosaurColor>(7)), "") << "no symbol for a value outside 0..4";
    for (int p = 0; p < ColorUtility::PALETTE_COUNT; ++p) {
        for (int a = 0; a < 5; ++a)
            for (int b = a + 1; b < 5; ++b) {
                // Visits each pair once, ten per palette, with no shift. The vec3 drops alpha, so
                // only a difference in red, green and blue counts towards the distance.
                const glm::vec4 d = ColorUtility::GetColorFromType(kColours[a], 0, p) - ColorUtility::GetColorFromType(kColours[b], 0, p);
                EXPECT_GT(glm::length(glm::vec3(d)), 0.25f) << "palette " << p << ": rows " << a << " and " << b;
            }
    }
    // The settings pick the palette; the game's is the default and what a bad value falls back to.
    for (int p : {1, 2, 9}) {
        // Lives for one pass of the loop, so the key is gone again before the default is checked
        // after it.
        ScopedSetting palette(ColorUtility::PALETTE_KEY, p);
        // The left call takes its palette from the setting, the right one is told which to use.
        // Palette 9 does not exist and must give the same colour as palette 0.
        EXPECT_EQ(ColorUtility::GetColorFromType(DinosaurColor::Red, 3), ColorUtility::GetColorFromType(DinosaurColor::Red, 3, p == 9 ? 0 : p));
    }
    EXPECT_EQ(ColorUtility::GetColorFromType(DinosaurColor::Red, 0), glm::vec4(1.0f, 0.2f, 0.2f, 1.0f));
}

class SymbolPaletteTest : public PlayFixture {
protected:
    // A short level with a stage change, a bench seat, a tunnel and a hidden dinosaur.
    static LevelData Fixture() {
        // The stages ask for Red, Purple, Blue, Green, but Play taps Blue, Red, Purple, Green.
        // Blue therefore leaves before its stage and has to wait on the bench, while Purple starts
        // hidden behind Red.
        LevelData level = PlayLevel(3, 2,
                                    {Dino(0, 0, DinosaurColor::Blue), Dino(1, 0, DinosaurColor::Red),
                                     Dino(2, 0, DinosaurColor::Green), Dino(1, 1, DinosaurColor::Purple, true)},
                                    {Stage(DinosaurColor::Red, 1), Stage(DinosaurColor::Purple, 1), Stage(DinosaurColor::Blue, 1),
                                     Stage(DinosaurColor::Green, 1)},
                                    60.0f, 2);
        return level;
    }
    // Plays the fixture with fixed taps; returns what happened and every drawn tint on the way.
    std::vector<std::string> Play(std::vector<glm::vec4>* tints) {
        // The settings are read from here on, so a test must set palette, symbols and seed before
        // it calls Play.
        Open(Fixture());
        Start();
        for (Vector2Int cell : {Vector2Int{0, 0}, Vector2Int{1, 0}, Vector2Int{1, 1}, Vector2Int{2, 0}}) {
            // Looked up again before every tap, as dinosaurs come and go during play. The number
            // of tints thus depends on how the level went, and two equal runs give lists of equal
            // length.
            for (game::Dinosaur* d : world.FindObjectsOfType<game::Dinosaur>())
                if (tints) tints->push_back(d->GetComponent<engine::MeshRenderer>()->material().color);
            TapCell(cell.x, cell.y);
            RunUntilIdle();
        }
        // The result is not checked here: a level that never ends shows up as "Playing" in the
        // last line returned.
        RunUntil([this] { return level->CurrentState() != GameState::Playing; });
        std::vector<std::string> lines = events.Lines();
        for (const std::string& t : taps.Lines()) lines.push_back("tap " + t);
        // The final state goes last, where the caller looks for "Won".
        lines.push_back(game::ToString(level->CurrentState()));
        return lines;
    }
    static std::string SymbolOf(const game::Dinosaur& d) {
        const engine::GameObject* s = d.SymbolObject();
        // A missing symbol object and a switched-off one both read as "(none)". That differs from
        // the empty name SymbolMesh gives for an unknown value, so the two cannot be confused.
        return s && s->activeSelf() ? s->GetComponent<engine::MeshRenderer>()->mesh : std::string("(none)");
    }
};

// A shape means one drawn colour, whatever shift a level draws: in the game's palette red is
// always the circle, green the triangle, blue the square, purple the diamond and cyan the plus.
TEST(ColorUtilityTest, ASymbolMeansOneDrawnColourUnderEveryShift) {
    const std::map<std::string, std::string> byColour = {
        {"1 0.2 0.2", "Symbol/Circle"}, {"0.2 1 0.2", "Symbol/Triangle"}, {"0.2 0.2 1", "Symbol/Square"},
        {"0.8 0.2 0.8", "Symbol/Diamond"}, {"0.2 0.8 0.8", "Symbol/Plus"}};
    for (int shift = -7; shift < 20; ++shift)
        for (DinosaurColor c : kColours) {
            const glm::vec4 drawn = ColorUtility::GetColorFromType(c, shift, 0);
            std::ostringstream key;
            key << drawn.r << " " << drawn.g << " " << drawn.b;
            ASSERT_EQ(byColour.count(key.str()), 1u) << key.str();
            EXPECT_EQ(ColorUtility::SymbolMesh(c, shift), byColour.at(key.str())) << "shift " << shift;
        }
}

TEST_F(SymbolPaletteTest, SymbolFollowsTheDrawnColour) {
    for (int sameColours : {0, 1}) {
        SCOPED_TRACE("SameColours " + std::to_string(sameColours));
        ScopedSetting same(ColorUtility::SAME_COLOURS_KEY, sameColours);
        engine::Random::InitState(3);  // a draw whose shift is not 0
        Open(Fixture());
        if (sameColours) {
            EXPECT_EQ(grid->ColorShift(), 0);
        } else {
            EXPECT_NE(grid->ColorShift() % 5, 0) << "this seed draws a real shift";
        }
        EXPECT_EQ(portal->ColorShift(), grid->ColorShift());
        for (game::Dinosaur* d : world.FindObjectsOfType<game::Dinosaur>()) {
            SCOPED_TRACE(game::ToString(d->Color()));
            const bool hidden = d->GetDinosaurData().isHidden;
            EXPECT_EQ(SymbolOf(*d), hidden ? "(none)" : ColorUtility::SymbolMesh(d->Color(), grid->ColorShift()))
                << "hidden shows nothing";
            if (!hidden && d->LooksMovable()) {
                EXPECT_EQ(d->GetComponent<engine::MeshRenderer>()->material().color,
                          ColorUtility::GetColorFromType(d->Color(), grid->ColorShift()));
            }
        }
        const game::PortalSymbol* ps = level->GetComponent<game::PortalSymbol>();
        ASSERT_NE(ps, nullptr);
        ASSERT_NE(ps->SymbolObject(), nullptr);
        EXPECT_EQ(ps->SymbolObject()->GetComponent<engine::MeshRenderer>()->mesh,
                  ColorUtility::SymbolMesh(DinosaurColor::Red, portal->ColorShift()));
    }
}

// A palette picked from the pause screen's settings repaints the level in play at once: the
// dinosaurs (a walled-in one too), the portal's ring and the plan strip's chips.
TEST_F(SymbolPaletteTest, APalettePickedWhilePlayingAppliesAtOnce) {
    engine::Settings::DeleteKey(ColorUtility::PALETTE_KEY);
    Open(Fixture());
    Start();
    Click("PauseButton");
    Step();
    Click("PauseSettingsButton");
    Step();
    Click("PaletteToggle");
    Step();
    ASSERT_EQ(ColorUtility::Palette(), 1);
    for (game::Dinosaur* d : world.FindObjectsOfType<game::Dinosaur>()) {
        if (d->GetDinosaurData().isHidden) continue;
        SCOPED_TRACE(game::ToString(d->Color()));
        EXPECT_EQ(d->GetComponent<engine::MeshRenderer>()->material().color,
                  ColorUtility::GetColorFromType(d->Color(), grid->ColorShift(), 1));
    }
    const glm::vec4 ring = ColorUtility::GetColorFromType(portal->GetCurrentPortalColor(), portal->ColorShift(), 1);
    EXPECT_EQ(portal->GetActivePortal()->currentColor, ring) << "the portal's ring in the new palette";
    engine::Settings::DeleteKey(ColorUtility::PALETTE_KEY);
}

TEST_F(SymbolPaletteTest, PalettesAndSymbolsChangeOnlyTheDrawnColour) {
    std::vector<glm::vec4> gameTints;
    const std::vector<std::string> played = Play(&gameTints);
    // Without a win the replays below would be compared with a level that was not played to its
    // end.
    ASSERT_EQ(played.back(), "Won") << ::testing::PrintToString(played);
    // The hidden Purple showed its symbol once revealed; the portal followed every stage.
    struct Setting {
        int palette;
        int symbols;
    };
    // The first two cases change the palette with symbols on. The last keeps the game's palette
    // and turns symbols off, so its tints must equal the first run's exactly.
    for (const Setting s : {Setting{1, 1}, Setting{2, 1}, Setting{0, 0}}) {
        SCOPED_TRACE("palette " + std::to_string(s.palette) + " symbols " + std::to_string(s.symbols));
        ScopedSetting palette(ColorUtility::PALETTE_KEY, s.palette);
        ScopedSetting symbols(ColorUtility::SYMBOLS_KEY, s.symbols);
        // Both logs keep growing across runs, so without clearing them Play would return the
        // earlier run's lines as well.
        events.Clear();
        taps.Clear();
        // Another colour shift would change the tints by itself, so each replay starts from the
        // same seed.
        engine::Random::InitState(11);
        std::vector<glm::vec4> tints;
        EXPECT_EQ(Play(&tints), played) << "the same taps play the same level";
        ASSERT_EQ(tints.size(), gameTints.size());
        EXPECT_EQ(tints != gameTints, s.palette != 0) << "drawn colours follow the palette";
        bool anySymbol = false;
        for (game::Dinosaur* d : world.FindObjectsOfType<game::Dinosaur>()) anySymbol |= d->SymbolObject() != nullptr;
        const game::PortalSymbol* ps = level->GetComponent<game::PortalSymbol>();
        // The component is there even with symbols off, but its symbol object may be null. After a
        // win few dinosaurs may be left, so the portal is asked too.
        anySymbol |= ps->SymbolObject() && ps->SymbolObject()->activeSelf();
        EXPECT_EQ(anySymbol, s.symbols != 0);
    }
}

}  // namespace
