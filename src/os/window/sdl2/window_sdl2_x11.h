// Windows on an X server: the process's own X error handlers (a lost connection ends the game
// as a closed window does: Window_DisplayLost), and a window's destruction by another program (a window manager gone wrong, a session being killed, `xdotool windowclose`):
// the game window's is taken as its close, another window's (the debug window) as its end. Other
// video drivers need none of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

namespace oswin {

// After a window is made: on X11, watches it (the game window, or another of the player's) and
// installs the error handlers (once per connection). Xlib's default handler ends the process with
// status 1 at the first error; ours takes the errors of a watched window, and of any drawable
// once one is gone, and reports every other error on standard error (the first few) and lets
// the game go on: the request that caused it has failed, nothing more.
void SDL2_X11_Watch(SDL_Window* window, bool gameWindow);
// The window is about to be destroyed by us: its errors are expected from here on. Gives the
// token for SDL2_X11_Release (-1 when the window is not watched).
int SDL2_X11_Forget(SDL_Window* window);
// After that window was destroyed: waits for the errors still on their way (so that none reaches
// the default handler SDL puts back when the video subsystem ends) and stops watching it.
void SDL2_X11_Release(int token);
// An X event carried by SDL (SDL_SYSWMEVENT): a watched window's destruction is noted.
void SDL2_X11_See(const SDL_Event& e);
// True once after the game window was found destroyed from outside (by its event or an error
// naming it).
bool SDL2_X11_TakeDestroyed();
// Before a frame is shown in the window: whether it is still there, asked of the server (a
// round trip; a DestroyNotify waiting in the queue is noted, and left there). Once a window is
// destroyed nothing may be shown in it: the OpenGL driver would ask the server for the size of
// what is gone, get no answer, and make and clear a back buffer of whatever size its unset
// variables hold (seconds of clearing, or more on a loaded machine). True on other systems.
bool SDL2_X11_Drawable(SDL_Window* window);
// Whether the connection to the display was lost. Nothing may then be asked of the window
// system on the way out: closing or hiding a window waits for the server's answer, for ever.
bool SDL2_X11_Lost();
// The longest text a property takes on a server whose requests are at most maxRequestUnits
// units of 4 bytes long (0 when none).
size_t SDL2_X11_LongestProperty(long maxRequestUnits);
// Whether the display's clipboard takes a text of that many bytes: SDL hands it over as one
// property (on the root window, and to each program that pastes it), which the server refuses
// beyond its longest request. True on other systems.
bool SDL2_X11_ClipboardTakes(size_t bytes);
// A window position the X server holds: it carries positions as 16-bit numbers, so one beyond
// would wrap round (-40000 becomes 25536); kept within kFarthestPosition, which leaves room for
// the frame's borders that are taken off before the position goes.
constexpr int32_t kFarthestPosition = 30000;
int32_t SDL2_X11_FitPosition(int32_t coordinate);
// Whether the window was destroyed from outside, or the connection to the display was lost
// (nothing more may be drawn in it, nor shown or hidden). The debug window is hidden as the game
// ends after the loss: hiding waits for the server's answer, which never comes.
bool SDL2_X11_Gone(SDL_Window* window);
// Its answer, from whether the connection is lost, the window is watched and it was destroyed.
bool SDL2_X11_WindowGone(bool connectionLost, bool watched, bool destroyed);

// A watched window as the X error handler sees it: its id, and whether it is gone (destroyed by
// us or from outside).
struct X11Watched {
  unsigned long xid = 0;  // 0: a free slot
  bool gone = false;
};
// What the X error handler does with an error (its resource id and error code; glxErrorBase is
// the connection's GLX error base, -1 without GLX): the index of the watched window it names
// (taken, and that window is gone from here on); kX11ErrorDrawable when it names a drawable (a
// window, pixmap or GLX surface) once a watched window is gone: what was drawn into a window goes
// with it, and the driver's requests on it fail (taken); kX11ErrorOther for every other error,
// which is reported and otherwise ignored.
constexpr int kX11ErrorDrawable = -1, kX11ErrorOther = -2;
int SDL2_X11_ClassifyError(const X11Watched* watched, int count, unsigned long resourceid, int errorCode,
                           int glxErrorBase);
// The line that reports an ignored error: its name (the core errors) or number, the request's
// major and minor codes and the resource it named.
void SDL2_X11_DescribeError(char* out, size_t size, int errorCode, int requestCode, int minorCode,
                            unsigned long resourceid);

}  // namespace oswin
