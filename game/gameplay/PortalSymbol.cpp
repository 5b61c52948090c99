/*
 * Shows the stage colour's symbol as a child object of the portal's ring. Start takes the portal
 * from the level controller on the same object, subscribes to its colour changes and applies the
 * colour already set; OnStageColor then hides the symbol or gives it the right mesh.
 */
#include "game/gameplay/PortalSymbol.h"

#include "engine/Rendering.h"
#include "game/data/ColorUtility.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/portals/PortalController.h"

namespace game {

void PortalSymbol::Start() {
    const LevelController* level = GetComponent<LevelController>();
    portal = level ? level->GetPortalController() : nullptr;
    if (!portal) return;
    portal->OnPortalColorChanged.Add(this, &PortalSymbol::OnStageColor);
    // The first stage's colour was applied while the level loaded, before this started.
    if (portal->currentPortalData) OnStageColor(portal->GetCurrentPortalColor());
}

void PortalSymbol::OnDestroy() {
    if (portal) portal->OnPortalColorChanged.Remove(this, &PortalSymbol::OnStageColor);
}

void PortalSymbol::OnStageColor(DinosaurColor color) {
    engine::GameObject* ring = portal ? portal->GetPortalTransform() : nullptr;
    // An empty name means there is nothing to show, as when symbols are switched off; a symbol
    // already made is then hidden, not destroyed.
    const std::string mesh = ColorUtility::SymbolsShown() ? ColorUtility::SymbolMesh(color, portal->ColorShift()) : std::string();
    if (!ring || mesh.empty()) {
        if (symbol) symbol->SetActive(false);
        return;
    }
    // The object is made at first need and reused while the ring is still its parent; later stages
    // only swap its mesh.
    if (!symbol || symbol->parent() != ring) {
        engine::GameObject* o = world().CreateObject("StageSymbol", ring);
        // Standing in the ring's opening, facing the board.
        o->transform().localPosition = {0.0f, 1.05f, 0.05f};
        o->transform().localRotation = engine::Euler(90.0f, 0.0f, 0.0f);
        o->transform().localScale = glm::vec3(1.6f);
        o->AddComponent<engine::MeshRenderer>();
        symbol = o;
    }
    symbol->SetActive(true);
    symbol->GetComponent<engine::MeshRenderer>()->mesh = mesh;
}

}  // namespace game
