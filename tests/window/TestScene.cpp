/*
 * Builds the scenes that the window tests draw or play, entirely in code. RegisterTestBoard hands
 * the World one builder function per scene name, and a builder fills the World it is given with
 * objects, components and fixed values. The builders share the palette, the dinosaur looks and
 * small helpers for meshes, placed rectangles, labels and buttons. Each scene gets a camera tagged
 * MainCamera, the sound scene by way of the models scene it is built on. Positions and colours are
 * constants and nothing is random, so a builder sets up the same scene every time.
 */
#include "tests/window/TestScene.h"

#include <memory>
#include <string>

#include "engine/Audio.h"
#include "engine/AudioLibrary.h"
#include "engine/Camera.h"
#include "engine/Rendering.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Document.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace window_tests {

namespace {

using engine::GameObject;
using engine::World;

// The five dinosaur colours as the game draws them without a colour shift.
const glm::vec4 kPalette[5] = {
    {1.0f, 0.2f, 0.2f, 1.0f}, {0.2f, 1.0f, 0.2f, 1.0f}, {0.2f, 0.2f, 1.0f, 1.0f},
    {0.8f, 0.2f, 0.8f, 1.0f}, {0.2f, 0.8f, 0.8f, 1.0f},
};
// Used as mesh names. The board steps through these four and the five colours together, so any 20
// dinosaurs in a row show every pairing once.
const char* kLooks[4] = {"Dinosaur/Default", "Dinosaur/Style A", "Dinosaur/Style B", "Dinosaur/Style C"};

// Each call makes a material of its own, so colouring one object leaves the others as they are.
engine::MeshRenderer* Mesh(GameObject* o, const std::string& mesh, glm::vec4 color) {
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->mesh = mesh;
    r->sharedMaterial = std::make_shared<engine::Material>();
    r->sharedMaterial->color = color;
    return r;
}

engine::RectTransform* Place(GameObject* o, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
    auto* rt = o->AddComponent<engine::RectTransform>();
    // With both anchors at one point the rectangle does not stretch with its parent, and sizeDelta
    // is its full size.
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(position);
    return rt;
}

// A size with x of 0 or less means that the label fills its parent; anchor and position are then
// ignored. Button and the count labels use this.
engine::Text* Label(World& w, GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 position,
                    glm::vec2 size, const std::string& text, float fontSize, glm::vec4 color, bool bold) {
    GameObject* o = w.CreateObject(name, parent);
    if (size.x > 0.0f) Place(o, anchor, {0.5f, 0.5f}, position, size);
    else o->AddComponent<engine::RectTransform>()->Stretch();
    auto* t = o->AddComponent<engine::Text>();
    t->SetText(text);
    t->fontSize = fontSize;
    t->color = color;
    t->bold = bold;
    t->alignment = engine::TextAnchor::MiddleCenter;
    // Keeps the text from catching the pointer, which would otherwise hit the label instead of the
    // button beneath it.
    t->raycastTarget = false;
    return t;
}

// The position is measured from the parent's centre to the button's centre. The image carries the
// colour, and the label is a child stretched over it.
engine::Button* Button(World& w, GameObject* parent, const std::string& name, glm::vec2 position, glm::vec2 size,
                       const std::string& text, glm::vec4 color, bool interactable) {
    GameObject* o = w.CreateObject(name, parent);
    Place(o, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    o->AddComponent<engine::Image>()->color = color;
    auto* b = o->AddComponent<engine::Button>();
    b->interactable = interactable;
    Label(w, o, "Label", {0.5f, 0.5f}, {0, 0}, {0, 0}, text, 24.0f, glm::vec4(1.0f), true);
    return b;
}

void BuildBoard(World& w) {
    GameObject* cameraObject = w.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->backgroundColor = {0.56f, 0.80f, 0.95f, 1.0f};
    // 18 * 0.7071 is about 12.73 both up and back, which puts the camera 18 units from the board's
    // centre, looking down at 45 degrees.
    cameraObject->transform().localPosition = {0.0f, 18.0f * 0.7071f, -18.0f * 0.7071f};
    cameraObject->transform().LookAt({0.0f, 0.0f, 0.0f});
    w.CreateObject("Ground")->AddComponent<engine::MeshRenderer>()->mesh = "Ground";

    // The board as the game lays it out: one unit per cell, row 0 at the +z edge, centred.
    GameObject* grid = w.CreateObject("Grid");
    // Moves the corner of the 8 by 8 board so that its middle lands on the origin: cell (0, 0) is
    // centred at x -3.5, z 3.5 and cell (7, 7) at x 3.5, z -3.5.
    grid->transform().localPosition = {-4.0f, 0.0f, 4.0f};
    int placed = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const glm::vec3 local{x + 0.5f, 0.05f, -(y + 0.5f)};
            GameObject* cell = w.CreateObject("Cell_" + std::to_string(x) + "_" + std::to_string(y), grid);
            cell->transform().localPosition = local;
            // The two corners nearest the camera are not playable; they get a marker and, by the
            // continue below, no dinosaur.
            const bool invalid = (x == 0 && y == 7) || (x == 7 && y == 7);
            Mesh(cell, invalid ? "InvalidMarker" : "Cell", {0.85f, 0.78f, 0.62f, 1.0f});
            if (invalid) continue;
            // The tunnel stands on an ordinary cell, already made above, and takes the place of a
            // dinosaur.
            if (x == 3 && y == 4) {
                GameObject* tunnel = w.CreateObject("Tunnel", grid);
                tunnel->transform().localPosition = local;
                Mesh(tunnel, "Tunnel", {0.45f, 0.38f, 0.32f, 1.0f});
                GameObject* canvasObject = w.CreateObject("CountCanvas", tunnel);
                auto* canvas = canvasObject->AddComponent<engine::Canvas>();
                canvas->renderMode = engine::RenderMode::WorldSpace;
                canvasObject->AddComponent<engine::RectTransform>()->sizeDelta = {100.0f, 100.0f};
                canvasObject->transform().localPosition = {0.0f, 0.9f, 0.0f};
                // Tilted by the camera's 45 degrees, so the number is seen face on.
                canvasObject->transform().localRotation = engine::Euler(45.0f, 0.0f, 0.0f);
                // Shrinks the canvas of 100 units to 0.8, so it fits over a cell one unit wide.
                canvasObject->transform().localScale = glm::vec3(0.008f);
                Label(w, canvasObject, "Count", {0.5f, 0.5f}, {0, 0}, {0, 0}, "3", 64.0f, glm::vec4(1.0f), true);
                continue;
            }
            // Leaves one or two gaps in each row, at x 6 in row 0 and x 3 in row 1 for instance.
            // The 40th dinosaur falls on the last cell of row 5, so rows 6 and 7 stay bare and
            // show plain tiles.
            if (placed >= 40 || (x + y * 3) % 7 == 6) continue;
            GameObject* dino = w.CreateObject("Dinosaur", grid);
            dino->transform().localPosition = local + glm::vec3(0.0f, 0.1f, 0.0f);
            // Every fifth one faces the camera; these share the blue palette entry, except where
            // the hidden case below turns them black.
            if (placed % 5 == 2) dino->transform().localRotation = engine::Euler(0.0f, 180.0f, 0.0f);
            // Numbers 12, 25 and 38 are drawn black, as dinosaurs whose colour is not yet known to
            // the player.
            const bool hidden = placed % 13 == 12;
            auto* body = Mesh(dino, kLooks[placed % 4], hidden ? glm::vec4(0, 0, 0, 1) : kPalette[placed % 5]);
            // Row 0, next to the portal, gets the thicker outline, so both widths appear in one
            // picture.
            body->material().SetFloat("_OutlineWidth", y == 0 ? 0.0007f : 0.0004f);
            auto* animator = dino->AddComponent<engine::Animator>();
            // Numbers 4, 13, 22 and 31 run and number 10 plays its hint, while the rest keep the
            // animator's starting state.
            if (placed % 9 == 4) animator->SetBool("isRunning", true);
            if (placed == 10) animator->SetTrigger("ShowHint");
            ++placed;
        }

    // The portal beyond the first row.
    GameObject* portal = w.CreateObject("Portal");
    portal->transform().localPosition = {0.0f, 0.0f, 5.3f};
    auto* ring = Mesh(portal, "PortalRing", {0.85f, 0.85f, 0.9f, 1.0f});
    // Doubling takes red to 2.0, above the normal range of a colour, for a ring that glows.
    ring->material().SetColor("_EmissionColor", kPalette[0] * 2.0f);
    GameObject* light = w.CreateObject("PointLight", portal);
    // Offset towards the camera, so the light falls on the near side of the ring and on the first
    // rows.
    light->transform().localPosition = {0.0f, 1.2f, -0.6f};
    auto* l = light->AddComponent<engine::Light>();
    l->type = engine::LightType::Point;
    l->color = kPalette[0];
    l->range = 4.0f;
    l->intensity = 1.5f;
    GameObject* sparks = w.CreateObject("Particles", portal);
    sparks->transform().localPosition = {0.0f, 1.05f, 0.0f};
    auto* ps = sparks->AddComponent<engine::ParticleSystem>();
    ps->startColor = kPalette[0];
    // At 30 a second and 1.2 s each, about 36 sparks are alive at once.
    ps->emissionRate = 30.0f;
    ps->startSize = 0.25f;
    ps->startLifetime = 1.2f;

    // The bench, nearest the camera.
    for (int i = 0; i < 5; ++i) {
        GameObject* slot = w.CreateObject("BenchSlot" + std::to_string(i));
        // Five slots from x -2.4 to 2.4, one unit beyond the board's near edge at z -4.
        slot->transform().localPosition = {-2.4f + 1.2f * static_cast<float>(i), 0.0f, -5.0f};
        Mesh(slot, "BenchSlot", {0.93f, 0.80f, 0.55f, 1.0f});
    }

    // The HUD.
    GameObject* canvas = w.CreateObject("HUD");
    canvas->AddComponent<engine::Canvas>();
    GameObject* top = w.CreateObject("TopBar", canvas);
    // Anchor and pivot are both at the top centre, so y -16 leaves a gap of 16 above the bar. The
    // bottom bar mirrors this with +16.
    Place(top, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -16}, {508, 84});
    auto* topImage = top->AddComponent<engine::Image>();
    topImage->color = {1.0f, 1.0f, 1.0f, 0.85f};
    topImage->sprite = "Panel";
    Label(w, top, "LevelText", {0.5f, 0.5f}, {-150, 0}, {180, 60}, "Level 3", 30.0f, {0.35f, 0.25f, 0.2f, 1.0f}, true);
    auto* timer = Label(w, top, "TimerText", {0.5f, 0.5f}, {140, 0}, {160, 70}, "42", 48.0f, {1.0f, 0.5f, 0.5f, 1.0f}, true);
    timer->SetCharacterScale(1, 1.4f);
    GameObject* bar = w.CreateObject("BottomBar", canvas);
    Place(bar, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 16}, {508, 120});
    auto* barImage = bar->AddComponent<engine::Image>();
    barImage->color = {1.0f, 0.97f, 0.9f, 0.9f};
    barImage->sprite = "Panel";
    // Three buttons 140 wide at a spacing of 160 leave gaps of 20 and span 460 of the bar's 508.
    Button(w, bar, "FreezeButton", {-160, 0}, {140, 80}, "Freeze", {0.35f, 0.65f, 0.95f, 1.0f}, true);
    Button(w, bar, "HintButton", {0, 0}, {140, 80}, "Hint", {1.0f, 0.7f, 0.2f, 1.0f}, true);
    // The one button that is not interactable, to have the disabled look on screen beside the
    // enabled ones.
    Button(w, bar, "RetryButton", {160, 0}, {140, 80}, "Retry", {0.9f, 0.4f, 0.4f, 1.0f}, false);
    GameObject* sliderObject = w.CreateObject("Progress", canvas);
    // The top bar ends at 16 + 84 = 100 below the edge, so the slider starts 10 below it.
    Place(sliderObject, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -110}, {300, 28});
    auto* slider = sliderObject->AddComponent<engine::Slider>();
    slider->SetValue(0.6f);
}

// Every model up close, the dinosaurs facing the camera: for looking at the models themselves.
void BuildModels(World& w, bool fromBehind) {
    GameObject* cameraObject = w.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->backgroundColor = {0.56f, 0.80f, 0.95f, 1.0f};
    // From behind, the camera is higher and closer, but both views look at the same point.
    cameraObject->transform().localPosition = fromBehind ? glm::vec3(0.0f, 3.6f, -3.6f) : glm::vec3(0.0f, 3.2f, -4.2f);
    cameraObject->transform().LookAt({0.0f, 0.4f, 0.6f});
    w.CreateObject("Ground")->AddComponent<engine::MeshRenderer>()->mesh = "Ground";
    for (int i = 0; i < 4; ++i) {
        const float x = -1.5f + static_cast<float>(i);
        GameObject* cell = w.CreateObject("Cell");
        cell->transform().localPosition = {x, 0.05f, 0.0f};
        Mesh(cell, "Cell", {0.85f, 0.78f, 0.62f, 1.0f});
        GameObject* dino = w.CreateObject("Dinosaur");
        dino->transform().localPosition = {x, 0.15f, 0.0f};
        if (!fromBehind)
            dino->transform().localRotation = engine::Euler(0.0f, 180.0f + 25.0f * (static_cast<float>(i) - 1.5f), 0.0f);
        auto* body = Mesh(dino, kLooks[i], kPalette[i]);
        body->material().SetFloat("_OutlineWidth", 0.0007f);
        dino->AddComponent<engine::Animator>();
    }
    // Each name serves both as the object's name and as the mesh to draw.
    const char* others[] = {"Tunnel", "InvalidMarker", "BenchSlot", "CellSelectedCue"};
    for (int i = 0; i < 4; ++i) {
        GameObject* o = w.CreateObject(others[i]);
        o->transform().localPosition = {-1.5f + static_cast<float>(i), 0.05f, 1.4f};
        Mesh(o, others[i], glm::vec4(1.0f));
    }
    GameObject* portal = w.CreateObject("Portal");
    portal->transform().localPosition = {0.0f, 0.0f, 3.0f};
    // The four dinosaurs take the first four colours; the portal shows the fifth.
    Mesh(portal, "PortalRing", {0.85f, 0.85f, 0.9f, 1.0f})->material().SetColor("_EmissionColor", kPalette[4] * 2.0f);
}

// An editor-like document: containers, labels, buttons (one disabled), every field kind, and an
// open dropdown list.
void BuildDocument(World& w) {
    GameObject* cameraObject = w.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    cameraObject->AddComponent<engine::Camera>()->backgroundColor = {0.3f, 0.34f, 0.42f, 1.0f};
    auto* doc = w.CreateObject("Editor")->AddComponent<engine::UIDocument>();
    // The layout mixes the ways of writing the same thing on purpose of coverage: colours as hex
    // text and as four numbers, padding as one number and margins as two, a choice given by index
    // and by value.
    doc->LoadLayoutFromString(R"({
      "name": "Root", "style": {"padding": 16, "backgroundColor": "#252a36"},
      "children": [
        {"type": "Label", "name": "Title", "text": "Level 12", "style": {"fontSize": 28, "color": "#ffd35a"}},
        {"name": "Row", "style": {"flexDirection": "row", "margin": [8, 0]}, "children": [
          {"type": "Button", "name": "Save", "text": "Save", "style": {"width": 120, "height": 44, "fontSize": 18}},
          {"type": "Button", "name": "Delete", "text": "Delete", "enabled": false,
           "style": {"width": 120, "height": 44, "fontSize": 18, "margin": [0, 8], "backgroundColor": "#d85a5a"}}
        ]},
        {"type": "DropdownField", "name": "Colour", "label": "Colour", "choices": ["Red", "Green", "Blue"],
         "index": 1, "style": {"height": 34, "fontSize": 18, "margin": [6, 0]}},
        {"type": "EnumField", "name": "Orientation", "label": "Exit", "choices": ["Up", "Right", "Down", "Left"],
         "value": "Left", "style": {"height": 34, "fontSize": 18, "margin": [6, 0]}},
        {"type": "Toggle", "name": "Hidden", "label": "Hidden", "value": true,
         "style": {"height": 30, "fontSize": 18, "margin": [6, 0]}},
        {"type": "SliderInt", "name": "Width", "label": "Width", "low": 3, "high": 12, "value": 8,
         "style": {"height": 40, "fontSize": 18, "margin": [14, 0]}},
        {"type": "TextField", "name": "File", "label": "File", "value": "level_12.json",
         "style": {"height": 34, "fontSize": 18, "margin": [6, 0]}},
        {"name": "Grid", "style": {"height": 200, "margin": [10, 0], "backgroundColor": [0.9, 0.82, 0.62, 1]}}
      ]})",
                                "window test document");
    // The layout has to be loaded first, as the field is looked up by its name in it. The list
    // opens with the current choice, index 1, and the callback does nothing because the open list
    // is only there to be drawn.
    if (auto* colour = doc->rootVisualElement()->Query<engine::DropdownField>("Colour"))
        doc->panel().OpenMenu(*colour, colour->choices, colour->index(), [](int) {});
}

// Music on a loop and a pop every half second: for hearing the sound device at work.
class PopEveryHalfSecond : public engine::Component {
public:
    void Start() override { StartTask(Pop()); }

private:
    // An endless coroutine: the wait hands control back each round, and without it the loop would
    // never let a frame finish.
    engine::Task Pop() {
        for (;;) {
            co_await engine::Seconds(0.5f);
            // Relies on an AudioSource on the same object, which BuildSound adds before this
            // component. The pop goes through the source that is also looping the music.
            GetComponent<engine::AudioSource>()->PlayOneShot(engine::AudioLibrary::Get("pop"), 0.8f);
        }
    }
};

void BuildSound(World& w) {
    // Reuses the models scene, so there is a camera and something to see while the sound plays.
    BuildModels(w, false);
    GameObject* player = w.CreateObject("Music");
    auto* source = player->AddComponent<engine::AudioSource>();
    source->clip = engine::AudioLibrary::Get("bgm1");
    source->loop = true;
    source->volume = 0.7f;
    source->playOnAwake = true;
    player->AddComponent<PopEveryHalfSecond>();
}

}  // namespace

// Two ships at the quay: one taking dinosaurs (2/4, turning green), one full and leaving with its
// water jet, its label shrinking away and pops over its hull and cabin.
void BuildShips(World& w) {
    GameObject* cameraObject = w.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->backgroundColor = {0.56f, 0.80f, 0.95f, 1.0f};
    cameraObject->transform().localPosition = {0.0f, 3.4f, -5.2f};
    cameraObject->transform().LookAt({0.0f, 0.6f, 0.4f});
    w.CreateObject("Sun")->AddComponent<engine::Light>()->type = engine::LightType::Directional;
    GameObject* water = w.CreateObject("Water");
    // The ground mesh, scaled down and tinted blue, serves as water.
    water->transform().localScale = {0.3f, 1.0f, 0.3f};
    Mesh(water, "Ground", {0.45f, 0.7f, 0.95f, 1.0f});
    // Label size and colour are given as fixed values, so each ship is a still of one moment in
    // its animation.
    struct Docked {
        float x;
        int color;
        const char* label;
        float labelSize;
        glm::vec4 labelColor;
        bool leaving;
    };
    // Colours 2 and 0 are the palette's blue and red. The full ship's label is at 40 instead of
    // 64, caught partway through shrinking.
    const Docked ships[] = {{-1.3f, 2, "2/4", 64.0f, {0.5f, 1.0f, 0.5f, 1.0f}, false},
                            {1.3f, 0, "4/4", 40.0f, {0.0f, 1.0f, 0.0f, 1.0f}, true}};
    for (const Docked& d : ships) {
        GameObject* ship = w.CreateObject("Ship");
        ship->transform().localPosition = {d.x, 0.0f, 0.8f};
        ship->transform().localRotation = engine::Euler(0.0f, 200.0f, 0.0f);
        Mesh(ship, "Ship", kPalette[d.color]);
        GameObject* cabin = w.CreateObject("Cabin", ship);
        cabin->transform().localPosition = {0.0f, 0.47f, -0.25f};
        Mesh(cabin, "ShipCabin", kPalette[d.color]);
        GameObject* canvasObject = w.CreateObject("CountCanvas", ship);
        auto* canvas = canvasObject->AddComponent<engine::Canvas>();
        canvas->renderMode = engine::RenderMode::WorldSpace;
        canvasObject->AddComponent<engine::RectTransform>()->sizeDelta = {200.0f, 80.0f};
        canvasObject->transform().localPosition = {0.0f, 1.5f, 0.0f};
        // The ship is itself turned by 200 degrees; another 180 brings the label round to within
        // 20 degrees of facing the camera.
        canvasObject->transform().localRotation = engine::Euler(20.0f, 180.0f, 0.0f);
        // Brings the canvas of 200 by 80 down to 2 by 0.8 units.
        canvasObject->transform().localScale = glm::vec3(0.01f);
        Label(w, canvasObject, "CountText", {0.5f, 0.5f}, {0, 0}, {0, 0}, d.label, d.labelSize, d.labelColor, true);
        // The jet and the pops below belong to the departing ship only.
        if (!d.leaving) continue;
        GameObject* jet = w.CreateObject("WaterJet", ship);
        // Children of the ship, so the jet and pops use its local axes and turn with it.
        jet->transform().localPosition = {0.0f, 0.25f, -1.0f};
        auto* ps = jet->AddComponent<engine::ParticleSystem>();
        ps->startColor = {0.75f, 0.92f, 1.0f, 1.0f};
        ps->emissionRate = 30.0f;
        ps->startSize = 0.22f;
        ps->startLifetime = 0.6f;
        // One burst for the hull and one for the cabin, the second at the cabin's own z of -0.25.
        for (const glm::vec3 at : {glm::vec3(0.0f, 0.5f, 0.3f), glm::vec3(0.0f, 1.0f, -0.25f)}) {
            GameObject* pop = w.CreateObject("ShipPop", ship);
            pop->transform().localPosition = at;
            auto* burst = pop->AddComponent<engine::ParticleSystem>();
            burst->startColor = {1.0f, 1.0f, 0.9f, 1.0f};
            burst->emissionRate = 20.0f;
            burst->startSize = 0.3f;
            burst->startLifetime = 0.5f;
        }
    }
}

// Registration only stores a builder under a name. Tests pick a scene by these names, so they must
// match the constants in the header.
void RegisterTestBoard(engine::World& world) {
    world.RegisterScene(kTestShipScene, BuildShips);
    world.RegisterScene(kTestSoundScene, BuildSound);
    world.RegisterScene(kTestDocumentScene, BuildDocument);
    world.RegisterScene(kTestBoardScene, BuildBoard);
    world.RegisterScene(kTestModelsScene, [](World& w) { BuildModels(w, false); });
    // A second view of the same models, found under the models scene's name with this suffix. The
    // lambdas are needed because BuildModels takes a flag besides the World.
    world.RegisterScene(std::string(kTestModelsScene) + "FromBehind", [](World& w) { BuildModels(w, true); });
}

}  // namespace window_tests
