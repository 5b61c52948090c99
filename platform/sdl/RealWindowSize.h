// RealWindowSize: the size the window system really gave the game's window.
//
// SDL reports the size it asked for; without a window manager a fullscreen request is never
// granted, and the game would draw a screen-sized picture into the small window. Where the real
// size can be read (X11), it is; elsewhere SDL's own answer stands.
#pragma once

struct SDL_Window;

namespace platform {

// False when the size cannot be read here; w and h are then untouched.
bool RealWindowSize(SDL_Window* window, int& w, int& h);

}  // namespace platform
