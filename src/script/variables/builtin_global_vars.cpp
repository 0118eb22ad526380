// The built-in global variables the script engine serves itself: the script's arguments, the
// debug flag, the game's directories, the clock and the error
// state. Each group registers its rows in their order; the game world places the groups among
// its own rows (see builtin_globals.h).
#include <ctime>

#include "base/console.h"
#include "base/files.h"
#include "base/game_config.h"
#include "base/memory_manager.h"
#include "base/timing.h"
#include "script/arguments.h"
#include "script/code.h"
#include "script/error.h"
#include "script/variables/builtin_conversions.h"
#include "script/variables/builtin_globals.h"
#include "script/variables/variables.h"

using namespace builtin_vars;

namespace {

// --- arguments ---------------------------------------------------------------------------

// The action library's relative flag, which the event code sets around each action.
bool Get_argument_relative(ScriptInstance*, int, RValue* out) {
  SetReal(out, Code_GetActionRelative() ? 1.0 : 0.0);
  return true;
}

bool Get_argument(ScriptInstance*, int index, RValue* out) {
  if (index < 0 || index >= g_ArgumentCount || index >= SCRIPT_ARGUMENT_COUNT) {
    Error_Show_Runtime("illegal access of argument, argument is not provided to script", true);
    if (index >= 0 && index < SCRIPT_ARGUMENT_COUNT)
      RValue_Copy(out, &g_Arguments[index]);
    else
      SetReal(out, 0.0);
    return true;
  }
  RValue_Copy(out, &g_Arguments[index]);
  return true;
}

bool Set_argument(ScriptInstance*, int index, RValue* v) {
  int slot = index >= 0 && index < SCRIPT_ARGUMENT_COUNT ? index : 0;
  Arguments_Touch(slot);
  RValue_SetArrayElement(&g_Arguments[slot], v, -1);
  return true;
}

template <int K>
bool Get_argumentK(ScriptInstance*, int index, RValue* out) {
  return RValue_GetArrayElement(out, &g_Arguments[K], index);
}
// An element index outside the array limits writes nothing and fails, as a variable would.
template <int K>
bool Set_argumentK(ScriptInstance*, int index, RValue* v) {
  Arguments_Touch(K);
  g_ArrayAccessError.flag = 0;
  RValue_SetArrayElement(&g_Arguments[K], v, index);
  return g_ArrayAccessError.flag == 0;
}

bool Get_argument_count(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_ArgumentCount);
  return true;
}

// Bit 0 of the general header's first word clear: the game was built for debugging.
bool Get_debug_mode(ScriptInstance*, int, RValue* out) {
  SetReal(out, (g_GeneralHeader.debugOff & 1) == 0 ? 1.0 : 0.0);
  return true;
}

// --- directories -----------------------------------------------------------------------------

bool Get_game_guid(ScriptInstance*, int, RValue* out) {
  SetString(out, nullptr);
  return true;
}
// The game's directory, set by the loader when it opens the game data file.
bool Get_working_directory(ScriptInstance*, int, RValue* out) {
  SetString(out, GetProgramDirectory());
  return true;
}
bool Get_temp_directory(ScriptInstance*, int, RValue* out) {
  char* dir = File_GetTempDirectory();
  SetString(out, dir);
  if (dir != nullptr) QX_FREE(dir);
  return true;
}
bool Get_program_directory(ScriptInstance*, int, RValue* out) {
  SetString(out, Variable_ProgramDirectory(GetExePath()).c_str());
  return true;
}

// --- clock, errors -------------------------------------------------------------------------

// Milliseconds of the run's clock.
bool Get_current_time(ScriptInstance*, int, RValue* out) {
  SetReal(out, static_cast<double>(Timing_Time() / 1000));
  return true;
}

// The local time of the machine at the moment of the read.
std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}
bool Get_current_year(ScriptInstance*, int, RValue* out) {
  SetReal(out, LocalNow().tm_year + 1900);
  return true;
}
bool Get_current_month(ScriptInstance*, int, RValue* out) {
  SetReal(out, LocalNow().tm_mon + 1);
  return true;
}
bool Get_current_day(ScriptInstance*, int, RValue* out) {
  SetReal(out, LocalNow().tm_mday);
  return true;
}
bool Get_current_weekday(ScriptInstance*, int, RValue* out) {
  SetReal(out, LocalNow().tm_wday);
  return true;
}
bool Get_current_hour(ScriptInstance*, int, RValue* out) {
  SetReal(out, LocalNow().tm_hour);
  return true;
}
bool Get_current_minute(ScriptInstance*, int, RValue* out) {
  SetReal(out, LocalNow().tm_min);
  return true;
}
bool Get_current_second(ScriptInstance*, int, RValue* out) {
  SetReal(out, LocalNow().tm_sec);
  return true;
}

bool Get_secure_mode(ScriptInstance*, int, RValue* out) {
  SetReal(out, 0.0);
  return true;
}

bool Get_error_occurred(ScriptInstance*, int, RValue* out) {
  SetReal(out, Error_Occurred() ? 1.0 : 0.0);
  return true;
}
// Not rounded: 0.5 sets the flag.
bool Set_error_occurred(ScriptInstance*, int, RValue* v) {
  Error_SetOccurred(ValueReal(v) >= 0.5);
  return true;
}
bool Get_error_last(ScriptInstance*, int, RValue* out) {
  const char* text = Error_LastText();
  SetString(out, text != nullptr && text[0] != 0 ? text : nullptr);
  return true;
}
bool Set_error_last(ScriptInstance*, int, RValue* v) {
  Error_SetLastText(RValue_GetKind(v) == VALUE_STRING && v->str != nullptr ? v->str : "");
  return true;
}

}  // namespace

#define RW(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, Set_##NAME)
#define RO(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, nullptr)

void Variable_BuiltIn_AddArgumentVars() {
  RO(argument_relative);
  RW(argument);
#define ARG(K) Variable_BuiltIn_Add("argument" #K, Get_argumentK<K>, Set_argumentK<K>)
  ARG(0); ARG(1); ARG(2); ARG(3); ARG(4); ARG(5); ARG(6); ARG(7);
  ARG(8); ARG(9); ARG(10); ARG(11); ARG(12); ARG(13); ARG(14); ARG(15);
#undef ARG
  RO(argument_count);
  RO(debug_mode);
}

void Variable_BuiltIn_AddDirectoryVars() {
  RO(game_guid);
  RO(working_directory);
  RO(temp_directory);
  RO(program_directory);
}

void Variable_BuiltIn_AddClockVars() {
  RO(current_time);
  RO(current_year);
  RO(current_month);
  RO(current_day);
  RO(current_weekday);
  RO(current_hour);
  RO(current_minute);
  RO(current_second);
}

void Variable_BuiltIn_AddErrorVars() {
  RO(secure_mode);
  RW(error_occurred);
  RW(error_last);
}

#undef RW
#undef RO

void Variable_LogWorkingDirectory() {
  const std::string rule(73, '#');
  g_pDebugConsole->Output("%s\n", rule.c_str());
  g_pDebugConsole->Output("####!!!!$$$$$$ pwd - %s\n", GetProgramDirectory());
  g_pDebugConsole->Output("%s\n", rule.c_str());
}

std::string Variable_ProgramDirectory(const char* executablePath) {
  std::string path = executablePath != nullptr ? executablePath : "";
  size_t cut = path.find_last_of("/\\");
  path = cut == std::string::npos ? std::string() : path.substr(0, cut);
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}
