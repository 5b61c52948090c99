// What the page's tests ask the running game, in the browser build only: where on the canvas a
// board cell or a shown control is (so a test can put a real finger there), and what the player's
// progress is. It only looks; every press comes through the browser's own touch events.
#include <emscripten.h>

#include <sstream>
#include <string>

#include "engine/Camera.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Document.h"
#include "game/core/GameManager.h"
#include "game/data/Data.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/grid/GridController.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/SaveNotice.h"

namespace {

std::string Point(glm::vec2 p) {
    std::ostringstream out;
    out << p.x << " " << p.y;
    return out.str();
}

std::string Answer(const std::string& question) {
    engine::World* world = engine::World::CurrentOrNull();
    if (!world) return "none";
    std::istringstream in(question);
    std::string what;
    in >> what;
    if (what == "size") return std::to_string(world->screenWidth()) + " " + std::to_string(world->screenHeight());
    if (what == "cell") {
        int x = 0, y = 0;
        if (!(in >> x >> y)) return "none";
        engine::Camera* camera = engine::Camera::main();
        game::GridController* grid = world->FindFirstObjectOfType<game::GridController>();
        if (!camera || !grid) return "none";
        const glm::vec3 p = camera->WorldToScreenPoint(grid->GetWorldPosition({x, y}));
        return Point({p.x, p.y});
    }
    if (what == "object") {
        std::string name;
        in >> name;
        engine::GameObject* object = world->FindObject(name);
        if (!object || !object->activeInHierarchy() || !object->GetComponent<engine::RectTransform>()) return "none";
        return Point(engine::RectTransform::ScreenRectOf(*object).center());
    }
    if (what == "element") {
        // A shown element of the editor's document screens.
        std::string name;
        in >> name;
        auto* document = world->FindFirstObjectOfType<engine::UIDocument>();
        engine::VisualElement* e = document && document->rootVisualElement() ? document->rootVisualElement()->Q(name) : nullptr;
        if (!e || !e->IsDisplayed()) return "none";
        return Point(document->ScreenRectOf(*e).center());
    }
    if (what == "text") {
        std::string name;
        in >> name;
        auto* document = world->FindFirstObjectOfType<engine::UIDocument>();
        engine::VisualElement* e = document && document->rootVisualElement() ? document->rootVisualElement()->Q(name) : nullptr;
        return e ? e->text : "none";
    }
    if (what == "state") {
        std::ostringstream out;
        out << "scene=" << world->activeSceneName();
        out << " level=" << engine::Settings::GetInt(game::GameManager::LEVEL_KEY, 1);
        int coins = 0;
        if (const auto* system = world->FindFirstObjectOfType<game::CoinsRewardsSystem>()) coins = system->GetTotalCoins();
        else {
            game::GameProgress progress;
            std::string error;
            const std::string text = engine::Settings::GetString(game::CoinsRewardsSystem::PROGRESS_KEY, "");
            if (!text.empty() && game::GameProgressJson::FromJson(text, progress, error)) coins = progress.totalCoins;
        }
        out << " coins=" << coins;
        const auto* level = world->FindFirstObjectOfType<game::LevelController>();
        out << " result=" << (level ? game::ToString(level->CurrentState()) : std::string("none"));
        out << " idle=" << (level && level->IsIdle() ? 1 : 0);
        return out.str();
    }
    if (what == "notice") {
        const game::SaveNotice* notice = game::SaveNotice::Instance();
        return notice && notice->IsShowing() ? notice->Message() : "none";
    }
    return "none";
}

}  // namespace

// Screen points are the game's: pixels of the canvas, origin at the bottom-left corner.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ql_web_query(const char* question) {
    static std::string answer;
    answer = Answer(question ? question : "");
    return answer.c_str();
}
