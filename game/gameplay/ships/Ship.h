// Ship: one stage of the sequence as a boat at the quay — painted in the stage colour, with a
// boarded/capacity label that turns from white to green, and a departure when it is full: a water
// jet that swells in, the label shrinking away with a wobble, pops at each painted part and a sound.
//
// A ship of capacity 0 or less counts as full from the start and departs at its first boarding.
// Boardings past the capacity start the departure effects again.
#pragma once

#include <vector>

#include "engine/Rendering.h"
#include "engine/World.h"
#include "game/data/Data.h"

namespace engine {
class Text;
}

namespace game {

class ShipController;

class Ship : public engine::Component {
public:
    ENGINE_TYPE(Ship)

    // Per-template settings.
    std::vector<engine::Ref<engine::MeshRenderer>> shipMeshRenderers;  // painted in the stage colour
    engine::Ref<engine::ParticleSystem> waterJet;
    engine::Ref<engine::Text> countText;                               // on a world-space canvas
    engine::Prefab popParticle;                                        // optional
    float targetEmissionRate = 30.0f;

    const ShipData& Data() const { return data_; }
    float CurrentT = 0.0f;
    int TargetKnot = 0;
    bool IsDocked = false;
    bool IsFull() const { return isFull_; }

    int dinosaurCount = 0;
    int boardedCount = 0;
    float currentEmissionRate = 0.0f;

    void Awake() override;

    void Initialize(const ShipData& data, ShipController* controller);
    void PaintShip(DinosaurColor color);
    void Repaint() { PaintShip(data_.color); }  // in the palette chosen now
    void DinosaurAssigned();
    void DinosaurBoarded();
    void UpdateVisuals(int) {}
    void StartJet();
    void StopJet();

    // Departures started so far (one per boarding at or past the capacity).
    int Departures() const { return departures_; }

private:
    engine::Task JetTransition(float target, float time);
    engine::Task StopJetTask();
    engine::Task AnimateLabel();
    engine::Task PopRoutine();

    ShipData data_;
    engine::Ref<ShipController> controller_;
    bool isFull_ = false;
    int departures_ = 0;
    float labelBaseSize_ = 0.0f;
};

// A ship: hull and cabin painted in the stage colour, a jet at the stern, a count label above.
engine::Prefab ShipTemplate();
// A short burst of pops that removes itself when its particles are gone.
engine::Prefab ShipPopTemplate();

}  // namespace game
