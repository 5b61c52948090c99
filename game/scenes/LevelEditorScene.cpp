// The level editor's scene: the editor board, its camera framing, and the two document screens.
// Built into the editor library; the game registers it through RegisterLevelEditorScene.
#include <cmath>
#include <filesystem>

#include "engine/Camera.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Rendering.h"
#include "engine/Resources.h"
#include "engine/ui/Document.h"
#include "engine/ui/EventSystem.h"
#include "game/editor/EditorGridController.h"
#include "game/editor/LevelEditor.h"
#include "game/gameplay/grid/GridPositioningManager.h"
#include "game/scenes/Scenes.h"
#include "game/templates/BoardTemplates.h"

namespace game {

namespace {

// Keeps the whole board inside the part of the screen the editor's panels leave free ("BoardArea"),
// and shows the game's side of it: the portal stands beyond the first row (row 0), as in play, with
// an edge along that row and a label saying so.
class EditorBoardFraming : public engine::Component {
public:
    ENGINE_TYPE(EditorBoardFraming)

    // The portal keeps its own size, as in play: its ring and base around its foot, in scene units.
    static constexpr glm::vec3 kPortalMin{-0.9f, 0.0f, -0.35f};
    static constexpr glm::vec3 kPortalMax{0.9f, 1.95f, 0.35f};
    // A dinosaur's size at the board's scale, as in play: the tallest look, and its reach from its centre.
    static constexpr float kDinosaurHeight = 0.95f;
    static constexpr float kDinosaurReach = 0.7f;

    engine::Ref<EditorGridController> grid;
    engine::Ref<engine::UIDocument> document;
    engine::Ref<engine::GameObject> portal;
    engine::Ref<engine::GameObject> firstRowEdge;

    void Update() override {
        engine::Camera* camera = engine::Camera::main();
        auto* positioning = grid ? grid->GetComponent<GridPositioningManager>() : nullptr;
        engine::VisualElement* root = document ? document->rootVisualElement() : nullptr;
        engine::VisualElement* label = root ? root->Q("PortalSideText") : nullptr;
        const bool shown = camera && positioning && positioning->IsInitialized() && grid->HasLevel();
        if (portal) portal->SetActive(shown);
        if (firstRowEdge) firstRowEdge->SetActive(shown);
        if (label) label->display = shown ? engine::DisplayStyle::Flex : engine::DisplayStyle::None;
        if (!shown || !root) return;
        engine::VisualElement* area = root->Q("BoardArea");
        if (!area) return;
        const engine::Rect r = document->ScreenRectOf(*area);
        if (r.width < 8.0f || r.height < 8.0f) return;
        const Vector2Int size = grid->GridSize();
        const float s = positioning->transform().localScale.x;
        const glm::vec3 board = positioning->transform().position();  // the first row's outer edge is at board.z
        const float middle = board.x + 0.5f * s * static_cast<float>(size.x);
        // Set back, as play sets it, past where the first row's heads hide the ground from the camera.
        const glm::vec3 eye = camera->transform().position();
        const float height = kDinosaurHeight * s;
        const float heads = board.z - 0.5f * s + kDinosaurReach * s;
        const float hidden = eye.y > height ? heads + height * (heads - eye.z) / (eye.y - height) : heads + 2.0f * height;
        const glm::vec3 foot(middle, 0.0f, std::max(board.z + 0.5f * s, hidden) - kPortalMin.z + 0.15f * s);
        if (portal) portal->transform().SetPosition(foot);
        if (firstRowEdge) {
            firstRowEdge->transform().SetPosition({middle, 0.0f, board.z + 0.12f * s});
            firstRowEdge->transform().localScale = {s * static_cast<float>(size.x), s, 0.25f * s};
        }

        points_.clear();
        const auto addBox = [this](glm::vec3 lo, glm::vec3 hi) {
            for (int i = 0; i < 8; ++i) points_.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
        };
        addBox({board.x, board.y, board.z - s * static_cast<float>(size.y)},
               {board.x + s * static_cast<float>(size.x), board.y + 0.95f * s, board.z});
        addBox(foot + kPortalMin, foot + kPortalMax);
        // Room kept over the portal for the label that names it.
        const float labelHeight = label ? std::max(label->layout.height, 20.0f) + 6.0f : 0.0f;
        const glm::vec2 margin(r.width * 0.04f, r.height * 0.04f);
        camera->FrameInside(points_, glm::vec2(r.x, r.y) + margin,
                            glm::vec2(r.x + r.width, r.y + r.height - labelHeight) - margin);

        // The label just over the portal, centred on the board.
        if (label) {
            const glm::vec3 top = camera->WorldToScreenPoint(foot + glm::vec3(0.0f, kPortalMax.y, 0.0f));
            const glm::vec2 panel = document->ScreenToPanel({top.x, top.y});
            const engine::Rect box = label->layout;
            label->style.left = engine::Length::Px(std::round(panel.x - area->layout.x - 0.5f * box.width));
            label->style.top = engine::Length::Px(std::round(panel.y - area->layout.y - box.height - 4.0f));
        }
    }

private:
    std::vector<glm::vec3> points_;
};

// A layout of the editor: from the content folder, else from the game's own copy (a content folder
// of levels alone still gets its editor).
std::optional<engine::LayoutAsset> LoadEditorLayout(const std::string& name) {
    const std::string relative = "Assets/Resources/Layouts/" + name + ".json";
    for (const std::string& root : {engine::Resources::ContentRoot(), std::string(QL_SOURCE_CONTENT_DIR)}) {
        const std::string path = engine::Files::Combine(root, relative);
        if (!engine::Files::Exists(path)) continue;
        const std::optional<std::string> text = engine::Files::ReadAllText(path, engine::Resources::MaxAssetBytes);
        // A file that exists but cannot be read passes on to the next root. One that is read
        // settles the search: what Parse makes of it is returned, and the second root is not
        // tried.
        if (!text) continue;
        return engine::LayoutAsset::Parse(*text, "Layouts/" + name);
    }
    engine::Log::Error("LevelEditor: the layout Layouts/" + name + " was not found");
    return std::nullopt;
}

}  // namespace

void BuildLevelEditor(engine::World& world) {
    AddPersistentInstances(world);
    world.CreateObject("EventSystem")->AddComponent<engine::EventSystem>();

    engine::GameObject* cameraObject = world.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->backgroundColor = {0.30f, 0.42f, 0.55f, 1.0f};
    world.CreateObject("Sun")->AddComponent<engine::Light>()->type = engine::LightType::Directional;
    engine::GameObject* ground = world.CreateObject("Ground");
    ground->transform().localPosition = {0.0f, -0.02f, 0.0f};
    ground->AddComponent<engine::MeshRenderer>()->mesh = "Ground";

    // The document first: every tap detector made later knows it, so taps on the panels never
    // reach the board.
    auto* document = world.CreateObject("EditorDocument")->AddComponent<engine::UIDocument>();

    engine::GameObject* boardObject = world.CreateObject("Grid");
    auto* grid = boardObject->AddComponent<EditorGridController>();
    const float cellHeight = 0.1f;
    grid->validCellPrefab = ValidCellTemplate(cellHeight);
    grid->invalidCellPrefab = InvalidCellTemplate(cellHeight);
    grid->dinosaurPrefab = DinosaurTemplate("Default");
    grid->tunnelPrefab = TunnelTemplate();
    grid->cellHeight = cellHeight;
    auto* positioning = boardObject->AddComponent<GridPositioningManager>();
    positioning->cameraDistance = 16.0f;
    positioning->cameraTiltAngle = 62.0f;
    positioning->screenMarginPercentage = 4.0f;
    positioning->targetWorldSize = 10.0f;
    positioning->alignToTarget = false;

    auto* editor = world.CreateObject("LevelEditor")->AddComponent<LevelEditor>();
    editor->document = document;
    editor->grid = grid;
    editor->levelSelection = LoadEditorLayout("LevelSelection");
    editor->levelEditing = LoadEditorLayout("LevelEditing");

    // The game's side of the board: its portal and the edge of its first row.
    engine::GameObject* portal = world.CreateObject("EditorPortal");
    portal->transform().localRotation = engine::Euler(0.0f, 180.0f, 0.0f);  // facing the board, as in play
    auto* ring = portal->AddComponent<engine::MeshRenderer>();
    ring->mesh = "PortalRing";
    auto ringMaterial = std::make_shared<engine::Material>();
    ringMaterial->name = "EditorPortal";
    ringMaterial->color = {0.85f, 0.85f, 0.9f, 1.0f};
    ring->sharedMaterial = ringMaterial;
    engine::GameObject* edge = world.CreateObject("FirstRowEdge");
    auto* strip = edge->AddComponent<engine::MeshRenderer>();
    strip->mesh = "Cell";
    auto stripMaterial = std::make_shared<engine::Material>();
    stripMaterial->name = "FirstRowEdge";
    stripMaterial->color = {0.62f, 0.5f, 0.95f, 1.0f};  // the portal's colour, apart from the selection cue
    strip->sharedMaterial = stripMaterial;

    auto* framing = world.CreateObject("EditorBoardFraming")->AddComponent<EditorBoardFraming>();
    framing->grid = grid;
    framing->document = document;
    framing->portal = portal;
    framing->firstRowEdge = edge;
}

// Only stores the builder under the scene's name. The main menu asks HasScene for that name, so
// its editor button can be pressed only if this ran before the menu was built.
void RegisterLevelEditorScene(engine::World& world) {
    world.RegisterScene(kLevelEditorScene, [](engine::World& w) { BuildLevelEditor(w); });
}

}  // namespace game
