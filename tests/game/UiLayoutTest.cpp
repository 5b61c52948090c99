// Every screen of the game laid out at the seven window shapes: each control a player can press lies
// inside the window and inside its card with room to spare, nothing is drawn over a live control,
// and a control that a popup's shade covers takes no press: real presses on its screen points go to
// the shade. The tap-to-start words and a new player's card sit in free space, off the board's
// dinosaurs, the plan strip, the HUD's controls and each other.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ModelImage.h"
#include "engine/ui/Selectable.h"
#include "game/core/DailyPlay.h"
#include "game/systems/AppearanceManager.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/FirstSteps.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/SceneFade.h"
#include "tests/game/LayoutHelpers.h"
#include "tests/game/PlayFixture.h"

namespace game_test {

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Rect;
using layout_test::Overlap;
using layout_test::Screen;
using layout_test::Show;

std::string ShippedLevelText(int n) {
    std::ifstream in(fs::path(QL_SOURCE_CONTENT_DIR) / "Assets/Resources/Levels" / ("level_" + std::to_string(n) + ".json"),
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsUnder(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// What a graphic shows: a text's ink, an image's rect; empty when it shows nothing.
std::optional<Rect> Ink(const GameObject& o) {
    bool shown = false;
    Rect box{};
    for (const engine::Graphic* g : o.GetComponents<engine::Graphic>()) {
        if (!g->IsDrawn() || g->DrawColor().a < 0.02f) continue;
        if (const auto* text = dynamic_cast<const engine::Text*>(g)) {
            const auto quads = text->GetCharacterQuads();
            if (quads.empty()) continue;
            glm::vec2 lo(INFINITY), hi(-INFINITY);
            for (const engine::CharacterQuad& q : quads) {
                lo = glm::min(lo, q.rect.min());
                hi = glm::max(hi, q.rect.max());
            }
            box = Rect::FromMinMax(lo, hi);
        } else {
            box = g->GetScreenRect();
        }
        shown = true;
    }
    return shown ? std::optional<Rect>(box) : std::nullopt;
}

}  // namespace

class UiLayoutTest : public PlayFixture, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        world.SetScreenSize(GetParam().width, GetParam().height);
        whole = Rect{0.0f, 0.0f, static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)};
        // A one-tap daily level, so the daily screen opens without the level maker.
        game::DailyPlay::SetMaker([](const std::string&, int) -> std::optional<LevelData> {
            return PlayLevel(3, 2, {Dino(0, 0), Dino(1, 0, DinosaurColor::Blue)}, {Stage(DinosaurColor::Red, 1), Stage(DinosaurColor::Blue, 1)});
        });
    }
    void TearDown() override {
        game::DailyPlay::SetMaker(nullptr);
        PlayFixture::TearDown();
    }

    static void SaveCoins(int coins) {
        engine::Settings::SetString(game::CoinsRewardsSystem::PROGRESS_KEY, "{\"totalCoins\": " + std::to_string(coins) + "}");
    }

    // ---- getting to each screen, as a player does
    void Menu() {
        world.LoadSceneNow(game::kMainMenuScene);
        Step();
        RunSeconds(3.0f);  // the title has typed itself and the buttons are in
    }
    void Shipped(int number) {
        content.WriteLevel(number, ShippedLevelText(number));
        OpenSaved(number);
    }
    // Three seconds on the clock and nothing that boards in time: the extra-time offer opens.
    void ShortLevel() {
        Open(PlayLevel(3, 2, {Dino(0, 1), Dino(1, 1), Dino(2, 1)}, {Stage(DinosaurColor::Blue, 3)}, 3.0f));
        Start();
    }
    void ExtraTimeOffer() {
        ShortLevel();
        ASSERT_TRUE(RunUntil([this] { return Shown("PurchasePopup"); }, 10.0f));
    }
    bool Shown(const std::string& name) const {
        const GameObject* o = world.FindObject(name);
        return o && o->activeInHierarchy();
    }

    // ---- looking at what is on screen
    struct Piece {
        GameObject* object;
        Rect rect;
        size_t order;  // in draw order, back to front
    };
    // Everything drawn on the screen-space canvases, back to front.
    std::vector<GameObject*> DrawOrder() const {
        std::vector<GameObject*> out;
        for (engine::Canvas* c : engine::Canvas::SortedCanvases(world)) {
            if (!c->IsScreenSpace()) continue;
            for (GameObject* o : c->ObjectsInDrawOrder()) out.push_back(o);
        }
        return out;
    }
    static bool IsControl(const GameObject& o) {
        for (const engine::Selectable* s : o.GetComponents<engine::Selectable>())
            if (s->enabled()) return true;
        return false;
    }
    bool CoversWindow(const Rect& r) const {
        return r.xMin() <= whole.xMin() + 1.0f && r.yMin() <= whole.yMin() + 1.0f && r.xMax() >= whole.xMax() - 1.0f &&
               r.yMax() >= whole.yMax() - 1.0f;
    }
    // A popup's shade: a picture seen over the whole window that is no control. Whether it takes
    // the presses on what it covers is for the presses to show.
    bool IsShade(const GameObject& o) const {
        if (IsControl(o)) return false;
        for (const engine::Graphic* g : o.GetComponents<engine::Graphic>())
            if (g->IsDrawn() && g->DrawColor().a >= 0.05f && CoversWindow(g->GetScreenRect())) return true;
        return false;
    }

    // The whole check of one screen. Controls that lie over the whole window (the tap-to-start
    // overlay) are the screen's ground, not a control among others.
    // `popup`: a popup is open, so the controls under it are covered by its shade.
    void ExpectLaidOut(const std::string& screen, bool popup = false) {
        SCOPED_TRACE(screen);
        // The scene has come in out of its fade.
        ASSERT_TRUE(RunUntil([this] { return world.FindFirstObjectOfType<game::SceneFade>() == nullptr; }, 2.0f));
        const std::vector<GameObject*> order = DrawOrder();
        std::vector<Piece> controls;
        std::vector<Piece> shown;
        std::vector<size_t> shades;
        for (size_t i = 0; i < order.size(); ++i) {
            GameObject* o = order[i];
            if (IsShade(*o)) shades.push_back(i);
            const std::optional<Rect> ink = Ink(*o);
            if (IsControl(*o)) {
                const Rect r = engine::RectTransform::ScreenRectOf(*o);
                if (!CoversWindow(r)) controls.push_back({o, r, i});
            } else if (ink && !CoversWindow(*ink)) {
                shown.push_back({o, *ink, i});
            }
        }
        ASSERT_FALSE(controls.empty());
        const auto underShade = [&](const Piece& c) {
            for (size_t s : shades)
                if (s > c.order && !IsUnder(c.object, order[s])) return true;
            return false;
        };
        covered.clear();
        live.clear();
        for (const Piece& c : controls) (underShade(c) ? covered : live).push_back(c);
        if (popup) {
            EXPECT_FALSE(covered.empty()) << "the controls under the popup";
        }

        for (const Piece& c : live) {
            const std::string name = c.object->name() + " " + Show(c.rect);
            EXPECT_TRUE(whole.Contains(c.rect.min()) && whole.Contains(c.rect.max())) << name << " lies past the window";
            // Over a popup's shade only the popup's own controls.
            if (!shades.empty()) {
                EXPECT_TRUE(IsUnder(c.object, order[shades.back()]))
                    << name << " lies above the shade of " << order[shades.back()]->name();
            }
            // Inside its card, with room for a finger at the card's edge.
            for (GameObject* p = c.object->parent(); p; p = p->parent()) {
                const std::string& n = p->name();
                if (n.size() < 4 || n.compare(n.size() - 4, 4, "Card") != 0) continue;
                const float room = 12.0f * engine::CanvasOf(*p)->scaleFactor();
                const Rect card = engine::RectTransform::ScreenRectOf(*p);
                EXPECT_TRUE(c.rect.xMin() >= card.xMin() + room && c.rect.xMax() <= card.xMax() - room &&
                            c.rect.yMin() >= card.yMin() + room && c.rect.yMax() <= card.yMax() - room)
                    << name << " touches the edge of " << n << " " << Show(card);
                break;
            }
            // Nothing drawn after it lies over it, but its own face and words.
            const auto over = [&](const Piece& other) {
                return other.order > c.order && !IsUnder(other.object, c.object) && Overlap(c.rect, other.rect);
            };
            for (const Piece& other : live)
                if (over(other) && !IsUnder(c.object, other.object))
                    ADD_FAILURE() << other.object->name() << " " << Show(other.rect) << " lies over " << name;
            for (const Piece& other : shown)
                if (over(other)) ADD_FAILURE() << other.object->name() << " " << Show(other.rect) << " is drawn over " << name;
        }
        ExpectCoveredTakeNoPress();
    }

    // Real presses on the screen points of every covered control: the shade over it takes them.
    void ExpectCoveredTakeNoPress() {
        auto clicks = std::make_shared<std::vector<int>>();
        std::vector<engine::Ref<engine::Button>> buttons;
        for (const Piece& c : covered)
            if (auto* b = c.object->GetComponent<engine::Button>()) {
                const size_t k = clicks->size();
                clicks->push_back(0);
                b->onClick.Add([clicks, k] { ++(*clicks)[k]; });
                buttons.emplace_back(b);
            }
        size_t k = 0;
        for (const Piece& c : covered) {
            if (!c.object->GetComponent<engine::Button>()) continue;
            const size_t index = k++;
            // A point of it that no live control lies over.
            std::optional<glm::vec2> point;
            for (int i = 1; i < 6 && !point; ++i)
                for (int j = 1; j < 6 && !point; ++j) {
                    const glm::vec2 p = c.rect.min() + c.rect.size() * glm::vec2(static_cast<float>(i), static_cast<float>(j)) / 6.0f;
                    bool free = whole.Contains(p);
                    for (const Piece& l : live) free = free && !l.rect.Contains(p);
                    if (free) point = p;
                }
            if (!point) continue;  // wholly under the popup's own controls
            const std::string scene = world.activeSceneName();
            TapAt(*point);
            EXPECT_EQ((*clicks)[index], 0) << "a press on " << c.object->name() << " " << Show(c.rect)
                                           << " under the shade reached it";
            ASSERT_EQ(world.activeSceneName(), scene);
        }
    }

    // The tap-to-start words and the card, if any: off the board's dinosaurs, the plan strip, the
    // HUD's controls and each other.
    void ExpectStartInFreeSpace() {
        const engine::Camera& camera = *engine::Camera::main();
        std::vector<std::pair<std::string, Rect>> keepOff;
        for (const game::Dinosaur* d : world.FindObjectsOfType<game::Dinosaur>())
            keepOff.emplace_back("a dinosaur", layout_test::ScreenBoxOf(camera, d->gameObject()));
        for (const char* name : {"PlanStrip", "PauseButton", "AddCoinsButton", "ShopButton", "TopBar", "CapacityDisplay"})
            if (GameObject* o = world.FindObject(name)) keepOff.emplace_back(name, engine::RectTransform::ScreenRectOf(*o));
        std::vector<std::pair<std::string, Rect>> free;
        GameObject* words = world.FindObject("TapToStartText");
        ASSERT_NE(words, nullptr);
        free.emplace_back("the words", *Ink(*words));
        if (GameObject* card = world.FindObject("FirstStepsCard")) free.emplace_back("the card", engine::RectTransform::ScreenRectOf(*card));
        for (size_t i = 0; i < free.size(); ++i) {
            const auto& [what, r] = free[i];
            EXPECT_TRUE(whole.Contains(r.min()) && whole.Contains(r.max())) << what << " " << Show(r) << " leaves the window";
            for (const auto& [name, o] : keepOff) EXPECT_FALSE(Overlap(r, o)) << what << " " << Show(r) << " covers " << name << " " << Show(o);
            for (size_t j = i + 1; j < free.size(); ++j) EXPECT_FALSE(Overlap(r, free[j].second)) << what << " covers " << free[j].first;
        }
    }

    Rect whole{};
    std::vector<Piece> covered;
    std::vector<Piece> live;
};

TEST_P(UiLayoutTest, TheMenuAndItsPanelsAndPopups) {
    SaveCoins(5000);  // the shop's looks can be bought
    const struct {
        const char* screen;
        const char* button;  // pressed in the menu to open it; none: the menu itself
    } cases[] = {
        {"main menu", nullptr},        {"settings", "SettingsButton"}, {"level map", "LevelsButton"},
        {"coin packs", "AddCoinsButton"}, {"Dino Shop", "ShopButton"},   {"shop panel", "OpenShopPanelButton"},
    };
    for (const auto& c : cases) {
        Menu();
        if (c.button) Click(c.button);
        ExpectLaidOut(c.screen, c.button != nullptr);
        if (HasFailure()) return;
    }
    Menu();
    game::SaveNotice::Instance()->Show("the disk is full");
    Step();
    ExpectLaidOut("save notice over the menu");
}

TEST_P(UiLayoutTest, TheLevelAtItsStartInPlayAndPaused) {
    // Level 1 as shipped, its first steps (a board that has something new), and the daily level.
    Shipped(1);
    ExpectLaidOut("tap to start");
    ExpectStartInFreeSpace();
    Start();
    ExpectLaidOut("in play");
    Click("PauseButton");
    ASSERT_TRUE(Shown("PauseOverlay"));
    ExpectLaidOut("pause", true);
    Click("PauseSettingsButton");
    ExpectLaidOut("settings over the pause screen", true);
    if (HasFailure()) return;

    int withCard = 0;
    for (int n = 1; n <= 40 && withCard < 2; ++n) {
        const std::string text = ShippedLevelText(n);
        if (text.empty()) break;
        const std::optional<LevelData> data = game::LevelJson::FromJson(text, "level");
        if (!data || game::FirstSteps::CardsFor(*data).empty()) continue;
        SCOPED_TRACE("level " + std::to_string(n));
        ++withCard;
        Shipped(n);
        Step();  // the camera frames the board beside the card
        ASSERT_TRUE(Shown("FirstStepsCard"));
        ExpectLaidOut("first-steps card");
        ExpectStartInFreeSpace();
        if (HasFailure()) return;
    }
    EXPECT_EQ(withCard, 2) << "shipped levels that show a first-steps card";

    Menu();
    Click("DailyButton");
    Step();
    ASSERT_EQ(world.activeSceneName(), game::kGameplayScene);
    Hook();
    Step();
    ExpectLaidOut("daily level");
    ExpectStartInFreeSpace();
}

TEST_P(UiLayoutTest, PopupsOverTheLevelTakeEveryPressUnderThem) {
    SaveCoins(5000);
    const struct {
        const char* screen;
        const char* button;
    } opened[] = {{"coin packs in play", "AddCoinsButton"}, {"Dino Shop in play", "ShopButton"}};
    for (const auto& c : opened) {
        Shipped(5);
        Start();
        Click(c.button);
        ExpectLaidOut(c.screen, true);
        if (HasFailure()) return;
    }

    Open(PlayLevel(3, 2, {Dino(0, 0)}, {Stage(DinosaurColor::Red, 1)}));
    Start();
    TapCell(0, 0);
    ASSERT_TRUE(RunUntil([this] { return PopupCount("WinPopup") == 1; }, 10.0f));
    RunSeconds(1.0f);
    ExpectLaidOut("win popup", true);

    ExtraTimeOffer();
    ExpectLaidOut("extra-time offer", true);
    Click("GetCoinsButton");
    ASSERT_TRUE(Shown("BuyCoinsPopup"));
    ExpectLaidOut("coin packs over the extra-time offer", true);
    if (HasFailure()) return;

    ExtraTimeOffer();
    Click("CancelButton");
    ASSERT_TRUE(RunUntil([this] { return PopupCount("LosePopup") == 1; }, 5.0f));
    RunSeconds(1.0f);
    ExpectLaidOut("lose popup", true);

    // One dinosaur home before the clock ran out: the lose popup offers a retry token too.
    Open(PlayLevel(2, 1, {Dino(0, 0), Dino(1, 0)}, {Stage(DinosaurColor::Red, 2)}, 2.0f), 9);  // not won before
    Start();
    TapCell(0, 0);
    ASSERT_TRUE(RunUntil([this] { return Shown("PurchasePopup"); }, 10.0f));
    Click("CancelButton");
    ASSERT_TRUE(RunUntil([this] { return PopupCount("LosePopup") == 1; }, 5.0f));
    ASSERT_NE(world.FindObject("TokenRetryButton"), nullptr);
    RunSeconds(1.0f);
    ExpectLaidOut("lose popup with a retry token", true);

    ShortLevel();
    game::SaveNotice::Instance()->Show("the disk is full");
    Step();
    ExpectLaidOut("save notice in play");

    content.WriteLevel(7, "{ \"gridSize\": ");
    OpenSaved(7);
    ASSERT_NE(world.FindObject("LevelErrorPopup"), nullptr);
    ExpectLaidOut("refused level", true);
}

INSTANTIATE_TEST_SUITE_P(Screens, UiLayoutTest, ::testing::ValuesIn(layout_test::kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) { return layout_test::ScreenName(info.param); });

}  // namespace game_test
