// InvalidCell: a board position that is not part of the board. Its object has a child "Cube", a
// marker that the editor's board shows; in play the child is left as the template has it.
#pragma once

#include "game/gameplay/grid/cells/CellBase.h"

namespace game {

class InvalidCell : public CellBase {
public:
    ENGINE_TYPE(InvalidCell)

    void Start() override;

private:
    void ShowDebugMesh();
};

}  // namespace game
