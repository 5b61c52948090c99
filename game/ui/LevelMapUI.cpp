/*
 * Shows the levels as a scrolling map of tiles and starts the one tapped. LevelMapTemplate reads
 * the player's progress and builds the titles and tiles once; after that they are only moved,
 * shown or hidden. Vertical movement goes through one number, scroll: the wheel, a drag and the
 * arrow buttons change it through ScrollBy, and Layout then places everything from the offset
 * functions. Tiles report taps to Choose or ChooseMine, which ignore the tap that ends a drag. The
 * progress is not read again while the map is open.
 */
#include "game/ui/LevelMapUI.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Input.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameManager.h"
#include "game/systems/Stars.h"
#include "game/templates/PlayTemplates.h"

namespace game {

using engine::GameObject;

namespace {
bool LevelExists(int n) { return engine::Resources::Load("Levels/level_" + std::to_string(n)).has_value(); }

// The pack comes in chapters of ten levels, each named after the idea it works on (the levels
// folder's page lists the same names). Chapters past the last name keep the last one.
constexpr int kChapterLevels = 10;
constexpr float kChapterHead = 50.0f;  // the title's band above a chapter's tiles
constexpr const char* kChapterNames[] = {"First steps", "Holes and small benches", "Stage order",
                                         "Tunnels in the way", "Hidden colours", "Decoys", "One seat",
                                         "Big boards", "Five colours", "Everything at once"};
constexpr int kChapterNameCount = static_cast<int>(sizeof kChapterNames / sizeof kChapterNames[0]);
constexpr int kChapterRows = (kChapterLevels + LevelMapUI::COLUMNS - 1) / LevelMapUI::COLUMNS;
constexpr float kChapterStep = kChapterHead + kChapterRows * LevelMapUI::TILE_STEP;

// The chapter counts from 0. With 23 levels, chapter 2 starts at 21 and is cut at 23, giving
// "21–23: Stage order"; with 21 levels the range is the single number 21.
std::string ChapterTitle(int chapter, int levelCount) {
    const int first = chapter * kChapterLevels + 1;
    const int last = std::min(levelCount, first + kChapterLevels - 1);
    const std::string range = first == last ? std::to_string(first) : std::to_string(first) + "–" + std::to_string(last);
    return range + ": " + kChapterNames[std::min(chapter, kChapterNameCount - 1)];
}

// From the map's top to the top of level n's tile row, or of chapter c's title.
float TileOffset(int levelNumber) {
    // Levels count from 1 and rows restart in each chapter: level 14 has i = 13, so it lies in
    // chapter 1 at place 3. The max puts a number below 1 at the first tile.
    const int i = std::max(0, levelNumber - 1);
    const int chapter = i / kChapterLevels, row = (i % kChapterLevels) / LevelMapUI::COLUMNS;
    return static_cast<float>(chapter) * kChapterStep + kChapterHead + static_cast<float>(row) * LevelMapUI::TILE_STEP;
}
// Each chapter takes the same height, even a last one that is not full, so an offset is a plain
// multiple and the player's own levels start after a whole step.
float ChapterOffset(int chapter) { return static_cast<float>(chapter) * kChapterStep; }
int ChapterCount(int levelCount) { return (levelCount + kChapterLevels - 1) / kChapterLevels; }
// The player's own levels come after the pack's last chapter, under a title of their own.
float MineOffset(int levelCount) { return ChapterOffset(ChapterCount(levelCount)); }
float MineTileOffset(int levelCount, size_t index) {
    return MineOffset(levelCount) + kChapterHead + static_cast<float>(index / LevelMapUI::COLUMNS) * LevelMapUI::TILE_STEP;
}
std::string StarRow(int stars) {
    std::string row;
    for (int i = 0; i < Stars::MAX_STARS; ++i) row += i < stars ? "\u2605" : "\u2606";
    return row;
}
}  // namespace

// Counts from 1 up to the first gap, so with files 1 to 7 and 9 the answer is 7. Each step loads a
// file, and the bound of 1000 ends the search in any case.
int LevelMapUI::CountShippedLevels() {
    int n = 0;
    while (n < 1000 && LevelExists(n + 1)) ++n;
    return n;
}

int LevelMapUI::SavedCurrentLevel() { return GameManager::SavedCurrentLevel(); }

// Once the last level is won, the saved number points one past it: with 30 levels, 31 has no file
// and the answer is true. The test for more than 1 keeps a new player with an empty pack from
// counting as done.
bool LevelMapUI::EveryLevelDone() {
    const int current = SavedCurrentLevel();
    return current > 1 && !LevelExists(current);
}

// One number holds the progress through the pack: with current 8, level 7 is Won, 8 is Next and 9
// is Locked.
LevelMapUI::TileState LevelMapUI::StateOf(int levelNumber, int current) {
    if (levelNumber < current) return TileState::Won;
    if (levelNumber == current) return TileState::Next;
    return TileState::Locked;
}

// Meant for a locked level, so levelNumber is above current. With current 5, level 6 asks for
// level 5 alone, while level 9 asks for levels 5–8.
std::string LevelMapUI::UnlockText(int levelNumber, int current) {
    const int last = levelNumber - 1;  // every level before it must be won
    if (last <= current) return "Win level " + std::to_string(current) + " to open level " + std::to_string(levelNumber);
    return "Win levels " + std::to_string(current) + "\u2013" + std::to_string(last) + " to open level " + std::to_string(levelNumber);
}

// The map ends one tile step below the top of its last row, and the player's own tiles come last
// when there are any. A map shorter than the band gives 0, so it cannot scroll.
float LevelMapUI::MaxScroll() const {
    float bottom = levelCount > 0 ? TileOffset(levelCount) + TILE_STEP : 0.0f;
    if (!myLevels.empty()) bottom = MineTileOffset(levelCount, myLevels.size() - 1) + TILE_STEP;
    return std::max(0.0f, bottom - VIEW_HEIGHT);
}

void LevelMapUI::ScrollBy(float delta) {
    scroll = std::clamp(scroll + delta, 0.0f, MaxScroll());
    Layout();
}

void LevelMapUI::ScrollTo(int levelNumber) {
    // The row in the middle of the band, as far as the map allows.
    scroll = std::clamp(TileOffset(levelNumber) + TILE_STEP * 0.5f - VIEW_HEIGHT * 0.5f, 0.0f, MaxScroll());
    Layout();
}

// Heights come from scroll alone: an element's top is scroll minus its offset, so 0 is the band's
// upper edge and lower places are negative. Chapter titles are looked up by the names the template
// gave them.
void LevelMapUI::Layout() {
    // Only whole titles and tiles inside the band are shown: nothing spills over the title or the buttons.
    for (int c = 0; content && c < ChapterCount(levelCount); ++c) {
        GameObject* title = content->FindChild("ChapterTitle_" + std::to_string(c + 1));
        if (!title) continue;
        const float top = -ChapterOffset(c) + scroll;
        title->GetComponent<engine::RectTransform>()->SetAnchoredPosition({0.0f, top});
        // The half unit forgives rounding, so a title lying exactly on an edge stays visible. With
        // scroll 0 the first title has top 0 and shows; at scroll 10 its top is 10 and it is
        // hidden.
        title->SetActive(top <= 0.5f && top - kChapterHead >= -VIEW_HEIGHT - 0.5f);
    }
    if (myTitle) {
        const float top = -MineOffset(levelCount) + scroll;
        myTitle->GetComponent<engine::RectTransform>()->SetAnchoredPosition({0.0f, top});
        myTitle->SetActive(top <= 0.5f && top - kChapterHead >= -VIEW_HEIGHT - 0.5f);
    }
    for (size_t i = 0; i < myTiles.size(); ++i) {
        if (!myTiles[i]) continue;
        const float top = -MineTileOffset(levelCount, i) + scroll;
        // Columns are centred on the band: with 4 columns, say, the first lies 1.5 steps left of
        // the middle and the last 1.5 steps right.
        const float x = (static_cast<float>(i % COLUMNS) - (COLUMNS - 1) * 0.5f) * TILE_STEP;
        myTiles[i]->GetComponent<engine::RectTransform>()->SetAnchoredPosition({x, top - (TILE_STEP - TILE_SIZE) * 0.5f});
        myTiles[i]->SetActive(top <= 0.5f && top - TILE_STEP >= -VIEW_HEIGHT - 0.5f);
    }
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (!tiles[i]) continue;
        // The column restarts with each chapter, as the row does in TileOffset: level 11 has i =
        // 10 and goes to the first column.
        const int column = (static_cast<int>(i) % kChapterLevels) % COLUMNS;
        const float top = -TileOffset(static_cast<int>(i) + 1) + scroll;  // tile's top, from the band's top
        float x = (static_cast<float>(column) - (COLUMNS - 1) * 0.5f) * TILE_STEP;
        // The swing starts at 0 because the sine takes the time already passed; its reach falls
        // evenly from 12 units to 0, so 6 remain at half time.
        if (shakeLeft_ > 0.0f && static_cast<int>(i) + 1 == shakeLevel_)  // a locked tile shakes its head, dying away
            x += 12.0f * (shakeLeft_ / SHAKE_SECONDS) * std::sin((SHAKE_SECONDS - shakeLeft_) * 60.0f);
        auto* rt = tiles[i]->GetComponent<engine::RectTransform>();
        rt->SetAnchoredPosition({x, top - (TILE_STEP - TILE_SIZE) * 0.5f});
        const bool inside = top <= 0.5f && top - TILE_STEP >= -VIEW_HEIGHT - 0.5f;
        tiles[i]->SetActive(inside);
        if (nextRing && static_cast<int>(i) + 1 == currentLevel) {
            // The ring is 16 units larger than the tile and hangs from its top edge, so raising it
            // by 8 leaves an even rim of 8 all round.
            nextRing->GetComponent<engine::RectTransform>()->SetAnchoredPosition(rt->anchoredPosition() + glm::vec2(0.0f, 8.0f));
            nextRing->SetActive(inside);
        }
    }
}

void LevelMapUI::Choose(int levelNumber) {
    if (dragged_) return;  // the end of a drag is no tap
    GameManager* manager = GameManager::Instance();
    if (!manager) return;
    switch (StateOf(levelNumber, currentLevel)) {
        case TileState::Won: manager->ReplayLevel(levelNumber); break;
        case TileState::Next: manager->StartGame(); break;
        case TileState::Locked:
            // A tap on a locked tile starts no level: it restarts the shake, which Update runs
            // down, and writes what has to be won first.
            shakeLevel_ = levelNumber;
            shakeLeft_ = SHAKE_SECONDS;
            if (message) message->SetText(UnlockText(levelNumber, currentLevel));
            break;
    }
}

void LevelMapUI::ChooseMine(int levelNumber) {
    if (dragged_) return;
    GameManager* manager = GameManager::Instance();
    if (!manager) return;
    // A level that cannot be played says why and stays on the map.
    if (const std::string why = manager->PlayMyLevel(levelNumber); !why.empty() && message) message->SetText(why);
}

void LevelMapUI::Close() { world().Destroy(&gameObject()); }

void LevelMapUI::Update() {
    const engine::InputState& input = world().input();
    const glm::vec2 p = input.mousePosition();
    if (input.wheel() != 0.0f) ScrollBy(-input.wheel() * WHEEL_STEP);  // the wheel turned away moves towards level 1
    if (shakeLeft_ > 0.0f) {
        // Layout also runs in the frame that reaches 0, which sets the tile back exactly in its
        // column.
        shakeLeft_ = std::max(0.0f, shakeLeft_ - world().deltaTime());
        Layout();
    }
    if (input.GetMouseButtonDown(0)) {
        pressing_ = true;
        // Cleared by the next press, not by the release, so a click that arrives with the release
        // can still be told from a tap.
        dragged_ = false;
        pressTravel_ = 0.0f;
        lastPointer_ = p;
    } else if (pressing_ && input.GetMouseButton(0)) {
        const auto* canvas = GetComponent<engine::Canvas>();
        const float scale = canvas ? std::max(canvas->scaleFactor(), 0.0001f) : 1.0f;
        const float dy = (p.y - lastPointer_.y) / scale;  // screen y is up: dragging up moves the map up
        // Travel adds up in both directions, so 7 units up and 6 down make 13 and count as a drag;
        // up to 12 still passes as a tap from an unsteady finger.
        pressTravel_ += std::abs(dy);
        lastPointer_ = p;
        if (pressTravel_ > 12.0f) dragged_ = true;
        if (dragged_ && dy != 0.0f) ScrollBy(dy);
    }
    if (input.GetMouseButtonUp(0)) pressing_ = false;
}

// Opening twice gives the map already there rather than a second one on top. The result is null
// when the template yields no object.
LevelMapUI* LevelMapUI::Open(engine::World& world) {
    if (auto* open = world.FindFirstObjectOfType<LevelMapUI>()) return open;
    GameObject* o = world.Instantiate(LevelMapTemplate());
    return o ? o->GetComponent<LevelMapUI>() : nullptr;
}

engine::Prefab LevelMapTemplate() {
    return {"LevelMap", [](engine::World& w) {
                GameObject* root = ui::Canvas(w, "LevelMap", 30);
                root->GetComponent<engine::Canvas>()->screenMatch = engine::CanvasScreenMatch::Expand;
                auto* map = root->AddComponent<LevelMapUI>();
                engine::Ref<LevelMapUI> ref(map);
                GameObject* shade = ui::Panel(w, root, "LevelMapShade", ui::kStretch, {0, 0}, {0, 0},
                                              {0.04f, 0.06f, 0.12f, 0.75f}, "");
                GameObject* card = ui::Panel(w, shade, "LevelMapCard", ui::kCentre, {0, 0}, {520, 900},
                                             {0.96f, 0.93f, 0.84f, 1.0f});
                ui::Label(w, card, "LevelMapTitle", ui::kTop, {0, -24}, {440, 64}, "Levels", 46.0f,
                          glm::vec4(0.95f, 0.55f, 0.1f, 1.0f), true);
                map->currentLevel = LevelMapUI::SavedCurrentLevel();
                map->levelCount = LevelMapUI::CountShippedLevels();
                // Levels below the current one are won. With 30 levels, current 8 reads "7 of 30
                // won"; current 31, or a larger saved number, is held to 30 and reads as all done.
                const int won = std::clamp(map->currentLevel - 1, 0, map->levelCount);
                const std::string summary = won >= map->levelCount && map->levelCount > 0
                                                ? "Every level is done!"
                                                : std::to_string(won) + " of " + std::to_string(map->levelCount) + " won";
                ui::Label(w, card, "LevelMapSummary", ui::kTop, {0, -88}, {440, 40}, summary, 24.0f,
                          glm::vec4(0.3f, 0.3f, 0.35f, 1.0f));

                GameObject* band = w.CreateObject("LevelMapContent", card);
                auto* rt = band->AddComponent<engine::RectTransform>();
                rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 1.0f};
                rt->sizeDelta = {520, LevelMapUI::VIEW_HEIGHT};
                rt->SetAnchoredPosition({0, LevelMapUI::VIEW_TOP});
                map->content = band;
                // Titles and tiles are made at {0, 0}; ScrollTo at the end gives them their
                // places. Layout finds a title by this name, so both spellings must agree.
                for (int c = 0; c < ChapterCount(map->levelCount); ++c) {
                    ui::Label(w, band, "ChapterTitle_" + std::to_string(c + 1), ui::kTop, {0, 0}, {480, kChapterHead},
                              ChapterTitle(c, map->levelCount), 26.0f, glm::vec4(0.45f, 0.3f, 0.12f, 1.0f), true);
                }
                for (int n = 1; n <= map->levelCount; ++n) {
                    const LevelMapUI::TileState state = LevelMapUI::StateOf(n, map->currentLevel);
                    const glm::vec4 colour = state == LevelMapUI::TileState::Won    ? glm::vec4(0.3f, 0.72f, 0.38f, 1.0f)
                                             : state == LevelMapUI::TileState::Next ? glm::vec4(0.98f, 0.62f, 0.15f, 1.0f)
                                                                                    : glm::vec4(0.6f, 0.6f, 0.64f, 1.0f);
                    if (state == LevelMapUI::TileState::Next) {
                        // The next level stands out: a bright ring around its tile, drawn under it.
                        GameObject* ring = ui::Panel(w, band, "NextRing", ui::kTop, {0, 0},
                                                     {LevelMapUI::TILE_SIZE + 16, LevelMapUI::TILE_SIZE + 16},
                                                     glm::vec4(1.0f, 0.93f, 0.35f, 1.0f));
                        ring->GetComponent<engine::Image>()->raycastTarget = false;
                        map->nextRing = ring;
                    }
                    engine::Button* tile = ui::Button(w, band, "LevelTile_" + std::to_string(n), ui::kTop, {0, 0},
                                                      {LevelMapUI::TILE_SIZE, LevelMapUI::TILE_SIZE}, std::to_string(n),
                                                      colour, 38.0f);
                    if (GameObject* label = tile->gameObject().FindChild("Label")) {
                        auto* lrt = label->GetComponent<engine::RectTransform>();
                        lrt->Stretch({0, 40}, {0, 0});  // the number above, the stars or the lock below
                    }
                    if (state == LevelMapUI::TileState::Locked) {
                        // Still pressable: a tap says what opens it.
                        GameObject* lock = ui::Panel(w, &tile->gameObject(), "Lock", ui::kBottom, {0, 8}, {30, 30},
                                                     glm::vec4(1.0f, 1.0f, 1.0f, 0.9f), "Lock");
                        lock->GetComponent<engine::Image>()->raycastTarget = false;
                    } else if (state == LevelMapUI::TileState::Won) {
                        // As large as the HUD's text, not a row of specks.
                        ui::Label(w, &tile->gameObject(), "Stars", ui::kBottom, {0, 2}, {104, 42}, StarRow(Stars::Best(n)), 34.0f,
                                  glm::vec4(1.0f, 0.9f, 0.3f, 1.0f), true);
                    } else {
                        ui::Label(w, &tile->gameObject(), "NextText", ui::kBottom, {0, 6}, {100, 32}, "Play", 24.0f,
                                  glm::vec4(1.0f), true);
                    }
                    tile->onClick.Add([ref, n] {
                        if (ref) ref->Choose(n);
                    });
                    // tiles[i] must stay level i + 1, because Layout works out level numbers from
                    // the index.
                    map->tiles.emplace_back(&tile->gameObject());
                }
                map->myLevels = GameManager::MyLevelNumbers();
                if (!map->myLevels.empty()) {
                    engine::Text* title = ui::Label(w, band, "MyLevelsTitle", ui::kTop, {0, 0}, {480, kChapterHead}, "My levels",
                                                    26.0f, glm::vec4(0.2f, 0.35f, 0.6f, 1.0f), true);
                    map->myTitle = &title->gameObject();
                }
                for (const int n : map->myLevels) {
                    engine::Button* tile = ui::Button(w, band, "MyLevelTile_" + std::to_string(n), ui::kTop, {0, 0},
                                                      {LevelMapUI::TILE_SIZE, LevelMapUI::TILE_SIZE}, std::to_string(n),
                                                      glm::vec4(0.3f, 0.5f, 0.8f, 1.0f), 38.0f);
                    if (GameObject* label = tile->gameObject().FindChild("Label"))
                        label->GetComponent<engine::RectTransform>()->Stretch({0, 40}, {0, 0});
                    ui::Label(w, &tile->gameObject(), "Stars", ui::kBottom, {0, 2}, {104, 42},
                              StarRow(GameManager::MyLevelBestStars(n)), 34.0f, glm::vec4(1.0f, 0.9f, 0.3f, 1.0f), true);
                    tile->onClick.Add([ref, n] {
                        if (ref) ref->ChooseMine(n);
                    });
                    // One tile for each entry of myLevels, in the same order: Layout places by
                    // myTiles, while MaxScroll measures by myLevels.
                    map->myTiles.emplace_back(&tile->gameObject());
                }
                // Choose and ChooseMine write here why a level did not start.
                map->message = ui::Label(w, card, "LevelMapMessage", ui::kBottom, {0, 114}, {480, 34}, "", 24.0f,
                                         glm::vec4(0.7f, 0.25f, 0.15f, 1.0f), true);
                engine::Button* up = ui::Button(w, card, "MapUpButton", ui::kBottom, {-170, 40}, {90, 70}, "\u2191",
                                                glm::vec4(0.35f, 0.55f, 0.85f, 1.0f), 36.0f);
                engine::Button* down = ui::Button(w, card, "MapDownButton", ui::kBottom, {170, 40}, {90, 70}, "\u2193",
                                                  glm::vec4(0.35f, 0.55f, 0.85f, 1.0f), 36.0f);
                engine::Button* close = ui::Button(w, card, "MapCloseButton", ui::kBottom, {0, 40}, {200, 70}, "Close",
                                                   glm::vec4(0.55f, 0.6f, 0.7f, 1.0f), 30.0f);
                up->onClick.Add([ref] {
                    if (ref) ref->ScrollBy(-3.0f * LevelMapUI::TILE_STEP);
                });
                down->onClick.Add([ref] {
                    if (ref) ref->ScrollBy(3.0f * LevelMapUI::TILE_STEP);
                });
                close->onClick.Add([ref] {
                    if (ref) ref->Close();
                });
                // This comes last, as it needs the counts and tiles set above and does the first
                // Layout. With 30 levels all won, current 31 opens at 30; with no levels the
                // target is 1.
                map->ScrollTo(std::min(map->currentLevel, std::max(map->levelCount, 1)));
                return root;
            }};
}

}  // namespace game
