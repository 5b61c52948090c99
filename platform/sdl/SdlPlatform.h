// The game window: one SDL2 window with an OpenGL 3.3 core context, the frame loop, input, sound
// and screenshots. The app calls RunWindowed or Screenshot once it has built the world and loaded
// the first scene.
//
// Frame loop, once per frame: pump SDL events into the engine's Input (mouse and touch, y flipped
// to the engine's bottom-left origin, in drawable pixels) -> world.Frame(dt) with dt clamped to
// kMaxStep -> draw the scene, then the UI -> swap. While the window has no focus (or is minimized)
// the world does not advance at all: no Frame calls, so game time stands still, and the window
// redraws only when it must (exposed, resized). With vsync the swap paces the loop; without it (or
// when the driver ignores it) the loop sleeps to the display's refresh rate. When nothing on screen
// has changed for 1.5 s (no input, the same transforms, materials, texts and colours, no animation
// or particles under way), the world keeps running its frames but the window stops redrawing and
// sleeps between them: an idle menu costs well under 1 % of a core. When only the idle breathing
// and drifting sparks have moved for half a second, every third display frame is drawn.
//
// Keys: F11 or Alt+Enter toggles fullscreen; Escape quits, but only in the main menu scene.
// Closing the window quits from any scene, and so does World::RequestQuit (the menu's quit button).
#pragma once

#include <functional>
#include <string>

#include "engine/World.h"

namespace platform {

struct WindowOptions {
    int width = 540;           // window size in screen points (portrait phone)
    int height = 960;
    bool fullscreen = false;   // desktop fullscreen
    bool vsync = true;
    bool audio = true;         // open a sound device (silent with one warning when there is none)
    bool showStats = false;    // frame time overlay in the corner
    bool offScreen = true;     // false: draw the scene straight to the window, as where the GL
                               // cannot draw off screen (tests take that path with it)
    int largestTarget = 0;     // largest off-screen target side, below the GL's own (0: the GL's
                               // own); as a GL with small textures would have it
    bool wholeFrames = false;  // every frame drawn whole, never only what changed (the picture
                               // tests check the partly drawn frames by)
    bool presentChanges = true; // software GL: only what changed goes onto a window that keeps its
                               // picture between frames (checked as it runs)
    int frames = -1;           // RunWindowed: stop after this many frames (-1: until quit)
    // RunWindowed: a file that gets one line per frame, "frame wall_ms cpu_ms": the wall time from
    // the frame's start to the next one's (drawing, swap and the wait for the display included) and
    // the CPU time of the whole process over the same span (every thread). Empty: none.
    std::string frameTimesPath;
    std::string title = "Quarry Leap";
    // Called once the window, its GL and its sound device are open, before the first frame: the
    // first scene can be loaded here, so the window opens while the game's own start-up work (its
    // sounds) runs alongside.
    std::function<void(engine::World&)> whenOpen;
    // The browser only: start-up work cut into pieces, one piece a page frame before whenOpen runs,
    // so the page keeps answering while it starts. Returns true once nothing is left. Empty: none.
    std::function<bool()> startStep;
    // Called before each World::Frame with the frame's number from 0, after the window's own
    // events are queued: scripted runs and tests press and release through world.input() here.
    std::function<void(engine::World&, int frame)> beforeFrame;
};

inline constexpr float kMaxStep = 0.1f;          // longest frame step the game sees, seconds

// Freed blocks over 512 KB go straight back to the system. Left to itself, the C library raises that
// limit to the size of the first big block freed (the sounds' synthesis frees some at start-up), and
// every freed block below it then stays in the process. Call it first thing, before the sounds.
void ReturnBigBlocksToTheSystem();

// True when a window can be seen: DISPLAY or WAYLAND_DISPLAY names a display that SDL reaches with
// a real video driver, or the player chose a driver through SDL_VIDEODRIVER (which may be an
// off-screen one, on purpose; a console's driver is chosen that way too). SDL's own fallback to an
// off-screen or dummy driver does not count. A driver found stays started, for the window to use.
bool HasDisplay();

// "WxH" with both between 64 and 16384; false (and the outputs untouched) otherwise.
bool ParseWindowSize(const std::string& text, int& width, int& height);

// Opens the window and runs the game until it is closed (or `frames` have run). Returns the exit
// code: 0 after a normal quit, 1 when the window or GL context cannot be made or the frame times
// file cannot be written (logged).
int RunWindowed(engine::World& world, const WindowOptions& options);

// Renders `frames` frames in a real window with a fixed 1/60 s step (so the picture does not depend
// on the machine's speed), then writes the last frame, read from the back buffer before the swap,
// to `pngPath`. False (logged) when the window cannot be made or the file cannot be written.
bool Screenshot(engine::World& world, const WindowOptions& options, const std::string& pngPath, int frames);

}  // namespace platform
