#include "app/ScriptRunner.h"

#include <csignal>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/Camera.h"
#include "engine/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Document.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameManager.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/bench/Bench.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/scenes/Scenes.h"
#include "game/systems/CoinsRewardsSystem.h"

namespace app {

using game::Dinosaur;
using game::DinosaurColor;
using game::ToString;

namespace {

constexpr float kIdleLimitSeconds = 600.0f;

bool ParseInt(const std::string& word, int& value) {
    try {
        size_t used = 0;
        const long v = std::stol(word, &used);
        if (used != word.size() || v < -1000000 || v > 1000000) return false;
        value = static_cast<int>(v);
        return true;
    } catch (...) {
        return false;
    }
}

bool ParseSeconds(const std::string& word, float& value) {
    try {
        size_t used = 0;
        const float v = std::stof(word, &used);
        if (used != word.size() || !std::isfinite(v) || v < 0.0f || v > 86400.0f) return false;
        value = v;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::optional<std::vector<ScriptCommand>> ParseScript(std::istream& in, ScriptError& error) {
    std::vector<ScriptCommand> commands;
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        ScriptCommand c;
        c.line = lineNumber;
        auto fail = [&](const std::string& message) {
            error = {lineNumber, message};
            return std::nullopt;
        };
        if (w[0] == "start" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Start;
        } else if (w[0] == "tap" && w.size() == 3) {
            c.kind = ScriptCommand::Kind::Tap;
            if (!ParseInt(w[1], c.x) || !ParseInt(w[2], c.y)) return fail("tap needs two whole numbers: tap X Y");
        } else if (w[0] == "tapbench" && w.size() == 2) {
            c.kind = ScriptCommand::Kind::TapBench;
            if (!ParseInt(w[1], c.x) || c.x < 0) return fail("tapbench needs a slot number: tapbench I");
        } else if (w[0] == "wait" && w.size() == 2) {
            c.kind = ScriptCommand::Kind::Wait;
            if (!ParseSeconds(w[1], c.seconds)) return fail("wait needs seconds between 0 and 86400: wait S");
        } else if (w[0] == "waitidle" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::WaitIdle;
        } else if (w[0] == "click" && w.size() == 2) {
            c.kind = ScriptCommand::Kind::Click;
            c.name = w[1];
        } else if (w[0] == "coins" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Coins;
        } else if (w[0] == "time" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Time;
        } else if (w[0] == "kill" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Kill;
        } else if (w[0] == "click") {
            return fail("click needs one object name: click NAME");
        } else if (w[0] == "start" || w[0] == "tap" || w[0] == "tapbench" || w[0] == "wait" || w[0] == "waitidle" ||
                   w[0] == "coins" || w[0] == "time" || w[0] == "kill") {
            return fail("wrong number of arguments for '" + w[0] + "'");
        } else {
            return fail("unknown command '" + w[0] + "'");
        }
        commands.push_back(c);
    }
    return commands;
}

// What the runner listens to, and what it has seen.
struct ScriptRunner::Hooks {
    engine::Ref<game::LevelController> level;
    engine::Ref<game::PortalController> portal;
    game::GameState lastState = game::GameState::Paused;
    int tapsSeen = 0;
    std::string lastTapOutcome;
    engine::Event<Dinosaur*, Dinosaur::TapOutcome>::Id tapId = 0;
    engine::Event<const std::string&>::Id sceneId = 0;
};

ScriptRunner::ScriptRunner(engine::World& world, platform::HeadlessPlatform& platform, std::ostream& out)
    : world_(world), platform_(platform), out_(out), hooks_(new Hooks) {
    hooks_->tapId = Dinosaur::OnTapHandled().Add([this](Dinosaur*, Dinosaur::TapOutcome outcome) {
        ++hooks_->tapsSeen;
        hooks_->lastTapOutcome = outcome == Dinosaur::TapOutcome::Moved     ? "moved"
                                 : outcome == Dinosaur::TapOutcome::Refused ? "refused"
                                                                             : "ignored";
    });
    // A click on Play, Retry or Menu opens another scene: the script follows it.
    hooks_->sceneId = world_.sceneLoaded.Add([this](const std::string&) { Hook(); });
}

ScriptRunner::~ScriptRunner() {
    world_.sceneLoaded.Remove(hooks_->sceneId);
    Dinosaur::OnTapHandled().Remove(hooks_->tapId);
    delete hooks_;
}

bool ScriptRunner::OpenLevel() {
    world_.LoadSceneNow(game::kMainMenuScene);
    platform_.Step();
    game::GameManager* manager = game::GameManager::Instance();
    if (!manager) {
        out_ << "error: the main menu has no game manager\n";
        return false;
    }
    const int level = manager->CurrentLevel();
    manager->StartGame();
    platform_.Step();  // the scene load happens at the end of this frame
    if (world_.activeSceneName() != game::kGameplayScene) {
        out_ << "error: level " << level << ": there is no level file\n";
        return false;
    }
    Hook();
    platform_.Step();  // the level controller loads the level before this first frame
    if (hooks_->level && !hooks_->level->LoadError().empty()) {
        out_ << "error: level " << level << ": " << hooks_->level->LoadError() << "\n";
        return false;
    }
    return true;
}

bool ScriptRunner::OpenScene(const std::string& scene) {
    if (!world_.HasScene(scene)) return false;
    world_.LoadSceneNow(scene);
    platform_.Step();
    return true;
}

void ScriptRunner::Hook() {
    game::LevelController* level = world_.FindFirstObjectOfType<game::LevelController>();
    if (level && hooks_->level.get() == level) return;  // heard already
    hooks_->level = level;
    hooks_->portal = world_.FindFirstObjectOfType<game::PortalController>();
    if (hooks_->portal) {
        hooks_->portal->OnDinosaurBoarded.Add([this](bool correct, DinosaurColor dinosaur, DinosaurColor stage) {
            out_ << "boarded " << ToString(dinosaur);
            if (correct)
                out_ << " correct\n";
            else
                out_ << " wrong (stage " << ToString(stage) << ")\n";
        });
        hooks_->portal->OnCapacityUpdated.Add(
            [this](int current, int max) { out_ << "capacity " << current << "/" << max << "\n"; });
        hooks_->portal->OnPortalColorChanged.Add([this](DinosaurColor c) { out_ << "stage " << ToString(c) << "\n"; });
    }
    if (hooks_->level) {
        hooks_->level->OnDinosaurSeated.Add([this](Dinosaur* d, game::BenchSlot* slot) {
            out_ << "bench " << (slot ? slot->SlotId() : -1) << ": " << (d ? ToString(d->Color()) : "?") << "\n";
        });
        hooks_->lastState = hooks_->level->CurrentState();
    }
}

namespace {

// The shown document element named `name`, with its screen rect.
bool FindDocumentElement(engine::World& world, const std::string& name, engine::Rect& rect) {
    for (engine::UIDocument* document : world.FindObjectsOfType<engine::UIDocument>()) {
        if (!document->IsAttachedToPanel() || !document->rootVisualElement()) continue;
        engine::VisualElement* element = document->rootVisualElement()->Q(name);
        if (!element || !element->IsDisplayed()) continue;
        rect = document->ScreenRectOf(*element);
        return true;
    }
    return false;
}

}  // namespace

void ScriptRunner::Click(const std::string& name) {
    // The canvas element first (the game's screens), then the editor's document elements.
    engine::Rect rect;
    bool interactable = true;
    engine::GameObject* object = world_.FindObject(name);
    if (object && object->GetComponent<engine::RectTransform>()) {
        rect = engine::RectTransform::ScreenRectOf(*object);
        if (const auto* control = object->GetComponent<engine::Selectable>()) interactable = control->IsInteractable();
    } else if (!FindDocumentElement(world_, name, rect)) {
        out_ << "click " << name << ": not found\n";
        return;
    }
    // Said before the click: what it opens or closes may take the element with it.
    out_ << "click " << name << ": " << (interactable ? "ok" : "not interactable") << "\n";
    const glm::vec2 point = rect.center();
    platform_.MouseDown(point);
    platform_.MouseUp(point);
    Step();
}

void ScriptRunner::PrintCoins() {
    int coins = 0;
    if (const auto* system = world_.FindFirstObjectOfType<game::CoinsRewardsSystem>()) {
        coins = system->GetTotalCoins();
    } else {
        // A scene without the ledger (the main menu): the saved balance.
        game::GameProgress progress;
        std::string error;
        const std::string text = engine::Settings::GetString(game::CoinsRewardsSystem::PROGRESS_KEY, "");
        if (!text.empty() && game::GameProgressJson::FromJson(text, progress, error)) coins = progress.totalCoins;
    }
    out_ << "coins: " << coins << "\n";
}

void ScriptRunner::PrintTime() {
    if (!hooks_->level) {
        out_ << "time: none\n";
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(hooks_->level->currentTime));
    out_ << "time: " << text << "\n";
}

void ScriptRunner::CheckState() {
    if (!hooks_->level) return;
    const game::GameState now = hooks_->level->CurrentState();
    if (now == hooks_->lastState) return;
    hooks_->lastState = now;
    switch (now) {
        case game::GameState::Won: out_ << "won\n"; break;
        case game::GameState::Failed: out_ << "failed\n"; break;
        case game::GameState::Paused: out_ << "paused\n"; break;
        case game::GameState::Playing: out_ << "playing\n"; break;
    }
}

void ScriptRunner::Step() {
    platform_.Step();
    CheckState();
}

void ScriptRunner::TapAt(glm::vec2 screenPoint, const std::string& label) {
    const int before = hooks_->tapsSeen;
    platform_.MouseDown(screenPoint);
    Step();
    platform_.MouseUp(screenPoint);
    Step();
    out_ << label << ": " << (hooks_->tapsSeen > before ? hooks_->lastTapOutcome : std::string("nothing")) << "\n";
}

std::string ScriptRunner::Run(const std::vector<ScriptCommand>& commands) {
    for (const ScriptCommand& c : commands) {
        engine::Camera* camera = engine::Camera::main();
        game::GridController* grid = world_.FindFirstObjectOfType<game::GridController>();
        switch (c.kind) {
            case ScriptCommand::Kind::Start: {
                engine::GameObject* overlay = world_.FindObject("TapToStart");
                if (!overlay) {
                    out_ << "start: nothing\n";
                    break;
                }
                const glm::vec2 point = engine::RectTransform::ScreenRectOf(*overlay).center();
                platform_.MouseDown(point);
                Step();
                platform_.MouseUp(point);
                Step();
                out_ << "start: ok\n";
                break;
            }
            case ScriptCommand::Kind::Tap: {
                const std::string label = "tap (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
                if (!camera || !grid) {
                    out_ << label << ": nothing\n";
                    break;
                }
                const glm::vec3 p = camera->WorldToScreenPoint(grid->GetWorldPosition({c.x, c.y}));
                TapAt({p.x, p.y}, label);
                break;
            }
            case ScriptCommand::Kind::TapBench: {
                const std::string label = "tapbench " + std::to_string(c.x);
                game::Bench* bench = hooks_->level ? hooks_->level->GetBench() : nullptr;
                if (!camera || !bench || c.x >= static_cast<int>(bench->slots.size()) || !bench->slots[c.x]) {
                    out_ << label << ": no such slot\n";
                    break;
                }
                const glm::vec3 p = camera->WorldToScreenPoint(bench->slots[c.x]->transform().position());
                TapAt({p.x, p.y}, label);
                break;
            }
            case ScriptCommand::Kind::Wait: {
                const double end = world_.time() + static_cast<double>(c.seconds) - 1e-6;
                while (world_.time() < end) Step();
                break;
            }
            case ScriptCommand::Kind::WaitIdle: {
                const double limit = world_.time() + kIdleLimitSeconds;
                do {
                    Step();
                } while (hooks_->level && !hooks_->level->IsIdle() && world_.time() < limit);
                if (hooks_->level && !hooks_->level->IsIdle()) out_ << "waitidle: still busy after 600 s\n";
                break;
            }
            case ScriptCommand::Kind::Click: Click(c.name); break;
            case ScriptCommand::Kind::Coins: PrintCoins(); break;
            case ScriptCommand::Kind::Time: PrintTime(); break;
            case ScriptCommand::Kind::Kill:
                out_ << "kill\n";
                out_.flush();
                std::raise(SIGKILL);  // no clean-up, no last save: a crash
                break;
        }
    }
    return hooks_->level ? ToString(hooks_->level->CurrentState()) : std::string("Paused");
}

}  // namespace app
