// GridTile: a playable cell. It records the dinosaur or tunnel that the board build placed on it;
// a dinosaur walking off does not clear it.
#pragma once

#include "game/gameplay/grid/cells/CellBase.h"
#include "game/gameplay/grid/objects/GridObject.h"

namespace game {

class GridTile : public CellBase {
public:
    ENGINE_TYPE(GridTile)

    game::GridObject* GridObject() const { return gridObject.get(); }
    void SetGridObject(game::GridObject* value) { gridObject = value; }

private:
    engine::Ref<game::GridObject> gridObject;
};

}  // namespace game
