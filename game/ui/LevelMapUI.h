// LevelMapUI: every shipped level on one scrolling map, opened from the main menu.
//
// A level is won when it lies before the current level; it shows its best stars and plays again
// on a tap (the player's progress stays where it is). The current level is the next one to play,
// highlighted, and a tap on it plays it as Play does. Later levels are locked: a tap shakes the tile
// and says which wins open it. The map scrolls by dragging it, with the mouse wheel or with its arrow
// buttons, and opens scrolled to the next level. After the pack, "My levels": the levels the player
// made in the editor, each open to play at any time, with its own best stars.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/World.h"

namespace engine {
class Text;
}

namespace game {

class LevelMapUI : public engine::Component {
public:
    ENGINE_TYPE(LevelMapUI)

    enum class TileState { Won, Next, Locked };
    static constexpr int COLUMNS = 4;
    static constexpr float TILE_SIZE = 104.0f;
    static constexpr float TILE_STEP = 122.0f;   // from one row (or column) to the next
    static constexpr float VIEW_TOP = -150.0f;   // the map's band, from the card's top
    static constexpr float VIEW_HEIGHT = 600.0f;
    static constexpr float WHEEL_STEP = TILE_STEP;  // one row a notch
    static constexpr float SHAKE_SECONDS = 0.4f;

    // The shipped levels: 1, 2, ... up to the first number without a file.
    static int CountShippedLevels();
    static int SavedCurrentLevel();  // "CurrentLevel", 1 on a fresh install
    // The current level has no file after a won one: the last level is behind the player.
    static bool EveryLevelDone();
    static TileState StateOf(int levelNumber, int currentLevel);
    // "Win level 4 to open level 5", "Win levels 4–7 to open level 8".
    static std::string UnlockText(int levelNumber, int currentLevel);

    int levelCount = 0;
    int currentLevel = 1;
    float scroll = 0.0f;  // canvas units the map is moved up by
    engine::Ref<engine::GameObject> content;
    std::vector<engine::Ref<engine::GameObject>> tiles;  // tiles[i] is level i + 1
    engine::Ref<engine::GameObject> nextRing;            // around the next level's tile
    engine::Ref<engine::Text> message;                   // what a tap on a locked level says
    std::vector<int> myLevels;                           // the player's own level numbers, in order
    std::vector<engine::Ref<engine::GameObject>> myTiles;  // myTiles[i] is myLevels[i]
    engine::Ref<engine::GameObject> myTitle;             // "My levels", over them

    float MaxScroll() const;
    void ScrollBy(float delta);
    void ScrollTo(int levelNumber);   // the level's row comes into view
    void Choose(int levelNumber);     // a tap on a tile
    void ChooseMine(int levelNumber); // a tap on one of the player's own levels
    void Close();
    void Update() override;

    static LevelMapUI* Open(engine::World& world);

private:
    void Layout();
    bool pressing_ = false;
    bool dragged_ = false;
    glm::vec2 lastPointer_{0.0f};
    float pressTravel_ = 0.0f;
    int shakeLevel_ = 0;
    float shakeLeft_ = 0.0f;
};

engine::Prefab LevelMapTemplate();

}  // namespace game
