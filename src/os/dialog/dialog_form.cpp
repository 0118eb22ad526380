// The in-window forms' contents and key handling (see dialog_form.h).
#include "os/dialog/dialog_form.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/utf8_codec.h"

namespace {

// Null until a set of window forms is registered; the modeless calls at the end of the file check
// for that.
std::atomic<const DialogWindowForms*> g_windowForms{nullptr};

// Building a std::string from a null pointer is undefined, so texts from callers pass through here
// first.
const char* Or(const char* s) { return s != nullptr ? s : ""; }

// Writes one code point as one to four bytes, six bits in each continuation byte: 0x20AC becomes
// E2 82 AC. It does no checking itself; DialogForm_Handle drops surrogates and values above
// 0x10FFFF before calling it.
void AppendUtf8(std::string* s, uint32_t c) {
  if (c < 0x80) {
    s->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s->push_back(static_cast<char>(0xC0 | (c >> 6)));
    s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s->push_back(static_cast<char>(0xE0 | (c >> 12)));
    s->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s->push_back(static_cast<char>(0xF0 | (c >> 18)));
    s->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Removes the last UTF-8 character (its lead byte and continuation bytes).
void EraseLastCharacter(std::string* s) {
  while (!s->empty()) {
    unsigned char last = static_cast<unsigned char>(s->back());
    s->pop_back();
    // Bytes go from the end until one that is not a continuation byte has been removed: for "é"
    // (C3 A9) first A9, then C3, and the loop stops.
    if ((last & 0xC0) != 0x80) break;
  }
}

// Null when nothing has the focus (-1) or the form has no such field, so callers test the result.
// The pointer goes stale when `fields` grows.
DialogFormField* FocusedField(DialogForm* form) {
  if (form->focus < 0 || form->focus >= static_cast<int>(form->fields.size())) return nullptr;
  return &form->fields[static_cast<size_t>(form->focus)];
}

// Moves the list's selection by `delta` rows, keeping it in view; a file dialog copies the chosen
// name into its name field.
// The highscore table's marked row is the one being named: keys never move it.
void MoveSelection(DialogForm* form, int delta) {
  if (form->kind != DialogFormKind::File) return;
  int count = static_cast<int>(form->items.size());
  if (count == 0) return;
  // With nothing selected, a move down starts at the first row and a move up at the last, however
  // large `delta` is.
  int at = form->selected < 0 ? (delta > 0 ? 0 : count - 1) : form->selected + delta;
  form->selected = std::clamp(at, 0, count - 1);
  int rows = std::max(1, form->visibleRows);
  if (form->selected < form->firstVisible) form->firstVisible = form->selected;
  // Scrolls just far enough to make the chosen row the last one in view: with 5 rows from row 0,
  // choosing row 5 makes `firstVisible` 1.
  if (form->selected >= form->firstVisible + rows) form->firstVisible = form->selected - rows + 1;
  if (form->kind == DialogFormKind::File && !form->fields.empty()) {
    form->fields[0].text = form->items[static_cast<size_t>(form->selected)];
    form->fields[0].selected = false;
  }
}

bool HasList(const DialogForm* form) {
  return form->kind == DialogFormKind::File || form->kind == DialogFormKind::Highscore;
}

// Scrolls a prompt longer than the rows it is shown in; the lines down to the last one shown are
// found first.
void ScrollPrompt(DialogForm* form, int delta) {
  int rows = std::max(1, form->promptRows);
  // Added up in 64 bits, so a large step cannot overflow before it is clamped.
  int64_t wanted = static_cast<int64_t>(form->promptFirst) + delta;
  if (delta > 0) DialogForm_FindPromptLines(form, static_cast<size_t>(std::max<int64_t>(0, wanted + rows)));
  int64_t last = std::max<int64_t>(0, static_cast<int64_t>(form->promptLines.size()) - rows);
  form->promptFirst = static_cast<int>(std::clamp<int64_t>(wanted, 0, last));
}

// The bytes of the character whose lead byte is at `at`, by the lead-byte rule of the text
// drawing's decoder (base/utf8_codec.h); a zero or a line break stops it as the end of the text
// does, since a line drawn ends there.
size_t SequenceBytes(std::string_view text, size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  // A byte from 0x80 up is taken as a lead byte even when it is a stray continuation byte: E2
  // gives 3, C3 gives 2. The loop below then shortens a sequence that the text cuts off.
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : (lead & 0x20) == 0 ? 2 : 3;
  size_t n = 1;
  while (n < length && at + n < text.size() && text[at + n] != '\0' && text[at + n] != '\r' && text[at + n] != '\n')
    ++n;
  return n;
}

uint32_t CodeAt(std::string_view text, size_t at, size_t bytes) {
  // The view need not end in a zero, so the bytes (four at most) are copied into a zeroed buffer
  // of five, which leaves the decoder a terminator to meet.
  char one[5] = {};
  text.copy(one, bytes, at);
  const char* p = one;
  return UTF8_DecodeChar(&p);
}

// Finds the lines again from the prompt's start.
void RestartPrompt(DialogForm* form) {
  form->promptLines.clear();
  form->promptFirst = 0;
  form->promptNext = 0;
  size_t size = DialogForm_Prompt(*form).size();
  // An empty prompt is done with no lines at all, so it takes up no rows.
  form->promptDone = size == 0;
  // A short prompt is broken into lines at once. A longer one waits, and its lines are found as
  // far as drawing or scrolling asks for them.
  if (size <= kDialogFormPromptAtOnce) DialogForm_FindPromptLines(form, SIZE_MAX);
}

// The files of the folder that the filter in use lets through.
void ListFiles(DialogForm* form) {
  std::string patterns;
  // With no filter in use `patterns` stays empty, which DialogForm_Matches takes as "every name".
  if (form->filter >= 0 && form->filter < static_cast<int>(form->filters.size()))
    patterns = form->filters[static_cast<size_t>(form->filter)].patterns;
  form->items.clear();
  for (std::string& name : Dialog_ListFiles(form->directory.c_str(), 4096))
    if (DialogForm_Matches(name, patterns)) form->items.push_back(std::move(name));
  // The old selection was an index into the list just replaced.
  form->selected = -1;
  form->firstVisible = 0;
  std::string where = form->directory.empty() ? "." : form->directory;
  if (form->filters.empty()) {
    DialogForm_SetPrompt(form, "Files in " + where);
  } else {
    const DialogFormFilter& f = form->filters[static_cast<size_t>(form->filter)];
    DialogForm_SetPrompt(form, f.name + " (" + f.patterns + ") in " + where);
  }
}

void NextFilter(DialogForm* form, int delta) {
  int count = static_cast<int>(form->filters.size());
  // With fewer than two filters there is nothing to switch to, and returning here keeps the
  // selection that a new listing would drop.
  if (form->kind != DialogFormKind::File || count < 2) return;
  // Wraps both ways. In C++ the remainder of a negative number is negative, hence the added
  // `count`: from filter 0 of 3, a step of -1 gives (-1 + 3) % 3 = 2.
  form->filter = ((form->filter + delta) % count + count) % count;
  ListFiles(form);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// OK of a file dialog: answers only with a path that obeys the dialog's rules; otherwise the
// form stays open with a note saying why.
DialogFormState FileOk(DialogForm* form) {
  // The checks run on the full path, with the folder and default extension already added, so the
  // notes name the file that would really be used.
  std::string path = DialogForm_FilePath(*form);
  if (path.empty()) {
    form->note = "Type or choose a file name.";
    return DialogFormState::Open;
  }
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    form->note = path + " is a folder.";
    return DialogFormState::Open;
  }
  if (!form->save) {
    // Opening needs only a path that exists and is not a folder.
    if (exists) return DialogFormState::Ok;
    form->note = "File not found: " + path;
    return DialogFormState::Open;
  }
  size_t slash = path.rfind('/');
  // The folder part: "a.txt" gives ".", "/a.txt" gives "/", and "/tmp/x/a.txt" gives "/tmp/x".
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (!IsDirectory(folder)) {
    form->note = "Folder not found: " + folder;
    return DialogFormState::Open;
  }
  // Replacing a file takes two presses of OK: the first sets `confirming` and asks, the second
  // finds it set and answers. A new file is accepted at once.
  if (!exists || form->confirming) return DialogFormState::Ok;
  form->confirming = true;
  form->note = path + " already exists. Replace it? Enter: Yes   Esc: No";
  return DialogFormState::Open;
}

DialogFormState PressOk(DialogForm* form) {
  // An empty label means the form has no OK button, so Enter does what the cancel button does, as
  // on an error form that may not be ignored.
  if (form->okLabel.empty()) return DialogFormState::Cancel;
  if (form->kind == DialogFormKind::File) return FileOk(form);
  return DialogFormState::Ok;
}

DialogFormState PressCancel(DialogForm* form) {
  if (form->confirming) {  // "No" to replacing: back to choosing
    form->confirming = false;
    form->note.clear();
    return DialogFormState::Open;
  }
  // A form with no cancel button, such as the message box, can only be acknowledged, so Esc counts
  // as OK there.
  return form->cancelLabel.empty() ? DialogFormState::Ok : DialogFormState::Cancel;
}

void PressAction(DialogForm* form, int index) {
  if (index < 0 || index >= static_cast<int>(form->actions.size())) return;
  // The index is left for the caller to read after the event. Copy is not carried out here; only
  // Clear changes the form.
  form->actionPressed = index;
  if (form->actions[static_cast<size_t>(index)].action != DialogFormAction::Clear) return;
  // The text goes; its area stays as large as it was, showing " ".
  const int shown = DialogForm_PromptRowsShown(*form);
  DialogForm_SetPrompt(form, " ");
  // `shown` was read before the prompt changed, because DialogForm_SetPrompt finds the lines anew
  // and would leave one row. Taking the larger value keeps a second Clear from shrinking the area.
  form->promptKeptRows = std::max(form->promptKeptRows, shown);
}

// A change of the typed name takes back a question or note about the previous one.
void NameChanged(DialogForm* form) {
  form->confirming = false;
  form->note.clear();
}

// Only Enter and Escape can end the form. Every other key changes it in place and leaves it open.
DialogFormState HandleKey(DialogForm* form, uint32_t key) {
  int page = std::max(1, form->visibleRows);
  bool list = HasList(form);
  switch (key) {
    case kFormKeyEnter:
      return PressOk(form);
    case kFormKeyEscape:
      return PressCancel(form);
    case kFormKeyBackspace:
      if (DialogFormField* f = FocusedField(form)) {
        // A selected text goes as a whole, otherwise just the last character.
        if (f->selected)
          f->text.clear();
        else
          EraseLastCharacter(&f->text);
        f->selected = false;
        NameChanged(form);
      }
      break;
    case kFormKeySelectAll:
      // An empty field is never marked as selected.
      if (DialogFormField* f = FocusedField(form)) f->selected = !f->text.empty();
      break;
    case kFormKeyTab:
      if (!form->fields.empty()) form->focus = (form->focus + 1) % static_cast<int>(form->fields.size());
      break;
    case kFormKeyUp:
      // The arrows have three uses: they pick the field on a login form, move through a list, or
      // scroll the prompt. A highscore form counts as having a list, but MoveSelection ignores it,
      // so the arrows do nothing there.
      if (form->kind == DialogFormKind::Login && !form->fields.empty())
        form->focus = 0;
      else if (list)
        MoveSelection(form, -1);
      else
        ScrollPrompt(form, -1);
      break;
    case kFormKeyDown:
      if (form->kind == DialogFormKind::Login && form->fields.size() > 1)
        form->focus = 1;
      else if (list)
        MoveSelection(form, 1);
      else
        ScrollPrompt(form, 1);
      break;
    case kFormKeyPageUp:
      if (list) MoveSelection(form, -page);
      else ScrollPrompt(form, -std::max(1, form->promptRows));
      break;
    case kFormKeyPageDown:
      if (list) MoveSelection(form, page);
      else ScrollPrompt(form, std::max(1, form->promptRows));
      break;
    case kFormKeyLeft:
    case kFormKeyRight:
      // The selection mark is dropped on any form, while NextFilter acts only on a file dialog
      // with several filters.
      if (DialogFormField* f = FocusedField(form)) f->selected = false;
      NextFilter(form, key == kFormKeyLeft ? -1 : 1);
      break;
    default:
      break;
  }
  return DialogFormState::Open;
}

}  // namespace

DialogFormState DialogForm_Handle(DialogForm* form, const DialogFormEvent& event) {
  // Reset on every event, so a value of 0 or more always belongs to the event just handled.
  form->actionPressed = -1;
  switch (event.kind) {
    case DialogFormEvent::Close:
      // Closing the window skips PressCancel: it cancels even while a replace question is open,
      // and even on a form without a cancel button.
      return DialogFormState::Cancel;
    case DialogFormEvent::Key:
      return HandleKey(form, event.code);
    case DialogFormEvent::Char:
      // Control characters arrive as keys; invalid code points are dropped.
      if (event.code < 0x20 || event.code == 0x7F || event.code > 0x10FFFF ||
          (event.code >= 0xD800 && event.code < 0xE000))
        break;
      if (DialogFormField* f = FocusedField(form)) {
        if (f->selected) f->text.clear();  // typing replaces the selected text
        f->selected = false;
        // Leaves room for the longest UTF-8 character, 4 bytes, whatever the size of this one.
        // Typing therefore cannot push a field past the limit; a character that comes too late is
        // dropped.
        if (f->text.size() + 4 <= kDialogFormFieldMax) AppendUtf8(&f->text, event.code);
        NameChanged(form);
      }
      break;
    case DialogFormEvent::Click:
      if (event.target == kFormHitOk) return PressOk(form);
      if (event.target == kFormHitCancel) return PressCancel(form);
      if (event.target == kFormHitFilter) {
        // Click targets count downwards from a base value, and rows of the list are 0 or more.
        // Actions are tested before fields because the field test, also a "less or equal", would
        // take them as well.
        NextFilter(form, 1);
      } else if (event.target <= kFormHitAction) {
        PressAction(form, kFormHitAction - event.target);
      } else if (event.target <= kFormHitField) {
        int field = kFormHitField - event.target;
        // Only the upper end needs a check: the target is at or below kFormHitField, so the index
        // cannot be negative.
        if (field < static_cast<int>(form->fields.size())) {
          form->focus = field;
          form->fields[static_cast<size_t>(field)].selected = false;  // the caret goes to the click
        }
      } else if (form->kind == DialogFormKind::File && event.target >= 0 &&
                 event.target < static_cast<int>(form->items.size())) {
        form->selected = event.target;
        // A step of 0 leaves the row as clicked, but brings it into view and copies its name into
        // the field.
        MoveSelection(form, 0);
        NameChanged(form);
      }
      break;
  }
  return DialogFormState::Open;
}

DialogForm DialogForm_Text(const char* title, const char* prompt, const char* defaultText) {
  DialogForm form;
  form.kind = DialogFormKind::Text;
  form.title = Or(title);
  DialogForm_SetPrompt(&form, Or(prompt));
  // A default text starts out selected, so the first character typed replaces it. An empty one has
  // nothing to select.
  form.fields.push_back({"", Or(defaultText), false, Or(defaultText)[0] != 0});
  form.hint = "Enter: OK   Esc: Cancel";
  return form;
}

DialogForm DialogForm_Login(const char* title, const std::string& user, const std::string& password) {
  DialogForm form;
  form.kind = DialogFormKind::Login;
  form.title = Or(title);
  form.fields.push_back({"User name", user, false, !user.empty()});
  // The third value marks the field as secret, which makes DialogForm_Shown give stars. A password
  // given in advance is not selected, so typing adds to it.
  form.fields.push_back({"Password", password, true});
  form.hint = "Tab: next field   Enter: OK   Esc: Cancel";
  return form;
}

// Tries the patterns between semicolons one by one and stops at the first match. Blanks before a
// pattern are ignored, so "*.txt; *.log" works as two patterns. Matching is case-sensitive.
bool DialogForm_Matches(const std::string& name, const std::string& patterns) {
  if (patterns.empty()) return true;
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(start, end - start);
    p.erase(0, p.find_first_not_of(' '));
    // "*.*" is taken as every file, since fnmatch would demand a dot and refuse "README". An empty
    // pattern between two semicolons matches nothing.
    if (p == "*.*" || p == "*" || (!p.empty() && fnmatch(p.c_str(), name.c_str(), 0) == 0)) return true;
    start = end + 1;
  }
  return false;
}

// Reads the text in pairs, name then patterns. For "Text|*.txt|All|*.*" the first round ends at
// the bar at 10 and continues at 11. Without any bar there are no filters, and the dialog lists
// all files.
std::vector<DialogFormFilter> DialogForm_ParseFilters(const std::string& filter) {
  std::vector<DialogFormFilter> filters;
  if (filter.find('|') == std::string::npos) return filters;
  size_t at = 0;
  while (at < filter.size()) {
    size_t bar = filter.find('|', at);
    std::string name = filter.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    std::string patterns;
    if (bar != std::string::npos) {
      size_t next = filter.find('|', bar + 1);
      patterns = filter.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
      at = next == std::string::npos ? filter.size() : next + 1;
    } else {
      at = filter.size();
    }
    // A name without a pattern, as the last one in "A|*.a|B", lets every file through.
    if (patterns.empty()) patterns.assign(1, '*');
    filters.push_back({name, patterns});
  }
  return filters;
}

// Takes what follows the first dot after the first bar, up to the next ";" or "|": "Text
// files|*.txt;*.log" gives "txt".
std::string DialogForm_DefaultExtension(const std::string& filter) {
  size_t bar = filter.find('|');
  if (bar == std::string::npos) return "";
  size_t dot = filter.find('.', bar + 1);
  if (dot == std::string::npos) return "";
  size_t end = filter.find_first_of(";|", dot + 1);
  std::string ext = filter.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  // A wildcard is no extension to add to a name, so "All|*.*" gives none.
  if (ext.empty() || ext.find_first_of("*?/ ") != std::string::npos) return "";
  return ext;
}

DialogForm DialogForm_File(const DialogFileRequest& request) {
  DialogForm form;
  form.kind = DialogFormKind::File;
  form.save = request.save;
  form.title = Or(request.title);
  if (form.title.empty()) form.title = request.save ? "Save file" : "Open file";
  form.directory = Or(request.directory);
  // The filter is "name|pattern|name|pattern..."; the first pair is in use at first.
  form.filters = DialogForm_ParseFilters(Or(request.filter));
  if (request.save) form.defaultExtension = DialogForm_DefaultExtension(Or(request.filter));
  // Needs the folder and the filters set above: it reads both to fill the list and the prompt.
  ListFiles(&form);
  form.fields.push_back({"File name", Or(request.fileName), false, Or(request.fileName)[0] != 0});
  form.hint = form.filters.size() > 1 ? "Up/Down: choose   Left/Right: type   Enter: OK   Esc: Cancel"
                                      : "Up/Down: choose   Enter: OK   Esc: Cancel";
  if (request.save) form.okLabel = "Save";
  return form;
}

DialogForm DialogForm_Highscore(const DialogHighscoreForm& table) {
  DialogForm form;
  form.kind = DialogFormKind::Highscore;
  form.title = Or(table.caption);
  for (int i = 0; i < 10; ++i) {
    // A row with a null or empty name shows the `nobody` text instead.
    const char* name = table.names[i] != nullptr && table.names[i][0] != 0 ? table.names[i] : Or(table.nobody);
    char line[64];
    // The width of 2 lines up " 1." with "10.".
    std::snprintf(line, sizeof line, "%2d.", i + 1);
    form.items.push_back(std::string(line) + " " + name + "  " + std::to_string(table.scores[i]));
  }
  // A row number outside 0 to 9 counts as none. The form then has no field, and a focus of -1
  // makes typed characters go nowhere.
  form.selected = table.naming >= 0 && table.naming < 10 ? table.naming : -1;
  if (form.selected >= 0) {
    form.fields.push_back({"Your name", "", false});
  } else {
    form.focus = -1;
  }
  form.hint = table.closeHint != nullptr && table.closeHint[0] != 0 ? table.closeHint : "Enter: close";
  return form;
}

namespace {

// A form of text and buttons only, nothing to type into.
DialogForm TextOnly(DialogFormKind kind, const char* title, const char* text) {
  DialogForm form;
  form.kind = kind;
  form.title = Or(title);
  DialogForm_SetPrompt(&form, Or(text));
  form.focus = -1;
  return form;
}

}  // namespace

DialogForm DialogForm_Message(const char* title, const char* text) {
  DialogForm form = TextOnly(DialogFormKind::Message, title, text);
  // Without a cancel label both Enter and Esc answer Ok; only closing the window gives Cancel.
  form.cancelLabel.clear();
  form.hint = "Enter: OK";
  return form;
}

DialogForm DialogForm_Question(const char* title, const char* text) {
  DialogForm form = TextOnly(DialogFormKind::Question, title, text);
  form.okLabel = "Yes";
  form.cancelLabel = "No";
  form.hint = "Enter: Yes   Esc: No";
  return form;
}

DialogForm DialogForm_Error(const char* title, const char* text, bool ignoreAllowed) {
  DialogForm form = TextOnly(DialogFormKind::Error, title, text);
  // An empty label takes the OK button away, so that Enter and Esc both mean Abort when ignoring
  // is not allowed.
  form.okLabel = ignoreAllowed ? "Ignore" : "";
  form.cancelLabel = "Abort";
  // The order fixes the numbers reported in `actionPressed`: Copy is 0, Clear is 1.
  form.actions = {{"Copy", DialogFormAction::Copy}, {"Clear", DialogFormAction::Clear}};
  form.hint = ignoreAllowed ? "Enter: Ignore   Esc: Abort   Up/Down: scroll" : "Esc: Abort   Up/Down: scroll";
  return form;
}

int DialogForm_PromptRowsShown(const DialogForm& form) {
  const int lines = static_cast<int>(form.promptLines.size());
  if (lines == 0) return 0;
  const int fit = std::max(1, form.promptRows);
  const int first = std::clamp(form.promptFirst, 0, lines - 1);
  return std::max(std::min(lines - first, fit), std::min(form.promptKeptRows, fit));
}

void DialogForm_SetPrompt(DialogForm* form, std::string prompt) {
  form->prompt = std::move(prompt);  // a long text is copied once only
  // The form owns its text now, so a pointer lent earlier must go: DialogForm_Prompt prefers a
  // lent text to its own.
  form->promptLent = nullptr;
  form->promptLentSize = 0;
  RestartPrompt(form);
}

// Borrows the text without copying it. The caller's memory must stay valid and unchanged until the
// prompt is set anew or DialogForm_KeepPrompt takes a copy.
void DialogForm_LendPrompt(DialogForm* form, const char* text) {
  form->prompt.clear();
  form->promptLent = text != nullptr ? text : "";
  form->promptLentSize = std::strlen(form->promptLent);
  RestartPrompt(form);
}

void DialogForm_KeepPrompt(DialogForm* form) {
  if (form->promptLent == nullptr) return;
  // The bytes stay the same and `promptNext` is an offset, so the lines already found and the
  // scroll position still hold.
  form->prompt.assign(form->promptLent, form->promptLentSize);
  form->promptLent = nullptr;
  form->promptLentSize = 0;
}

// The view points into the lent text or the form's own string, and goes stale when the prompt
// changes.
std::string_view DialogForm_Prompt(const DialogForm& form) {
  if (form.promptLent != nullptr) return {form.promptLent, form.promptLentSize};
  return form.prompt;
}

void DialogForm_MeasurePrompt(DialogForm* form, const DialogFormMeasure& measure) {
  form->promptMeasure = measure;
  // A new width or font moves the line breaks, so the lines found with the old measure are dropped
  // and the view returns to the top.
  RestartPrompt(form);
}

// Goes on from where the last call stopped, so each line is found once. The result may be less
// than `count` when the text ends first; SIZE_MAX asks for all lines.
size_t DialogForm_FindPromptLines(DialogForm* form, size_t count) {
  while (!form->promptDone && form->promptLines.size() < count) {
    form->promptLines.push_back(DialogForm_NextLine(DialogForm_Prompt(*form), &form->promptNext, form->promptMeasure));
    if (form->promptNext == std::string::npos) form->promptDone = true;
  }
  return form->promptLines.size();
}

// Returns the line that starts at `*at` and moves `*at` to the start of the next one, or to npos
// after the last. Callers repeat until they see npos.
std::string DialogForm_NextLine(std::string_view text, size_t* at, const DialogFormMeasure& measure) {
  const size_t start = *at, n = text.size();
  // A start equal to the size is still a line: a text ending in a line break has an empty last
  // line.
  if (start > n) {  // npos too
    *at = std::string::npos;
    return "";
  }
  size_t pos = start;
  size_t blank = std::string::npos;  // the last blank after the line's start
  int64_t width = 0;                 // of the characters from the start to pos
  size_t characters = 0;
  auto cut = [&](size_t end, size_t next) {
    *at = next;
    return std::string(text.substr(start, end - start));
  };
  while (pos < n && text[pos] != '\r' && text[pos] != '\n') {
    // A stop asked for ends the finding here: the form is about to close.
    if ((characters & 255) == 255 && measure.stop != nullptr && measure.stop()) return cut(pos, std::string::npos);
    size_t bytes = SequenceBytes(text, pos);
    uint32_t code = CodeAt(text, pos, bytes);
    // A character that decodes to a line break or a zero (a zero byte, an overlong form) would end
    // the line drawn: it ends the line as a break does.
    if (code == '\r' || code == '\n' || code == 0) return cut(pos, pos + bytes);
    int32_t advance = measure.advance != nullptr ? measure.advance(code) : 0;
    // A line is full at the character limit or when the next character would pass the width. The
    // first character is exempt from the width test, so even a box narrower than one character
    // moves forward instead of returning empty lines for ever.
    bool full = characters >= kDialogFormLineCharacters ||
                (measure.advance != nullptr && pos > start && static_cast<float>(width + advance) > measure.width);
    if (full) {
      // A blank that no longer fits is itself the best place to cut: where five letters fill the
      // width, "hello world" gives "hello", and the next line starts at "world".
      if (text[pos] == ' ') blank = pos;
      // After the last blank, which is left out; else before this character.
      return blank != std::string::npos ? cut(blank, blank + 1) : cut(pos, pos);
    }
    // A blank at the very start is not remembered, as cutting there would give an empty line.
    if (text[pos] == ' ' && pos > start) blank = pos;
    width += advance;
    pos += bytes;
    ++characters;
  }
  if (pos >= n) return cut(pos, std::string::npos);
  // "\r\n" is one break, so both bytes are passed over together.
  size_t next = pos + (text[pos] == '\r' && pos + 1 < n && text[pos + 1] == '\n' ? 2 : 1);
  return cut(pos, next);
}

// A secret field shows one star per character, not per byte, so "é" shows a single star.
std::string DialogForm_Shown(const DialogFormField& field) {
  if (!field.secret) return field.text;
  size_t characters = 0;
  for (unsigned char c : field.text)
    if ((c & 0xC0) != 0x80) ++characters;
  return std::string(characters, '*');
}

std::string DialogForm_FilePath(const DialogForm& form) {
  if (form.fields.empty() || form.fields[0].text.empty()) return "";
  std::string name = form.fields[0].text;
  if (form.save && !form.defaultExtension.empty()) {
    size_t slash = name.rfind('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    // Only the part after the last slash decides: with "txt", "my.dir/notes" becomes
    // "my.dir/notes.txt", while "notes.old" stays. A name ending in a slash gets nothing added.
    if (!last.empty() && last.find('.') == std::string::npos) name += "." + form.defaultExtension;
  }
  return Dialog_JoinPath(form.directory, name);
}

// Keeps the pointer only, so the table must live as long as it is registered. Null takes the forms
// away again.
void Dialog_SetWindowForms(const DialogWindowForms* forms) { g_windowForms.store(forms); }

const DialogWindowForms* Dialog_WindowForms() { return g_windowForms.load(); }

bool Dialog_OpenModeless(const DialogForm& form, DialogFormDone done, void* user) {
  if (Dialog_CurrentBackend() != Dialog_SDL2Backend()) return false;
  const DialogWindowForms* forms = g_windowForms.load();
  // False means that no form was opened. `Ready` is called without a null check, so a table that
  // has `Open` must fill it in too.
  if (forms == nullptr || forms->Open == nullptr || !forms->Ready()) return false;
  return forms->Open(form, done, user);
}

void Dialog_CloseModeless(void* user) {
  const DialogWindowForms* forms = g_windowForms.load();
  // Unlike opening, this does not ask which back end is in use, so a form can still be closed
  // after the choice has changed.
  if (forms != nullptr && forms->Close != nullptr) forms->Close(user);
}
