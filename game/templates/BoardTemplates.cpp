/*
 * Builds the board and its pieces in code: each template function returns a prefab, a name paired
 * with a builder that creates the object in a given world, adds its components and wires them
 * together. Nothing is created when a template function is called; that happens when the builder
 * runs. BoardTemplate sits at the top and hands the cell, dinosaur and tunnel prefabs to the grid
 * controller, while the dinosaur in turn carries the pop burst prefab. Builders capture their
 * settings by value, since they run after the function that made them has returned.
 */
#include "game/templates/BoardTemplates.h"

#include <memory>

#include "engine/Physics.h"
#include "engine/Rendering.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/templates/PlayTemplates.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/GridPositioningManager.h"
#include "game/gameplay/grid/cells/GridTile.h"
#include "game/gameplay/grid/cells/InvalidCell.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/grid/objects/Tunnel.h"

namespace game {

namespace {

// Called inside the builders, so every built object gets a material of its own, and recolouring
// one piece leaves the others as they are.
std::shared_ptr<engine::Material> MakeMaterial(const std::string& name, glm::vec4 color) {
    auto material = std::make_shared<engine::Material>();
    material->name = name;
    material->color = color;
    return material;
}

engine::MeshRenderer* AddMesh(engine::GameObject* object, const std::string& mesh, std::shared_ptr<engine::Material> material) {
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    renderer->mesh = mesh;
    renderer->sharedMaterial = std::move(material);
    return renderer;
}

// Fills the cell's footprint and height; the cell object sits at the cell's centre point.
void AddCellCollider(engine::GameObject* object, float cellHeight) {
    auto* box = object->AddComponent<engine::BoxCollider>();
    box->size = {1.0f, cellHeight, 1.0f};
}

// One burst of particles, then the object goes.
class PopBurst : public engine::Component {
public:
    ENGINE_TYPE(PopBurst)
    int particles = 12;
    float lifetime = 1.0f;

    // The burst is emitted once, and removal is scheduled even when the object has no particle
    // system, so the object goes either way.
    void Start() override {
        if (auto* system = GetComponent<engine::ParticleSystem>()) system->Emit(particles);
        StartTask(RemoveLater());
    }

private:
    // Reads lifetime when the task runs, not when the component is added, which lets a template
    // set it right after AddComponent.
    engine::Task RemoveLater() {
        co_await engine::Seconds(lifetime);
        world().Destroy(&gameObject());
    }
};

}  // namespace

engine::Prefab ValidCellTemplate(float cellHeight) {
    return {"ValidCell", [cellHeight](engine::World& world) {
                engine::GameObject* cell = world.CreateObject("ValidCell");
                AddMesh(cell, "Cell", MakeMaterial("Cell", {0.85f, 0.78f, 0.62f, 1.0f}));
                AddCellCollider(cell, cellHeight);
                engine::GameObject* cue = world.CreateObject("SelectedCue", cell);
                // The origin is the cell's centre, so half the height reaches the top face and
                // 0.01 more lifts the cue clear of it. A cell height of 0.1 gives y = 0.06.
                cue->transform().localPosition = {0.0f, cellHeight * 0.5f + 0.01f, 0.0f};
                AddMesh(cue, "CellSelectedCue", MakeMaterial("SelectedCue", {1.0f, 0.9f, 0.2f, 1.0f}));
                cue->SetActive(false);
                auto* tile = cell->AddComponent<GridTile>();
                tile->selectedCue = cue;
                return cell;
            }};
}

engine::Prefab InvalidCellTemplate(float cellHeight) {
    return {"InvalidCell", [cellHeight](engine::World& world) {
                engine::GameObject* cell = world.CreateObject("InvalidCell");
                AddCellCollider(cell, cellHeight);
                // The marker mesh sits on a child so that it can be hidden while the cell and its
                // collider stay active.
                engine::GameObject* cube = world.CreateObject("Cube", cell);
                AddMesh(cube, "InvalidMarker", MakeMaterial("InvalidMarker", {0.35f, 0.3f, 0.3f, 1.0f}));
                cube->SetActive(false);
                cell->AddComponent<InvalidCell>();
                return cell;
            }};
}

engine::Prefab PopParticleTemplate() {
    return {"PopParticle", [](engine::World& world) {
                engine::GameObject* pop = world.CreateObject("PopParticle");
                auto* system = pop->AddComponent<engine::ParticleSystem>();
                // With no play on awake and a zero emission rate, the particles come from
                // PopBurst's single Emit call alone.
                system->playOnAwake = false;
                system->emissionRate = 0.0f;
                system->startSize = 0.15f;
                system->startLifetime = 0.6f;
                // The object must outlast its particles, so its lifetime is taken from theirs: 0.6
                // seconds after the burst it is removed.
                pop->AddComponent<PopBurst>()->lifetime = system->startLifetime;
                return pop;
            }};
}

engine::Prefab DinosaurTemplate(const std::string& look) {
    return {"Dinosaur_" + look, [look](engine::World& world) {
                engine::GameObject* object = world.CreateObject("Dinosaur");
                auto material = MakeMaterial("Dinosaur", glm::vec4(1.0f));
                material->SetFloat("_OutlineWidth", 0.0004f);  // the cannot-move width until the first change
                auto* body = AddMesh(object, "Dinosaur/" + look, material);
                auto* box = object->AddComponent<engine::BoxCollider>();
                // Centre 0.3 with height 0.6 makes the box stand on the object's origin and reach
                // up to 0.6. Its 0.8 width leaves 0.1 free on each side of a one-unit cell. Change
                // centre and height together, or the box sinks or floats.
                box->center = {0.0f, 0.3f, 0.0f};
                box->size = {0.8f, 0.6f, 0.8f};
                auto* animator = object->AddComponent<engine::Animator>();
                auto* dinosaur = object->AddComponent<Dinosaur>();
                dinosaur->skinnedMeshRenderer = body;
                dinosaur->animator = animator;
                // Only the prefab is stored here; no burst object exists until it is instantiated.
                dinosaur->popParticle = PopParticleTemplate();
                return object;
            }};
}

engine::Prefab TunnelTemplate() {
    return {"Tunnel", [](engine::World& world) {
                engine::GameObject* object = world.CreateObject("Tunnel");
                AddMesh(object, "Tunnel", MakeMaterial("Tunnel", {0.45f, 0.38f, 0.32f, 1.0f}));
                auto* box = object->AddComponent<engine::BoxCollider>();
                // Stands on the origin like the dinosaur's box, but is wider, leaving 0.05 on each
                // side of the cell.
                box->center = {0.0f, 0.3f, 0.0f};
                box->size = {0.9f, 0.6f, 0.9f};

                // The count floats above the tunnel on a small world-space canvas, tilted like the
                // default camera; the tunnel keeps it facing the camera whichever way it is turned.
                engine::GameObject* canvasObject = world.CreateObject("CountCanvas", object);
                canvasObject->transform().localPosition = {0.0f, 0.9f, 0.0f};
                canvasObject->transform().localRotation = engine::Euler(45.0f, 0.0f, 0.0f);
                engine::Text* text = ui::WorldLabel(world, canvasObject, "CountText", {100.0f, 100.0f}, 0.008f);

                object->AddComponent<Tunnel>()->countText = text;
                return object;
            }};
}

engine::Prefab BoardTemplate(const BoardSettings& settings) {
    return {"Grid", [settings](engine::World& world) {
                engine::GameObject* object = world.CreateObject("Grid");
                auto* grid = object->AddComponent<GridController>();
                // The same cell height goes to both cell templates and to the grid itself, so
                // colliders, cue and grid agree on it.
                grid->validCellPrefab = ValidCellTemplate(settings.cellHeight);
                grid->invalidCellPrefab = InvalidCellTemplate(settings.cellHeight);
                grid->dinosaurPrefab = DinosaurTemplate(settings.dinosaurLook);
                grid->tunnelPrefab = TunnelTemplate();
                grid->cellHeight = settings.cellHeight;
                // Without positioning, the camera, margin, target size and final height settings
                // have no effect on the board.
                if (settings.withPositioning) {
                    auto* positioning = object->AddComponent<GridPositioningManager>();
                    positioning->cameraDistance = settings.cameraDistance;
                    positioning->cameraTiltAngle = settings.cameraTiltAngle;
                    positioning->screenMarginPercentage = settings.screenMarginPercentage;
                    positioning->targetWorldSize = settings.targetWorldSize;
                    positioning->finalY = settings.finalY;
                }
                return object;
            }};
}

}  // namespace game
