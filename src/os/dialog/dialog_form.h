// The forms the player draws in its own game window when a display is up: text input, login,
// open and save file dialogs, and the highscore form. SDL offers message boxes only, so these
// forms are drawn by the graphics layer and fed the window's keys; this file holds what they are
// and how they answer keys, apart from any drawing, so that both can be tested on their own.
//
// A form has text fields (one has the focus and takes typed text), an optional list (the files
// of a file dialog, the rows of the highscore table) and OK/Cancel. Enter answers OK, Escape or
// closing the window Cancel; Tab moves the focus; Up/Down/Page keys move the list's selection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/dialog/dialog.h"

struct DialogFormField {
  std::string label;
  std::string text;
  bool secret = false;  // shown as stars (passwords)
};

enum class DialogFormKind { Text, Login, File, Highscore };

struct DialogForm {
  DialogFormKind kind = DialogFormKind::Text;
  std::string title;
  std::string prompt;
  std::vector<DialogFormField> fields;
  int focus = 0;                   // the field taking typed text (-1: none)
  std::vector<std::string> items;  // the list, when the form has one
  int selected = -1;               // the chosen item (-1: none)
  int firstVisible = 0;            // the list's scroll position
  int visibleRows = 10;            // how many items the list shows at once
  std::string hint;                // the line under the form ("Enter: OK   Esc: Cancel")
  // File dialogs: the folder listed, and whether the chosen item fills the name field.
  std::string directory;
};

// What happened to a form: still open, answered OK, or cancelled.
enum class DialogFormState { Open, Ok, Cancel };

// One input event a form reacts to. A click names what it hit (the painter knows where things
// are): an item of the list (0 and up), a field, or a button.
struct DialogFormEvent {
  enum Kind { Char, Key, Click, Close } kind = Key;
  uint32_t code = 0;   // Char: a Unicode code point; Key: one of DialogFormKey
  int32_t target = 0;  // Click: an item index, or one of DialogFormTarget
};

enum DialogFormTarget : int32_t {
  kFormHitNothing = -1,
  kFormHitOk = -2,
  kFormHitCancel = -3,
  kFormHitField = -100,  // kFormHitField - i: field i
};

enum DialogFormKey : uint32_t {
  kFormKeyEnter = 1,
  kFormKeyEscape,
  kFormKeyBackspace,
  kFormKeyTab,
  kFormKeyUp,
  kFormKeyDown,
  kFormKeyPageUp,
  kFormKeyPageDown,
};

// Longest text a field takes, in bytes; typing stops there.
constexpr size_t kDialogFormFieldMax = 1024;

// Applies one event to the form and tells whether it is still open.
DialogFormState DialogForm_Handle(DialogForm* form, const DialogFormEvent& event);

// The forms, filled from the questions of dialog.h.
DialogForm DialogForm_Text(const char* title, const char* prompt, const char* defaultText);
DialogForm DialogForm_Login(const char* title, const std::string& user, const std::string& password);
// Lists the files of the request's directory that match its filter.
DialogForm DialogForm_File(const DialogFileRequest& request);
DialogForm DialogForm_Highscore(const DialogHighscoreForm& form);

// The text a field shows: the text itself, or one star a character for a secret field.
std::string DialogForm_Shown(const DialogFormField& field);
// The answer of a file form answered OK: the directory joined with the name field; "" when the
// name is empty.
std::string DialogForm_FilePath(const DialogForm& form);
// Whether a file name matches a filter pattern list ("*.txt;*.ini"; "" and "*.*" match all).
bool DialogForm_Matches(const std::string& name, const std::string& patterns);

// What a modeless form calls when it is answered: the state (Ok or Cancel) and the form with
// what was typed. `user` is the value given when it opened.
using DialogFormDone = void (*)(DialogFormState state, const DialogForm& form, void* user);

// The in-window forms an upper layer installs (the graphics layer draws them). `Ready` tells
// whether a window is there to draw in. `Run` runs a form until answered (modal). `Open` shows a
// form over the game's frames while the game goes on, taking the window's keys and text, and
// calls `done` once answered; false when a modeless form is open already. `Close` takes down the
// modeless form opened with `user`, without an answer.
struct DialogWindowForms {
  bool (*Ready)();
  DialogFormState (*Run)(DialogForm* form);
  bool (*Open)(const DialogForm& form, DialogFormDone done, void* user);
  void (*Close)(void* user);
};
void Dialog_SetWindowForms(const DialogWindowForms* forms);
const DialogWindowForms* Dialog_WindowForms();

// Opens a modeless form in the game window when the dialogs in use are drawn there (a real
// display and a game window); false otherwise, and the caller shows the modal form instead.
bool Dialog_OpenModeless(const DialogForm& form, DialogFormDone done, void* user);
void Dialog_CloseModeless(void* user);
