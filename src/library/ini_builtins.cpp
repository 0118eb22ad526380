// The ini built-ins over one open ini file at a time, and the registry: named text values that
// live in memory for the run (empty at every start, never written anywhere).
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/console.h"
#include "base/ini_file.h"
#include "base/memory_manager.h"
#include "library/file_group.h"
#include "library/file_tables.h"

using namespace builtin_args;
using namespace file_group;

namespace {

// The one open ini file, owned here; null means none is open. CloseIni is the single place that
// frees it, and both opening calls go through it before they put a new object here.
IniFile* g_Ini = nullptr;

// name -> value, in the order the names were first written.
std::vector<std::pair<std::string, std::string>> g_Registry;

// Renders the open ini file (which writes it to the save area when it was changed and has a
// name), frees it and returns the text (null when none was open).
char* CloseIni() {
  // Callers hand the result straight to QX_FREE, so this null reaches it whenever no file was
  // open.
  if (g_Ini == nullptr) return nullptr;
  // The text has to be made before the delete, because it is read from the object and making it is
  // also what writes a changed file. The returned text belongs to the caller, who releases it with
  // QX_FREE.
  char* text = g_Ini->ToText();
  delete g_Ini;
  g_Ini = nullptr;
  return text;
}

// Reporting does not replace the result: the caller still gets null after the message and has to
// test for it.
IniFile* OpenIniOrReport(const char* message) {
  if (g_Ini == nullptr) Builtin_ReportRuntime(message, false);
  return g_Ini;
}

std::string RealText(double value) {
  // The longest output is that of the largest double: a sign, 309 digits, the point and 6
  // decimals, 317 characters in all, so 512 bytes never cut it. Six decimals are kept: 3 becomes
  // "3.000000", and 0.0000001 becomes "0.000000".
  char text[512];
  snprintf(text, sizeof text, "%f", value);
  return text;
}

BUILTIN(ini_open) {
  // A refused call ends before CloseIni, so a file that is already open stays open with its
  // changes.
  if (argc != 1 || !IsString(arg[0])) {
    Builtin_ReportRuntime("invalid parameter", true);
    return;
  }
  // The earlier file is closed, and so written if it changed, before the next one is opened. This
  // matters when a game opens the same name twice without ini_close.
  QX_FREE(CloseIni());
  g_Ini = new IniFile();
  g_Ini->Open(Text(arg[0]), false);
}

// No name is given to the new object, so by the rule at CloseIni its changes go to no file; the
// game gets them as the text that ini_close returns.
BUILTIN(ini_open_from_string) {
  QX_FREE(CloseIni());
  g_Ini = new IniFile();
  g_Ini->SetText(ArgText(argc, arg, 0));
}

BUILTIN(ini_close) {
  char* text = CloseIni();
  // With no file open the result is an empty string and nothing is reported. The text is freed
  // only after the result has been set from it.
  SetString(Result, text != nullptr ? text : "");
  QX_FREE(text);
}

bool AllStrings(int argc, RValue* arg, int count) {
  // The count is tested first, so a short call gives false instead of reading past the arguments.
  // Arguments beyond `count` are not looked at.
  if (argc < count) return false;
  for (int i = 0; i < count; ++i)
    if (!IsString(arg[i])) return false;
  return true;
}

// Two strings and a real.
bool KeyAndReal(int argc, RValue* arg) { return AllStrings(argc, arg, 2) && argc >= 3 && IsReal(arg[2]); }

BUILTIN(ini_read_string) {
  // Set first so that both error exits below leave an empty string as the result.
  SetString(Result, "", 0);
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  if (ini == nullptr) return;
  if (!AllStrings(argc, arg, 3)) {
    Builtin_ReportRuntime("ini_read_string wrong type of arguments", false);
    return;
  }
  SetString(Result, ini->ReadString(Text(arg[0]), Text(arg[1]), Text(arg[2])));
}

BUILTIN(ini_read_real) {
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  if (ini == nullptr) {
    // Without an open file the call is reported, yet the game still gets its own default, the
    // third argument.
    SetReal(Result, Real(argc, arg, 2));
    return;
  }
  if (!KeyAndReal(argc, arg)) {
    Builtin_ReportRuntime("ini_read_real wrong type of arguments", false);
    return;
  }
  // The default stands only while the entry is missing. An entry that exists but holds no number
  // gives 0: with default 5, a missing key reads 5 and a value of "abc" reads 0.
  SetReal(Result, arg[2].val);
  if (IniEntry* e = ini->GetEntry(Text(arg[0]), Text(arg[1])))
    SetReal(Result, Text_ToDecimal(e->value));
}

// Writes the entry, or, when it would not read back from the file as written, leaves the file as
// it was and says why on the debug console.
void WriteOrWarn(IniFile* ini, const char* call, const char* section, const char* key, const char* value) {
  // This one section skips the test for reading back and goes straight to WriteString.
  if (std::strcmp(section, "SYSTEM_COMMAND") != 0) {
    if (const char* reason = IniFile::WriteRefusal(section, key, value)) {
      g_pDebugConsole->Output("WARNING: %s refused: %s, which would not read back\n", call, reason);
      return;
    }
  }
  ini->WriteString(section, key, value);
}

BUILTIN(ini_write_string) {
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  if (ini == nullptr) return;
  if (!AllStrings(argc, arg, 3)) {
    Builtin_ReportRuntime("Wrong argument types for ini_write_string", false);
    return;
  }
  WriteOrWarn(ini, "ini_write_string", Text(arg[0]), Text(arg[1]), Text(arg[2]));
}

BUILTIN(ini_write_real) {
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  if (ini == nullptr) return;
  if (!KeyAndReal(argc, arg)) {
    Builtin_ReportRuntime("Wrong argument types for ini_write_real", false);
    return;
  }
  // The temporary string lives until the whole call has ended, so its pointer stays valid inside
  // WriteOrWarn. Keeping only the pointer in a variable beforehand would leave it dangling.
  WriteOrWarn(ini, "ini_write_real", Text(arg[0]), Text(arg[1]), RealText(arg[2].val).c_str());
}

BUILTIN(ini_key_exists) {
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  // Without an open file the call is reported and Result is left as it came in.
  if (ini != nullptr) SetReal(Result, ini->GetEntry(ArgText(argc, arg, 0), ArgText(argc, arg, 1)) != nullptr ? 1 : 0);
}

BUILTIN(ini_section_exists) {
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  if (ini != nullptr) SetReal(Result, ini->GetSection(ArgText(argc, arg, 0)) != nullptr ? 1 : 0);
}

BUILTIN(ini_key_delete) {
  IniFile* ini = OpenIniOrReport("Trying to change undefined INI file");
  if (ini != nullptr) ini->DeleteKey(ArgText(argc, arg, 0), ArgText(argc, arg, 1));
}

BUILTIN(ini_section_delete) {
  IniFile* ini = OpenIniOrReport("Trying to change undefined INI file");
  if (ini != nullptr) ini->DeleteSection(ArgText(argc, arg, 0));
}

// --- The registry --------------------------------------------------------------------------------

const std::string* RegistryFind(const char* name) {
  // Names are compared byte by byte, so case counts. The returned pointer points into the vector
  // and may dangle once RegistryWrite adds a name, so it is to be used before the next write.
  for (const auto& entry : g_Registry)
    if (entry.first == name) return &entry.second;
  return nullptr;
}

void RegistryWrite(const char* name, std::string value) {
  // An existing name is overwritten in place, which keeps each name single and in its first
  // position.
  for (auto& entry : g_Registry) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  }
  g_Registry.emplace_back(name, std::move(value));
}

BUILTIN(registry_write_string) { RegistryWrite(ArgText(argc, arg, 0), ArgText(argc, arg, 1)); }
// Reals are kept as text, so 0.5 is read back as "0.500000" by registry_read_string and as 0.5 by
// registry_read_real.
BUILTIN(registry_write_real) { RegistryWrite(ArgText(argc, arg, 0), RealText(Real(argc, arg, 1))); }

BUILTIN(registry_read_string) {
  const std::string* value = RegistryFind(ArgText(argc, arg, 0));
  // A missing name and a stored empty text give the same result here; registry_exists tells them
  // apart.
  SetString(Result, value != nullptr ? value->c_str() : "");
}

BUILTIN(registry_read_real) {
  const std::string* value = RegistryFind(ArgText(argc, arg, 0));
  SetReal(Result, value != nullptr ? Text_ToDecimal(value->c_str()) : 0);
}

BUILTIN(registry_exists) { SetReal(Result, RegistryFind(ArgText(argc, arg, 0)) != nullptr ? 1 : 0); }

// The other roots of the system's registry: nothing is there and nothing is kept.
BUILTIN(registry_read_string_ext) { SetString(Result, "", 0); }
BUILTIN(registry_read_real_ext) { SetReal(Result, 0); }
BUILTIN(registry_exists_ext) { SetReal(Result, 0); }
BUILTIN(registry_write_string_ext) {}
BUILTIN(registry_write_real_ext) {}
// The root is ignored: the calls without _ext go on using the same g_Registry whatever was set.
BUILTIN(registry_set_root) {}

// Each row gives the name a game calls, its handler and its argument count.
const BuiltinSpec kIniFunctions[] = {
    {"ini_open", F_ini_open, 1},
    {"ini_open_from_string", F_ini_open_from_string, 1},
    {"ini_close", F_ini_close, 0},
    {"ini_read_string", F_ini_read_string, 3},
    {"ini_read_real", F_ini_read_real, 3},
    {"ini_write_string", F_ini_write_string, 3},
    {"ini_write_real", F_ini_write_real, 3},
    {"ini_key_exists", F_ini_key_exists, 2},
    {"ini_section_exists", F_ini_section_exists, 1},
    {"ini_key_delete", F_ini_key_delete, 2},
    {"ini_section_delete", F_ini_section_delete, 1},
    {"registry_write_string", F_registry_write_string, 2},
    {"registry_write_real", F_registry_write_real, 2},
    {"registry_read_string", F_registry_read_string, 1},
    {"registry_read_real", F_registry_read_real, 1},
    {"registry_exists", F_registry_exists, 1},
    {"registry_write_string_ext", F_registry_write_string_ext, 3},
    {"registry_write_real_ext", F_registry_write_real_ext, 3},
    {"registry_read_string_ext", F_registry_read_string_ext, 2},
    {"registry_read_real_ext", F_registry_read_real_ext, 2},
    {"registry_exists_ext", F_registry_exists_ext, 2},
    {"registry_set_root", F_registry_set_root, 1},
};

}  // namespace

// The rendered text is thrown away; the call is made for the writing and freeing inside CloseIni.
void Ini_CloseAtExit() { QX_FREE(CloseIni()); }
void Registry_Clear() { g_Registry.clear(); }

void Ini_RegisterBuiltins() { Function_AddAll(kIniFunctions); }
