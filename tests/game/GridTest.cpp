// The board: building from a level, ways out, move-out and tunnel releases, visuals, the saved look.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/data/ColorUtility.h"
#include "game/data/LevelJson.h"
#include "game/gameplay/grid/cells/GridTile.h"
#include "game/gameplay/grid/cells/InvalidCell.h"
#include "support/Recorder.h"
#include "tests/game/BoardFixture.h"

namespace game_test {
namespace {

using engine::LogLevel;
using game::GridController;
using Path = std::vector<Vector2Int>;

// The outline widths the tests expect on a dinosaur with and without a way out. The second equals
// the width the material starts with, so reading 0.0004 does not tell an outline that was set from
// one that was never touched; the outline test brings its own width for that reason.
constexpr float CAN_MOVE = 0.0007f;
constexpr float CANNOT_MOVE = 0.0004f;

// Printed beside a failed comparison of two levels, as readable JSON; the comparison itself is
// made on the LevelData records.
std::string Dump(const LevelData& level) { return game::LevelJson::ToJson(level, true); }

float Outline(const game::Dinosaur& dinosaur) {
    return dinosaur.GetComponent<engine::MeshRenderer>()->CurrentMaterial().GetFloat("_OutlineWidth");
}
glm::vec4 Tint(const game::Dinosaur& dinosaur) { return dinosaur.GetComponent<engine::MeshRenderer>()->CurrentMaterial().color; }

// Compares each axis within 0.0001, since the positions come out of float arithmetic. EXPECT
// rather than ASSERT, so a wrong x does not keep y and z from being reported.
void ExpectNear(glm::vec3 got, glm::vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// Builds the scene before the test body runs; the body then puts its own level on the board.
// BoardVariantTest derives from BoardFixture directly instead, because the board in its scene
// depends on its parameter.
class GridTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        BuildScene();
    }
    // Colour of the dinosaur registered on a cell, "-" when there is none.
    std::string Occupant(Vector2Int cell) const {
        // Reads the board's own record and not the objects in the scene, so a dinosaur counts from
        // the moment it is registered, even while it is still walking to the cell, and stops
        // counting once it is moved out, though its object lives on.
        for (const DinosaurData& d : grid->GetLevelData().dinosaurs)
            if (d.x == cell.x && d.y == cell.y) return game::ToString(d.color);
        return "-";
    }
};

// ---- ways out -------------------------------------------------------------------------------------

struct PathCase {
    // Shown when the case fails; the cases share one loop, so this is what tells them apart.
    const char* name;
    LevelData level;
    Vector2Int start;  // the asking dinosaur's cell (a dinosaur of the level stands there)
    // The whole way, from the start cell to a cell with y 0, both included. No value means there
    // is no way out, which differs from a path of one cell: that is a dinosaur already in the
    // first row.
    std::optional<Path> expected;
};

// In the first case (1, 0) is taken, so from (1, 1) the ways over (2, 1) and (0, 1) both need
// three cells, and the one to the right must win. In the last case the tunnel on (1, 0) faces left
// and puts Blue on (0, 0) during the build: (1, 1) is free, but both cells of the first row are
// closed.
TEST_F(GridTest, WayOutToTheFirstRow) {
    const PathCase cases[] = {
        {"equal ways: the step right wins", Level(3, 2, {Dino(1, 1), Dino(1, 0)}), {1, 1}, Path{{1, 1}, {2, 1}, {2, 0}}},
        {"first row walled in is its own way out", Level(3, 2, {Dino(1, 0), Dino(0, 0), Dino(2, 0), Dino(1, 1)}), {1, 0},
         Path{{1, 0}}},
        {"free cell below", Level(3, 2, {Dino(1, 1)}), {1, 1}, Path{{1, 1}, {1, 0}}},
        {"straight down two rows", Level(3, 3, {Dino(1, 2)}), {1, 2}, Path{{1, 2}, {1, 1}, {1, 0}}},
        {"detour round a blocker goes right", Level(3, 3, {Dino(1, 2), Dino(1, 1)}), {1, 2},
         Path{{1, 2}, {2, 2}, {2, 1}, {2, 0}}},
        {"closed by dinosaurs", Level(3, 2, {Dino(1, 1), Dino(0, 1), Dino(2, 1), Dino(1, 0)}), {1, 1}, std::nullopt},
        {"a hidden dinosaur closes like any other",
         Level(3, 2, {Dino(1, 1), Dino(0, 1), Dino(2, 1), Dino(1, 0, DinosaurColor::Blue, true)}), {1, 1}, std::nullopt},
        {"an empty tunnel's cell is never entered", Level(1, 2, {Dino(0, 1)}, {TunnelAt(0, 0, 0, {})}), {0, 1},
         std::nullopt},
        {"closed by a hole, a dinosaur and the edges", Level(2, 2, {Dino(0, 1), Dino(1, 1)}, {}, {{0, 0}}), {0, 1},
         std::nullopt},
        {"a dinosaur released at construction closes the way",
         Level(2, 2, {Dino(0, 1)}, {TunnelAt(1, 0, 3, {DinosaurColor::Blue})}), {0, 1}, std::nullopt},
    };
    // All cases load onto the same board, so each one also relies on Load clearing away the level
    // before it.
    for (const PathCase& c : cases) {
        Load(c.level);
        EXPECT_EQ(grid->GetPathToFirstRow(c.start), c.expected) << c.name;
        // The yes-or-no question must agree with the path search in every case, also for a start
        // cell that is itself in the first row.
        EXPECT_EQ(grid->IsConnectedToFirstRow(c.start), c.expected.has_value()) << c.name;
    }
}

// Follows one tunnel with the queue Blue, Red through four board states. A release needs both a
// free exit and a tunnel that is not still walking its last dinosaur out, and it is tried when the
// board changes, not when the walk ends.
TEST_F(GridTest, MoveOutReleasesTunnelsBeforeTheBoardUpdate) {
    // A tunnel facing the first row whose exit (1, 0) is held by a Green dinosaur.
    Load(Level(3, 2, {Dino(1, 0, DinosaurColor::Green)}, {TunnelAt(1, 1, 0, {DinosaurColor::Blue, DinosaurColor::Red})}));
    game::Tunnel* tunnel = TunnelOn({1, 1});
    ASSERT_NE(tunnel, nullptr);
    EXPECT_EQ(tunnel->RemainingDinosaurs(), 2);
    EXPECT_EQ(Occupant({1, 0}), "Green");

    testing_support::Recorder updates;
    // The handler looks at the exit cell while the event is being raised. A recorded Blue
    // therefore proves that the tunnel released before the listeners were told; a release after
    // the event would record "-".
    grid->OnGridUpdated.Add([&] { updates.Add("exit holds " + Occupant({1, 0})); });

    grid->MoveOutDinosaur({1, 0});  // Green walks off: Blue comes out, registered at once
    EXPECT_EQ(updates.Lines(), std::vector<std::string>{"exit holds Blue"});
    EXPECT_EQ(tunnel->RemainingDinosaurs(), 1);
    // No frame has run since the release, so the walk has only begun although the cell already
    // counts as taken.
    EXPECT_TRUE(tunnel->IsSpawning());

    grid->MoveOutDinosaur({1, 0});  // Blue is tapped away while still walking out: no release yet
    EXPECT_EQ(updates.Lines().back(), "exit holds -");
    // Red is still queued: the exit is free again, but the walk that began with Blue blocks the
    // next release.
    EXPECT_EQ(tunnel->RemainingDinosaurs(), 1);

    platform.RunSeconds(1.0f);  // the walk out has ended; the tunnel waits for the next board change
    EXPECT_FALSE(tunnel->IsSpawning());
    // The end of the walk by itself brings nothing out; without a board change the exit stays
    // empty.
    EXPECT_FALSE(grid->HasDinosaur({1, 0}));

    grid->MoveOutDinosaur({0, 0});  // nothing stands there, yet the tunnels get their turn
    EXPECT_EQ(updates.Lines().back(), "exit holds Red");
    // One line for each of the three MoveOutDinosaur calls, the one on an empty cell included, and
    // none for the second that passed in between.
    EXPECT_EQ(updates.Lines().size(), 3u);
    EXPECT_EQ(tunnel->RemainingDinosaurs(), 0);
}

// ---- building -------------------------------------------------------------------------------------

TEST_F(GridTest, CellsAreNamedAndOrderedColumnByColumn) {
    // The board has a dinosaur, a tunnel and a hole, so the checks below cover each kind of cell
    // content as well as plain tiles.
    Load(Level(3, 2, {Dino(0, 1)}, {TunnelAt(2, 1, 2, {DinosaurColor::Red})}, {{1, 0}}));
    std::vector<std::string> names;
    for (engine::GameObject* cell : grid->cellContainer->children()) names.push_back(cell->name());
    // x is the outer count and y the inner one, and the hole at (1, 0) keeps its place in the
    // order. The comparison also fails if the container holds a further child.
    EXPECT_EQ(names, (std::vector<std::string>{"Cell_0_0", "Cell_0_1", "Cell_1_0", "Cell_1_1", "Cell_2_0", "Cell_2_1"}));

    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) {
            const bool hole = x == 1 && y == 0;
            EXPECT_NE(grid->GetCellAt({x, y}), nullptr);
            // A hole has a cell object but no grid tile, so code that asks for the tile must
            // expect null even for a position on the board.
            EXPECT_EQ(grid->GetGridTileAt({x, y}) == nullptr, hole) << x << "," << y;
        }
    EXPECT_NE(dynamic_cast<game::InvalidCell*>(grid->GetCellAt({1, 0})), nullptr);
    // The board is three wide, so x runs from 0 to 2 and 3 is the first column outside; asking for
    // it gives null.
    EXPECT_EQ(grid->GetCellAt({3, 0}), nullptr);

    // A tile records what the build placed on it.
    EXPECT_EQ(grid->GetGridTileAt({0, 1})->GridObject(), DinosaurAt({0, 1}));
    EXPECT_EQ(grid->GetGridTileAt({2, 1})->GridObject(), TunnelOn({2, 1}));
    EXPECT_EQ(grid->GetGridTileAt({0, 0})->GridObject(), nullptr);

    // In play the hole's marker stays as the template has it.
    platform.Step();
    EXPECT_FALSE(grid->GetCellAt({1, 0})->gameObject().FindChild("Cube")->activeSelf());
}

TEST_F(GridTest, RecordsOffTheBoardAreSkippedWithAWarning) {
    // Listens before the level is loaded, so that the event raised by the build itself is counted.
    testing_support::Recorder updates;
    grid->OnGridUpdated.Add([&] { updates.Add("updated"); });
    // On a 3 by 2 board, (-1, 0), (3, 0) and (0, 2) each miss one edge, while (1, 1) is on the
    // board but is a hole. The tunnels repeat both kinds of bad position. (9, 9) is a hole outside
    // the board, and (2, 0) is given twice.
    Load(Level(3, 2,
               {Dino(-1, 0), Dino(3, 0), Dino(0, 2), Dino(1, 1), Dino(0, 0), Dino(2, 0, DinosaurColor::Blue),
                Dino(2, 0, DinosaurColor::Cyan)},
               {TunnelAt(1, 1, 0, {DinosaurColor::Red}), TunnelAt(0, -1, 0, {DinosaurColor::Red})}, {{1, 1}, {9, 9}}));

    std::vector<std::string> warnings;
    for (const auto& entry : log->Entries())
        if (entry.level == LogLevel::Warning) warnings.push_back(entry.text);
    // The full list in order: dinosaurs come before tunnels, each in the order of the level. It
    // also shows that neither the hole at (9, 9) nor the second dinosaur on (2, 0) causes a
    // warning.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Trying to spawn dinosaur at invalid position: (-1, 0)",
                            "Trying to spawn dinosaur at invalid position: (3, 0)",
                            "Trying to spawn dinosaur at invalid position: (0, 2)",
                            "Trying to spawn dinosaur at invalid position: (1, 1)",
                            "Trying to spawn tunnel at invalid position: (1, 1)",
                            "Trying to spawn tunnel at invalid position: (0, -1)",
                        }));
    // A build raises the event once, however many records it places or skips.
    EXPECT_EQ(updates.Lines().size(), 1u);
    // Three columns by two rows, with the hole counted as a cell and nothing made for (9, 9).
    EXPECT_EQ(world.FindObjectsOfType<game::CellBase>().size(), 6u);
    EXPECT_TRUE(world.FindObjectsOfType<game::Tunnel>().empty());

    // Two dinosaurs on one cell: both exist, the later one is on the board.
    EXPECT_EQ(world.FindObjectsOfType<game::Dinosaur>().size(), 3u);
    // The skipped dinosaurs and tunnels are gone from the record and Cyan has taken the place of
    // Blue on (2, 0), but the hole at (9, 9) is kept as it was given.
    LevelData expected = Level(3, 2, {Dino(0, 0), Dino(2, 0, DinosaurColor::Cyan)}, {}, {{1, 1}, {9, 9}});
    EXPECT_EQ(grid->GetLevelData(), expected) << Dump(grid->GetLevelData());
}

TEST_F(GridTest, RebuildLeavesOnlyTheSecondLevel) {
    Load(Level(3, 2, {Dino(0, 0), Dino(1, 1, DinosaurColor::Blue)}, {TunnelAt(2, 1, 0, {DinosaurColor::Green})}));
    // A Ref turns false once its object is destroyed, so these three can be asked after the
    // rebuild, when a plain pointer could not.
    const engine::Ref<game::Dinosaur> walkedOff = DinosaurAt({0, 0});
    const engine::Ref<game::Dinosaur> standing = DinosaurAt({1, 1});
    // Green did not come from the level's dinosaurs: the tunnel at (2, 1) faces up and put it on
    // (2, 0) during the build. The rebuild has to remove such a dinosaur too.
    const engine::Ref<game::Dinosaur> released = DinosaurAt({2, 0});
    ASSERT_TRUE(walkedOff && standing && released);
    // Takes the dinosaur off the board's record while its object stays in the scene, which is what
    // separates it from the other two below.
    grid->MoveOutDinosaur({0, 0});

    const LevelData second = Level(2, 2, {Dino(1, 1, DinosaurColor::Purple)}, {}, {{0, 1}});
    Load(second);
    platform.Step();  // destroyed objects go at the end of the frame

    EXPECT_EQ(grid->GetLevelData(), second) << Dump(grid->GetLevelData());
    EXPECT_EQ(world.FindObjectsOfType<game::CellBase>().size(), 4u);
    // The children are counted as well as the cells in the world, so that no old cell object stays
    // behind in the container.
    EXPECT_EQ(grid->cellContainer->children().size(), 4u);
    EXPECT_TRUE(world.FindObjectsOfType<game::Tunnel>().empty());
    EXPECT_FALSE(standing);
    EXPECT_FALSE(released);
    EXPECT_TRUE(walkedOff) << "a dinosaur that had left the board is not the board's to destroy";
    // The one that walked off the first board and the Purple of the second.
    EXPECT_EQ(world.FindObjectsOfType<game::Dinosaur>().size(), 2u);
}

TEST_F(GridTest, LevelDataDescribesTheBoardAsItStands) {
    // The tunnel at (2, 1) faces left and releases its first Green onto (1, 1) during the build.
    // Red at (0, 1) gets out over (0, 0), while Green at (0, 2) is shut in by Red below it and
    // Purple beside it.
    LevelData file = Level(3, 3,
                           {Dino(0, 1, DinosaurColor::Red, true), Dino(1, 0, DinosaurColor::Blue),
                            Dino(0, 2, DinosaurColor::Green, true), Dino(1, 2, DinosaurColor::Purple)},
                           {TunnelAt(2, 1, 3, {DinosaurColor::Green, DinosaurColor::Blue, DinosaurColor::Red})}, {{2, 2}});
    // These four fields are filled so that a board which simply handed back the loaded record
    // would fail the comparison at the end.
    file.levelNumber = 7;
    file.busSequence = {{DinosaurColor::Red, 0, 3}};
    file.timeLimit = 45.0f;
    file.benchSlots = 3;
    Load(file);
    grid->MoveOutDinosaur({1, 0});  // Blue walks off; the tunnel's exit (1, 1) is still taken

    // The hidden Red found a way out at construction; the hidden Green never did. The board holds
    // no level number, stages, timer or bench: a fresh record's values.
    const LevelData expected = Level(3, 3,
                                     {Dino(0, 1, DinosaurColor::Red, false), Dino(0, 2, DinosaurColor::Green, true),
                                      Dino(1, 2, DinosaurColor::Purple), Dino(1, 1, DinosaurColor::Green)},
                                     {TunnelAt(2, 1, 3, {DinosaurColor::Blue, DinosaurColor::Red})}, {{2, 2}});
    EXPECT_EQ(grid->GetLevelData(), expected) << Dump(grid->GetLevelData());
}

TEST_F(GridTest, WorldPositionsOfAnUnplacedBoard) {
    // Without this component the board keeps its bare layout, whose numbers can be written down.
    // The step lets the removal take effect before the level is built.
    world.Destroy(grid->GetComponent<game::GridPositioningManager>());
    platform.Step();
    Load(Level(4, 4, {Dino(0, 0)}));
    // A cell's centre lies at x + 0.5 and, as rows run toward negative z, at -(y + 0.5): cell (2,
    // 3) gives 2.5 and -3.5.
    ExpectNear(grid->GetWorldPosition({0, 0}), {0.5f, 0.05f, -0.5f}, "cell (0, 0)");
    ExpectNear(grid->GetWorldPosition({2, 3}), {2.5f, 0.05f, -3.5f}, "cell (2, 3)");
    // A dinosaur placed by the build stands 0.1 above its cell's position.
    ExpectNear(DinosaurAt({0, 0})->transform().position(), {0.5f, 0.15f, -0.5f}, "dinosaur on (0, 0)");
    ExpectNear(grid->GetCellAt({2, 3})->transform().position(), {2.5f, 0.05f, -3.5f}, "cell object (2, 3)");
}

// ---- tunnels --------------------------------------------------------------------------------------

TEST_F(GridTest, TunnelReleasesOntoAFreeExitOnly) {
    // The exit is compared only where a release is expected; in the other cases it tells the
    // reader which cell is in the way.
    struct Case {
        const char* name;
        LevelData level;
        Vector2Int tunnel;
        Vector2Int exit;
        bool releases;
    };
    // Orientation 0 leads to y - 1, 1 to x + 1 and 3 to x - 1. Every queue starts with two
    // dinosaurs, so one left means a release and two left means none.
    const Case cases[] = {
        {"up onto a free cell", Level(3, 2, {}, {TunnelAt(2, 1, 0, {DinosaurColor::Blue, DinosaurColor::Red})}), {2, 1},
         {2, 0}, true},
        {"right onto a free cell", Level(3, 2, {}, {TunnelAt(0, 0, 1, {DinosaurColor::Blue, DinosaurColor::Red})}), {0, 0},
         {1, 0}, true},
        {"exit held by a dinosaur", Level(3, 2, {Dino(2, 0)}, {TunnelAt(2, 1, 0, {DinosaurColor::Blue, DinosaurColor::Red})}),
         {2, 1}, {2, 0}, false},
        {"exit on a hole", Level(3, 2, {}, {TunnelAt(2, 1, 3, {DinosaurColor::Blue, DinosaurColor::Red})}, {{1, 1}}), {2, 1},
         {1, 1}, false},
        {"first row facing up: exit off the board", Level(3, 2, {}, {TunnelAt(1, 0, 0, {DinosaurColor::Blue, DinosaurColor::Red})}),
         {1, 0}, {1, -1}, false},
    };
    for (const Case& c : cases) {
        Load(c.level);
        game::Tunnel* tunnel = TunnelOn(c.tunnel);
        ASSERT_NE(tunnel, nullptr) << c.name;
        EXPECT_EQ(tunnel->RemainingDinosaurs(), c.releases ? 1 : 2) << c.name;
        EXPECT_EQ(tunnel->countText->text(), c.releases ? "1" : "2") << c.name;
        if (!c.releases) continue;
        EXPECT_EQ(Occupant(c.exit), "Blue") << c.name;
        // The released dinosaur walks from the tunnel onto its exit cell.
        game::Dinosaur* blue = DinosaurAt(c.exit);
        ASSERT_NE(blue, nullptr) << c.name;
        // The cell is already registered as Blue's above, yet Blue is still on its way: the record
        // runs ahead of what is seen.
        EXPECT_TRUE(blue->IsMoving()) << c.name;
        platform.RunSeconds(0.6f);
        EXPECT_FALSE(blue->IsMoving()) << c.name;
        // The walk ends on the cell's position itself, with no height added.
        ExpectNear(blue->transform().position(), grid->GetWorldPosition(c.exit), c.name);
    }
}

TEST_F(GridTest, TunnelCountAndOrientationInTheRecord) {
    // Left at (2, 1), three queued, one released at construction.
    Load(Level(3, 2, {}, {TunnelAt(2, 1, 3, {DinosaurColor::Green, DinosaurColor::Blue, DinosaurColor::Red}),
                          TunnelAt(0, 0, 1, {})}));
    // The tunnel's exit is (1, 1), which is free, so Green left the queue during the build.
    game::Tunnel* left = TunnelOn({2, 1});
    const TunnelData data = left->GetTunnelData();
    // The record gives the queue as it is now and not as the level had it; position and
    // orientation are unchanged.
    EXPECT_EQ(data, TunnelAt(2, 1, 3, {DinosaurColor::Blue, DinosaurColor::Red}));
    // Left turns the tunnel's forward side toward -x, where its exit lies.
    ExpectNear(left->transform().forward(), {-1.0f, 0.0f, 0.0f}, "left tunnel forward");

    // An empty queue hides the count at once.
    game::Tunnel* empty = TunnelOn({0, 0});
    EXPECT_FALSE(empty->countText->gameObject().activeSelf());
    // The text is still kept up to date although the object that carries it is switched off.
    EXPECT_EQ(empty->countText->text(), "0");
    EXPECT_TRUE(left->countText->gameObject().activeSelf());
}

TEST_F(GridTest, TunnelWithAnUnknownOrientationWarnsAndNeverReleases) {
    // The tunnel is built in spite of its orientation and keeps its queue; it just has no exit
    // cell to release onto.
    Load(Level(3, 3, {Dino(0, 0)}, {TunnelAt(1, 1, 7, {DinosaurColor::Blue})}));
    EXPECT_TRUE(log->Contains(LogLevel::Warning,
                              "Tunnel at (1, 1): orientation 7 is not 0..3 (Up, Right, Down, Left); it will not release its dinosaurs"));
    game::Tunnel* tunnel = TunnelOn({1, 1});
    EXPECT_EQ(tunnel->RemainingDinosaurs(), 1);
    grid->MoveOutDinosaur({0, 0});  // a board change: still nothing comes out
    EXPECT_EQ(tunnel->RemainingDinosaurs(), 1);
    EXPECT_FALSE(tunnel->IsSpawning());
    // The one dinosaur is the one that walked off (0, 0), whose object is still in the scene; the
    // tunnel has made none.
    EXPECT_EQ(world.FindObjectsOfType<game::Dinosaur>().size(), 1u);
}

// ---- visuals ----------------------------------------------------------------------------------------

TEST_F(GridTest, OutlineFollowsTheWayOutAndAHiddenDinosaurRevealsForGood) {
    // A look whose cannot-move width differs from its material's own, so an unchanged outline shows.
    constexpr float THIN = 0.0001f;
    const engine::Prefab look = game::DinosaurTemplate();
    // Wraps the usual template and changes the one width on each dinosaur it builds. It is set
    // before Load, which makes the dinosaurs from it. The template is captured by value, so the
    // copy lives as long as the prefab that uses it.
    grid->SetDinosaurPrefab({"ThinLook", [look](engine::World& w) {
                                 engine::GameObject* o = look.build(w);
                                 o->GetComponent<game::Dinosaur>()->cannotMoveCueThickness = THIN;
                                 return o;
                             }});
    // With a shift of 2 the expected colours below must be asked for with 2 as well, which shows
    // that the shift reaches both plain and revealed dinosaurs.
    grid->SetColorShift(2);
    // Hidden A at (0, 1) is walled in by B (1, 1) and by the Blue that the tunnel at (1, 0) releases
    // onto (0, 0) at construction; Purple at (2, 0) is the one that later walks off.
    Load(Level(3, 2, {Dino(0, 1, DinosaurColor::Red, true), Dino(1, 1, DinosaurColor::Green), Dino(2, 0, DinosaurColor::Purple)},
               {TunnelAt(1, 0, 3, {DinosaurColor::Blue, DinosaurColor::Cyan})}));
    game::Dinosaur* a = DinosaurAt({0, 1});
    game::Dinosaur* purple = DinosaurAt({2, 0});
    EXPECT_EQ(Tint(*a), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)) << "hidden in play: no colour at all";
    // A was walled in from the start, so its outline has not been written. Had the build set it,
    // the thin width would be here.
    EXPECT_FLOAT_EQ(Outline(*a), CANNOT_MOVE) << "no change yet: the material's own width";
    EXPECT_EQ(Tint(*purple), game::ColorUtility::GetColorFromType(DinosaurColor::Purple, 2));
    EXPECT_FLOAT_EQ(Outline(*purple), CAN_MOVE);
    // Nobody has been revealed yet, so there is no pop; the count of one further down then belongs
    // to A alone.
    EXPECT_TRUE(world.FindObjectsOfType<engine::ParticleSystem>().empty());

    grid->MoveOutDinosaur({0, 0});  // the Blue leaves while still walking out: A has a way
    // Cyan cannot follow at once because the tunnel is still busy with Blue's walk. That leaves
    // (0, 0) free, and A at (0, 1) gets out over it.
    EXPECT_FLOAT_EQ(Outline(*a), CAN_MOVE);
    EXPECT_EQ(Tint(*a), game::ColorUtility::GetColorFromType(DinosaurColor::Red, 2));
    EXPECT_FALSE(a->GetDinosaurData().isHidden);
    const auto pops = world.FindObjectsOfType<engine::ParticleSystem>();
    ASSERT_EQ(pops.size(), 1u);
    ExpectNear(pops[0]->transform().position(), a->transform().position(), "pop at the dinosaur");

    // Gives the walk time to end; while it lasts, the tunnel would not release Cyan at the next
    // change.
    platform.RunSeconds(1.0f);
    grid->MoveOutDinosaur({2, 0});  // the tunnel's Cyan comes out onto (0, 0): A is walled in again
    EXPECT_EQ(Occupant({0, 0}), "Cyan");
    // Now the width comes from the dinosaur's own setting: having had a way and lost it, A gets
    // 0.0001 and not the material's 0.0004.
    EXPECT_FLOAT_EQ(Outline(*a), THIN);
    EXPECT_EQ(Tint(*a), game::ColorUtility::GetColorFromType(DinosaurColor::Red, 2))
        << "revealed for good, in its own colour while walled in";
    EXPECT_FALSE(a->GetDinosaurData().isHidden);
    EXPECT_FALSE(TunnelOn({1, 0})->countText->gameObject().activeSelf()) << "the last one is out";
}

// The same level on the game's board and on the editor's: the editor shows it exactly as filed.
class BoardVariantTest : public BoardFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(BoardVariantTest, EditorShowsTheLevelAsFiled) {
    const bool editor = GetParam();
    // The parameter picks the board: true for the editor's, false for the game's. The level after
    // it has a hidden dinosaur in the first row and a tunnel with a free exit, so the two boards
    // must differ in both.
    BuildScene({}, true, RecordingBoardTemplate(editor));
    Load(Level(3, 2, {Dino(0, 0, DinosaurColor::Red, true)}, {TunnelAt(1, 1, 0, {DinosaurColor::Blue, DinosaurColor::Red})},
               {{2, 1}}));
    platform.Step();

    game::Dinosaur* hidden = DinosaurAt({0, 0});
    if (editor) {
        // 40 % of its colour, never revealed, no outline change, no collider, full tunnels.
        const glm::vec4 tint = Tint(*hidden);
        // Red is (1, 0.2, 0.2), and 0.4 of that gives 0.4, 0.08 and 0.08; the alpha is not scaled.
        EXPECT_NEAR(tint.r, 0.4f, 1e-6f);
        EXPECT_NEAR(tint.g, 0.08f, 1e-6f);
        EXPECT_NEAR(tint.b, 0.08f, 1e-6f);
        EXPECT_EQ(tint.a, 1.0f);
        EXPECT_TRUE(hidden->GetDinosaurData().isHidden);
        // The dinosaur stands in the first row and so has a way out, but the editor's board leaves
        // the material's width alone.
        EXPECT_FLOAT_EQ(Outline(*hidden), CANNOT_MOVE);
        EXPECT_FALSE(hidden->GetComponent<engine::BoxCollider>()->enabled());
        EXPECT_EQ(TunnelOn({1, 1})->RemainingDinosaurs(), 2);
        EXPECT_FALSE(grid->HasDinosaur({1, 0}));
    } else {
        // In play the same dinosaur is revealed during the build, as it has a way out from the
        // start, and so it has its full colour here.
        EXPECT_EQ(Tint(*hidden), game::ColorUtility::GetColorFromType(DinosaurColor::Red, 0));
        EXPECT_FALSE(hidden->GetDinosaurData().isHidden);
        EXPECT_FLOAT_EQ(Outline(*hidden), CAN_MOVE);
        EXPECT_TRUE(hidden->GetComponent<engine::BoxCollider>()->enabled());
        EXPECT_EQ(TunnelOn({1, 1})->RemainingDinosaurs(), 1);
        EXPECT_TRUE(grid->HasDinosaur({1, 0}));
    }

    // The hole's marker and a tile's selection cue show only on the editor's board.
    EXPECT_EQ(grid->GetCellAt({2, 1})->gameObject().FindChild("Cube")->activeSelf(), editor);
    game::CellBase* tile = grid->GetCellAt({0, 1});
    tile->CellSelected();
    EXPECT_EQ(tile->selectedCue->activeSelf(), editor);
    tile->CellDeselected();
    // Holds on both boards: in the editor the cue has gone off again, in play it was never on.
    EXPECT_FALSE(tile->selectedCue->activeSelf());
}

// Bool gives false and then true, and the function turns these into the readable test name endings
// Play and Editor.
INSTANTIATE_TEST_SUITE_P(PlayAndEditor, BoardVariantTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Editor" : "Play"; });

// ---- the saved look -----------------------------------------------------------------------------------

// Stand-ins for the appearance manager, reached by type name and operation names only.
class LookManager : public engine::Component {
public:
    std::string_view TypeName() const override { return "AppearanceManager"; }
    // The operations are registered under text names, and these must match what the board asks
    // for; a renamed C++ method alone would change nothing.
    ENGINE_METHODS(engine::Component, engine::Method("GetCurrentAppearancePrefab", &LookManager::GetCurrentAppearancePrefab),
                   engine::Method("GetCurrentAppearanceName", &LookManager::GetCurrentAppearanceName))
    engine::Prefab look;
    engine::Prefab GetCurrentAppearancePrefab() const { return look; }
    std::string GetCurrentAppearanceName() const { return "Style A"; }
};

// Offers a look but no operation for its name, so the board can apply the look and has to report
// the name as Unknown.
class NamelessLookManager : public engine::Component {
public:
    std::string_view TypeName() const override { return "AppearanceManager"; }
    ENGINE_METHODS(engine::Component,
                   engine::Method("GetCurrentAppearancePrefab", &NamelessLookManager::GetCurrentAppearancePrefab))
    engine::Prefab GetCurrentAppearancePrefab() const { return game::DinosaurTemplate("StyleB"); }
};

TEST_F(GridTest, SavedLookComesFromTheAppearanceManager) {
    struct Case {
        const char* name;
        int manager;  // 0 none, 1 with a look, 2 with an empty look, 3 without a name operation
        std::vector<std::string> infos;
        std::string mesh;
    };
    const Case cases[] = {
        {"no manager", 0,
         {"GridController: AppearanceManager not available, using default dinosaur prefab (saved index: 2)"},
         "Dinosaur/Default"},
        {"manager with a look", 1,
         {"Dinosaur prefab changed to: Dinosaur_StyleA", "GridController: Applied saved dinosaur appearance - Style A"},
         "Dinosaur/StyleA"},
        {"manager without a look", 2,
         {"GridController: AppearanceManager not available, using default dinosaur prefab (saved index: 2)"},
         "Dinosaur/Default"},
        {"manager without a name", 3,
         {"Dinosaur prefab changed to: Dinosaur_StyleB", "GridController: Applied saved dinosaur appearance - Unknown"},
         "Dinosaur/StyleB"},
    };
    engine::Settings::SetInt("SelectedAppearance", 2);
    for (const Case& c : cases) {
        engine::World scene;  // its own scene, so one case's manager does not reach the next
        engine::GameObject* cameraObject = scene.CreateObject("Main Camera");
        cameraObject->tag = "MainCamera";
        cameraObject->AddComponent<engine::Camera>();
        if (c.manager == 1 || c.manager == 2) {
            // The object is called Looks on purpose of the check: the manager has to be found by
            // the type name of its component, not by the name of its object.
            auto* manager = scene.CreateObject("Looks")->AddComponent<LookManager>();
            // In case 2 the look stays an empty prefab, which must count the same as having no
            // manager at all.
            if (c.manager == 1) manager->look = game::DinosaurTemplate("StyleA");
        } else if (c.manager == 3) {
            scene.CreateObject("Looks")->AddComponent<NamelessLookManager>();
        }
        auto* controller = scene.CreateObject("LevelController")->AddComponent<game::LevelController>();
        auto* board = scene.Instantiate(game::BoardTemplate())->GetComponent<GridController>();
        // The capture is shared by all cases, so it is emptied right before the call whose
        // messages are compared.
        log->Clear();
        board->InitializeGrid(Level(2, 2, {Dino(0, 0)}), controller);

        std::vector<std::string> infos;
        for (const auto& entry : log->Entries())
            if (entry.level == LogLevel::Info) infos.push_back(entry.text);
        EXPECT_EQ(infos, c.infos) << c.name;
        const auto dinosaurs = scene.FindObjectsOfType<game::Dinosaur>();
        // ASSERT, because the next line reads the first element.
        ASSERT_EQ(dinosaurs.size(), 1u) << c.name;
        // The mesh proves that the dinosaur was really built from the chosen look, which the
        // messages alone would not.
        EXPECT_EQ(dinosaurs[0]->GetComponent<engine::MeshRenderer>()->mesh, c.mesh) << c.name;
    }
}

TEST_F(GridTest, MissingPiecesAreRefusedWithTheirMessages) {
    grid->SetDinosaurPrefab(engine::Prefab{});
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Attempted to set null dinosaur prefab"));
    // The refused prefab has not replaced the one in use, so a later build still has a look to
    // work with.
    EXPECT_EQ(grid->DinosaurPrefab().name, "Dinosaur_Default");

    grid->InitializeGrid(Level(2, 2, {Dino(0, 0)}), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "LevelController reference not provided!"));
    // Without a controller the build stops before it makes any cell, although the level itself is
    // fine.
    EXPECT_TRUE(world.FindObjectsOfType<game::CellBase>().empty());
    EXPECT_EQ(grid->LevelController(), nullptr);

    // A board object without the cells and prefabs that the template brings. The error comes from
    // adding the component; InitializeGrid is not called on it.
    engine::Prefab bare{"Bare", [](engine::World& w) { return w.CreateObject("Grid"); }};
    engine::GameObject* object = world.Instantiate(bare);
    object->AddComponent<GridController>();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Valid cell prefab not assigned!"));
}

}  // namespace
}  // namespace game_test
