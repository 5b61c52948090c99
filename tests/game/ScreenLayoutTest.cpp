// The level laid out for the screen it is played on: at every window shape the board, the bench and
// the portal stand clear of the HUD bars and inside the screen, a dinosaur seated on the bench hides
// neither behind the first row's heads nor in front of the portal's base, the countdown stays
// inside its bar, and the bot wins through the same presses a player makes.
//
// The pieces are measured with the models the window draws, so the check is what a player sees.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Random.h"
#include "engine/Rendering.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameManager.h"
#include "game/data/LevelJson.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/bench/Bench.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/grid/objects/Tunnel.h"
#include "game/gameplay/portals/Portal.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/scenes/Scenes.h"
#include "game/solver/AutoplayBot.h"
#include "game/ui/UIController.h"
#include "platform/assets/Models.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TempContent.h"
#include "tests/game/LayoutHelpers.h"

namespace {

namespace fs = std::filesystem;
using engine::Rect;

using layout_test::kScreens;
using layout_test::ModelOf;
using layout_test::Overlap;
using layout_test::Project;
using layout_test::Screen;
using layout_test::ScreenBoxOf;
using layout_test::Show;

fs::path ShippedLevel(int n) {
    return fs::path(QL_SOURCE_CONTENT_DIR) / "Assets/Resources/Levels" / ("level_" + std::to_string(n) + ".json");
}
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
std::vector<int> ShippedLevels() {
    std::vector<int> numbers;
    for (int n = 1; fs::exists(ShippedLevel(n)); ++n) numbers.push_back(n);
    return numbers;
}

// A dinosaur standing at a point of the board or the bench, turned any way: the box that holds its
// model whatever its heading, at the board's scale.
Rect StandingBox(const engine::Camera& camera, const assets::Model& dinosaur, glm::vec3 at, float scale) {
    float reach = 0.0f;
    for (const float x : {dinosaur.boundsMin.x, dinosaur.boundsMax.x})
        for (const float z : {dinosaur.boundsMin.z, dinosaur.boundsMax.z}) reach = std::max(reach, std::hypot(x, z));
    const glm::mat4 place = glm::scale(glm::translate(glm::mat4(1.0f), at), glm::vec3(scale));
    return Project(camera, place, {-reach, dinosaur.boundsMin.y, -reach}, {reach, dinosaur.boundsMax.y, reach});
}

// The portal's base: the part of its model below the ring.
Rect PortalBaseBox(const engine::Camera& camera, const engine::GameObject& portal) {
    const assets::Model& model = ModelOf(portal);
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (const assets::MeshPart& part : model.parts)
        for (const assets::Vertex& v : part.vertices)
            if (v.position.y <= 0.35f) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
            }
    return Project(camera, portal.transform().localToWorldMatrix(), lo, hi);
}

// The gameplay scene for one shipped level on a screen of the given size, opened from the menu.
class ScreenLayout : public ::testing::Test {
protected:
    void Open(int number, Screen screen) { Open(number, ReadText(ShippedLevel(number)), screen); }
    void Open(const game::LevelData& data, Screen screen) {
        Open(data.levelNumber, game::LevelJson::ToJson(data, true), screen);
    }
    void Open(int number, const std::string& text, Screen screen) {
        content.WriteLevel(number, text);
        engine::Random::InitState(static_cast<uint32_t>(number));
        engine::Settings::SetInt(game::GameManager::LEVEL_KEY, number);
        session = std::make_unique<Session>();  // a fresh world for every level
        engine::World& world = session->world;
        platform::HeadlessPlatform& platform = session->platform;
        world.SetScreenSize(screen.width, screen.height);
        game::RegisterScenes(world);
        world.LoadSceneNow(game::kMainMenuScene);
        platform.Step();
        ASSERT_NE(game::GameManager::Instance(), nullptr);
        game::GameManager::Instance()->StartGame();
        platform.Step();
        ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
        platform.Step();
        level = world.FindFirstObjectOfType<game::LevelController>();
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->GetLevelData(), nullptr);
    }
    void StartPlay() {
        engine::World& world = session->world;
        engine::GameObject* overlay = world.FindObject("TapToStart");
        ASSERT_NE(overlay, nullptr);
        session->platform.Tap(engine::RectTransform::ScreenRectOf(*overlay).center());
        session->platform.Step();
        ASSERT_EQ(level->CurrentState(), game::GameState::Playing);
    }
    // The HUD's own rectangles: the bars and everything on them.
    std::vector<std::pair<std::string, Rect>> HudRects() const {
        std::vector<std::pair<std::string, Rect>> out;
        for (const char* name :
             {"TopBar", "BottomBar", "LevelText", "TimerText", "Hint", "FreezeTimerButton", "ShowHintsButton",
              "CapacityDisplay", "PlanStrip"}) {
            engine::GameObject* o = session->world.FindObject(name);
            EXPECT_NE(o, nullptr) << name << " is on screen in play";
            if (o) out.emplace_back(name, engine::RectTransform::ScreenRectOf(*o));
        }
        return out;
    }

    // Every dinosaur, tunnel, bench slot and the portal on screen and clear of the HUD; and a
    // dinosaur seated on any slot (turned any way) too, clear of the portal's base and of the heads
    // of dinosaurs on the first row.
    void ExpectClearLayout(Screen screen) {
        engine::World& world = session->world;
        const Rect whole{0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
        const engine::Camera& camera = *engine::Camera::main();
        const auto hud = HudRects();
        const auto expectOnScreenAndClear = [&](const Rect& box, const std::string& where) {
            EXPECT_TRUE(whole.Contains(box.min()) && whole.Contains(box.max())) << where << " leaves the screen";
            for (const auto& [name, rect] : hud) EXPECT_FALSE(Overlap(box, rect)) << where << " lies under " << name << " " << Show(rect);
        };

        std::vector<std::pair<std::string, const engine::GameObject*>> pieces;
        for (const game::Dinosaur* d : world.FindObjectsOfType<game::Dinosaur>()) pieces.emplace_back("dinosaur", &d->gameObject());
        for (const game::Tunnel* t : world.FindObjectsOfType<game::Tunnel>()) pieces.emplace_back("tunnel", &t->gameObject());
        for (const auto& slot : level->GetBench()->slots) pieces.emplace_back("bench slot", &slot->gameObject());
        const game::Portal* portal = level->GetPortalController()->GetActivePortal();
        ASSERT_NE(portal, nullptr);
        pieces.emplace_back("portal", &portal->gameObject());
        ASSERT_EQ(level->GetBench()->slots.size(), static_cast<size_t>(std::max(0, level->GetLevelData()->benchSlots)));
        for (const auto& [what, object] : pieces) {
            const glm::vec3 at = object->transform().position();
            const Rect box = ScreenBoxOf(camera, *object);
            expectOnScreenAndClear(box, what + " at (" + std::to_string(at.x) + ", " + std::to_string(at.z) + ") " + Show(box));
        }

        const game::GridController* grid = level->grid.get();
        const float scale = grid->transform().localScale.x;
        const assets::Model& look = assets::ModelLibrary::FindOrBox("Dinosaur/Default");
        const Rect base = PortalBaseBox(camera, portal->gameObject());
        std::vector<Rect> firstRow;
        for (int x = 0; x < level->GetLevelData()->gridSize.x; ++x)
            firstRow.push_back(StandingBox(camera, look, grid->GetWorldPosition({x, 0}), scale));
        for (const auto& slot : level->GetBench()->slots) {
            const Rect seated = StandingBox(camera, look, slot->transform().position(), scale);
            const std::string where = "a dinosaur on seat " + std::to_string(slot->SlotId()) + " " + Show(seated);
            expectOnScreenAndClear(seated, where);
            EXPECT_FALSE(Overlap(seated, base)) << where << " covers the portal's base " << Show(base);
            for (const Rect& head : firstRow) EXPECT_FALSE(Overlap(seated, head)) << where << " hides behind the first row " << Show(head);
        }
    }

    struct Session {
        engine::World world;
        platform::HeadlessPlatform platform{world};
    };
    testing_support::TempContent content;
    std::unique_ptr<Session> session;
    game::LevelController* level = nullptr;
};

class ScreenLayoutTest : public ScreenLayout, public ::testing::WithParamInterface<Screen> {};

TEST_P(ScreenLayoutTest, EveryPieceOfEveryShippedLevelIsOnScreenAndClearOfTheHud) {
    const std::vector<int> levels = ShippedLevels();
    ASSERT_GE(levels.size(), 30u);
    for (int number : levels) {
        SCOPED_TRACE("level " + std::to_string(number));
        Open(number, GetParam());
        StartPlay();
        ExpectClearLayout(GetParam());
        if (HasFailure()) return;  // one level's failures are enough to read
    }
}

// Any bench from none to twenty seats, beside the smallest and the largest boards.
TEST_P(ScreenLayoutTest, BenchesOfUpToTwentySeatsFitTheScreen) {
    for (const game::Vector2Int board : {game::Vector2Int{3, 3}, game::Vector2Int{8, 8}, game::Vector2Int{6, 2}})
        for (const int seats : {0, 1, 5, 8, 9, 13, 20}) {
            SCOPED_TRACE(std::to_string(board.x) + " x " + std::to_string(board.y) + " board, " + std::to_string(seats) + " seats");
            game::LevelData data;
            data.levelNumber = 1;
            data.gridSize = {board.x, board.y};
            for (int x = 0; x < board.x; ++x)
                for (int y = 0; y < board.y; ++y) data.dinosaurs.push_back({x, y, game::DinosaurColor::Blue, false});
            data.busSequence = {{game::DinosaurColor::Blue, 0, board.x * board.y}};
            data.timeLimit = 60.0f;
            data.benchSlots = seats;
            Open(data, GetParam());
            StartPlay();
            ExpectClearLayout(GetParam());
            if (HasFailure()) return;
        }
}

// In a landscape window the play area is framed as large as the bars allow: the camera zooms in,
// so the pieces reach across nearly the whole free band between the bars, not a portrait-sized
// column in its middle.
TEST_F(ScreenLayout, ALandscapeWindowFramesThePlayAreaAsLargeAsTheBarsAllow) {
    for (const Screen screen : kScreens) {
        if (screen.width <= screen.height) continue;  // portrait: framed as before
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        Open(5, screen);
        StartPlay();
        const engine::Camera& camera = *engine::Camera::main();
        engine::World& world = session->world;
        float lo = INFINITY, hi = -INFINITY;
        const auto add = [&](const Rect& r) {
            lo = std::min(lo, r.yMin());
            hi = std::max(hi, r.yMax());
        };
        for (const game::Dinosaur* d : world.FindObjectsOfType<game::Dinosaur>()) add(ScreenBoxOf(camera, d->gameObject()));
        for (const auto& slot : level->GetBench()->slots) add(ScreenBoxOf(camera, slot->gameObject()));
        add(ScreenBoxOf(camera, level->GetPortalController()->GetActivePortal()->gameObject()));
        float bandLo = 0.0f, bandHi = static_cast<float>(screen.height);
        for (const char* name : {"TopBar", "BottomBar", "CapacityDisplay", "PlanStrip"}) {
            const Rect r = engine::RectTransform::ScreenRectOf(*world.FindObject(name));
            if (r.center().y > screen.height * 0.5f) bandHi = std::min(bandHi, r.yMin());
            else bandLo = std::max(bandLo, r.yMax());
        }
        EXPECT_GE(hi - lo, 0.85f * (bandHi - bandLo)) << "pieces span " << lo << " .. " << hi << " of the band " << bandLo
                                                       << " .. " << bandHi;
        ExpectClearLayout(screen);
    }
}

TEST_P(ScreenLayoutTest, TheCountdownStaysInsideItsBarAtItsLargestAndReadable) {
    const Screen screen = GetParam();
    Open(22, screen);
    StartPlay();
    game::UIController* hud = level->uiController.get();
    ASSERT_NE(hud, nullptr);
    const Rect bar = engine::RectTransform::ScreenRectOf(*session->world.FindObject("TopBar"));
    const Rect levelLabel = engine::RectTransform::ScreenRectOf(*session->world.FindObject("LevelText"));
    // Three digits at the base size; in the last ten seconds two digits and less, growing to twice.
    for (const float seconds : {150.0f, 10.0f, 9.6f, 5.0f, 0.4f, 0.0f}) {
        SCOPED_TRACE(std::to_string(seconds) + " s left");
        hud->SetTimerText(seconds);
        const std::vector<engine::CharacterQuad> quads = hud->timerText->GetCharacterQuads();
        ASSERT_FALSE(quads.empty());
        glm::vec2 lo(INFINITY), hi(-INFINITY);
        for (const engine::CharacterQuad& q : quads) {
            lo = glm::min(lo, q.rect.min());
            hi = glm::max(hi, q.rect.max());
        }
        const Rect ink = Rect::FromMinMax(lo, hi);
        EXPECT_TRUE(bar.Contains(ink.min()) && bar.Contains(ink.max())) << "ink " << Show(ink) << " bar " << Show(bar);
        EXPECT_FALSE(Overlap(ink, levelLabel)) << "ink " << Show(ink) << " level label " << Show(levelLabel);
        EXPECT_GE(ink.height, 14.0f) << "readable on the smallest screen";
    }
}

// The power-up buttons lie inside the bottom bar (which keeps the board clear of them), apart from each
// other and from the bar's label, and big enough for a thumb.
TEST_P(ScreenLayoutTest, ThePowerUpButtonsSitInsideTheBottomBarClearOfItsLabel) {
    const Screen screen = GetParam();
    Open(1, screen);
    StartPlay();
    engine::World& world = session->world;
    const Rect bar = engine::RectTransform::ScreenRectOf(*world.FindObject("BottomBar"));
    const Rect label = engine::RectTransform::ScreenRectOf(*world.FindObject("Hint"));
    std::vector<Rect> buttons;
    for (const char* name : {"FreezeTimerButton", "ShowHintsButton"}) {
        SCOPED_TRACE(name);
        const Rect r = engine::RectTransform::ScreenRectOf(*world.FindObject(name));
        EXPECT_TRUE(bar.Contains(r.min()) && bar.Contains(r.max())) << Show(r) << " bar " << Show(bar);
        EXPECT_FALSE(Overlap(r, label)) << Show(r) << " label " << Show(label);
        EXPECT_GE(std::min(r.width, r.height), 40.0f) << Show(r);
        buttons.push_back(r);
    }
    EXPECT_FALSE(Overlap(buttons[0], buttons[1]));
    // The label's words stay between the buttons.
    const auto quads = world.FindObject("Hint")->GetComponent<engine::Text>()->GetCharacterQuads();
    ASSERT_FALSE(quads.empty());
    for (const engine::CharacterQuad& q : quads)
        for (const Rect& b : buttons) EXPECT_FALSE(Overlap(q.rect, b)) << "character " << Show(q.rect) << " under " << Show(b);
}

// The main menu keeps every button it shows on screen and apart at any window shape (a landscape
// window once pushed Play and Levels off the bottom and stacked the rest over the title).
TEST_P(ScreenLayoutTest, TheMainMenuShowsEveryButtonOnScreenAndApart) {
    const Screen screen = GetParam();
    session = std::make_unique<Session>();
    engine::World& world = session->world;
    world.SetScreenSize(screen.width, screen.height);
    game::RegisterScenes(world);
    world.LoadSceneNow(game::kMainMenuScene);
    session->platform.Step();
    const Rect whole{0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    std::vector<std::pair<std::string, Rect>> shown;
    for (const engine::Button* b : world.FindObjectsOfType<engine::Button>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        shown.emplace_back(b->gameObject().name(), engine::RectTransform::ScreenRectOf(b->gameObject()));
    }
    ASSERT_GE(shown.size(), 5u);
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto& [name, r] = shown[i];
        EXPECT_TRUE(whole.Contains(r.min()) && whole.Contains(r.max())) << name << " " << Show(r) << " leaves the screen";
        EXPECT_GE(std::min(r.width, r.height), 24.0f) << name << " " << Show(r) << " is too small to tap";
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const auto& [other, o] = shown[j];
            // The coin bar's own buttons sit on its strip, inside it.
            if (!(o.Contains(r.min()) && o.Contains(r.max())) && !(r.Contains(o.min()) && r.Contains(o.max()))) {
                EXPECT_FALSE(Overlap(r, o)) << name << " " << Show(r) << " overlaps " << other << " " << Show(o);
            }
        }
    }
}

// The big boards, whose first rows the bars once covered in landscape: the bot presses where a
// player would and wins each.
TEST_P(ScreenLayoutTest, TheBotWinsTheBigLevelsThroughThePlayersPresses) {
    for (const int number : {17, 22, 28}) {
        SCOPED_TRACE("level " + std::to_string(number));
        Open(number, GetParam());
        game::AutoplayBot* bot = game::AutoplayBot::Attach(session->world);
        const float timeLimit = level->GetLevelData()->timeLimit;
        ASSERT_TRUE(session->platform.RunUntil([bot] { return bot->finished(); },
                                               static_cast<int>((timeLimit + 30.0f) / session->platform.step())));
        EXPECT_EQ(bot->status(), "solved");
        EXPECT_EQ(bot->tapsMade(), static_cast<int>(bot->plan().size()));
        EXPECT_EQ(bot->mismatches(), 0);
        EXPECT_EQ(level->CurrentState(), game::GameState::Won);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayoutTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
