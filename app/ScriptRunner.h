// Scripted headless play: taps and waits read from a file, one game event printed per line.
//
// Script lines (blank lines and lines starting with '#' are skipped):
//   start          tap the tap-to-start overlay
//   tap X Y        press, one frame, release on the screen point of board cell (X, Y)
//   tapbench I     the same on bench slot I
//   wait S         let S seconds of game time pass
//   waitidle       until no dinosaur moves and no stage change is pending
//   click NAME     press and release, one frame, on the middle of the shown canvas or document UI
//                  element whose object name is NAME (ConfirmButton, PlayAgainButton, ...)
//   click NAME N   N such clicks on that same point, 0.1 s apart (a quick double or triple click)
//   coins          print the coin balance
//   look           print the index of the dinosaur look the appearance manager has on
//   time           print the seconds left on the level's clock
//   select NAME V  set the shown dropdown, enum field, slider or toggle NAME to V as a person would
//                  (open the list and click the entry, press the slider at V, click the toggle)
//   tapcell X Y    press, one frame, release on cell (X, Y) of the level editor's board
//   show NAME      print the text (or value) of the shown document element or canvas text NAME
//   pause          press the HUD's pause button      resume   press the pause screen's Resume
//   stars N        print the best stars kept for level N
//   plan           print the portal's plan: the current stage with its count, then the stages to come
//   kill           end the game at once, as a crash would (SIGKILL): only what was saved stays
//
// A script runs in whichever scene the game opens: the gameplay scene of the current level, or the
// scene --scene names; scenes that open later (a click on Play or Retry) are followed.
//
// Output lines, in the order things happen:
//   tap (X, Y): moved | refused | ignored | nothing     tapbench I: ...     start: ok | nothing
//   click NAME: ok | not interactable | blocked by OTHER | not found | gone
//                  (said for each press; blocked: something over it took the press; gone: a
//                  repeated click whose element has gone, and no canvas element took it)
//   select NAME V: ok | not found | no such value     tapcell (X, Y): selected | nothing
//   NAME: TEXT         (show; a line break in the text is written as \n)
//   plan: COLOUR N/M, COLOUR N/M, ... | plan: done
//   coins: N           time: S.SS | time: none (no level)      look: N
//   pause: ok | nothing      resume: ok | nothing      stars N: S (0 to 3)
//   boarded COLOUR correct | boarded COLOUR wrong (stage COLOUR)
//   capacity N/M       stage COLOUR       bench I: COLOUR
//   won | failed | paused | playing      (the level's state changed)
//   no moves left      (just before "failed" when no tap could change the level any more)
//   result: STATE      (last line: Won, Failed, Playing or Paused)
//   error: level N: REASON    (the only line when the level cannot be played)
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/World.h"
#include "platform/headless/HeadlessPlatform.h"

namespace app {

struct ScriptCommand {
    enum class Kind { Start, Tap, TapBench, Wait, WaitIdle, Click, Coins, Time, Kill, Look, Select, TapCell, Show, Pause, Resume, Stars, Plan };
    Kind kind = Kind::Start;
    int x = 0;
    int y = 0;
    float seconds = 0.0f;
    std::string name;  // click, select, show
    std::string value; // select
    int count = 1;     // click: presses on the same point
    int line = 0;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Reads a whole script; the first line that does not parse is reported.
std::optional<std::vector<ScriptCommand>> ParseScript(std::istream& in, ScriptError& error);

class ScriptRunner {
public:
    ScriptRunner(engine::World& world, platform::HeadlessPlatform& platform, std::ostream& out);
    ~ScriptRunner();

    // Opens the gameplay scene through the main menu's start, as a player would. False, with the
    // line "error: level N: <reason>" on `out`, when the current level cannot be played.
    bool OpenLevel();
    // Opens `scene` as the first scene instead (the main menu, say). False when there is none.
    bool OpenScene(const std::string& scene);
    // Runs the commands; returns the final state's name for the result line.
    std::string Run(const std::vector<ScriptCommand>& commands);

private:
    void Hook();
    void Step();
    void TapAt(glm::vec2 screenPoint, const std::string& label);
    void CheckState();
    void Click(const std::string& name, int count);
    std::string ClickOutcome(const std::string& name, glm::vec2 point, bool repeat);
    void PrintCoins();
    void PrintTime();
    void PrintLook();
    void Select(const std::string& name, const std::string& value);
    void ClickAt(glm::vec2 screenPoint);
    void Show(const std::string& name);
    void WaitForEditor();

    engine::World& world_;
    platform::HeadlessPlatform& platform_;
    std::ostream& out_;
    struct Hooks;
    Hooks* hooks_ = nullptr;
};

}  // namespace app
