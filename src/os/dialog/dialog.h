// Modal dialogs of the player: the message box (OK), the error form (Abort / Ignore), the
// open-file dialog that picks the game data file when none was given, and the forms a game
// opens: the yes/no question, text input with a default, the login form, open and save file
// dialogs with a filter, and the highscore form.
// One interface with two back ends: with a real display, the forms drawn in the game window
// (dialog_form.h), or SDL message boxes before that window exists; and a headless back end that
// logs the text on the debug console and answers at once, never blocking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class DialogAnswer { Ok, Abort, Ignore };

// A file dialog's question. The filter is "name|pattern|name|pattern..." ('Text files|*.txt').
struct DialogFileRequest {
  bool save = false;
  const char* filter = "";
  const char* fileName = "";
  const char* directory = "";
  const char* title = "";
};

// The highscore form: ten rows, best first; `naming` is the row whose name the player types
// (-1 when none).
struct DialogHighscoreForm {
  const char* caption = "";
  const char* names[10] = {};
  int32_t scores[10] = {};
  int naming = -1;
  const char* nobody = "<nobody>";
  const char* closeHint = "";
};

// The operations a back end fills in. Texts are UTF-8.
struct DialogBackend {
  const char* name;
  // Modal, top-most message box with one OK button. Answers Ok.
  DialogAnswer (*MessageBox)(const char* text, const char* title);
  // The error form: shows the error text; Abort always, Ignore only when `ignoreAllowed`, and
  // Copy (the text onto the clipboard) and Clear (the text shown as " "), which keep it open.
  DialogAnswer (*ErrorForm)(const char* text, const char* title, bool ignoreAllowed);
  // Lets the user pick one file of `directory` (all files). False when cancelled or when no
  // file can be chosen; *path then stays as it was.
  bool (*OpenFile)(const char* title, const char* directory, std::string* path);
  // The forms below may be null in a back end: the front doors then give the headless answer.
  // A yes/no question: true for Yes.
  bool (*Question)(const char* text, const char* title);
  // Text input prefilled with `defaultText`: true and *text set on OK, false on Cancel.
  bool (*InputText)(const char* title, const char* prompt, const char* defaultText, std::string* text);
  // The login form prefilled with the two texts: true and both set on OK.
  bool (*Login)(const char* title, std::string* user, std::string* password);
  // An open or save file dialog; true and *path set when a file was chosen.
  bool (*FileDialog)(const DialogFileRequest& request, std::string* path);
  // The highscore form; runs until closed, then gives the text typed for the place being named.
  // False when it was not answered: the game was asked to end (window closed, stop signal)
  // while it was open.
  bool (*Highscore)(const DialogHighscoreForm& form, std::string* typed);
};

// Back ends (each in its own folder).
const DialogBackend* Dialog_DummyBackend();
const DialogBackend* Dialog_SDL2Backend();

// The back end in use: the one forced by Dialog_SetBackend, else SDL2 when SDL video is
// initialised with a real driver (not "offscreen" or "dummy"), else the headless one.
const DialogBackend* Dialog_CurrentBackend();
// Forces a back end (tests, tools); null returns to the automatic choice.
void Dialog_SetBackend(const DialogBackend* backend);

// Front doors used by the rest of the player. Null texts are shown as empty.
DialogAnswer Dialog_MessageBox(const char* text, const char* title);
DialogAnswer Dialog_ErrorForm(const char* text, const char* title, bool ignoreAllowed);
// The open-file dialog. Unlike the other two it may run before the game window exists: it uses
// SDL when a display is there (starting SDL's video for the question), else the headless answer
// (cancel).
bool Dialog_OpenFile(const char* title, const char* directory, std::string* path);

// The message box of the start-up, which may come before the game window exists (a game file
// that cannot be loaded): like the open-file dialog it uses SDL when a display is there, starting
// SDL's video for the box and stopping it again; headless (or with the headless back end forced)
// it shows nothing, and the caller's own report stands alone.
void Dialog_StartupMessageBox(const char* text, const char* title);

// The game's forms (see DialogBackend). Each logs what it shows when headless.
bool Dialog_Question(const char* text, const char* title);
bool Dialog_InputText(const char* title, const char* prompt, const char* defaultText, std::string* text);
bool Dialog_Login(const char* title, std::string* user, std::string* password);
bool Dialog_FileDialog(const DialogFileRequest& request, std::string* path);
bool Dialog_Highscore(const DialogHighscoreForm& form, std::string* typed);

// A name chosen in `directory`: the name itself when it is absolute or the directory is empty,
// else the two joined by one "/".
std::string Dialog_JoinPath(const std::string& directory, const std::string& name);

// A text laid out for a box that cannot scroll: each line (split at "\r\n", "\n" or "\r")
// broken into pieces of at most `columns` characters, at a blank where there is one; at most
// `maxLines` lines, the last of which then says how many more there are.
std::string Dialog_WrapForBox(const std::string& text, size_t columns, size_t maxLines);

// The regular files of a directory as the open-file dialog offers them: names ending in ".win"
// first, then the others, each group in byte order; at most `limit` names.
std::vector<std::string> Dialog_ListFiles(const char* directory, size_t limit);

// One page of the open-file dialog, for back ends whose boxes hold few buttons: the names of
// the page, and whether a "More..." button leads to the next page (every page but the last has
// one). Every page leaves room for Cancel, so it holds at most `maxButtons` - 1 buttons.
struct DialogFilePage {
  std::vector<std::string> names;
  bool more = false;
};
// The files split into such pages; an empty list gives one empty page.
std::vector<DialogFilePage> Dialog_FilePages(const std::vector<std::string>& files, size_t maxButtons);
