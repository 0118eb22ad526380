// Dialogs as SDL message boxes. No owner window: the boxes stay usable while the game window
// is busy or gone. When SDL cannot show a box the headless answer is given instead.
#include <SDL.h>

#include "os/dialog/dialog.h"
#include "platform/console.h"

namespace {

enum ButtonId { kButtonOk = 1, kButtonAbort = 2, kButtonIgnore = 3 };

DialogAnswer SDL2_MessageBox(const char* text, const char* title) {
  SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonOk,
       "OK"}};
  SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, nullptr, title, text, 1, buttons, nullptr};
  int pressed = 0;
  if (SDL_ShowMessageBox(&data, &pressed) != 0)
    g_pDebugConsole->Output("MessageBox [%s]: %s\n", title, text);
  return DialogAnswer::Ok;
}

DialogAnswer SDL2_ErrorForm(const char* text, const char* title, bool ignoreAllowed) {
  SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT |
           (ignoreAllowed ? 0u : static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT)),
       kButtonAbort, "Abort"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kButtonIgnore, "Ignore"}};
  SDL_MessageBoxData data = {SDL_MESSAGEBOX_ERROR, nullptr, title, text, ignoreAllowed ? 2 : 1,
                             buttons, nullptr};
  int pressed = 0;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    g_pDebugConsole->Output("ErrorForm [%s]: %s\n", title, text);
    return DialogAnswer::Abort;
  }
  return (ignoreAllowed && pressed == kButtonIgnore) ? DialogAnswer::Ignore : DialogAnswer::Abort;
}

const DialogBackend kSDL2Backend = {"sdl2", SDL2_MessageBox, SDL2_ErrorForm};

}  // namespace

const DialogBackend* Dialog_SDL2Backend() { return &kSDL2Backend; }
