// Dialogs as SDL message boxes. No owner window: the boxes stay usable while the game window
// is busy or gone. When SDL cannot show a box (no fonts, no window manager it can use) the reason
// goes to standard error and the same question is asked by a form drawn in the game window; with
// no game window either, the headless answer is given. The forms SDL has no box for are drawn in
// the game window.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "os/dialog/dialog.h"
#include "os/dialog/dialog_form.h"
#include "base/console.h"

namespace {

enum ButtonId { kButtonOk = 1, kButtonAbort = 2, kButtonIgnore = 3, kButtonCopy = 4, kButtonClear = 5 };

// The in-window forms, when a game window is there to draw them in.
const DialogWindowForms* WindowForms() {
  const DialogWindowForms* forms = Dialog_WindowForms();
  return forms != nullptr && forms->Ready() ? forms : nullptr;
}

// Shows a box; on failure says why on standard error (once per kind of box and reason, a game
// may ask many times) and answers false, so the caller asks through the in-window form instead.
bool ShowBox(const SDL_MessageBoxData& data, int* pressed, const char* what) {
  if (SDL_ShowMessageBox(&data, pressed) == 0) return true;
  static std::string lastReason;
  std::string reason = std::string(what) + ": " + SDL_GetError();
  if (reason != lastReason) {
    std::fprintf(stderr, "The %s box could not be shown (%s); the game window asks instead\n", what,
                 SDL_GetError());
    lastReason = reason;
  }
  return false;
}

// Runs a form in the game window; Stopped when there is no window to draw it in.
DialogFormState RunInWindow(DialogForm* form) {
  const DialogWindowForms* forms = WindowForms();
  return forms != nullptr ? forms->Run(form) : DialogFormState::Stopped;
}

DialogAnswer SDL2_MessageBox(const char* text, const char* title) {
  SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonOk,
       "OK"}};
  SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, nullptr, title, text, 1, buttons, nullptr};
  int pressed = 0;
  if (ShowBox(data, &pressed, "message")) return DialogAnswer::Ok;
  if (WindowForms() == nullptr) return Dialog_DummyBackend()->MessageBox(text, title);
  DialogForm form = DialogForm_Message(title, text);
  RunInWindow(&form);
  return DialogAnswer::Ok;
}

// The error form as a box: Copy and Clear show the box again after doing their work, since a
// box closes on any button.
DialogAnswer SDL2_ErrorForm(const char* text, const char* title, bool ignoreAllowed) {
  std::string shown = text;
  for (;;) {
    SDL_MessageBoxButtonData buttons[] = {
        {0u, kButtonCopy, "Copy"},
        {0u, kButtonClear, "Clear"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT |
             (ignoreAllowed ? 0u : static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT)),
         kButtonAbort, "Abort"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kButtonIgnore, "Ignore"}};
    SDL_MessageBoxData data = {SDL_MESSAGEBOX_ERROR, nullptr, title, shown.c_str(), ignoreAllowed ? 4 : 3,
                               buttons, nullptr};
    int pressed = kButtonAbort;
    if (!ShowBox(data, &pressed, "error")) break;
    if (pressed == kButtonCopy) {
      SDL_SetClipboardText(shown.c_str());
      continue;
    }
    if (pressed == kButtonClear) {
      shown.assign(1, ' ');
      continue;
    }
    return (ignoreAllowed && pressed == kButtonIgnore) ? DialogAnswer::Ignore : DialogAnswer::Abort;
  }
  if (WindowForms() == nullptr) return Dialog_DummyBackend()->ErrorForm(text, title, ignoreAllowed);
  DialogForm form = DialogForm_Error(title, shown.c_str(), ignoreAllowed);
  return ignoreAllowed && RunInWindow(&form) == DialogFormState::Ok ? DialogAnswer::Ignore : DialogAnswer::Abort;
}

// SDL has no file chooser: the files of the directory are offered as the buttons of a message
// box, game data files first, a page at a time ("More..." turns the page), with Cancel last.
// SDL refuses boxes of more than 8 buttons.
constexpr size_t kMaxButtons = 8;
constexpr size_t kMaxFiles = 4096;
constexpr int kButtonCancel = 1000;
constexpr int kButtonMore = 1001;

bool SDL2_OpenFile(const char* title, const char* directory, std::string* path) {
  bool started = false;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      g_pDebugConsole->Output("OpenFile [%s]: %s\n", title, SDL_GetError());
      return false;
    }
    started = true;
  }
  std::vector<std::string> files = Dialog_ListFiles(directory, kMaxFiles);
  std::vector<DialogFilePage> pages = Dialog_FilePages(files, kMaxButtons);
  int pressed = kButtonCancel;
  const std::string* chosen = nullptr;
  for (size_t page = 0; chosen == nullptr;) {
    const DialogFilePage& p = pages[page];
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < p.names.size(); ++i)
      buttons.push_back({i == 0 ? static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u,
                         static_cast<int>(i), p.names[i].c_str()});
    if (p.more) buttons.push_back({0u, kButtonMore, "More..."});
    buttons.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonCancel, "Cancel"});
    std::string text = files.empty() ? std::string("No files in ") + directory
                                     : std::string("Choose a file (All Files (*.*)) in ") + directory;
    if (pages.size() > 1)
      text += " (page " + std::to_string(page + 1) + " of " + std::to_string(pages.size()) + ")";
    SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, nullptr, title, text.c_str(),
                               static_cast<int>(buttons.size()), buttons.data(), nullptr};
    pressed = kButtonCancel;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
      // A refusal is reported, not taken for a cancel in silence.
      std::fprintf(stderr, "The file dialog could not be shown: %s\n", SDL_GetError());
      g_pDebugConsole->Output("OpenFile [%s]: %s\n", title, SDL_GetError());
      pressed = kButtonCancel;
    }
    if (pressed == kButtonMore) {
      page = (page + 1) % pages.size();
      continue;
    }
    if (pressed < 0 || static_cast<size_t>(pressed) >= p.names.size()) break;
    chosen = &p.names[static_cast<size_t>(pressed)];
  }
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (chosen == nullptr) return false;
  std::string dir = directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  *path = dir + *chosen;
  return true;
}

enum QuestionButton { kButtonYes = 1, kButtonNo = 2 };

bool SDL2_Question(const char* text, const char* title) {
  SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kButtonYes, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonNo, "No"}};
  SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, nullptr, title, text, 2, buttons, nullptr};
  int pressed = kButtonNo;
  if (ShowBox(data, &pressed, "question")) return pressed == kButtonYes;
  if (WindowForms() == nullptr) return Dialog_DummyBackend()->Question(text, title);
  DialogForm form = DialogForm_Question(title, text);
  return RunInWindow(&form) == DialogFormState::Ok;
}

// Text, login, file and highscore forms have no SDL counterpart: they are drawn in the game
// window (dialog_form.h) once one is there to draw in, else the headless back end answers.

bool SDL2_InputText(const char* title, const char* prompt, const char* defaultText, std::string* text) {
  const DialogWindowForms* forms = WindowForms();
  if (forms == nullptr) return Dialog_DummyBackend()->InputText(title, prompt, defaultText, text);
  DialogForm form = DialogForm_Text(title, prompt, defaultText);
  if (forms->Run(&form) != DialogFormState::Ok) return false;
  *text = form.fields[0].text;
  return true;
}

bool SDL2_Login(const char* title, std::string* user, std::string* password) {
  const DialogWindowForms* forms = WindowForms();
  if (forms == nullptr) return Dialog_DummyBackend()->Login(title, user, password);
  DialogForm form = DialogForm_Login(title, *user, *password);
  if (forms->Run(&form) != DialogFormState::Ok) return false;
  *user = form.fields[0].text;
  *password = form.fields[1].text;
  return true;
}

bool SDL2_FileDialog(const DialogFileRequest& request, std::string* path) {
  const DialogWindowForms* forms = WindowForms();
  if (forms == nullptr) return Dialog_DummyBackend()->FileDialog(request, path);
  DialogForm form = DialogForm_File(request);
  if (forms->Run(&form) != DialogFormState::Ok) return false;
  std::string chosen = DialogForm_FilePath(form);
  if (chosen.empty()) return false;
  *path = chosen;
  return true;
}

// The typed name is kept however the player closes the form, as long as a row was being named;
// a form the game's end took down gives nothing.
bool SDL2_Highscore(const DialogHighscoreForm& table, std::string* typed) {
  const DialogWindowForms* forms = WindowForms();
  if (forms == nullptr) return Dialog_DummyBackend()->Highscore(table, typed);
  DialogForm form = DialogForm_Highscore(table);
  if (forms->Run(&form) == DialogFormState::Stopped) return false;
  if (!form.fields.empty()) *typed = form.fields[0].text;
  return true;
}

const DialogBackend kSDL2Backend = {"sdl2",        SDL2_MessageBox, SDL2_ErrorForm,  SDL2_OpenFile,
                                    SDL2_Question, SDL2_InputText,  SDL2_Login,      SDL2_FileDialog,
                                    SDL2_Highscore};

}  // namespace

const DialogBackend* Dialog_SDL2Backend() { return &kSDL2Backend; }
