// The forms the player draws in its own game window when a display is up: text input, login,
// open and save file dialogs, the highscore form, and the message, question and error forms
// (modeless for the asynchronous dialogs, and in place of SDL's boxes when SDL cannot show one).
// SDL offers message boxes only, so these forms are drawn by the graphics layer and fed the
// window's keys; this file holds what they are and how they answer keys, apart from any drawing,
// so that both can be tested on their own.
//
// A form has text fields (one has the focus and takes typed text), an optional list (the files
// of a file dialog, the rows of the highscore table), a prompt of one or more lines, and its
// buttons: OK and Cancel under the labels the form gives them (either may be absent), plus
// buttons that act without closing it (the error form's Copy and Clear). Enter presses OK (Cancel
// when there is no OK), Escape or closing the window Cancel (OK when there is no Cancel); Tab
// moves the focus; Up/Down/Page keys move the list's selection, or scroll a long prompt;
// Left/Right choose a file dialog's filter. A field's default text is selected when the form
// opens, so that typing replaces it; Ctrl+A selects the field's text again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/dialog/dialog.h"

struct DialogFormField {
  std::string label;
  std::string text;
  bool secret = false;  // shown as stars (passwords)
  // The whole text is selected, as a desktop input box selects its default when it opens: the
  // next character typed replaces it and Backspace clears it. The caret stands at the text's end
  // (the one place it stands); Left, Right or a click on the field end the selection there.
  bool selected = false;
};

enum class DialogFormKind { Text, Login, File, Highscore, Message, Question, Error };

// What a button beside OK and Cancel does; the form stays open.
enum class DialogFormAction {
  Copy,   // the prompt text onto the clipboard (done by whoever runs the form)
  Clear,  // the prompt text is forgotten; the form shows " "
};
struct DialogFormButton {
  std::string label;
  DialogFormAction action;
};

// One filter of a file dialog: its name and its patterns ("*.txt;*.ini").
struct DialogFormFilter {
  std::string name;
  std::string patterns;
};

// How the prompt's lines are measured, set by the window layer that draws the form: the advance
// of a character (a code point) in pixels, the widest a line may be, and whether to give up at
// once (the game is being stopped). Without `advance` lines end at line breaks only.
struct DialogFormMeasure {
  int32_t (*advance)(uint32_t code) = nullptr;
  float width = 0;
  bool (*stop)() = nullptr;
};

// A line holds at most this many characters, whatever their width (characters the font lacks
// measure nothing), so that no line drawn is longer.
constexpr size_t kDialogFormLineCharacters = 1024;
// A prompt of up to this many bytes is split into all its lines at once; a longer one only as far
// as its lines are shown, so that a form opens at once for any text.
constexpr size_t kDialogFormPromptAtOnce = 64 * 1024;

struct DialogForm {
  DialogFormKind kind = DialogFormKind::Text;
  std::string title;
  std::string prompt;  // the text shown above the fields, when the form holds it
  // Or the text lent by the caller of a modal form (DialogForm_LendPrompt): read where it is for
  // as long as the form runs, so that a long text is not copied; null when the form holds its own.
  const char* promptLent = nullptr;
  size_t promptLentSize = 0;
  std::vector<DialogFormField> fields;
  int focus = 0;                   // the field taking typed text (-1: none)
  std::vector<std::string> items;  // the list, when the form has one
  int selected = -1;               // the chosen item (-1: none)
  int firstVisible = 0;            // the list's scroll position
  int visibleRows = 10;            // how many items the list shows at once
  std::string hint;                // the line under the form ("Enter: OK   Esc: Cancel")
  std::string okLabel = "OK";          // "" : no OK button
  std::string cancelLabel = "Cancel";  // "" : no Cancel button
  std::vector<DialogFormButton> actions;  // buttons that act without closing (at most 2 shown)
  int actionPressed = -1;  // the action button pressed by the last event (-1: none); the runner
                           // performs Copy and sets this back to -1
  // The prompt as lines: split at its line breaks and, once the window layer has said how to
  // measure them (promptMeasure), wrapped to the panel's width. They are found from the start as
  // they are needed (DialogForm_FindPromptLines): `promptLines` holds those found so far, the
  // next starts at byte `promptNext`, and `promptDone` tells that every line was found. Also
  // the first line shown and how many fit (set by the window layer).
  std::vector<std::string> promptLines;
  size_t promptNext = 0;
  bool promptDone = true;
  DialogFormMeasure promptMeasure;
  int promptFirst = 0;
  int promptRows = 20;
  // The text's area keeps at least this many rows (as many as fit): the error form's Clear
  // empties the text and leaves the form as large as it was, its buttons where they were.
  int promptKeptRows = 0;
  std::string note;  // a warning (a file dialog's "file not found", "replace it?")
  std::vector<std::string> noteLines;  // the note wrapped to the panel's width (window layer)
  std::vector<std::string> hintLines;  // the hint wrapped to the panel's width (window layer)
  // File dialogs: the folder listed, the filters and the one in use, and the save rules.
  std::string directory;
  std::vector<DialogFormFilter> filters;
  int filter = 0;
  bool save = false;
  std::string defaultExtension;  // added to a saved name that has none
  bool confirming = false;       // a save is waiting for "replace the existing file?"
};

// What happened to a form: still open, answered OK, cancelled, or left unanswered because the
// game was asked to end (the window's close button, a stop signal) while it was open.
enum class DialogFormState { Open, Ok, Cancel, Stopped };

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
  kFormHitFilter = -4,    // a file dialog's filter line: the next filter
  kFormHitField = -100,   // kFormHitField - i: field i
  kFormHitAction = -200,  // kFormHitAction - i: action button i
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
  kFormKeyLeft,
  kFormKeyRight,
  kFormKeySelectAll,  // Ctrl+A: selects the focused field's text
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
// A message with one OK button.
DialogForm DialogForm_Message(const char* title, const char* text);
// A question answered Yes (Ok) or No (Cancel).
DialogForm DialogForm_Question(const char* title, const char* text);
// The error form: the text, Copy and Clear, Abort (Cancel) and, when allowed, Ignore (Ok).
DialogForm DialogForm_Error(const char* title, const char* text, bool ignoreAllowed);

// Sets the prompt and splits it into lines at its line breaks ("\r\n", "\n" or "\r"), measured
// as promptMeasure says; all of them for a prompt of up to kDialogFormPromptAtOnce bytes, else
// none yet. The scroll position goes back to the first line.
void DialogForm_SetPrompt(DialogForm* form, std::string prompt);
// Lends the form a text (zero-terminated) as its prompt, to be read where it is, and splits it as
// DialogForm_SetPrompt does: for a modal form, whose caller keeps the text while the form runs.
// Every copy of the form reads the same text; DialogForm_KeepPrompt gives one its own.
void DialogForm_LendPrompt(DialogForm* form, const char* text);
// Makes the form hold its own copy of a lent prompt (a form that outlives its caller's text).
void DialogForm_KeepPrompt(DialogForm* form);
// The prompt's text, held or lent; always followed by a zero.
std::string_view DialogForm_Prompt(const DialogForm& form);
// Says how the prompt's lines are measured and finds them anew (as DialogForm_SetPrompt does).
void DialogForm_MeasurePrompt(DialogForm* form, const DialogFormMeasure& measure);
// The rows of the prompt's area the form shows: its lines from the first shown, as many as fit
// (promptRows, one at least), and never fewer than promptKeptRows that fit; 0 for no prompt.
int DialogForm_PromptRowsShown(const DialogForm& form);
// Finds the prompt's lines until `count` are known or the text ends; gives the number known.
// Each character is measured about once however long a line is: the work grows with the text
// found, and never more is found than asked for.
size_t DialogForm_FindPromptLines(DialogForm* form, size_t count);
// One line of `text` from byte `*at`: up to the next line break, cut where the next character
// would make it wider than the measure's width (after the last blank when the line has one,
// which is then left out; else before that character, one character at least) or after
// kDialogFormLineCharacters characters. `*at` becomes the start of the next line, or
// std::string::npos after the last one. A text's lines are separated by its breaks: one ending in
// a break has an empty last line. When the measure's `stop` says so, the line ends where it
// got to and is the last.
std::string DialogForm_NextLine(std::string_view text, size_t* at, const DialogFormMeasure& measure);
// A file dialog's filters from the filter text "name|pattern|name|pattern..." (a trailing name
// without pattern matches every file); none when the text has no "|".
std::vector<DialogFormFilter> DialogForm_ParseFilters(const std::string& filter);
// The extension a save dialog adds: the text after the first "." behind the first "|" of the
// filter, up to the next ";" or "|" ('Text files|*.txt' gives "txt"); "" when it is none or a
// wildcard.
std::string DialogForm_DefaultExtension(const std::string& filter);

// The text a field shows: the text itself, or one star a character for a secret field.
std::string DialogForm_Shown(const DialogFormField& field);
// The answer of a file form answered OK: the directory joined with the name field, with the
// default extension added when saving a name without one; "" when the name is empty. Handle
// only answers OK when this path obeys the dialog's rules: an open dialog's file exists; a save
// dialog's folder exists, and an existing file was confirmed for replacing.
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
