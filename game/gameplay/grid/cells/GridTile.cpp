#include "game/gameplay/grid/cells/GridTile.h"

// Everything a tile does is inline or inherited; the source file keeps the one-pair-per-class layout.
