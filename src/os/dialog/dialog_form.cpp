// The in-window forms' contents and key handling (see dialog_form.h).
#include "os/dialog/dialog_form.h"

#include <fnmatch.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

std::atomic<const DialogWindowForms*> g_windowForms{nullptr};

const char* Or(const char* s) { return s != nullptr ? s : ""; }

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
    if ((last & 0xC0) != 0x80) break;
  }
}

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
  int at = form->selected < 0 ? (delta > 0 ? 0 : count - 1) : form->selected + delta;
  form->selected = std::clamp(at, 0, count - 1);
  int rows = std::max(1, form->visibleRows);
  if (form->selected < form->firstVisible) form->firstVisible = form->selected;
  if (form->selected >= form->firstVisible + rows) form->firstVisible = form->selected - rows + 1;
  if (form->kind == DialogFormKind::File && !form->fields.empty())
    form->fields[0].text = form->items[static_cast<size_t>(form->selected)];
}

DialogFormState HandleKey(DialogForm* form, uint32_t key) {
  int page = std::max(1, form->visibleRows);
  switch (key) {
    case kFormKeyEnter:
      return DialogFormState::Ok;
    case kFormKeyEscape:
      return DialogFormState::Cancel;
    case kFormKeyBackspace:
      if (DialogFormField* f = FocusedField(form)) EraseLastCharacter(&f->text);
      break;
    case kFormKeyTab:
      if (!form->fields.empty()) form->focus = (form->focus + 1) % static_cast<int>(form->fields.size());
      break;
    case kFormKeyUp:
      if (form->kind == DialogFormKind::Login && !form->fields.empty())
        form->focus = 0;
      else
        MoveSelection(form, -1);
      break;
    case kFormKeyDown:
      if (form->kind == DialogFormKind::Login && form->fields.size() > 1)
        form->focus = 1;
      else
        MoveSelection(form, 1);
      break;
    case kFormKeyPageUp:
      MoveSelection(form, -page);
      break;
    case kFormKeyPageDown:
      MoveSelection(form, page);
      break;
    default:
      break;
  }
  return DialogFormState::Open;
}

}  // namespace

DialogFormState DialogForm_Handle(DialogForm* form, const DialogFormEvent& event) {
  switch (event.kind) {
    case DialogFormEvent::Close:
      return DialogFormState::Cancel;
    case DialogFormEvent::Key:
      return HandleKey(form, event.code);
    case DialogFormEvent::Char:
      // Control characters arrive as keys; invalid code points are dropped.
      if (event.code < 0x20 || event.code == 0x7F || event.code > 0x10FFFF ||
          (event.code >= 0xD800 && event.code < 0xE000))
        break;
      if (DialogFormField* f = FocusedField(form)) {
        if (f->text.size() + 4 <= kDialogFormFieldMax) AppendUtf8(&f->text, event.code);
      }
      break;
    case DialogFormEvent::Click:
      if (event.target == kFormHitOk) return DialogFormState::Ok;
      if (event.target == kFormHitCancel) return DialogFormState::Cancel;
      if (event.target <= kFormHitField) {
        int field = kFormHitField - event.target;
        if (field < static_cast<int>(form->fields.size())) form->focus = field;
      } else if (form->kind == DialogFormKind::File && event.target >= 0 &&
                 event.target < static_cast<int>(form->items.size())) {
        form->selected = event.target;
        MoveSelection(form, 0);
      }
      break;
  }
  return DialogFormState::Open;
}

DialogForm DialogForm_Text(const char* title, const char* prompt, const char* defaultText) {
  DialogForm form;
  form.kind = DialogFormKind::Text;
  form.title = Or(title);
  form.prompt = Or(prompt);
  form.fields.push_back({"", Or(defaultText), false});
  form.hint = "Enter: OK   Esc: Cancel";
  return form;
}

DialogForm DialogForm_Login(const char* title, const std::string& user, const std::string& password) {
  DialogForm form;
  form.kind = DialogFormKind::Login;
  form.title = Or(title);
  form.fields.push_back({"User name", user, false});
  form.fields.push_back({"Password", password, true});
  form.hint = "Tab: next field   Enter: OK   Esc: Cancel";
  return form;
}

bool DialogForm_Matches(const std::string& name, const std::string& patterns) {
  if (patterns.empty()) return true;
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(start, end - start);
    p.erase(0, p.find_first_not_of(' '));
    if (p == "*.*" || p == "*" || (!p.empty() && fnmatch(p.c_str(), name.c_str(), 0) == 0)) return true;
    start = end + 1;
  }
  return false;
}

DialogForm DialogForm_File(const DialogFileRequest& request) {
  DialogForm form;
  form.kind = DialogFormKind::File;
  form.title = Or(request.title);
  if (form.title.empty()) form.title = request.save ? "Save file" : "Open file";
  form.directory = Or(request.directory);
  // The filter is "name|pattern|name|pattern..."; the first pair is the one in use.
  std::string filter = Or(request.filter);
  std::string patterns;
  size_t bar = filter.find('|');
  if (bar != std::string::npos) {
    size_t next = filter.find('|', bar + 1);
    patterns = filter.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
    form.prompt = filter.substr(0, bar) + " in " + (form.directory.empty() ? "." : form.directory);
  } else {
    form.prompt = std::string("Files in ") + (form.directory.empty() ? "." : form.directory);
  }
  for (std::string& name : Dialog_ListFiles(form.directory.c_str(), 4096))
    if (DialogForm_Matches(name, patterns)) form.items.push_back(std::move(name));
  form.fields.push_back({"File name", Or(request.fileName), false});
  form.hint = "Up/Down: choose   Enter: OK   Esc: Cancel";
  return form;
}

DialogForm DialogForm_Highscore(const DialogHighscoreForm& table) {
  DialogForm form;
  form.kind = DialogFormKind::Highscore;
  form.title = Or(table.caption);
  for (int i = 0; i < 10; ++i) {
    const char* name = table.names[i] != nullptr && table.names[i][0] != 0 ? table.names[i] : Or(table.nobody);
    char line[64];
    std::snprintf(line, sizeof line, "%2d.", i + 1);
    form.items.push_back(std::string(line) + " " + name + "  " + std::to_string(table.scores[i]));
  }
  form.selected = table.naming >= 0 && table.naming < 10 ? table.naming : -1;
  if (form.selected >= 0) {
    form.fields.push_back({"Your name", "", false});
  } else {
    form.focus = -1;
  }
  form.hint = table.closeHint != nullptr && table.closeHint[0] != 0 ? table.closeHint : "Enter: close";
  return form;
}

std::string DialogForm_Shown(const DialogFormField& field) {
  if (!field.secret) return field.text;
  size_t characters = 0;
  for (unsigned char c : field.text)
    if ((c & 0xC0) != 0x80) ++characters;
  return std::string(characters, '*');
}

std::string DialogForm_FilePath(const DialogForm& form) {
  if (form.fields.empty() || form.fields[0].text.empty()) return "";
  const std::string& name = form.fields[0].text;
  if (name[0] == '/' || form.directory.empty()) return name;
  std::string dir = form.directory;
  if (dir.back() != '/') dir += '/';
  return dir + name;
}

void Dialog_SetWindowForms(const DialogWindowForms* forms) { g_windowForms.store(forms); }

const DialogWindowForms* Dialog_WindowForms() { return g_windowForms.load(); }

bool Dialog_OpenModeless(const DialogForm& form, DialogFormDone done, void* user) {
  if (Dialog_CurrentBackend() != Dialog_SDL2Backend()) return false;
  const DialogWindowForms* forms = g_windowForms.load();
  if (forms == nullptr || forms->Open == nullptr || !forms->Ready()) return false;
  return forms->Open(form, done, user);
}

void Dialog_CloseModeless(void* user) {
  const DialogWindowForms* forms = g_windowForms.load();
  if (forms != nullptr && forms->Close != nullptr) forms->Close(user);
}
