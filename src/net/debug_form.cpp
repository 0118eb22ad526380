// The debug form's life and its view: made at the game's start in debug mode, refreshed every
// step, fed by the debug console, driven by its toolbar and keys, saved and closed at the end.
#include "net/debug_form.h"

#include <algorithm>

#include "base/console.h"
#include "base/ini_file.h"
#include "base/memory_manager.h"
#include "net/debugger.h"
#include "os/debugform/debugform_view.h"
#include "os/dialog/dialog.h"

namespace {

// The one form of the process, null before Debug_Form_Create and after Debug_Form_SaveAndClose.
// The console sink finds the form through it.
DebugForm* g_Form = nullptr;
// Opened with the form and kept open until Debug_Form_SaveAndClose, because the settings are read
// only at the first update and written at the end.
IniFile* g_Ini = nullptr;

// Fetched anew at each use; an entry such as AskInGame may be null and is tested before its call.
const DebugFormBackend* View() { return DebugForm_Backend(); }

// A question of the debug window, asked in the game window: the game window has the keyboard
// while it is up, the debug window has it back once it is answered.
bool Ask(const char* question, const char* caption, const std::string& initial, std::string* out) {
  const DebugFormBackend* view = View();
  if (view->AskInGame != nullptr) view->AskInGame(true);
  const bool answered = Dialog_InputText(caption, question, initial.c_str(), out);
  if (view->AskInGame != nullptr) view->AskInGame(false);
  return answered;
}

// Adds a watch, or with `change` replaces the selected one. Without a valid selection a change
// asks nothing, and a cancelled question leaves the list as it was.
void WatchPrompt(DebugForm* form, bool change) {
  int index = form->selected[DEBUG_PANE_WATCHES];
  if (change && (index < 0 || static_cast<size_t>(index) >= form->watches.size())) return;
  std::string text = change ? form->watches[static_cast<size_t>(index)] : "";
  if (!Ask("Please type in the expression", "Provide an expression", text, &text)) return;
  if (change) {
    // An empty answer keeps the old expression, so the list never gains an empty watch here;
    // AddWatch drops empty text in the same way.
    if (!text.empty()) form->watches[static_cast<size_t>(index)] = text;
  } else {
    form->AddWatch(text);
  }
  // Input is handled after the step's Refresh, so without this call the new expression would be
  // missing from the drawing that follows.
  form->RefreshWatches();
}

// Without a hook the game counts as running, so the toolbar offers Pause.
bool Paused() { return g_DebugFormHooks.paused != nullptr && g_DebugFormHooks.paused(); }

DebugFormPaneView Pane(const char* title, const std::vector<std::string>& lines, int scroll, int selected,
                       int reveal = -1) {
  DebugFormPaneView p;
  p.title = title;
  p.lines = lines;
  p.scroll = scroll;
  p.selected = selected;
  p.reveal = reveal;
  return p;
}

// One line per row: name "score" with value "10" becomes "score = 10".
std::vector<std::string> RowLines(const std::vector<DebugFormRow>& rows) {
  std::vector<std::string> lines;
  for (const DebugFormRow& r : rows) lines.push_back(r.name + " = " + r.value);
  return lines;
}

// Copies the model into what the view draws. The panes are pushed in the order of DebugFormPane,
// since Debug_Form_Update writes scroll positions back by the same index.
DebugFormFrame Frame(const DebugForm& f) {
  DebugFormFrame frame;
  frame.caption = "Debug";
  frame.toolbar.assign(kDebugFormButtons, kDebugFormButtons + DEBUG_BUTTON_COUNT);
  const bool paused = Paused();
  // Only the label changes. The button keeps its index, so Run arrives as DEBUG_BUTTON_PAUSE and
  // Command decides by the paused state which hook to call.
  if (paused) frame.toolbar[DEBUG_BUTTON_PAUSE] = kDebugFormRunLabel;
  frame.state = paused ? kDebugFormPausedLabel : kDebugFormRunningLabel;
  frame.stateAlert = paused;
  frame.header = f.titleLines;
  frame.panes.push_back(Pane("Watches", RowLines(f.watchRows), f.scroll[0], f.selected[0], f.caret[0]));
  frame.panes.push_back(Pane("Globals", RowLines(f.globals), f.scroll[1], f.selected[1], f.caret[1]));
  frame.panes.push_back(Pane("Instances", f.instances, f.scroll[2], f.selected[2], f.caret[2]));
  frame.panes.push_back(Pane("Messages", f.messages, f.scroll[3], f.selected[3], f.caret[3]));
  for (int i = 0; i < kLocalsWindows; ++i) {
    const DebugLocalsWindow& w = f.locals[i];
    // The slot number goes along because closed windows are left out: with slots 0 and 3 shown,
    // the second entry is slot 3, and its scroll must go back there.
    if (w.shown) frame.locals.push_back({i, Pane(w.title.c_str(), RowLines(w.rows), w.scroll, -1), w.raise});
  }
  return frame;
}

// The shown locals window an input names, or null.
DebugLocalsWindow* LocalsOf(DebugForm* f, const DebugFormInput& input) {
  // A closed slot gives null too, so input still queued for a window that has just been closed
  // finds nothing to act on.
  if (input.locals < 0 || input.locals >= kLocalsWindows || !f->locals[input.locals].shown) return nullptr;
  return &f->locals[input.locals];
}

}  // namespace

// Carries out a button by its place in the toolbar. A command whose hook is null does nothing, and
// an unknown number is ignored.
void DebugForm::Command(int button) {
  const DebugFormHooks& h = g_DebugFormHooks;
  switch (button) {
    case DEBUG_BUTTON_PAUSE:
      if (Paused()) {
        if (h.run) h.run();
      } else if (h.pause) {
        h.pause();
      }
      break;
    case DEBUG_BUTTON_STEP: if (h.step) h.step(); break;
    case DEBUG_BUTTON_RESTART: if (h.restart) h.restart(); break;
    case DEBUG_BUTTON_STOP: if (h.stop) h.stop(); break;
    case DEBUG_BUTTON_ADD_WATCH: WatchPrompt(this, false); break;
    case DEBUG_BUTTON_CHANGE_WATCH: WatchPrompt(this, true); break;
    case DEBUG_BUTTON_DELETE_WATCH: DeleteWatch(selected[DEBUG_PANE_WATCHES]); break;
    // The rows go with the expressions so that the pane is empty at once, not after the next
    // refresh.
    case DEBUG_BUTTON_CLEAR_WATCHES: watches.clear(); watchRows.clear(); break;
    default: break;
  }
}

// Applies one input to the model alone; nothing is drawn here. Debug_Form_Update calls it for
// queued input before it builds the frame, so the effects show in the same step.
void Debug_Form_HandleInput(DebugForm* form, const DebugFormInput& input) {
  if (form == nullptr) return;
  const int pane = input.pane;
  switch (input.kind) {
    case DebugFormInputKind::Button: form->Command(input.index); break;
    case DebugFormInputKind::Select:
      if (pane >= 0 && pane < 4) form->selected[pane] = input.index;
      if (pane == DEBUG_PANE_INSTANCES) {
        // A chosen instance opens its locals; the pane's title asks for an id or a name.
        std::string which;
        if (input.index >= 0 && static_cast<size_t>(input.index) < form->instances.size()) {
          const std::string& line = form->instances[static_cast<size_t>(input.index)];
          // Takes the id back out of the line RefreshInstances wrote: in "(100012).obj_wall" the
          // ')' is at 7, so 6 characters from position 1 give "100012".
          which = line.substr(1, line.find(')') - 1);
        } else if (!Ask("Please provide the instance id or object name.", "Showing Local Variables.", "", &which)) {
          break;
        }
        // The result is not needed: with no match, or with all windows taken, the form stays as it
        // is.
        form->OpenLocals(which);
      }
      break;
    case DebugFormInputKind::Wheel:
      // The main panes come first; a wheel turn over a locals window is seen only when `pane` lies
      // outside 0 to 3.
      if (pane >= 0 && pane < 4) {
        // Only the upper end is held here. The lower end depends on how many lines fit, which the
        // view settles when it draws.
        form->scroll[pane] = std::max(0, form->scroll[pane] + input.delta);
      } else if (DebugLocalsWindow* w = LocalsOf(form, input)) {
        w->scroll = std::max(0, w->scroll + input.delta);
      }
      break;
    case DebugFormInputKind::Delete:
      // Assigning a fresh window closes it and frees the slot for OpenLocals. A locals window
      // takes the key before the watches pane does.
      if (DebugLocalsWindow* w = LocalsOf(form, input)) *w = DebugLocalsWindow{};
      else if (pane == DEBUG_PANE_WATCHES) form->DeleteWatch(form->selected[DEBUG_PANE_WATCHES]);
      break;
    case DebugFormInputKind::Close:
      if (DebugLocalsWindow* w = LocalsOf(form, input)) *w = DebugLocalsWindow{};
      break;
    case DebugFormInputKind::Copy:
      if (pane == DEBUG_PANE_MESSAGES) {
        int line = form->selected[DEBUG_PANE_MESSAGES];
        // The selection is -1 when nothing is chosen, and a selected index comes straight from
        // input, so both ends are checked.
        if (line >= 0 && static_cast<size_t>(line) < form->messages.size())
          View()->SetClipboard(form->messages[static_cast<size_t>(line)].c_str());
      }
      break;
  }
}

// Closes all locals windows but keeps watches and messages. Does nothing before the form exists.
void Debug_Form_Init() {
  if (g_Form == nullptr) return;
  for (DebugLocalsWindow& w : g_Form->locals) w = DebugLocalsWindow{};
}

DebugForm* Debug_Form_Create() {
  // A second call returns the same form and neither opens the ini file nor the view again.
  if (g_Form != nullptr) return g_Form;
  g_Form = new DebugForm();
  g_Ini = new IniFile();
  g_Ini->Open("Debug.ini", false);
  // A view that fails to open is no error: the model is still refreshed and still collects
  // messages, while input and drawing are skipped.
  g_Form->viewOpen = View()->Open("Debug", 720, 720);
  Console_SetDebugFormSink(Debug_Form_OutputText);
  return g_Form;
}

void Debug_Form_Show(DebugForm* form, bool show) {
  if (form == nullptr) return;
  // Recorded even without a view, since Debug_Form_Update draws only while this is set.
  form->shown = show;
  if (form->viewOpen) View()->Show(show);
}

void Debug_Form_Update(DebugForm* form) {
  if (form == nullptr) return;
  if (!form->iniRead) {
    // Read at the first update rather than at creation, as ReadSettings reopens locals windows by
    // looking for their instances in the room. It comes before Refresh so that restored watches
    // have values at once.
    form->iniRead = true;
    if (g_Ini != nullptr) form->ReadSettings(g_Ini);
  }
  form->Refresh();
  if (!form->viewOpen) return;
  DebugFormInput input;
  // At most 64 inputs a step, so a steady stream of them cannot hold up the game.
  for (int n = 0; n < 64 && View()->NextInput(&input); ++n) Debug_Form_HandleInput(form, input);
  if (form->shown) {
    DebugFormFrame frame = Frame(*form);
    View()->Draw(frame);
    // The view keeps each scroll within its lines and brings the caret's line into view: what it
    // drew is where the wheel goes on from.
    for (size_t i = 0; i < frame.panes.size() && i < 4; ++i) {
      form->scroll[i] = frame.panes[i].scroll;
      // The caret is a single request: left set, it would pull the pane back to that line at every
      // drawing and defeat the wheel.
      form->caret[i] = -1;
    }
    for (const DebugFormLocalsView& v : frame.locals)
      if (v.slot >= 0 && v.slot < kLocalsWindows) form->locals[v.slot].scroll = v.pane.scroll;
    for (DebugLocalsWindow& w : form->locals) w.raise = false;
  }
}

// Ends the form and frees it; the caller's pointer is dead afterwards. The settings are written
// while the model still exists.
void Debug_Form_SaveAndClose(DebugForm* form) {
  if (form == nullptr) return;
  Debug_Form_Show(form, false);
  if (g_Ini != nullptr) {
    form->WriteSettings(g_Ini);
    QX_FREE(g_Ini->ToText());
    g_Ini->Close();
    delete g_Ini;
    g_Ini = nullptr;
  }
  // The sink is taken away before the form is deleted, so later console output has no way into it.
  Console_SetDebugFormSink(nullptr);
  if (form->viewOpen) View()->Close();
  if (form == g_Form) g_Form = nullptr;
  delete form;
}

void Debug_Form_OutputText(const char* text) {
  if (g_Form != nullptr) g_Form->AddMessage(text);
}
