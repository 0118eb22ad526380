// The built-in global variables of the input, the captions and show flags, the frame rates and
// the current event: the run's state, not that of the instance through which they are accessed.
#include "script/variables/builtin_conversions.h"
#include "script/variables/variables.h"
#include "world/builtin_variables.h"
#include "graphics/window_mapping.h"
#include "input/input_state.h"
#include "input/input_text.h"
#include "world/run_state.h"

using namespace builtin_vars;

namespace {

bool Get_mouse_x(ScriptInstance*, int, RValue* out) {
  // Asked from the view mapping at each read instead of being kept in the run state. Both mouse
  // positions are registered without a setter.
  SetReal(out, GR_Window_Views_Mouse_Get_X(0));
  return true;
}
bool Get_mouse_y(ScriptInstance*, int, RValue* out) {
  SetReal(out, GR_Window_Views_Mouse_Get_Y(0));
  return true;
}
bool Get_mouse_button(ScriptInstance*, int, RValue* out) {
  SetReal(out, IO_Get_Button(0));
  return true;
}
bool Set_mouse_button(ScriptInstance*, int, RValue* v) {
  // The value goes first and the fixed 0 second; the getter passes the same 0. Swapped arguments
  // would still compile.
  IO_Set_Button(AsRounded(v), 0);
  return true;
}
bool Get_mouse_lastbutton(ScriptInstance*, int, RValue* out) {
  SetReal(out, IO_Get_LastButton(0));
  return true;
}
bool Set_mouse_lastbutton(ScriptInstance*, int, RValue* v) {
  IO_Set_LastButton(AsRounded(v), 0);
  return true;
}
bool Get_keyboard_key(ScriptInstance*, int, RValue* out) {
  SetReal(out, IO_Get_CurrentKey());
  return true;
}
bool Set_keyboard_key(ScriptInstance*, int, RValue* v) {
  IO_Set_CurrentKey(AsRounded(v));
  return true;
}
bool Get_keyboard_lastkey(ScriptInstance*, int, RValue* out) {
  SetReal(out, IO_Get_LastKey());
  return true;
}
bool Set_keyboard_lastkey(ScriptInstance*, int, RValue* v) {
  IO_Set_LastKey(AsRounded(v));
  return true;
}
bool Get_keyboard_lastchar(ScriptInstance*, int, RValue* out) {
  // Room for one character: UTF-8 takes at most four bytes, plus the terminator.
  char text[8];
  uint32_t c = IO_Get_LastChar();
  // Code 0 stands for no character and reads as an empty string.
  if (c == 0)
    text[0] = 0;
  else
    UTF8_Encode(c, text);
  SetString(out, text);
  return true;
}
// Takes the whole first character of the string, however many bytes its UTF-8 form has, so
// that a character typed back reads back the same. An empty string changes nothing.
bool Set_keyboard_lastchar(ScriptInstance*, int, RValue* v) {
  // Numbers are ignored as well: writing 65 does not store "A". The write still counts as done, so
  // a script can't clear the character through this row.
  if (RValue_GetKind(v) != VALUE_STRING || v->str == nullptr || v->str[0] == 0) return true;
  int length = 0;
  // Stores the code point, not the bytes: "éa" stores 233 and drops the "a". The length is only
  // there because the decoder wants somewhere to put it.
  IO_Set_LastChar(UTF8_DecodeFirst(v->str, &length));
  return true;
}
bool Get_keyboard_string(ScriptInstance*, int, RValue* out) {
  SetString(out, IO_Get_InputString());
  return true;
}
bool Set_keyboard_string(ScriptInstance*, int, RValue* v) {
  // Unlike keyboard_lastchar, a value that isn't a string is not ignored here: it passes null on
  // to the input code.
  IO_Set_InputString(RValue_GetKind(v) == VALUE_STRING ? v->str : nullptr);
  return true;
}

bool Get_cursor_sprite(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.cursorSprite);
  return true;
}
bool Set_cursor_sprite(ScriptInstance*, int, RValue* v) {
  g_RunState.cursorSprite = AsRounded(v);
  return true;
}

bool Get_show_score(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.showScore);
  return true;
}
bool Set_show_score(ScriptInstance*, int, RValue* v) {
  g_RunState.showScore = AsFlagHalf(v);
  // Records that a script has written the flag, even when it wrote false. The lives and health
  // flags have no such mark.
  g_RunState.showScoreSet = 1;
  return true;
}
bool Get_show_lives(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.showLives);
  return true;
}
bool Set_show_lives(ScriptInstance*, int, RValue* v) {
  g_RunState.showLives = AsFlagHalf(v);
  return true;
}
bool Get_show_health(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.showHealth);
  return true;
}
bool Set_show_health(ScriptInstance*, int, RValue* v) {
  g_RunState.showHealth = AsFlagHalf(v);
  return true;
}

// Captions keep a copy of the string's text; a value without text clears the caption.
void StoreText(char** slot, const RValue* v) {
  // Copied before the old text is released, so a value that refers to the caption's own text is
  // still readable here.
  char* copy = CopyValueText(v);
  // The old text is wrapped in a temporary string value so that RValue_Free can release it. The
  // slot must therefore hold null or text that this function may free, and it has to be replaced
  // straight after the release because it then points to freed memory.
  RValue old{};
  old.kind = VALUE_STRING;
  old.str = *slot;
  RValue_Free(&old);
  *slot = copy;
}

// A caption row: its getter and setter over one text of the run state.
#define CAPTION_ROW(NAME, FIELD)                        \
  bool Get_##NAME(ScriptInstance*, int, RValue* out) {  \
    SetString(out, g_RunState.FIELD);                   \
    return true;                                        \
  }                                                     \
  bool Set_##NAME(ScriptInstance*, int, RValue* v) {    \
    StoreText(&g_RunState.FIELD, v);                    \
    return true;                                        \
  }
// These three fields own their text. Code that sets one elsewhere has to store text that
// RValue_Free can release, since the next script write frees it.
CAPTION_ROW(caption_score, captionScore)
CAPTION_ROW(caption_lives, captionLives)
CAPTION_ROW(caption_health, captionHealth)
#undef CAPTION_ROW

bool Get_fps(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.fps);
  return true;
}
bool Get_fps_real(ScriptInstance*, int, RValue* out) {
  // Narrowed to single precision before the script gets it: a rate of 59.94 reads as about
  // 59.9399986.
  SetReal(out, static_cast<float>(g_RunState.fpsReal));
  return true;
}

bool Get_event_type(ScriptInstance*, int, RValue* out) {
  // The four event rows read plain global variables, not fields of g_RunState, and give their
  // values at the moment of the read.
  SetReal(out, event_type);
  return true;
}
bool Get_event_number(ScriptInstance*, int, RValue* out) {
  SetReal(out, event_number);
  return true;
}
bool Get_event_object(ScriptInstance*, int, RValue* out) {
  SetReal(out, event_object);
  return true;
}
bool Get_event_action(ScriptInstance*, int, RValue* out) {
  SetReal(out, event_action);
  return true;
}

}  // namespace

// Variable_BuiltIn_AddGlobalVars calls this after the view rows, so the order here is part of the
// global row order: a new row shifts the clock, event and error rows behind it.
void Variable_BuiltIn_AddInputVars() {
#define RW(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, Set_##NAME)
#define RO(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, nullptr)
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
#undef RW
#undef RO
}

// Apart from the input rows because the clock rows are registered between the two groups; joining
// them would renumber both the clock and the event rows. None of the four has a setter.
void Variable_BuiltIn_AddEventVars() {
  Variable_BuiltIn_Add("event_type", Get_event_type, nullptr);
  Variable_BuiltIn_Add("event_number", Get_event_number, nullptr);
  Variable_BuiltIn_Add("event_object", Get_event_object, nullptr);
  Variable_BuiltIn_Add("event_action", Get_event_action, nullptr);
}
