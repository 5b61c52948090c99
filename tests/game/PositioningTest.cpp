// Fitting the board to the screen: camera placement, scale, centring and alignment.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "game/gameplay/grid/GridPositioningManager.h"
#include "tests/game/BoardFixture.h"

namespace game_test {
namespace {

using game::GridPositioningManager;

// Checks where the board, its pieces and the camera end up in world space for given sizes,
// margins, targets and camera settings. BuildScene has to run before grid is used; Load then
// builds a level, and the fitting values set on the positioning component beforehand show in that
// build's result. The camera tests make their own engine::World instead, since they need other
// camera settings or no camera at all. Vectors are compared one component at a time within 1e-4,
// and the text passed along names the case that failed.
void ExpectNear(glm::vec3 got, glm::vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

class PositioningTest : public BoardFixture {
protected:
    GridPositioningManager* Positioning() const { return grid->GetComponent<GridPositioningManager>(); }
};

TEST_F(PositioningTest, BoardIsScaledAndPlaced) {
    struct Case {
        const char* name;
        Vector2Int size;
        float margin;
        // Without a value the board is centred on the origin.
        std::optional<glm::vec3> target;
        glm::vec3 offset;
        // The sole source of the board's height: in the fifth case the target's 3 and the offset's
        // 9 are ignored and y comes out as 0.5.
        float finalY;
        // From here on the fields are expected results; those above are inputs.
        float scale;
        glm::vec3 position;
    };
    // The scales follow from a span of 10 units less the margin on both sides, divided by the
    // longer side: (10 - 2) / 4 = 2, and 8 / 5 = 1.6 for 5 x 3. A centred board's origin is half
    // its size to the left and half forward, so 5 x 3 gives x = -5 * 1.6 / 2 = -4 and z = 3 * 1.6
    // / 2 = 2.4. With a target, x is centred on it but z is taken as it stands: (1, 0, 6) gives x
    // = 1 - 4 = -3 and z = 6.
    const Case cases[] = {
        {"4 x 4, centred", {4, 4}, 10.0f, std::nullopt, {}, 0.0f, 2.0f, {-4.0f, 0.0f, 4.0f}},
        {"5 x 3, centred", {5, 3}, 10.0f, std::nullopt, {}, 0.0f, 1.6f, {-4.0f, 0.0f, 2.4f}},
        {"3 x 6, the rows are the longer side", {3, 6}, 10.0f, std::nullopt, {}, 0.0f, 8.0f / 6.0f, {-2.0f, 0.0f, 4.0f}},
        {"aligned to a target", {4, 4}, 10.0f, glm::vec3{1.0f, 0.0f, 6.0f}, {}, 0.0f, 2.0f, {-3.0f, 0.0f, 6.0f}},
        {"target height and offset height unused", {4, 4}, 10.0f, glm::vec3{1.0f, 3.0f, 6.0f}, {0.5f, 9.0f, -1.0f}, 0.5f,
         2.0f, {-2.5f, 0.5f, 5.0f}},
        {"no margin", {4, 4}, 0.0f, std::nullopt, {}, 0.0f, 2.5f, {-5.0f, 0.0f, 5.0f}},
        {"half margin leaves nothing", {4, 4}, 50.0f, std::nullopt, {}, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
    };
    BuildScene();
    GridPositioningManager* positioning = Positioning();
    engine::GameObject* target = world.CreateObject("PortalAnchor");
    for (const Case& c : cases) {
        // Every input is written anew for each case, because the same component and board serve
        // them all.
        positioning->screenMarginPercentage = c.margin;
        positioning->finalY = c.finalY;
        positioning->alignmentOffset = c.offset;
        if (c.target) target->transform().SetPosition(*c.target);
        // Reset to null for the centred cases, or a target from an earlier case would still apply.
        positioning->alignmentTarget = c.target ? target : nullptr;
        // Comes after all the settings, as the build is what places the board.
        Load(Level(c.size.x, c.size.y));
        EXPECT_NEAR(grid->transform().localScale.x, c.scale, 1e-5f) << c.name;
        // Comparing the scale with its own x proves that y and z are exactly equal to it.
        EXPECT_EQ(grid->transform().localScale, glm::vec3(grid->transform().localScale.x)) << c.name << ": uniform";
        ExpectNear(grid->transform().position(), c.position, c.name);
    }
}

TEST_F(PositioningTest, PiecesFollowThePlacedBoard) {
    BuildScene();
    // This board has scale 2 and its origin at (-4, 0, 4). A cell's centre is half a cell in, so
    // (0, 0) lies at x = -4 + 0.5 * 2 = -3 and z = 4 - 1 = 3, and (3, 3) at x = -4 + 3.5 * 2 = 3
    // and z = 4 - 7 = -3.
    Load(Level(4, 4, {Dino(0, 0)}, {TunnelAt(3, 3, 0, {})}));
    ExpectNear(grid->GetWorldPosition({0, 0}), {-3.0f, 0.1f, 3.0f}, "cell (0, 0) point");
    // The computed point and the cell object are checked separately, since they must agree for
    // pieces to stand on their cells.
    ExpectNear(grid->GetCellAt({0, 0})->transform().position(), {-3.0f, 0.1f, 3.0f}, "cell (0, 0) object");
    ExpectNear(grid->GetCellAt({3, 3})->transform().position(), {3.0f, 0.1f, -3.0f}, "cell (3, 3) object");
    // The dinosaur stands a cell height above its cell in scene units, whatever the board's scale.
    ExpectNear(DinosaurAt({0, 0})->transform().position(), {-3.0f, 0.2f, 3.0f}, "dinosaur on (0, 0)");
    ExpectNear(TunnelOn({3, 3})->transform().position(), {3.0f, 0.1f, -3.0f}, "tunnel on (3, 3)");
    // The dinosaur's size does take on the board's scale, unlike its lift above the cell.
    EXPECT_EQ(DinosaurAt({0, 0})->transform().lossyScale(), glm::vec3(2.0f));
}

TEST_F(PositioningTest, CameraIsPlacedOnceLookingAtTheOrigin) {
    struct Case {
        float distance;
        float tilt;
        glm::vec3 position;
    };
    // The expected position is (0, d * sin(tilt), -d * cos(tilt)): distance 20 at 30 degrees gives
    // y = 20 * 0.5 = 10 and z = -20 * 0.866 = -17.32.
    for (const Case& c : {Case{10.0f, 45.0f, {0.0f, 7.0710678f, -7.0710678f}}, Case{20.0f, 30.0f, {0.0f, 10.0f, -17.320508f}}}) {
        engine::World scene;
        engine::GameObject* cameraObject = scene.CreateObject("Main Camera");
        // The camera must exist with its tag before the board is instantiated, as the position is
        // checked before any grid is built.
        cameraObject->tag = "MainCamera";
        cameraObject->AddComponent<engine::Camera>();
        game::BoardSettings settings;
        settings.cameraDistance = c.distance;
        settings.cameraTiltAngle = c.tilt;
        auto* board = scene.Instantiate(game::BoardTemplate(settings))->GetComponent<game::GridController>();
        const std::string what = "distance " + std::to_string(c.distance);
        ExpectNear(cameraObject->transform().position(), c.position, what);
        // From any position p, the direction towards the origin is -p brought to length one.
        ExpectNear(cameraObject->transform().forward(), glm::normalize(-c.position), what + " looks at the origin");

        // A board build does not move the camera.
        auto* controller = scene.CreateObject("LevelController")->AddComponent<game::LevelController>();
        board->InitializeGrid(Level(5, 3), controller);
        ExpectNear(cameraObject->transform().position(), c.position, what + " after a build");
    }
}

TEST_F(PositioningTest, WithoutCameraOrBoardOnlyTheMoveToTheOriginHappens) {
    for (const bool withCamera : {false, true}) {
        engine::World scene;
        if (withCamera) {
            engine::GameObject* cameraObject = scene.CreateObject("Main Camera");
            cameraObject->tag = "MainCamera";
            cameraObject->AddComponent<engine::Camera>();
        }
        auto* board = scene.Instantiate(game::BoardTemplate())->GetComponent<game::GridController>();
        auto* positioning = board->GetComponent<GridPositioningManager>();
        int positioned = 0;
        positioning->OnGridPositioned.Add([&] { ++positioned; });
        // Moved away from the origin first; otherwise the move back could not be told from no move
        // at all.
        board->transform().SetPosition({3.0f, 3.0f, 3.0f});
        auto* controller = scene.CreateObject("LevelController")->AddComponent<game::LevelController>();

        // No camera: a real board is not fitted. With a camera: a board of no size is not fitted.
        board->InitializeGrid(withCamera ? Level(0, 0) : Level(4, 4), controller);
        const std::string what = withCamera ? "empty board" : "no camera";
        ExpectNear(board->transform().position(), glm::vec3(0.0f), what);
        // A scale still at 1 shows that the fitting was skipped.
        EXPECT_EQ(board->transform().localScale, glm::vec3(1.0f)) << what;
        // Skipping the fit still counts as finishing: the component is initialized and listeners
        // hear of it once.
        EXPECT_TRUE(positioning->IsInitialized()) << what;
        EXPECT_EQ(positioned, 1) << what;
    }
}

TEST_F(PositioningTest, AlignmentTargetSetLaterMovesTheBoardAtOnce) {
    BuildScene();
    GridPositioningManager* positioning = Positioning();
    int positioned = 0;
    positioning->OnGridPositioned.Add([&] { ++positioned; });
    engine::GameObject* target = world.CreateObject("PortalAnchor");
    target->transform().SetPosition({1.0f, 0.0f, 6.0f});

    positioning->SetAlignmentTarget(target, true);  // before any board: only stored
    ExpectNear(grid->transform().position(), glm::vec3(0.0f), "before the first build");
    // The stored target takes effect here: x = 1 - 4 = -3, with z taken straight from the target.
    Load(Level(4, 4, {Dino(0, 0)}, {TunnelAt(3, 3, 0, {})}));
    ExpectNear(grid->transform().position(), {-3.0f, 0.0f, 6.0f}, "first build");
    EXPECT_EQ(positioned, 1);

    // No Load follows, so the new position can only come from this call.
    positioning->SetAlignmentTarget(target, false);  // back to the centre, at once
    ExpectNear(grid->transform().position(), {-4.0f, 0.0f, 4.0f}, "alignment off");
    // Every piece moves with the board.
    ExpectNear(grid->GetCellAt({3, 3})->transform().position(), grid->GetWorldPosition({3, 3}), "cell after the move");
    ExpectNear(TunnelOn({3, 3})->transform().position(), grid->GetWorldPosition({3, 3}), "tunnel after the move");
    // GetWorldPosition already includes the cell's own height; the extra 0.1 is the dinosaur's
    // lift above it.
    ExpectNear(DinosaurAt({0, 0})->transform().position(), grid->GetWorldPosition({0, 0}) + glm::vec3(0.0f, 0.1f, 0.0f),
               "dinosaur after the move");
    // Alignment is off at this point, so the new place counts only once the target is set again
    // below: x = 0 - 4 = -4 and z = 2.
    target->transform().SetPosition({0.0f, 0.0f, 2.0f});
    positioning->SetAlignmentTarget(target, true);
    ExpectNear(grid->transform().position(), {-4.0f, 0.0f, 2.0f}, "moved target");
    EXPECT_EQ(positioned, 1) << "a new target is not a new board";
}

}  // namespace
}  // namespace game_test
