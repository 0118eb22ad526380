// The built-in global variables of input, captions, frame rate, time, the current event and the
// error state, and the registration of all global rows.
#include <ctime>

#include "base/console.h"
#include "base/timing.h"
#include "script/error.h"
#include "script/extension_hooks.h"
#include "script/variables/builtin_conversions.h"
#include "script/variables/builtin_globals.h"
#include "script/variables/variables.h"
#include "world/input_state.h"
#include "world/run_state.h"

using namespace builtin_vars;

// Supplies the getters and setters behind a run of built-in variable rows and registers them. The
// table calls them by row number: a read passes an out value for the getter to fill, a write
// passes the script's value to the setter. These functions ignore the instance and the element
// index, and report success even when a written value changes nothing. The values themselves live
// in the input layer, g_RunState, the event globals and the error module, or come from the clock.
// Variable_BuiltIn_AddGlobalVars starts the registration, and the order of its calls decides the
// row numbers.
BuiltinGlobals g_BuiltinGlobals;

namespace {

bool Get_mouse_x(CInstance*, int, RValue* out) {
  SetReal(out, IO_Get_MouseRoomX());
  return true;
}
bool Get_mouse_y(CInstance*, int, RValue* out) {
  SetReal(out, IO_Get_MouseRoomY());
  return true;
}
bool Get_mouse_button(CInstance*, int, RValue* out) {
  SetReal(out, IO_Get_Button(0));
  return true;
}
bool Set_mouse_button(CInstance*, int, RValue* v) {
  // The second argument has to stay the same 0 that Get_mouse_button passes, so that the getter
  // and setter remain a pair.
  IO_Set_Button(AsRounded(v), 0);
  return true;
}
bool Get_mouse_lastbutton(CInstance*, int, RValue* out) {
  SetReal(out, IO_Get_LastButton(0));
  return true;
}
bool Set_mouse_lastbutton(CInstance*, int, RValue* v) {
  IO_Set_LastButton(AsRounded(v), 0);
  return true;
}
bool Get_keyboard_key(CInstance*, int, RValue* out) {
  SetReal(out, IO_Get_CurrentKey());
  return true;
}
bool Set_keyboard_key(CInstance*, int, RValue* v) {
  IO_Set_CurrentKey(AsRounded(v));
  return true;
}
bool Get_keyboard_lastkey(CInstance*, int, RValue* out) {
  SetReal(out, IO_Get_LastKey());
  return true;
}
bool Set_keyboard_lastkey(CInstance*, int, RValue* v) {
  IO_Set_LastKey(AsRounded(v));
  return true;
}
bool Get_keyboard_lastchar(CInstance*, int, RValue* out) {
  char text[8];
  uint32_t c = IO_Get_LastChar();
  // Code 0 stands for no character and reads as an empty string instead of being encoded.
  if (c == 0)
    text[0] = 0;
  else
    UTF8_Encode(c, text);
  SetString(out, text);
  return true;
}
// Takes the whole first character of the string, however many bytes its UTF-8 form has, so
// that a character typed back reads back the same. An empty string changes nothing.
bool Set_keyboard_lastchar(CInstance*, int, RValue* v) {
  // Returning true here means Variable_SetValue reports an ignored value as a successful write,
  // not as a failed one.
  if (RValue_GetKind(v) != VALUE_STRING || v->str == nullptr || v->str[0] == 0) return true;
  int length = 0;
  // The decoder also reports a byte length, which is not needed: for "éa" only é, code 233, is
  // stored and the rest of the string is dropped.
  IO_Set_LastChar(UTF8_DecodeFirst(v->str, &length));
  return true;
}
bool Get_keyboard_string(CInstance*, int, RValue* out) {
  SetString(out, IO_Get_InputString());
  return true;
}
bool Set_keyboard_string(CInstance*, int, RValue* v) {
  // A value that is not a string is passed on as null; a number is not converted to text.
  IO_Set_InputString(RValue_GetKind(v) == VALUE_STRING ? v->str : nullptr);
  return true;
}

bool Get_cursor_sprite(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.cursorSprite);
  return true;
}
bool Set_cursor_sprite(CInstance*, int, RValue* v) {
  g_RunState.cursorSprite = AsRounded(v);
  return true;
}

bool Get_show_score(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.showScore);
  return true;
}
bool Set_show_score(CInstance*, int, RValue* v) {
  g_RunState.showScore = AsFlagHalf(v);
  // Records that a script has written show_score at all, whatever value it wrote. The setters for
  // lives and health keep no such mark.
  g_RunState.showScoreSet = 1;
  return true;
}
bool Get_show_lives(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.showLives);
  return true;
}
bool Set_show_lives(CInstance*, int, RValue* v) {
  g_RunState.showLives = AsFlagHalf(v);
  return true;
}
bool Get_show_health(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.showHealth);
  return true;
}
bool Set_show_health(CInstance*, int, RValue* v) {
  g_RunState.showHealth = AsFlagHalf(v);
  return true;
}

// Captions keep a copy of the string's text; a value without text clears the caption.
void StoreText(char** slot, const RValue* v) {
  // The copy is made before the old text is released, so the source stays readable even if v
  // points at the text in this slot.
  char* copy = CopyValueText(v);
  RValue old{};
  old.kind = VALUE_STRING;
  old.str = *slot;
  // The old text is wrapped in a temporary string value so that it is released the way string
  // values are. The slot must therefore hold either null or text that RValue_Free can release.
  RValue_Free(&old);
  *slot = copy;
}

// A caption row: its getter and setter over one text of the run state.
#define CAPTION_ROW(NAME, FIELD)                        \
  bool Get_##NAME(CInstance*, int, RValue* out) {       \
    SetString(out, g_RunState.FIELD);                   \
    return true;                                        \
  }                                                     \
  bool Set_##NAME(CInstance*, int, RValue* v) {         \
    StoreText(&g_RunState.FIELD, v);                    \
    return true;                                        \
  }
// The first name is the script's variable and the second the g_RunState field. Registration pastes
// Get_ and Set_ onto the first, so it must match the RW row exactly.
CAPTION_ROW(caption_score, captionScore)
CAPTION_ROW(caption_lives, captionLives)
CAPTION_ROW(caption_health, captionHealth)
#undef CAPTION_ROW

bool Get_fps(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.fps);
  return true;
}
bool Get_fps_real(CInstance*, int, RValue* out) {
  // Narrowed to float first, so scripts see the rate with float precision only.
  SetReal(out, static_cast<float>(g_RunState.fpsReal));
  return true;
}

// Milliseconds of the run's clock.
bool Get_current_time(CInstance*, int, RValue* out) {
  SetReal(out, static_cast<double>(Timing_Time() / 1000));
  return true;
}

// The local time of the machine at the moment of the read.
std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  // Fills the caller's own struct rather than the shared one of localtime. Each clock getter calls
  // LocalNow anew, so an hour and a minute read one after the other can come from different
  // moments.
  localtime_r(&t, &local);
  return local;
}
bool Get_current_year(CInstance*, int, RValue* out) {
  // tm_year counts from 1900: 124 becomes 2024.
  SetReal(out, LocalNow().tm_year + 1900);
  return true;
}
bool Get_current_month(CInstance*, int, RValue* out) {
  // tm_mon runs from 0 to 11, so January's 0 becomes 1. The day of the month already starts at 1
  // and needs no shift.
  SetReal(out, LocalNow().tm_mon + 1);
  return true;
}
bool Get_current_day(CInstance*, int, RValue* out) {
  SetReal(out, LocalNow().tm_mday);
  return true;
}
bool Get_current_weekday(CInstance*, int, RValue* out) {
  // Passed on unshifted: 0 is Sunday and 6 is Saturday.
  SetReal(out, LocalNow().tm_wday);
  return true;
}
bool Get_current_hour(CInstance*, int, RValue* out) {
  SetReal(out, LocalNow().tm_hour);
  return true;
}
bool Get_current_minute(CInstance*, int, RValue* out) {
  SetReal(out, LocalNow().tm_min);
  return true;
}
bool Get_current_second(CInstance*, int, RValue* out) {
  SetReal(out, LocalNow().tm_sec);
  return true;
}

// The four event getters read the globals that describe the current event. Their rows have no
// setter, so a script can look at the event but not alter it.
bool Get_event_type(CInstance*, int, RValue* out) {
  SetReal(out, event_type);
  return true;
}
bool Get_event_number(CInstance*, int, RValue* out) {
  SetReal(out, event_number);
  return true;
}
bool Get_event_object(CInstance*, int, RValue* out) {
  SetReal(out, event_object);
  return true;
}
bool Get_event_action(CInstance*, int, RValue* out) {
  SetReal(out, event_action);
  return true;
}
bool Get_secure_mode(CInstance*, int, RValue* out) {
  SetReal(out, 0.0);
  return true;
}

bool Get_error_occurred(CInstance*, int, RValue* out) {
  SetReal(out, Error_Occurred() ? 1.0 : 0.0);
  return true;
}
// Not rounded: 0.5 sets the flag.
bool Set_error_occurred(CInstance*, int, RValue* v) {
  Error_SetOccurred(ValueReal(v) >= 0.5);
  return true;
}
bool Get_error_last(CInstance*, int, RValue* out) {
  const char* text = Error_LastText();
  // A missing text and an empty one are both handed on as null, so they read the same.
  SetString(out, text != nullptr && text[0] != 0 ? text : nullptr);
  return true;
}
bool Set_error_last(CInstance*, int, RValue* v) {
  // Anything but a string with text clears the message: writing the number 5 leaves it empty, not
  // "5".
  Error_SetLastText(RValue_GetKind(v) == VALUE_STRING && v->str != nullptr ? v->str : "");
  return true;
}

}  // namespace

void Variable_BuiltIn_AddInputVars() {
// One name yields the script's variable name and both function names, so RW(mouse_button) needs
// Get_mouse_button and Set_mouse_button to exist.
#define RW(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, Set_##NAME)
// The null setter makes Variable_BuiltIn_Add mark the row as not settable, and Variable_SetValue
// then returns false for it.
#define RO(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, nullptr)
  // A variable's id is its row's index in the table, so inserting, removing or moving a line here
  // renumbers the rows after it.
  RO(mouse_x);
  RO(mouse_y);
  RW(mouse_button);
  RW(mouse_lastbutton);
  RW(keyboard_key);
  RW(keyboard_lastkey);
  RW(keyboard_lastchar);
  RW(keyboard_string);
  RW(cursor_sprite);
  RW(show_score);
  RW(show_lives);
  RW(show_health);
  RW(caption_score);
  RW(caption_lives);
  RW(caption_health);
  RO(fps);
  RO(fps_real);
  RO(current_time);
  RO(current_year);
  RO(current_month);
  RO(current_day);
  RO(current_weekday);
  RO(current_hour);
  RO(current_minute);
  RO(current_second);
  RO(event_type);
  RO(event_number);
  RO(event_object);
  RO(event_action);
  RO(secure_mode);
  RW(error_occurred);
  RW(error_last);
#undef RW
#undef RO
}

void Variable_BuiltIn_AddGlobalVars() {
  // The run rows must come first, as they take the lower row numbers; swapping these two calls
  // would change the id of every row in both groups.
  Variable_BuiltIn_AddRunVars();
  Variable_BuiltIn_AddInputVars();
  // Extension rows are appended last, so however many there are, the rows above keep their
  // numbers.
  g_ScriptExtensionHooks.registerVariables();
}

std::string Variable_ProgramDirectory(const char* executablePath) {
  // A null path is treated as an empty one, since a std::string cannot be built from null.
  std::string path = executablePath != nullptr ? executablePath : "";
  size_t cut = path.find_last_of("/\\");
  // Without a separator there is no directory, so "run" gives an empty string, while
  // "/opt/game/run" gives "/opt/game". The loop below then strips doubled separators: "/opt//run"
  // is first cut to "/opt/" and ends as "/opt".
  path = cut == std::string::npos ? std::string() : path.substr(0, cut);
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}
