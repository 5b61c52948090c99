/*
 * Answers a palette change by finding the dinosaurs, portals, ships and plan strips of the world
 * and having them paint themselves again. It listens from creation to destruction and holds no
 * colours.
 */
#include "game/gameplay/PaletteFollower.h"

#include "game/data/ColorUtility.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/gameplay/ships/Ship.h"
#include "game/ui/PlanStrip.h"

namespace game {

void PaletteFollower::Awake() {
    ColorUtility::OnPaletteChanged().Add(this, &PaletteFollower::Repaint);
    subscribed_ = true;
}

void PaletteFollower::OnDestroy() {
    if (subscribed_) ColorUtility::OnPaletteChanged().Remove(this, &PaletteFollower::Repaint);
    subscribed_ = false;
}

void PaletteFollower::Repaint() {
    // The objects are looked up anew at every change, so dinosaurs a tunnel released later are
    // painted too.
    for (Dinosaur* d : world().FindObjectsOfType<Dinosaur>()) d->RefreshColor();
    for (PortalController* p : world().FindObjectsOfType<PortalController>()) p->RepaintPortal();
    for (Ship* s : world().FindObjectsOfType<Ship>()) s->Repaint();
    for (PlanStrip* strip : world().FindObjectsOfType<PlanStrip>()) strip->Refresh();
}

}  // namespace game
