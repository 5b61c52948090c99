/*
 * Keeps the boarding count of one boat and plays its departure. DinosaurAssigned only decides when
 * the ship counts as full, while DinosaurBoarded updates the label and, once capacity is reached,
 * starts the jet, label and pop tasks. These tasks run over several frames and can be cut short by
 * a new departure, so the current emission rate and the label's base size are kept in members for
 * the next run to pick up. The templates at the end build the ship and its pop effect from code.
 */
#include "game/gameplay/ships/Ship.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/core/GameManager.h"
#include "game/core/SoundController.h"
#include "game/data/ColorUtility.h"
#include "game/gameplay/ships/ShipController.h"
#include "game/templates/PlayTemplates.h"

namespace game {

void Ship::Awake() {
    if (waterJet) currentEmissionRate = 0.0f;
}

// Keeps its own copy of the stage data, so the ship does not depend on the caller's record. The
// controller is stored before PaintShip, which reads the colour shift from it.
void Ship::Initialize(const ShipData& data, ShipController* controller) {
    data_ = data;
    controller_ = controller;
    CurrentT = 0.0f;
    IsDocked = false;
    isFull_ = data_.capacity <= 0;  // nobody fits: full from the start
    PaintShip(data_.color);
}

// Without a controller the shift is 0, which gives the unshifted palette colour.
void Ship::PaintShip(DinosaurColor color) {
    const glm::vec4 paint = ColorUtility::GetColorFromType(color, controller_ ? controller_->ColorShift() : 0);
    for (auto& part : shipMeshRenderers)
        if (part) part->material().color = paint;
}

// Assignments and boardings are counted apart. With a capacity of 3, the third assignment makes
// IsFull true, but the departure waits for the third boarding.
void Ship::DinosaurAssigned() {
    ++dinosaurCount;
    if (dinosaurCount >= data_.capacity) isFull_ = true;
}

// The label is switched on and given its size back before the text is set, because an earlier
// departure may have left it hidden at size 0 or partly shrunk.
void Ship::DinosaurBoarded() {
    ++boardedCount;
    const int capacity = data_.capacity;
    if (countText) {
        countText->gameObject().SetActive(true);
        if (labelBaseSize_ > 0.0f) countText->fontSize = labelBaseSize_;  // back from a departure's shrink
        countText->SetText(std::to_string(boardedCount) + "/" + std::to_string(capacity));
        // The filled share fades red and blue out of white: 1 of 4 aboard gives a = 0.25 and the
        // colour (0.75, 1, 0.75), and a full ship is pure green. A capacity of 0 or less counts as
        // a = 1, which avoids dividing by zero.
        const float a = capacity > 0 ? std::clamp(static_cast<float>(boardedCount) / static_cast<float>(capacity), 0.0f, 1.0f) : 1.0f;
        countText->color = {1.0f - a, 1.0f, 1.0f - a, 1.0f};
    }
    if (boardedCount < capacity) return;
    ++departures_;
    // Must come before the two tasks below: StartJet stops the ship's running tasks and would end
    // the label and pop animations if it were called after them.
    StartJet();
    StartTask(AnimateLabel());
    StartTask(PopRoutine());
    if (SoundController* sound = Game::Sound()) sound->PlaySound("bloop3", false);
}

// Stopping the tasks first keeps two transitions from writing the emission rate at once. It also
// ends a label shrink or pop run still going from an earlier departure.
void Ship::StartJet() {
    if (waterJet && !waterJet->isPlaying()) waterJet->Play();
    StopAllTasks();
    StartTask(JetTransition(targetEmissionRate, 0.25f));
}

// Fades the rate to zero over a tenth of a second without stopping the particle system itself, so
// a later StartJet finds it playing and only has to raise the rate. Label and pop tasks still
// running end here too.
void Ship::StopJet() {
    StopAllTasks();
    StartTask(StopJetTask());
}

engine::Task Ship::StopJetTask() { co_await JetTransition(0.0f, 0.1f); }

engine::Task Ship::JetTransition(float target, float time) {
    const float start = currentEmissionRate;
    float elapsed = 0.0f;
    while (elapsed < time) {
        elapsed += world().deltaTime();
        const float u = elapsed / time;
        currentEmissionRate = start + (target - start) * std::clamp(u * u * (3.0f - 2.0f * u), 0.0f, 1.0f);
        if (waterJet) waterJet->emissionRate = currentEmissionRate;
        co_await engine::NextFrame();
    }
    // Frame times rarely add up to exactly the requested time, so the last step sets the target
    // itself.
    currentEmissionRate = target;
    if (waterJet) waterJet->emissionRate = target;
}

engine::Task Ship::AnimateLabel() {
    if (!countText) co_return;
    // The label's own size, even when a departure starts while an earlier one still shrinks it.
    if (labelBaseSize_ <= 0.0f) labelBaseSize_ = countText->fontSize;
    const float base = labelBaseSize_;
    float elapsed = 0.0f;
    // One second of linear shrinking times a wobble of three full waves that dies away. At u =
    // 0.25 the shrink is 0.75 and the wobble 1 + 0.2 × 0.75 × sin(1.5π) = 0.85, so the size is
    // about 0.64 of the base.
    while (elapsed < 1.0f) {
        elapsed += world().deltaTime();
        const float u = elapsed;
        if (countText)
            countText->fontSize = base * (1.0f - std::clamp(u, 0.0f, 1.0f)) *
                                  (1.0f + 0.2f * (1.0f - u) * std::sin(6.0f * glm::pi<float>() * u));
        co_await engine::NextFrame();
    }
    // Checked again because the label may have gone while the task was waiting between frames.
    if (countText) {
        countText->fontSize = 0.0f;
        countText->gameObject().SetActive(false);
    }
}

engine::Task Ship::PopRoutine() {
    if (!popParticle) co_return;
    // Iterates over a copy, since the task sleeps inside the loop and a change to
    // shipMeshRenderers in the meantime would invalidate the iteration.
    const std::vector<engine::Ref<engine::MeshRenderer>> parts = shipMeshRenderers;
    for (const auto& part : parts) {
        if (part) world().Instantiate(popParticle, part->transform().position());
        // The wait follows missing parts as well, so the pops keep their rhythm. For a hull and a
        // cabin they come at 0 and about 0.1 seconds.
        co_await engine::Seconds(0.1f);
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

// Emits its burst once, then goes when the last particle has lived its life.
class ShipPop : public engine::Component {
public:
    ENGINE_TYPE(ShipPop)
    void Start() override {
        // Without a particle system life_ stays 0, and the first Update removes the object.
        if (auto* ps = GetComponent<engine::ParticleSystem>()) {
            ps->Emit(12);
            life_ = ps->startLifetime;
        }
    }
    void Update() override {
        life_ -= world().deltaTime();
        if (life_ <= 0.0f) world().Destroy(&gameObject());
    }

private:
    float life_ = 0.0f;
};

// Makes a new material on each call, so recolouring one part cannot spill over to another through
// a shared one.
std::shared_ptr<engine::Material> Flat(const char* name, glm::vec4 color) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    m->color = color;
    return m;
}

}  // namespace

engine::Prefab ShipPopTemplate() {
    return {"ShipPop", [](engine::World& w) {
                engine::GameObject* o = w.CreateObject("ShipPop");
                auto* ps = o->AddComponent<engine::ParticleSystem>();
                // Neither autoplay nor a steady rate: the only particles are the burst that
                // ShipPop emits in Start.
                ps->playOnAwake = false;
                ps->emissionRate = 0.0f;
                ps->startLifetime = 0.5f;
                ps->startSize = 0.3f;
                ps->startColor = {1.0f, 1.0f, 0.9f, 1.0f};
                auto* r = o->AddComponent<engine::MeshRenderer>();
                r->mesh = "Particle";
                auto m = Flat("ShipPop", glm::vec4(1.0f));
                m->SetColor("_TintColor", glm::vec4(1.0f));
                r->sharedMaterial = m;
                o->AddComponent<ShipPop>();
                return o;
            }};
}

// Builds the object tree and wires the parts into the Ship component. Hull and cabin start white
// and get their colour from PaintShip.
engine::Prefab ShipTemplate() {
    return {"Ship", [](engine::World& w) {
                engine::GameObject* o = w.CreateObject("Ship");
                auto* ship = o->AddComponent<Ship>();
                auto* hull = o->AddComponent<engine::MeshRenderer>();
                hull->mesh = "Ship";
                hull->sharedMaterial = Flat("ShipHull", glm::vec4(1.0f));
                // The order of entries here is the order in which PopRoutine visits the parts.
                ship->shipMeshRenderers.emplace_back(hull);

                engine::GameObject* cabin = w.CreateObject("Cabin", o);
                cabin->transform().localPosition = {0.0f, 0.55f, -0.25f};
                auto* cabinMesh = cabin->AddComponent<engine::MeshRenderer>();
                cabinMesh->mesh = "ShipCabin";
                cabinMesh->sharedMaterial = Flat("ShipCabin", glm::vec4(1.0f));
                ship->shipMeshRenderers.emplace_back(cabinMesh);

                engine::GameObject* jet = w.CreateObject("WaterJet", o);
                jet->transform().localPosition = {0.0f, 0.25f, -1.1f};
                auto* ps = jet->AddComponent<engine::ParticleSystem>();
                // The jet stays silent until StartJet plays it and raises the rate. Its renderer
                // is left out of shipMeshRenderers, so it keeps its own tint and gets no pop.
                ps->playOnAwake = false;
                ps->emissionRate = 0.0f;
                ps->startLifetime = 0.6f;
                ps->startSize = 0.22f;
                ps->startColor = {0.75f, 0.92f, 1.0f, 1.0f};
                auto* jr = jet->AddComponent<engine::MeshRenderer>();
                jr->mesh = "Particle";
                auto jm = Flat("WaterJet", glm::vec4(1.0f));
                jm->SetColor("_TintColor", glm::vec4(0.75f, 0.92f, 1.0f, 1.0f));
                jr->sharedMaterial = jm;
                ship->waterJet = ps;

                engine::GameObject* label = w.CreateObject("CountCanvas", o);
                label->transform().localPosition = {0.0f, 1.5f, 0.0f};
                ship->countText = ui::WorldLabel(w, label, "CountText", {200.0f, 80.0f}, 0.01f);
                ship->popParticle = ShipPopTemplate();
                return o;
            }};
}

}  // namespace game
