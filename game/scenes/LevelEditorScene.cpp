// The level editor's scene: the editor board, its camera framing, and the two document screens.
// Built into the editor library; the game registers it through RegisterLevelEditorScene.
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

// Keeps the whole board inside the part of the screen the editor's panels leave free ("BoardArea").
class EditorBoardFraming : public engine::Component {
public:
    ENGINE_TYPE(EditorBoardFraming)

    engine::Ref<EditorGridController> grid;
    // Its tree holds "BoardArea", and its ScreenRectOf gives that element's place in the screen
    // coordinates the camera is framed in.
    engine::Ref<engine::UIDocument> document;

    // Runs every frame, so a resized window, a board of another size or a changed panel layout is
    // picked up with no event to listen for. Each early return leaves the camera as it was.
    void Update() override {
        engine::Camera* camera = engine::Camera::main();
        auto* positioning = grid ? grid->GetComponent<GridPositioningManager>() : nullptr;
        if (!camera || !positioning || !positioning->IsInitialized() || !document || !document->rootVisualElement()) return;
        // Searched again each frame instead of kept: the editor is given two layouts, and a stored
        // element pointer could outlive the tree it came from.
        engine::VisualElement* area = document->rootVisualElement()->Q("BoardArea");
        if (!area) return;
        const engine::Rect r = document->ScreenRectOf(*area);
        // Too small an area to frame a board in: at a width of 8 the margins below would leave
        // only 7.36.
        if (r.width < 8.0f || r.height < 8.0f) return;
        const Vector2Int size = grid->GridSize();
        const float s = positioning->transform().localScale.x;
        const glm::vec3 board = positioning->transform().position();
        points_.clear();
        // The board's position is its corner at the lowest x and highest z; columns run towards +x
        // and rows towards -z. With 6 x 8 cells at scale 1.25 the box is 7.5 wide and 10 deep. Its
        // top, 0.95 of a cell, is the dinosaur height the gameplay scene frames too.
        const glm::vec3 lo(board.x, board.y, board.z - s * static_cast<float>(size.y));
        const glm::vec3 hi(board.x + s * static_cast<float>(size.x), board.y + 0.95f * s, board.z);
        // The three bits of i choose low or high for x, y and z, which gives the eight corners: i
        // = 5 (binary 101) is hi.x, lo.y, hi.z.
        for (int i = 0; i < 8; ++i) points_.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
        const glm::vec2 margin(r.width * 0.04f, r.height * 0.04f);
        camera->FrameInside(points_, glm::vec2(r.x, r.y) + margin, glm::vec2(r.x + r.width, r.y + r.height) - margin);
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
    // One value for both cell templates and the controller, so the cells built and the height the
    // controller works with cannot drift apart.
    const float cellHeight = 0.1f;
    grid->validCellPrefab = ValidCellTemplate(cellHeight);
    grid->invalidCellPrefab = InvalidCellTemplate(cellHeight);
    grid->dinosaurPrefab = DinosaurTemplate("Default");
    grid->tunnelPrefab = TunnelTemplate();
    grid->cellHeight = cellHeight;
    // Must sit on the grid's own object: EditorBoardFraming finds it with GetComponent on the
    // grid.
    auto* positioning = boardObject->AddComponent<GridPositioningManager>();
    positioning->cameraDistance = 16.0f;
    positioning->cameraTiltAngle = 62.0f;
    positioning->screenMarginPercentage = 4.0f;
    positioning->targetWorldSize = 10.0f;
    // There is no board edge to line up with here, unlike in the gameplay scene; the framing
    // follows the board wherever it lies.
    positioning->alignToTarget = false;

    auto* editor = world.CreateObject("LevelEditor")->AddComponent<LevelEditor>();
    editor->document = document;
    editor->grid = grid;
    // A layout that was not found leaves an empty optional here and an error in the log; the scene
    // is still built.
    editor->levelSelection = LoadEditorLayout("LevelSelection");
    editor->levelEditing = LoadEditorLayout("LevelEditing");

    auto* framing = world.CreateObject("EditorBoardFraming")->AddComponent<EditorBoardFraming>();
    framing->grid = grid;
    framing->document = document;
}

// Only stores the builder under the scene's name. The main menu asks HasScene for that name, so
// its editor button can be pressed only if this ran before the menu was built.
void RegisterLevelEditorScene(engine::World& world) {
    world.RegisterScene(kLevelEditorScene, [](engine::World& w) { BuildLevelEditor(w); });
}

}  // namespace game
