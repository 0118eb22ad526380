// Dialogs with a real display. Once a game window is there, every dialog is a form drawn in it
// (dialog_form.h): such a form ends with the game when the window's close button is pressed or a
// stop signal arrives, where SDL's box (a process of its own on X11, deaf to both) would stay on
// screen. Before the game window exists (the open-file dialog of the start-up, an error while
// loading) SDL's message boxes ask; when SDL cannot show one (no fonts, no window manager it can
// use) the reason goes to standard error and the headless answer is given.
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
// may ask many times) and answers false, so the caller gives the headless answer instead.
bool ShowBox(const SDL_MessageBoxData& data, int* pressed, const char* what) {
  if (SDL_ShowMessageBox(&data, pressed) == 0) return true;
  static std::string lastReason;
  std::string reason = std::string(what) + ": " + SDL_GetError();
  if (reason != lastReason) {
    std::fprintf(stderr, "The %s box could not be shown (%s); the headless answer is given\n", what,
                 SDL_GetError());
    lastReason = reason;
  }
  return false;
}

// SDL's box grows with its text and cannot scroll: the text is wrapped and cut to what fits a
// small screen in the box's font (about 7 by 15 pixels a character); Copy still takes it whole.
constexpr size_t kBoxColumns = 100, kBoxLines = 36;
std::string BoxText(const char* text) { return Dialog_WrapForBox(text, kBoxColumns, kBoxLines); }

// Runs a form in the game window (the caller saw that there is one). The message, question and
// error forms read their text where the caller holds it (DialogForm_LendPrompt): a long one is
// not copied before the form shows.
DialogFormState RunInWindow(DialogForm* form) { return WindowForms()->Run(form); }

DialogAnswer SDL2_MessageBox(const char* text, const char* title) {
  if (WindowForms() != nullptr) {
    DialogForm form = DialogForm_Message(title, "");
    DialogForm_LendPrompt(&form, text);
    RunInWindow(&form);
    return DialogAnswer::Ok;
  }
  SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonOk,
       "OK"}};
  std::string shown = BoxText(text);
  SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, nullptr, title, shown.c_str(), 1, buttons, nullptr};
  int pressed = 0;
  if (ShowBox(data, &pressed, "message")) return DialogAnswer::Ok;
  return Dialog_DummyBackend()->MessageBox(text, title);
}

// The error form in the game window, or as a box: Copy and Clear show the box again after doing
// their work, since a box closes on any button. The form of an error that aborts anyway (a fatal
// one, or under the option that makes every error abort) offers Abort alone and still waits for
// it (Escape, Enter or the close button), so that the report can be read before the game ends.
DialogAnswer SDL2_ErrorForm(const char* text, const char* title, bool ignoreAllowed) {
  if (WindowForms() != nullptr) {
    DialogForm form = DialogForm_Error(title, "", ignoreAllowed);
    DialogForm_LendPrompt(&form, text);
    const bool ignored = RunInWindow(&form) == DialogFormState::Ok;
    return ignoreAllowed && ignored ? DialogAnswer::Ignore : DialogAnswer::Abort;
  }
  std::string shown = text;
  for (;;) {
    SDL_MessageBoxButtonData buttons[] = {
        {0u, kButtonCopy, "Copy"},
        {0u, kButtonClear, "Clear"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT |
             (ignoreAllowed ? 0u : static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT)),
         kButtonAbort, "Abort"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kButtonIgnore, "Ignore"}};
    std::string boxText = BoxText(shown.c_str());
    SDL_MessageBoxData data = {SDL_MESSAGEBOX_ERROR, nullptr, title, boxText.c_str(), ignoreAllowed ? 4 : 3,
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
  return Dialog_DummyBackend()->ErrorForm(shown.c_str(), title, ignoreAllowed);
}

// SDL has no file chooser: the files of the directory are offered as the buttons of a message
// box, game data files first, a page at a time ("More..." turns to the next page while there is
// one), with Cancel last.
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
    if (pressed == kButtonMore && page + 1 < pages.size()) {
      ++page;
      continue;
    }
    if (pressed < 0 || static_cast<size_t>(pressed) >= p.names.size()) break;
    chosen = &p.names[static_cast<size_t>(pressed)];
  }
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (chosen == nullptr) return false;
  *path = Dialog_JoinPath(directory, *chosen);
  return true;
}

enum QuestionButton { kButtonYes = 1, kButtonNo = 2 };

bool SDL2_Question(const char* text, const char* title) {
  if (WindowForms() != nullptr) {
    DialogForm form = DialogForm_Question(title, "");
    DialogForm_LendPrompt(&form, text);
    return RunInWindow(&form) == DialogFormState::Ok;
  }
  SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kButtonYes, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonNo, "No"}};
  std::string shown = BoxText(text);
  SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, nullptr, title, shown.c_str(), 2, buttons, nullptr};
  int pressed = kButtonNo;
  if (ShowBox(data, &pressed, "question")) return pressed == kButtonYes;
  return Dialog_DummyBackend()->Question(text, title);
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
