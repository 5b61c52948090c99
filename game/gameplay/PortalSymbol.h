// PortalSymbol: the symbol of the portal's current stage colour, in the middle of its ring, so the
// stage never has to be told by its hue alone. Follows every stage colour while symbols are on.
// Callers: the level controller adds it to its own object at creation.
#pragma once

#include "engine/World.h"
#include "game/data/Data.h"

namespace game {

class PortalController;

class PortalSymbol : public engine::Component {
public:
    ENGINE_TYPE(PortalSymbol)

    void Start() override;
    void OnDestroy() override;

    // The symbol object in the ring, or none.
    engine::GameObject* SymbolObject() const { return symbol.get(); }

private:
    void OnStageColor(DinosaurColor color);

    engine::Ref<PortalController> portal;
    engine::Ref<engine::GameObject> symbol;
};

}  // namespace game
