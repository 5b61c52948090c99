/*
 * Asks the X server for the window's attributes through the display and window handles SDL hands
 * out, in builds with SDL's X11 driver outside the browser.
 */
#include "platform/sdl/RealWindowSize.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && !defined(__EMSCRIPTEN__)
#include <X11/Xlib.h>
#endif

namespace platform {

bool RealWindowSize(SDL_Window* window, int& w, int& h) {
#if defined(SDL_VIDEO_DRIVER_X11) && !defined(__EMSCRIPTEN__)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo reads this version to learn which struct layout the caller has, so it is
    // set first.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    if (attributes.width <= 0 || attributes.height <= 0) return false;
    w = attributes.width;
    h = attributes.height;
    return true;
#else
    (void)window;
    (void)w;
    (void)h;
    return false;
#endif
}

}  // namespace platform
