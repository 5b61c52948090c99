// GridObject: the common base of what a board cell can hold (a dinosaur or a tunnel), so that a
// GridTile records either one without knowing which.
#pragma once

#include "engine/Object.h"

namespace game {

class GridObject : public engine::Component {
public:
    ENGINE_TYPE(GridObject)
};

}  // namespace game
