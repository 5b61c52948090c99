// The tunnel as the player sees it: its count reads upright from the camera whichever way the tunnel
// faces, and the dinosaurs it lets out stand on their feet.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "tests/game/BoardFixture.h"

namespace game_test {
namespace {

constexpr const char* ORIENTATION_NAMES[4] = {"up", "right", "down", "left"};
constexpr Vector2Int EXIT_OFFSETS[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// One character of the count as it lands on the screen: its ink box's lower-left corner and the
// screen steps along the box's own up and right edges.
struct ScreenGlyph {
    char32_t codepoint;
    glm::vec2 origin;
    glm::vec2 up;
    glm::vec2 right;
};

std::vector<ScreenGlyph> CountOnScreen(const game::Tunnel& tunnel) {
    std::vector<ScreenGlyph> glyphs;
    const engine::Text& text = *tunnel.countText;
    const engine::Canvas* canvas = nullptr;
    for (const engine::GameObject* o = &text.gameObject(); o && !canvas; o = o->parent())
        canvas = o->GetComponent<engine::Canvas>();
    if (!canvas) return glyphs;
    const engine::Camera* camera = engine::Camera::main();
    auto screen = [&](glm::vec2 p) { return glm::vec2(camera->WorldToScreenPoint(canvas->CanvasToWorld(p))); };
    for (const engine::CharacterQuad& q : text.GetCharacterQuads()) {
        const glm::vec2 lowerLeft = screen({q.rect.xMin(), q.rect.yMin()});
        glyphs.push_back({q.codepoint, lowerLeft, screen({q.rect.xMin(), q.rect.yMax()}) - lowerLeft,
                          screen({q.rect.xMax(), q.rect.yMin()}) - lowerLeft});
    }
    return glyphs;
}

class TunnelTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        BuildScene();
    }
    // A 3 x 3 board with one tunnel in the middle facing `orientation`; thirteen queued, so once the
    // first is out the count reads "12" (two unlike digits: a turned or mirrored count shows).
    game::Tunnel* MiddleTunnel(int orientation) {
        Load(Level(3, 3, {}, {TunnelAt(1, 1, orientation, std::vector<DinosaurColor>(13, DinosaurColor::Green))}));
        return TunnelOn({1, 1});
    }
};

TEST_F(TunnelTest, CountReadsUprightAndTheSameSizeWhicheverWayTheTunnelFaces) {
    float upHeight = 0.0f;  // the up-facing tunnel's digit height on screen, the size every other must match
    for (int orientation = 0; orientation < 4; ++orientation) {
        const std::string name = ORIENTATION_NAMES[orientation];
        game::Tunnel* tunnel = MiddleTunnel(orientation);
        ASSERT_NE(tunnel, nullptr) << name;
        ASSERT_EQ(tunnel->countText->text(), "12") << name;
        const std::vector<ScreenGlyph> glyphs = CountOnScreen(*tunnel);
        ASSERT_EQ(glyphs.size(), 2u) << name;
        for (const ScreenGlyph& g : glyphs) {
            // Upright: the glyph's up edge points up the screen and its baseline runs to the right,
            // both square to the screen's axes.
            EXPECT_GT(g.up.y, 0.0f) << name;
            EXPECT_LT(std::abs(g.up.x), 0.02f * g.up.y) << name;
            EXPECT_GT(g.right.x, 0.0f) << name;
            EXPECT_LT(std::abs(g.right.y), 0.02f * g.right.x) << name;
        }
        // Read left to right: "1" then "2".
        EXPECT_EQ(glyphs[0].codepoint, U'1') << name;
        EXPECT_LT(glyphs[0].origin.x + glyphs[0].right.x, glyphs[1].origin.x + 0.5f) << name;
        const float height = glyphs[1].up.y;
        if (orientation == 0) {
            upHeight = height;
            EXPECT_GT(upHeight, 8.0f) << "the up-facing count is too small to read";
        } else {
            EXPECT_NEAR(height, upHeight, 0.01f * upHeight) << name;
        }
    }
}

TEST_F(TunnelTest, CountFollowsTheCameraWhenItMoves) {
    game::Tunnel* tunnel = MiddleTunnel(0);
    ASSERT_NE(tunnel, nullptr);
    // The camera swings round to look at the board from its left side.
    camera->transform().SetPosition({-8.0f, 7.0f, 0.0f});
    camera->transform().LookAt(grid->GetWorldPosition({1, 1}));
    platform.Step();
    const std::vector<ScreenGlyph> glyphs = CountOnScreen(*tunnel);
    ASSERT_EQ(glyphs.size(), 2u);
    for (const ScreenGlyph& g : glyphs) {
        EXPECT_GT(g.up.y, 0.0f);
        EXPECT_LT(std::abs(g.up.x), 0.02f * g.up.y);
        EXPECT_GT(g.right.x, 0.0f);
        EXPECT_LT(std::abs(g.right.y), 0.02f * g.right.x);
    }
}

TEST_F(TunnelTest, ReleasedDinosaurStandsUpAndFacesItsWayOut) {
    for (int orientation = 0; orientation < 4; ++orientation) {
        const std::string name = ORIENTATION_NAMES[orientation];
        MiddleTunnel(orientation);
        const Vector2Int exit = Vector2Int{1, 1} + EXIT_OFFSETS[orientation];
        game::Dinosaur* released = DinosaurAt(exit);
        ASSERT_NE(released, nullptr) << name;
        glm::vec3 way = grid->GetWorldPosition(exit) - grid->GetWorldPosition({1, 1});
        way = glm::normalize(glm::vec3(way.x, 0.0f, way.z));
        // On its feet at every frame of the walk out and after it.
        for (int frame = 0; frame < 40; ++frame) {
            const glm::vec3 up = released->transform().rotation() * glm::vec3(0.0f, 1.0f, 0.0f);
            EXPECT_NEAR(up.y, 1.0f, 1e-4f) << name << " frame " << frame;
            const glm::vec3 forward = released->transform().forward();
            EXPECT_NEAR(glm::dot(forward, way), 1.0f, 1e-4f) << name << " frame " << frame;
            platform.Step();
        }
        EXPECT_FALSE(released->IsMoving()) << name;
    }
}

}  // namespace
}  // namespace game_test
