// Dialogs as SDL message boxes. No owner window: the boxes stay usable while the game window
// is busy or gone. When SDL cannot show a box the headless answer is given instead.
#include <SDL.h>

#include <string>
#include <vector>

#include "os/dialog/dialog.h"
#include "base/console.h"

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

// SDL has no file chooser: the files of the directory are offered as the buttons of a message
// box, game data files first, with Cancel last.
constexpr size_t kMaxFileButtons = 8;
constexpr int kButtonCancel = 1000;

bool SDL2_OpenFile(const char* title, const char* directory, std::string* path) {
  bool started = false;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      g_pDebugConsole->Output("OpenFile [%s]: %s\n", title, SDL_GetError());
      return false;
    }
    started = true;
  }
  std::vector<std::string> files = Dialog_ListFiles(directory, kMaxFileButtons);
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (size_t i = 0; i < files.size(); ++i)
    buttons.push_back({i == 0 ? static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u,
                       static_cast<int>(i), files[i].c_str()});
  buttons.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonCancel, "Cancel"});
  std::string text = files.empty() ? std::string("No files in ") + directory
                                   : std::string("Choose a file (All Files (*.*)) in ") + directory;
  SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, nullptr, title, text.c_str(),
                             static_cast<int>(buttons.size()), buttons.data(), nullptr};
  int pressed = kButtonCancel;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) pressed = kButtonCancel;
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (pressed < 0 || static_cast<size_t>(pressed) >= files.size()) return false;
  std::string dir = directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  *path = dir + files[static_cast<size_t>(pressed)];
  return true;
}

// SDL has no text field of its own: the question cannot be asked there.
const DialogBackend kSDL2Backend = {"sdl2", SDL2_MessageBox, SDL2_ErrorForm, SDL2_OpenFile, nullptr};

}  // namespace

const DialogBackend* Dialog_SDL2Backend() { return &kSDL2Backend; }
