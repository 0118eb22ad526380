// The debug form's model: its rows, value texts, watches, locals windows and "Debug.ini".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/ini_file.h"
#include "base/memory_manager.h"
#include "net/debug_form.h"
#include "net/debugger.h"
#include "script/rvalue.h"
#include "script/script_instance.h"
#include "script/variables/variable_list.h"
#include "script/variables/variable_names.h"
#include "script/variables/variables.h"

// All entries start as null, so the form can run before start-up installs them: lists are empty
// and numbers read 0.
DebugFormHooks g_DebugFormHooks;

// In the order of DebugFormButton, because a label's place here is the button number that Command
// receives.
const char* const kDebugFormButtons[DEBUG_BUTTON_COUNT] = {
    "Pause", "Step", "Restart", "Stop", "Add Watch", "Change Watch", "Delete Watch", "Clear Watches",
};
const char* const kDebugFormRunLabel = "Run";
const char* const kDebugFormRunningLabel = "Running";
const char* const kDebugFormPausedLabel = "Paused";

namespace {

// Names are looked up at each refresh. The list must fill all kGlobalsBuiltinRows entries: a
// missing one would be a null pointer, from which RefreshGlobals would build a std::string.
const char* const kGlobalRows[kGlobalsBuiltinRows] = {
    "mouse_x", "mouse_y", "mouse_button", "mouse_button", "mouse_lastbutton", "keyboard_key",
    "keyboard_lastkey", "keyboard_lastchar", "keyboard_string", "score", "lives", "health", "room",
    "room_width", "room_height", "room_speed", "room_persistent", "cursor_sprite", "working_directory",
    "temp_directory", "program_directory", "secure_mode", "error_occurred", "error_last",
};

// The same holds for kLocalsBuiltinRows. A name that the variable lookup does not know still gets
// its row, with an empty value.
const char* const kLocalRows[kLocalsBuiltinRows] = {
    "x", "y", "direction", "speed", "hspeed", "vspeed", "friction", "gravity", "gravity_direction", "id",
    "object_index", "sprite_index", "image_index", "image_angle", "image_speed", "image_scale",
    "image_alpha", "mask_index", "solid", "visible", "persistent", "depth", "path_index",
    "path_position", "path_orientation", "path_scale", "phy_rotation", "phy_position_x",
    "phy_position_y", "phy_angular_velocity", "phy_linear_velocity_x", "phy_linear_velocity_y",
    "phy_speed_x", "phy_speed_y", "phy_bullet", "phy_fixed_rotation", "phy_active", "phy_mass",
    "phy_inertia", "phy_com_x", "phy_com_y", "phy_dynamic", "phy_kinematic", "phy_sleeping",
    "phy_collision_points", "phy_collision_x", "phy_collision_y", "phy_col_normal_x",
    "phy_col_normal_y",
};

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The value of a built-in row by name; false when the row does not exist or gives nothing.
bool ReadRow(ScriptInstance* inst, const char* name, std::string* out) {
  // A failed lookup or read leaves `out` untouched, which is why callers preset it to an empty
  // text and may ignore the result.
  int row = Variable_BuiltIn_Find(name);
  if (row < 0) return false;
  RValue v{};
  v.kind = VALUE_REAL;
  if (!Variable_GetValue(inst, row, -1, &v)) return false;
  *out = Debug_Form_ValueText(v);
  RValue_Free(&v);
  return true;
}

// Appends the list's variables to the rows already there; the built-in rows must therefore be
// added first. A null list adds nothing.
void VariableRows(CVariableList* list, std::vector<DebugFormRow>* rows) {
  if (list == nullptr) return;
  list->ForEach([&](VariableNode* n) { rows->push_back({Code_Variable_GetName(n->id), Debug_Form_ValueText(n->value)}); });
}

// Asks the hook anew at each call, so no instance pointer is kept from one step to the next.
std::vector<ScriptInstance*> RoomInstances() {
  std::vector<ScriptInstance*> out;
  if (g_DebugFormHooks.instances != nullptr) g_DebugFormHooks.instances(&out);
  return out;
}

// An empty name counts as none, so callers test only for null.
const char* ObjectName(ScriptInstance* inst) {
  const char* name = g_DebugFormHooks.objectName != nullptr ? g_DebugFormHooks.objectName(inst) : nullptr;
  return name != nullptr && name[0] != 0 ? name : nullptr;
}

// Searches the room's current instances by id. Windows store the id and not a pointer, so an
// instance that has gone is simply not found.
ScriptInstance* FindShown(int32_t id) {
  for (ScriptInstance* inst : RoomInstances())
    if (inst->GetID() == id) return inst;
  return nullptr;
}

// A hook that is not installed reads as 0.
int Hook(int (*f)()) { return f != nullptr ? f() : 0; }

}  // namespace

void Debug_Form_SetHooks(const DebugFormHooks& hooks) { g_DebugFormHooks = hooks; }

std::string Debug_Form_ValueText(const RValue& value) {
  switch (RValue_GetKind(&value)) {
    case VALUE_STRING: return value.str != nullptr ? value.str : "";
    case VALUE_REAL: break;
    default: {
      // The text belongs to this function and is freed once it has been copied.
      char* text = RValue_ToText(&value);
      std::string s = text != nullptr ? text : "";
      QX_FREE(text);
      return s;
    }
  }
  const double r = value.val;
  if (!std::isfinite(r)) return Format("%10.10f", r);
  const double whole = std::nearbyint(r);
  // Adding 0.0 turns a negative zero into a plain one, so a value that rounds to it from below
  // shows "0" and not "-0".
  if (std::fabs(r - whole) < 1e-12) return Format("%.0f", whole + 0.0);
  struct Step {
    double scale;
    const char* format;
  };
  const Step steps[] = {{100, "%.2f"}, {10000, "%.4f"}, {1000000, "%.6f"}, {100000000, "%.8f"}};
  for (const Step& s : steps) {
    const double scaled = r * s.scale;
    // The tolerance absorbs binary rounding: 0.1 + 0.2 times 100 differs from 30 by far less than
    // 1e-12, so it shows as "0.30". 0.125 gives 12.5 and fails, then 1250 and passes with four
    // decimals.
    if (std::fabs(scaled - std::nearbyint(scaled)) < 1e-12) return Format(s.format, r);
  }
  return Format("%10.10f", r);
}

// Rebuilds everything the panes show. Watches run first, so what their scripts change is already
// seen in the globals, instances and locals read after them.
void DebugForm::Refresh() {
  titleLines.clear();
  char line[96];
  std::snprintf(line, sizeof line, "Room Speed: %d", Hook(g_DebugFormHooks.roomSpeed));
  titleLines.push_back(line);
  std::snprintf(line, sizeof line, "FPS: %d", Hook(g_DebugFormHooks.fps));
  titleLines.push_back(line);
  std::snprintf(line, sizeof line, "Num Tex Swaps: %d", Hook(g_DebugFormHooks.textureSwaps));
  titleLines.push_back(line);
  std::snprintf(line, sizeof line, "Num Vertex Batches: %d", Hook(g_DebugFormHooks.vertexBatches));
  titleLines.push_back(line);
  std::snprintf(line, sizeof line, "inst: %d", Hook(g_DebugFormHooks.instanceCount));
  titleLines.push_back(line);
  RefreshWatches();
  RefreshGlobals();
  RefreshInstances();
  for (DebugLocalsWindow& w : locals)
    if (w.shown) RefreshLocals(&w);
}

// Runs every expression as a script at each refresh, so a watch with side effects has them each
// time. A row is made even when the value is empty, which keeps rows and watches at equal indices.
void DebugForm::RefreshWatches() {
  watchRows.clear();
  for (const std::string& w : watches) {
    RValue value{};
    Debug_ExecuteScript(w.c_str(), "watch", &value);
    watchRows.push_back({w, Debug_Form_ValueText(value)});
    RValue_Free(&value);
  }
}

void DebugForm::RefreshGlobals() {
  globals.clear();
  // Built-in variables are read through an instance, here the one the debugger names for watches;
  // it is null when there is no such hook.
  ScriptInstance* inst = g_DebuggerHooks.watchInstance != nullptr ? g_DebuggerHooks.watchInstance() : nullptr;
  for (const char* name : kGlobalRows) {
    DebugFormRow row{name, ""};
    // The row is added even if nothing could be read, so the built-in rows keep their places and
    // the game's own globals follow them.
    ReadRow(inst, name, &row.value);
    globals.push_back(row);
  }
  VariableRows(Variable_Global_List(), &globals);
}

void DebugForm::RefreshInstances() {
  instances.clear();
  for (ScriptInstance* inst : RoomInstances()) {
    const char* name = ObjectName(inst);
    char line[160];
    // Debug_Form_HandleInput cuts the id out between the brackets, so a change of this format must
    // be made there too. An overlong object name is cut to fit the buffer.
    std::snprintf(line, sizeof line, "(%d).%s", inst->GetID(), name != nullptr ? name : "");
    instances.push_back(line);
  }
}

void DebugForm::RefreshLocals(DebugLocalsWindow* w) {
  w->rows.clear();
  ScriptInstance* inst = FindShown(w->id);
  // An instance that no longer exists leaves both lists empty.
  if (inst == nullptr) return;
  for (const char* name : kLocalRows) {
    DebugFormRow row{name, ""};
    ReadRow(inst, name, &row.value);
    w->rows.push_back(row);
  }
  VariableRows(inst->GetVariables(), &w->rows);
}

// Finds the instance first, then reuses its window or takes the lowest free slot. A name stands
// for the first instance of that object in the room's order.
int DebugForm::OpenLocals(const std::string& idOrName) {
  ScriptInstance* found = nullptr;
  char* end = nullptr;
  long id = std::strtol(idOrName.c_str(), &end, 10);
  // The whole text must be a number: "100012" is an id, while "12abc" stops strtol at 'a' and is
  // taken as a name.
  bool isNumber = !idOrName.empty() && end != nullptr && *end == 0;
  for (ScriptInstance* inst : RoomInstances()) {
    const char* name = ObjectName(inst);
    if ((isNumber && inst->GetID() == id) || (!isNumber && name != nullptr && idOrName == name)) {
      found = inst;
      break;
    }
  }
  if (found == nullptr) return -1;
  // All slots are searched for the id before a free one is taken; otherwise a free slot in front
  // of the instance's window would give it a second one.
  for (int i = 0; i < kLocalsWindows; ++i) {
    if (locals[i].shown && locals[i].id == found->GetID()) {
      locals[i].raise = true;
      return i;
    }
  }
  for (int i = 0; i < kLocalsWindows; ++i) {
    DebugLocalsWindow& w = locals[i];
    if (w.shown) continue;
    w.shown = true;
    w.id = found->GetID();
    const char* name = ObjectName(found);
    char title[160];
    std::snprintf(title, sizeof title, "Instance Var: %s (%d)", name != nullptr ? name : "Unknown", w.id);
    w.title = title;
    // Filled at once, since a window opened by input comes after the step's Refresh and would be
    // drawn empty.
    RefreshLocals(&w);
    return i;
  }
  return -1;
}

// Empty text is dropped, which also covers a watch key absent from the ini file. The same
// expression may be added twice.
void DebugForm::AddWatch(const std::string& expression) {
  if (!expression.empty()) watches.push_back(expression);
}

// An index outside the list is ignored, so the button may pass on a selection of -1.
void DebugForm::DeleteWatch(int index) {
  if (index < 0 || static_cast<size_t>(index) >= watches.size()) return;
  watches.erase(watches.begin() + index);
  // Keeps the selection on an existing watch: with three watches and the last selected, deleting
  // it moves the selection from 2 to 1; deleting the only watch gives -1.
  if (selected[DEBUG_PANE_WATCHES] >= static_cast<int>(watches.size())) selected[DEBUG_PANE_WATCHES] = static_cast<int>(watches.size()) - 1;
}

void DebugForm::AddMessage(const char* text) {
  if (text == nullptr) return;
  // A message of at most 4096 characters; the list keeps the last 5000.
  std::string line(text, strnlen(text, 4096));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  messages.push_back(line);
  if (messages.size() > 5000) {
    // The oldest thousand go; the selection and the first line shown keep to their lines.
    constexpr int kDropped = 1000;
    // Dropping a block spares moving the whole list for each new line: the 5001st message leaves
    // 4001, and the next drop comes a thousand messages later.
    messages.erase(messages.begin(), messages.begin() + kDropped);
    int& chosen = selected[DEBUG_PANE_MESSAGES];
    chosen = chosen >= kDropped ? chosen - kDropped : -1;
    scroll[DEBUG_PANE_MESSAGES] = std::max(0, scroll[DEBUG_PANE_MESSAGES] - kDropped);
  }
  caret[DEBUG_PANE_MESSAGES] = static_cast<int>(messages.size()) - 1;
}

void DebugForm::ReadSettings(IniFile* ini) {
  // Only the exact text "false" hides the rate; a missing key or other text leaves it visible.
  fpsVisible = std::strcmp(ini->ReadString("DebugForm", "FPSVisible", "true"), "false") != 0;
  if (g_DebugFormHooks.setFpsOverlay != nullptr) g_DebugFormHooks.setFpsOverlay(fpsVisible);
  for (int i = 0; i < kLocalsWindows; ++i) {
    char section[32];
    std::snprintf(section, sizeof section, "LocalsWindow%d", i);
    DebugLocalsWindow& w = locals[i];
    w.left = ini->ReadReal(section, "left", 0);
    w.right = ini->ReadReal(section, "right", 0);
    w.bottom = ini->ReadReal(section, "bottom", 0);
    // Here only the exact text "true" opens a window, and only if an instance with the stored id
    // is in the room now.
    if (std::strcmp(ini->ReadString(section, "Visible", "false"), "true") == 0)
      OpenLocals(std::to_string(ini->ReadReal(section, "InstanceID", 0)));
  }
  int count = ini->ReadReal("DebugForm", "NumWatches", 0);
  // The upper bound limits the loop when the file holds an absurd count.
  for (int i = 0; i < count && i < 10000; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Watch%d", i);
    AddWatch(ini->ReadString("DebugForm", key, ""));
  }
}

// Writes what ReadSettings reads back; section and key names must match in both.
void DebugForm::WriteSettings(IniFile* ini) {
  ini->WriteString("DebugForm", "FPSVisible", fpsVisible ? "true" : "false");
  for (size_t i = 0; i < watches.size(); ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Watch%zu", i);
    ini->WriteString("DebugForm", key, watches[i].c_str());
  }
  // The count decides how many keys are read, so Watch keys left from a longer list do no harm.
  ini->WriteString("DebugForm", "NumWatches", std::to_string(watches.size()).c_str());
  for (int i = 0; i < kLocalsWindows; ++i) {
    char section[32];
    std::snprintf(section, sizeof section, "LocalsWindow%d", i);
    const DebugLocalsWindow& w = locals[i];
    // Closed windows are written too, or an earlier "true" in the file would open them again.
    ini->WriteString(section, "Visible", w.shown ? "true" : "false");
    ini->WriteString(section, "left", std::to_string(w.left).c_str());
    ini->WriteString(section, "right", std::to_string(w.right).c_str());
    ini->WriteString(section, "bottom", std::to_string(w.bottom).c_str());
    ini->WriteString(section, "InstanceID", std::to_string(w.id).c_str());
  }
}
