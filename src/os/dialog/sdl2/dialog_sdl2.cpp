// Dialogs as SDL message boxes. No owner window: the boxes stay usable while the game window
// is busy or gone. When SDL cannot show a box the headless answer is given instead. The forms
// SDL has no box for are drawn in the game window.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "os/dialog/dialog.h"
#include "os/dialog/dialog_form.h"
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
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    g_pDebugConsole->Output("Question [%s]: %s\n", title, text);
    return false;
  }
  return pressed == kButtonYes;
}

// Text, login, file and highscore forms have no SDL counterpart: they are drawn in the game
// window (dialog_form.h) once one is there to draw in, else the headless back end answers.
const DialogWindowForms* WindowForms() {
  const DialogWindowForms* forms = Dialog_WindowForms();
  return forms != nullptr && forms->Ready() ? forms : nullptr;
}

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

// The typed name is kept however the form closes, as long as a row was being named.
void SDL2_Highscore(const DialogHighscoreForm& table, std::string* typed) {
  const DialogWindowForms* forms = WindowForms();
  if (forms == nullptr) return Dialog_DummyBackend()->Highscore(table, typed);
  DialogForm form = DialogForm_Highscore(table);
  forms->Run(&form);
  if (!form.fields.empty()) *typed = form.fields[0].text;
}

const DialogBackend kSDL2Backend = {"sdl2",        SDL2_MessageBox, SDL2_ErrorForm,  SDL2_OpenFile,
                                    SDL2_Question, SDL2_InputText,  SDL2_Login,      SDL2_FileDialog,
                                    SDL2_Highscore};

}  // namespace

const DialogBackend* Dialog_SDL2Backend() { return &kSDL2Backend; }
