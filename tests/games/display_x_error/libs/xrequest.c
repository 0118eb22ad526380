/* A request the X server refuses, made on the player's own connection to it (the display of the
   window whose OpenGL context is current: the game window). The pixmap freed does not exist, so
   the server answers BadPixmap; the wait for the server makes the error arrive inside the call. */
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

double x_refused_request(void) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == NULL || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return -1;
  XFreePixmap(info.info.x11.display, 1);
  XSync(info.info.x11.display, False);
  return 1;
}
