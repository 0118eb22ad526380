#include "os/window/message_pump.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "base/game_config.h"
#include "os/window/game_window.h"

void ProcessMessages() {
  // The pump runs over the SDL event queue once the window layer has started SDL video.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) {
      g_RunningFlag = 0;
      return;
    }
    Window_HandleEvent(&event);
  }
}

void PostQuit() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    SDL_Event quit;
    std::memset(&quit, 0, sizeof quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  } else {
    g_RunningFlag = 0;
  }
}
