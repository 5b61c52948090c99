/*
 * Turns a text script into commands and plays them against a headless game, printing one line for
 * each result or game event. ParseScript checks the whole script before anything runs; Run then
 * carries the commands out in order, feeding mouse presses to the platform and advancing frames
 * through Step. Event handlers and the per-frame state check write to the same stream as the
 * commands, so the output follows the order of events. Hooks holds what the handlers share with
 * the commands, and is filled again when a scene loads. Open a scene with OpenLevel or OpenScene
 * before calling Run.
 */
#include "app/ScriptRunner.h"

#include <algorithm>
#include <any>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <thread>

#include "engine/Camera.h"
#include "engine/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Document.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameManager.h"
#include "game/editor/EditorGridController.h"
#include "game/editor/LevelEditor.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/bench/Bench.h"
#include "game/gameplay/grid/GridController.h"
#include "game/gameplay/grid/objects/Dinosaur.h"
#include "game/gameplay/portals/PortalController.h"
#include "game/scenes/Scenes.h"
#include "game/systems/AppearanceManager.h"
#include "game/systems/CoinsRewardsSystem.h"
#include "game/ui/PlanStrip.h"
#include "game/systems/Stars.h"
#include "game/ui/PauseScreen.h"

namespace app {

using game::Dinosaur;
using game::DinosaurColor;
using game::ToString;

namespace {

// Counted on the world's unscaled clock, not in real time. The waitidle message spells out 600 by
// hand, so change both together.
constexpr float kIdleLimitSeconds = 600.0f;

// Accepts a word only if all of it is a number: "12x" uses 2 of its 3 characters and is refused.
// On failure the caller's value is left as it was.
bool ParseInt(const std::string& word, int& value) {
    try {
        size_t used = 0;
        const long v = std::stol(word, &used);
        // The range check comes before the cast, so the narrowing from long to int cannot lose
        // anything.
        if (used != word.size() || v < -1000000 || v > 1000000) return false;
        value = static_cast<int>(v);
        return true;
    } catch (...) {
        // stol throws both for a word that is no number and for one too large for a long; either
        // way the word is simply refused.
        return false;
    }
}

bool ParseSeconds(const std::string& word, float& value) {
    try {
        size_t used = 0;
        const float v = std::stof(word, &used);
        // stof also reads "nan" and "inf", and a wait for an infinite time would never end, hence
        // the finite check. The upper bound is repeated in the message for wait.
        if (used != word.size() || !std::isfinite(v) || v < 0.0f || v > 86400.0f) return false;
        value = v;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Stops at the first bad line and returns nullopt with `error` filled in. A script with nothing
// but comments gives an empty list, which is a success and differs from nullopt.
std::optional<std::vector<ScriptCommand>> ParseScript(std::istream& in, ScriptError& error) {
    std::vector<ScriptCommand> commands;
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        // Counted before blank lines and comments are skipped, so the reported number matches the
        // line in the script.
        ++lineNumber;
        std::istringstream words(raw);
        std::vector<std::string> w;
        // Splitting on whitespace drops indents, repeated spaces and a trailing carriage return.
        for (std::string word; words >> word;) w.push_back(word);
        // The empty test must come first, as w[0] does not exist on a blank line. A '#' further
        // along is an ordinary word: "coins # now" has three words and fails.
        if (w.empty() || w[0][0] == '#') continue;
        ScriptCommand c;
        c.line = lineNumber;
        // Returns nullopt so that a branch can record the error and leave the parser in one
        // statement.
        auto fail = [&](const std::string& message) {
            error = {lineNumber, message};
            return std::nullopt;
        };
        // Name and word count are tested together. A known command with the wrong count therefore
        // falls through the whole chain to the branches at its end, which tell it apart from an
        // unknown one.
        if (w[0] == "start" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Start;
        } else if (w[0] == "tap" && w.size() == 3) {
            c.kind = ScriptCommand::Kind::Tap;
            // Negative cells are let through, and whether the cell lies on the board is not
            // checked here.
            if (!ParseInt(w[1], c.x) || !ParseInt(w[2], c.y)) return fail("tap needs two whole numbers: tap X Y");
        } else if (w[0] == "tapbench" && w.size() == 2) {
            c.kind = ScriptCommand::Kind::TapBench;
            // Just the lower bound can be checked here; the number of slots is known once a level
            // is open, so Run checks the upper one.
            if (!ParseInt(w[1], c.x) || c.x < 0) return fail("tapbench needs a slot number: tapbench I");
        } else if (w[0] == "wait" && w.size() == 2) {
            c.kind = ScriptCommand::Kind::Wait;
            if (!ParseSeconds(w[1], c.seconds)) return fail("wait needs seconds between 0 and 86400: wait S");
        } else if (w[0] == "waitidle" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::WaitIdle;
        } else if (w[0] == "click" && (w.size() == 2 || w.size() == 3)) {
            c.kind = ScriptCommand::Kind::Click;
            c.name = w[1];
            // Without a third word the count keeps its default of 1.
            if (w.size() == 3 && (!ParseInt(w[2], c.count) || c.count < 1 || c.count > 10))
                return fail("click takes a number of clicks from 1 to 10: click NAME N");
        } else if (w[0] == "coins" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Coins;
        } else if (w[0] == "time" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Time;
        } else if (w[0] == "kill" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Kill;
        } else if (w[0] == "plan" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Plan;
        } else if (w[0] == "pause" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Pause;
        } else if (w[0] == "resume" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Resume;
        } else if (w[0] == "stars" && w.size() == 2) {
            c.kind = ScriptCommand::Kind::Stars;
            if (!ParseInt(w[1], c.x) || c.x < 1) return fail("stars needs a level number: stars N");
        } else if (w[0] == "look" && w.size() == 1) {
            c.kind = ScriptCommand::Kind::Look;
        } else if (w[0] == "select" && w.size() >= 3) {
            c.kind = ScriptCommand::Kind::Select;
            c.name = w[1];
            // Joins the remaining words with single spaces. For "select Color 0: Red", i = 2 adds
            // "0:" and i = 3 adds " Red", giving "0: Red"; a run of spaces in the script shrinks
            // to one.
            for (size_t i = 2; i < w.size(); ++i) c.value += (i > 2 ? " " : "") + w[i];  // "0: Red" has a space
        } else if (w[0] == "tapcell" && w.size() == 3) {
            c.kind = ScriptCommand::Kind::TapCell;
            if (!ParseInt(w[1], c.x) || !ParseInt(w[2], c.y)) return fail("tapcell needs two whole numbers: tapcell X Y");
        } else if (w[0] == "show" && w.size() == 2) {
            c.kind = ScriptCommand::Kind::Show;
            c.name = w[1];
        } else if (w[0] == "select") {
            // Reached with fewer than three words, since the branch above takes the rest.
            return fail("select needs an element name and a value: select NAME VALUE");
        } else if (w[0] == "click") {
            // A bad count has already been reported above, so what arrives here has the wrong
            // number of words.
            return fail("click needs one object name and, for a quick repeated click, a count: click NAME [N]");
        } else if (w[0] == "start" || w[0] == "tap" || w[0] == "tapbench" || w[0] == "wait" || w[0] == "waitidle" ||
                   w[0] == "coins" || w[0] == "time" || w[0] == "kill" || w[0] == "look" || w[0] == "tapcell" ||
                   w[0] == "show" || w[0] == "pause" || w[0] == "resume" || w[0] == "stars" || w[0] == "plan") {
            // A new command has to be added to this list as well, or a wrong argument count would
            // be reported as an unknown command.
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
    // Empty while the open scene has no level, so it is tested before use.
    engine::Ref<game::LevelController> level;
    engine::Ref<game::PortalController> portal;
    // The state last printed or taken as the starting point; CheckState prints when the level's
    // state differs from it.
    game::GameState lastState = game::GameState::Paused;
    // Goes up and is not reset: TapAt compares its value before and after a tap.
    int tapsSeen = 0;
    // Belongs to the latest handled tap, so it says something about a given tap only if tapsSeen
    // has moved since.
    std::string lastTapOutcome;
    // Kept so that the destructor can take the handler off again.
    engine::Event<Dinosaur*, Dinosaur::TapOutcome>::Id tapId = 0;
    engine::Event<const std::string&>::Id sceneId = 0;
};

ScriptRunner::ScriptRunner(engine::World& world, platform::HeadlessPlatform& platform, std::ostream& out)
    : world_(world), platform_(platform), out_(out), hooks_(new Hooks) {
    // The event belongs to the Dinosaur class rather than to one dinosaur, so this one handler
    // hears them all, whichever scene they live in.
    hooks_->tapId = Dinosaur::OnTapHandled().Add([this](Dinosaur*, Dinosaur::TapOutcome outcome) {
        ++hooks_->tapsSeen;
        hooks_->lastTapOutcome = outcome == Dinosaur::TapOutcome::Moved     ? "moved"
                                 : outcome == Dinosaur::TapOutcome::Refused ? "refused"
                                                                             : "ignored";
    });
    // A click on Play, Retry or Menu opens another scene: the script follows it.
    hooks_->sceneId = world_.sceneLoaded.Add([this](const std::string&) { Hook(); });
}

// Both handlers write through hooks_, so they are removed before it is deleted.
ScriptRunner::~ScriptRunner() {
    world_.sceneLoaded.Remove(hooks_->sceneId);
    Dinosaur::OnTapHandled().Remove(hooks_->tapId);
    delete hooks_;
}

// Goes from the menu to the level in separate frames, and tells the two kinds of failure apart:
// the scene did not change, or it changed but the level reports a load error.
bool ScriptRunner::OpenLevel() {
    world_.LoadSceneNow(game::kMainMenuScene);
    platform_.Step();
    game::GameManager* manager = game::GameManager::Instance();
    if (!manager) {
        out_ << "error: the main menu has no game manager\n";
        return false;
    }
    // Read once before the start, so that both error lines below name the same level.
    const int level = manager->CurrentLevel();
    manager->StartGame();
    platform_.Step();  // the scene load happens at the end of this frame
    if (world_.activeSceneName() != game::kGameplayScene) {
        out_ << "error: level " << level << ": there is no level file\n";
        return false;
    }
    // Must come before the next frame, so that events raised while the level sets itself up are
    // heard.
    Hook();
    platform_.Step();  // the level controller loads the level before this first frame
    if (hooks_->level && !hooks_->level->LoadError().empty()) {
        out_ << "error: level " << level << ": " << hooks_->level->LoadError() << "\n";
        return false;
    }
    return true;
}

// The name is checked first, so an unknown scene leaves the world as it was. The handlers are left
// to the scene-loaded event, which calls Hook.
bool ScriptRunner::OpenScene(const std::string& scene) {
    if (!world_.HasScene(scene)) return false;
    world_.LoadSceneNow(scene);
    platform_.Step();
    return true;
}

// Attaches the printing handlers to the level and portal of the current scene. A scene without
// them clears both references, and the commands that need a level then report its absence.
void ScriptRunner::Hook() {
    game::LevelController* level = world_.FindFirstObjectOfType<game::LevelController>();
    // OpenLevel calls this directly and the scene-loaded event calls it too; without this return
    // the same controller would get a second set of handlers and print its events twice.
    if (level && hooks_->level.get() == level) return;  // heard already
    hooks_->level = level;
    hooks_->portal = world_.FindFirstObjectOfType<game::PortalController>();
    if (hooks_->portal) {
        // Prints at the moment the event fires, so the line lands between command lines in the
        // order things happened.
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
            // A missing slot is printed as -1 and a missing dinosaur as "?", so the line keeps its
            // shape.
            out_ << "bench " << (slot ? slot->SlotId() : -1) << ": " << (d ? ToString(d->Color()) : "?") << "\n";
        });
        // Starting from the current state keeps CheckState from announcing the state the level was
        // found in.
        hooks_->lastState = hooks_->level->CurrentState();
    }
}

namespace {

// The shown document element named `name`, with its screen rect.
bool FindDocumentElement(engine::World& world, const std::string& name, engine::Rect& rect) {
    // Asks each document for one element of that name; if it is hidden, the search moves on to the
    // next document. `rect` is not touched when nothing is found.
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

namespace {

bool IsWithin(const engine::GameObject* object, const engine::GameObject* ancestor) {
    // The walk starts at the object itself, so an object counts as within itself; a null object
    // gives false.
    for (; object; object = object->parent())
        if (object == ancestor) return true;
    return false;
}

}  // namespace

// What a press at `point` reaches, said as the click line's word: the canvas's topmost hit decides.
std::string ScriptRunner::ClickOutcome(const std::string& name, glm::vec2 point, bool repeat) {
    // Works out the word before the press is made. For a button, Click may correct it afterwards
    // from what the button itself reports.
    engine::GameObject* object = world_.FindObject(name);
    // A RectTransform marks a canvas element, by the same test that Click uses to choose its
    // target.
    const bool canvasElement = object && object->GetComponent<engine::RectTransform>();
    const std::optional<engine::UIRaycastHit> top = engine::EventSystem::Raycast(world_, point);
    if (canvasElement) {
        // The hit may be a child, such as the label on a button, so its parents are searched for
        // the named object.
        if (top && IsWithin(top->gameObject, object)) {
            const auto* control = object->GetComponent<engine::Selectable>();
            // An element without a Selectable has nothing to disable, so it counts as "ok".
            return !control || control->IsInteractable() ? "ok" : "not interactable";
        }
    } else if (engine::Rect shown; !repeat || FindDocumentElement(world_, name, shown)) {
        // An editor element: no canvas lies over the editor's screens unless something covers them.
        if (!top) return "ok";
    }
    if (top) {
        // Names the control that would take the press rather than the graphic that was hit: a hit
        // on a label inside a button Close reads "blocked by Close".
        const engine::GameObject* taker = top->selectable ? &top->selectable->gameObject() : top->gameObject;
        return "blocked by " + taker->name();
    }
    // Nothing on the canvas lies under the point, and the named element is not there to take the
    // press either.
    return "gone";
}

// Works for canvas and document elements alike. The outcome is settled for each press on its own,
// so "click NAME 3" prints three lines.
void ScriptRunner::Click(const std::string& name, int count) {
    // The canvas element first (the game's screens), then the editor's document elements.
    engine::Rect rect;
    engine::GameObject* object = world_.FindObject(name);
    if (object && object->GetComponent<engine::RectTransform>()) {
        rect = engine::RectTransform::ScreenRectOf(*object);
    } else if (!FindDocumentElement(world_, name, rect)) {
        out_ << "click " << name << ": not found\n";
        return;
    }
    // Worked out once and kept for the repeats, so a second press lands where the first did even
    // if the element has moved or gone.
    const glm::vec2 point = rect.center();
    for (int i = 0; i < count; ++i) {
        // The gap falls between presses, so three clicks have two gaps. The tiny amount taken off
        // the end time keeps rounding in the clock from adding one more frame.
        if (i > 0) {
            // A quick repeated click: 0.1 s between presses, on the same point.
            const double next = world_.unscaledTime() + 0.1 - 1e-6;
            while (world_.unscaledTime() < next) Step();
        }
        // What lies under the point before the press; a button says itself whether it was clicked
        // (the press may land in the frame a scene is built, before its first frame moves things).
        std::string outcome = ClickOutcome(name, point, i > 0);
        // Looked up again for each press, because the one before may have removed the element or
        // opened another scene.
        engine::GameObject* target = world_.FindObject(name);
        auto* button = target ? target->GetComponent<engine::Button>() : nullptr;
        bool clicked = false;
        // The press may destroy the button, so it is held by a Ref that can be tested before the
        // handler is removed.
        engine::Ref<engine::Button> held(button);
        const engine::Event<>::Id id = button ? button->onClick.Add([&clicked] { clicked = true; }) : 0;
        // The events of the click are printed after its line, as they follow from it.
        std::ostringstream during;
        // The event handlers write to out_, so swapping its buffer collects their lines without
        // their knowing. It must be put back before `during` goes out of scope.
        std::streambuf* const saved = out_.rdbuf(during.rdbuf());
        // Press and release fall in the same frame here, unlike in TapAt, which runs a frame
        // between them.
        platform_.MouseDown(point);
        platform_.MouseUp(point);
        Step();
        out_.rdbuf(saved);
        // The handler refers to the local `clicked`, so it has to go before this pass ends.
        if (held) held->onClick.Remove(id);
        // The button's own word wins: a click it reported is "ok" whatever was expected, and an
        // expected "ok" without a report becomes "not interactable". "blocked by" and "gone" stand
        // if no click was reported.
        if (button && clicked) outcome = "ok";
        else if (button && outcome == "ok") outcome = "not interactable";
        out_ << "click " << name << ": " << outcome << "\n" << during.str();
    }
}

void ScriptRunner::PrintCoins() {
    int coins = 0;
    // The running system comes before the saved text, which may lag behind it.
    if (const auto* system = world_.FindFirstObjectOfType<game::CoinsRewardsSystem>()) {
        coins = system->GetTotalCoins();
    } else {
        // A scene without the ledger (the main menu): the saved balance.
        game::GameProgress progress;
        std::string error;
        const std::string text = engine::Settings::GetString(game::CoinsRewardsSystem::PROGRESS_KEY, "");
        // With no saved text, or text that does not parse, the balance stays 0 and the parse error
        // is not printed.
        if (!text.empty() && game::GameProgressJson::FromJson(text, progress, error)) coins = progress.totalCoins;
    }
    out_ << "coins: " << coins << "\n";
}

// ---- the level editor's document elements

namespace {

// The shown document holding a displayed element named `name`.
engine::UIDocument* DocumentShowing(engine::World& world, const std::string& name, engine::VisualElement*& element) {
    // Returns the document as well as the element, since Select needs it to turn panel positions
    // into screen points and to reach the open menu.
    for (engine::UIDocument* document : world.FindObjectsOfType<engine::UIDocument>()) {
        if (!document->IsAttachedToPanel() || !document->rootVisualElement()) continue;
        element = document->rootVisualElement()->Q(name);
        if (element && element->IsDisplayed()) return document;
    }
    // The loop may have left a hidden or missing match here, so it is cleared to agree with the
    // null result.
    element = nullptr;
    return nullptr;
}

// One line, whatever the text holds.
std::string OneLine(const std::string& text) {
    std::string out;
    // Just the line break is rewritten, which keeps the output at one line for each show.
    for (char ch : text) out += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    return out;
}

}  // namespace

void ScriptRunner::ClickAt(glm::vec2 screenPoint) {
    platform_.MouseDown(screenPoint);
    platform_.MouseUp(screenPoint);
    Step();
}

// Sets the value through mouse clicks rather than by writing to the element, so the editor reacts
// as it would to a person. How the click is placed depends on the kind of element.
void ScriptRunner::Select(const std::string& name, const std::string& value) {
    const std::string label = "select " + name + " " + value;
    engine::VisualElement* element = nullptr;
    engine::UIDocument* document = DocumentShowing(world_, name, element);
    if (!document) {
        out_ << label << ": not found\n";
        return;
    }
    using engine::ElementKind;
    const ElementKind kind = element->kind();
    if (kind == ElementKind::DropdownField || kind == ElementKind::EnumField) {
        // Open the list, then click the entry, as a person would.
        ClickAt(document->ScreenRectOf(*element).center());
        // If the click opened no menu, `list` stays null, no entry is found, and the result is "no
        // such value".
        engine::VisualElement* list = document->panel().menu() ? document->panel().menu()->ElementAt(0) : nullptr;
        engine::VisualElement* entry = nullptr;
        for (size_t i = 0; list && i < list->childCount(); ++i)
            if (list->ElementAt(i)->text == value) entry = list->ElementAt(i);
        if (!entry) {
            // Otherwise the list would stay open for the script's next commands.
            if (document->panel().IsMenuOpen()) document->panel().CloseMenu();
            out_ << label << ": no such value\n";
            return;
        }
        // Printed before the click, so that lines caused by the change come after it.
        out_ << label << ": ok\n";
        ClickAt(document->ScreenRectOf(*entry).center());
        return;
    }
    if (kind == ElementKind::Toggle) {
        auto* toggle = static_cast<engine::Toggle*>(element);
        if (value != "on" && value != "off") {
            out_ << label << ": no such value\n";
            return;
        }
        out_ << label << ": ok\n";
        // A click flips the toggle, so one that already has the wanted value is left alone.
        if (toggle->value() != (value == "on")) ClickAt(document->ScreenRectOf(*toggle).center());
        return;
    }
    if (kind == ElementKind::SliderInt) {
        auto* slider = static_cast<engine::SliderInt*>(element);
        int wanted = 0;
        // Values outside the slider's range are refused before the track is searched.
        if (!ParseInt(value, wanted) || wanted < slider->lowValue() || wanted > slider->highValue()) {
            out_ << label << ": no such value\n";
            return;
        }
        // The middle of the stretch of the track that means this value.
        document->ScreenRectOf(*slider);
        const engine::Rect track = slider->InputRect();
        // -1 means that no matching point has been found yet.
        float first = -1.0f, last = -1.0f;
        // Fine enough for a long range too, where one pixel spans several values.
        const float step = std::min(0.25f, track.width / static_cast<float>(4 * std::max(1, slider->highValue() - slider->lowValue())));
        // Tries points along the track and keeps the first and last that give the wanted value.
        // With a track 200 wide, a range of 10 gives steps of 0.25, while a range of 1000 gives
        // 200 / 4000 = 0.05, about four tries for each value.
        for (float x = track.x; x <= track.x + track.width; x += step)
            if (slider->ValueAtPanelPoint({x, track.center().y}) == wanted) {
                if (first < 0.0f) first = x;
                last = x;
            }
        if (first < 0.0f) {
            out_ << label << ": no such value\n";
            return;
        }
        out_ << label << ": ok\n";
        // If the value covers 40 to 60 on the track, the click goes to 50, well away from the
        // edges where a neighbouring value begins. The search used panel coordinates, so the point
        // is converted for the mouse.
        ClickAt(document->PanelToScreen({(first + last) * 0.5f, track.center().y}));
        return;
    }
    // An element that is shown but of another kind ends here too, with the same words as a missing
    // one.
    out_ << label << ": not found\n";
}

void ScriptRunner::Show(const std::string& name) {
    engine::VisualElement* element = nullptr;
    // Documents are searched before the canvas, the opposite of the order in Click.
    if (!DocumentShowing(world_, name, element)) {
        // A text of the game's canvas screens (a popup's balance, its message).
        engine::GameObject* object = world_.FindObject(name);
        // The object itself must carry the Text and be active, so a text on a closed popup reads
        // "not found".
        const auto* text = object ? object->GetComponent<engine::Text>() : nullptr;
        if (text && object->activeInHierarchy())
            out_ << name << ": " << OneLine(text->text()) << "\n";
        else
            out_ << name << ": not found\n";
        return;
    }
    // Elements such as labels keep this text; the field kinds below replace it with their current
    // value.
    std::string text = element->text;
    switch (element->kind()) {
        case engine::ElementKind::DropdownField: text = static_cast<engine::DropdownField*>(element)->value(); break;
        case engine::ElementKind::EnumField: text = static_cast<engine::EnumField*>(element)->valueName(); break;
        case engine::ElementKind::Toggle: text = static_cast<engine::Toggle*>(element)->value() ? "on" : "off"; break;
        case engine::ElementKind::SliderInt: text = std::to_string(static_cast<engine::SliderInt*>(element)->value()); break;
        default: break;
    }
    out_ << name << ": " << OneLine(text) << "\n";
}

// The editor's verdict comes from a worker thread: frames go on until it has spoken.
void ScriptRunner::WaitForEditor() {
    const game::LevelEditor* editor = world_.FindFirstObjectOfType<game::LevelEditor>();
    // Sleeping gives the worker real time to finish. The limit of 20000 passes, at least 20 s in
    // all, keeps a verdict that does not come from hanging the script; without an editor the loop
    // does not run.
    for (int i = 0; editor && editor->VerdictPending() && i < 20000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Step();
        // The frame may have opened another scene, so the old pointer is not used again.
        editor = world_.FindFirstObjectOfType<game::LevelEditor>();
    }
}

void ScriptRunner::PrintLook() {
    // As the board would ask it: the appearance manager by name, else the saved selection.
    int look = game::AppearanceManager::SavedSelection();
    // The saved selection stands unless all three steps work: the manager is there, the method
    // gives a result, and that result holds an int.
    if (engine::Component* manager = world_.FindComponentByTypeName("AppearanceManager", true))
        if (const std::optional<std::any> index = manager->CallMethod("GetCurrentAppearanceIndex"))
            if (const int* value = std::any_cast<int>(&*index)) look = *value;
    out_ << "look: " << look << "\n";
}

void ScriptRunner::PrintTime() {
    if (!hooks_->level) {
        out_ << "time: none\n";
        return;
    }
    char text[32];
    // Two decimals are fixed, so 9.5 prints as 9.50; snprintf cuts an overlong number to fit the
    // buffer.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(hooks_->level->currentTime));
    out_ << "time: " << text << "\n";
}

// Compares once per frame, so a state entered and left again within one frame leaves no line.
void ScriptRunner::CheckState() {
    if (!hooks_->level) return;
    const game::GameState now = hooks_->level->CurrentState();
    if (now == hooks_->lastState) return;
    hooks_->lastState = now;
    switch (now) {
        case game::GameState::Won: out_ << "won\n"; break;
        case game::GameState::Failed:
            if (hooks_->level->EndedWithNoMoves()) out_ << "no moves left\n";
            out_ << "failed\n";
            break;
        case game::GameState::Paused: out_ << "paused\n"; break;
        case game::GameState::Playing: out_ << "playing\n"; break;
    }
}

// The script's own frames go through here rather than straight to the platform, or a change of
// state would be printed late.
void ScriptRunner::Step() {
    platform_.Step();
    CheckState();
}

void ScriptRunner::TapAt(glm::vec2 screenPoint, const std::string& label) {
    // If the count goes from 4 to 5 during the two frames, a dinosaur handled the tap and its
    // outcome is printed; if it stays at 4, the tap reached none. Events raised by the tap are
    // printed before this line, whereas Click prints them after its own.
    const int before = hooks_->tapsSeen;
    platform_.MouseDown(screenPoint);
    Step();
    platform_.MouseUp(screenPoint);
    Step();
    out_ << label << ": " << (hooks_->tapsSeen > before ? hooks_->lastTapOutcome : std::string("nothing")) << "\n";
}

std::string ScriptRunner::Run(const std::vector<ScriptCommand>& commands) {
    for (const ScriptCommand& c : commands) {
        // Camera and grid are looked up for each command, since the one before may have opened
        // another scene.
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
                // Says that the overlay was found and pressed, not that the level has begun.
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
                // The index is checked before the slot is read; ParseScript has already refused
                // negative numbers.
                if (!camera || !bench || c.x >= static_cast<int>(bench->slots.size()) || !bench->slots[c.x]) {
                    out_ << label << ": no such slot\n";
                    break;
                }
                const glm::vec3 p = camera->WorldToScreenPoint(bench->slots[c.x]->transform().position());
                TapAt({p.x, p.y}, label);
                break;
            }
            // "wait 0" runs no frame at all, because the end then lies just before the present
            // time.
            case ScriptCommand::Kind::Wait: {
                // The frames' own clock: a paused level's game time stands still, the wait does not.
                const double end = world_.unscaledTime() + static_cast<double>(c.seconds) - 1e-6;
                while (world_.unscaledTime() < end) Step();
                break;
            }
            case ScriptCommand::Kind::WaitIdle: {
                const double limit = world_.unscaledTime() + kIdleLimitSeconds;
                // At least one frame runs before the level is asked, so that what the last command
                // set off has a chance to begin. Without a level, that one frame is all.
                do {
                    Step();
                } while (hooks_->level && !hooks_->level->IsIdle() && world_.unscaledTime() < limit);
                // The loop ends on idle, on the time limit or on the loss of the level, so the
                // state is asked again to tell which it was.
                if (hooks_->level && !hooks_->level->IsIdle()) out_ << "waitidle: still busy after 600 s\n";
                WaitForEditor();  // in the editor: until the verdict is in
                break;
            }
            case ScriptCommand::Kind::Click: Click(c.name, c.count); break;
            case ScriptCommand::Kind::Coins: PrintCoins(); break;
            case ScriptCommand::Kind::Time: PrintTime(); break;
            case ScriptCommand::Kind::Plan: {
                // What the strip by the portal shows; the portal's own state where there is no strip.
                const auto* strip = world_.FindFirstObjectOfType<game::PlanStrip>();
                out_ << "plan: " << (strip ? strip->Shown() : game::PlanStrip::Describe(hooks_->portal.get())) << "\n";
                break;
            }
            case ScriptCommand::Kind::Look: PrintLook(); break;
            case ScriptCommand::Kind::Pause:
            case ScriptCommand::Kind::Resume: {
                // The button a player presses, when it is there to press.
                const bool pause = c.kind == ScriptCommand::Kind::Pause;
                engine::GameObject* button = world_.FindObject(pause ? "PauseButton" : "ResumeButton");
                const auto* screen = world_.FindFirstObjectOfType<game::PauseScreen>();
                // Success is judged by the pause screen opening or closing, not by the press:
                // "pause" on a screen that is already open changes nothing and prints "nothing",
                // as does a missing button.
                const bool wasOpen = screen && screen->IsOpen();
                if (button) {
                    const glm::vec2 point = engine::RectTransform::ScreenRectOf(*button).center();
                    platform_.MouseDown(point);
                    Step();
                    platform_.MouseUp(point);
                    Step();
                }
                // Looked up again, because the frames in between may have created or removed the
                // screen.
                screen = world_.FindFirstObjectOfType<game::PauseScreen>();
                const bool isOpen = screen && screen->IsOpen();
                out_ << (pause ? "pause: " : "resume: ") << (wasOpen != isOpen ? "ok" : "nothing") << "\n";
                break;
            }
            case ScriptCommand::Kind::Stars: out_ << "stars " << c.x << ": " << game::Stars::Best(c.x) << "\n"; break;
            case ScriptCommand::Kind::Select: Select(c.name, c.value); break;
            case ScriptCommand::Kind::Show: Show(c.name); break;
            case ScriptCommand::Kind::TapCell: {
                const std::string label = "tapcell (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
                auto* board = world_.FindFirstObjectOfType<game::EditorGridController>();
                if (!camera || !board) {
                    out_ << label << ": nothing\n";
                    break;
                }
                bool selected = false;
                // Once the wanted cell has been reported the flag stays set, even if another tile
                // is reported after it.
                const auto id = board->OnTileSelected.Add([&](game::Vector2Int p) { selected = selected || p == game::Vector2Int{c.x, c.y}; });
                const glm::vec3 p = camera->WorldToScreenPoint(board->GetWorldPosition({c.x, c.y}));
                platform_.MouseDown({p.x, p.y});
                Step();
                platform_.MouseUp({p.x, p.y});
                Step();
                // The handler refers to locals of this case, so it must not outlive it. The board
                // is looked up again first, as the frames may have replaced it and the old pointer
                // would then be invalid.
                if (auto* still = world_.FindFirstObjectOfType<game::EditorGridController>(); still == board) board->OnTileSelected.Remove(id);
                out_ << label << ": " << (selected ? "selected" : "nothing") << "\n";
                break;
            }
            case ScriptCommand::Kind::Kill:
                out_ << "kill\n";
                // SIGKILL ends the process at once, so lines still in the buffer would be lost
                // without this.
                out_.flush();
                std::raise(SIGKILL);  // no clean-up, no last save: a crash
                break;
        }
    }
    // A script that ends in a scene without a level, such as the main menu, reports "Paused".
    return hooks_->level ? ToString(hooks_->level->CurrentState()) : std::string("Paused");
}

}  // namespace app
