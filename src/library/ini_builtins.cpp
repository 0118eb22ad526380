// The ini built-ins over one open ini file at a time, and the registry: named text values that
// live in memory for the run (empty at every start, never written anywhere).
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/ini_file.h"
#include "base/memory_manager.h"
#include "library/file_group.h"
#include "library/file_tables.h"

using namespace library_args;
using namespace file_group;

namespace {

IniFile* g_Ini = nullptr;

// name -> value, in the order the names were first written.
std::vector<std::pair<std::string, std::string>> g_Registry;

// Renders the open ini file (which writes it to the save area when it was changed and has a
// name), frees it and returns the text (null when none was open).
char* CloseIni() {
  if (g_Ini == nullptr) return nullptr;
  char* text = g_Ini->ToText();
  delete g_Ini;
  g_Ini = nullptr;
  return text;
}

IniFile* OpenIniOrReport(const char* message) {
  if (g_Ini == nullptr) Library_ReportRuntime(message, false);
  return g_Ini;
}

std::string RealText(double value) {
  char text[512];
  snprintf(text, sizeof text, "%f", value);
  return text;
}

FILE_GROUP_BUILTIN(ini_open) {
  if (argc != 1 || !Library_IsString(arg[0])) {
    Library_ReportRuntime("invalid parameter", true);
    return;
  }
  QX_FREE(CloseIni());
  g_Ini = new IniFile();
  g_Ini->Open(Library_Text(arg[0]), false);
}

FILE_GROUP_BUILTIN(ini_open_from_string) {
  QX_FREE(CloseIni());
  g_Ini = new IniFile();
  g_Ini->SetText(TextArg(argc, arg, 0));
}

FILE_GROUP_BUILTIN(ini_close) {
  char* text = CloseIni();
  SetText(Result, text != nullptr ? text : "");
  QX_FREE(text);
}

bool AllStrings(int argc, RValue* arg, int count) {
  if (argc < count) return false;
  for (int i = 0; i < count; ++i)
    if (!Library_IsString(arg[i])) return false;
  return true;
}

// Two strings and a real.
bool KeyAndReal(int argc, RValue* arg) { return AllStrings(argc, arg, 2) && argc >= 3 && Library_IsReal(arg[2]); }

FILE_GROUP_BUILTIN(ini_read_string) {
  SetEmptyText(Result);
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  if (ini == nullptr) return;
  if (!AllStrings(argc, arg, 3)) {
    Library_ReportRuntime("ini_read_string wrong type of arguments", false);
    return;
  }
  SetText(Result, ini->ReadString(Library_Text(arg[0]), Library_Text(arg[1]), Library_Text(arg[2])));
}

FILE_GROUP_BUILTIN(ini_read_real) {
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  if (ini == nullptr) {
    SetReal(Result, Arg(argc, arg, 2));
    return;
  }
  if (!KeyAndReal(argc, arg)) {
    Library_ReportRuntime("ini_read_real wrong type of arguments", false);
    return;
  }
  SetReal(Result, arg[2].val);
  if (IniEntry* e = ini->GetEntry(Library_Text(arg[0]), Library_Text(arg[1])))
    SetReal(Result, Text_ToDecimal(e->value));
}

FILE_GROUP_BUILTIN(ini_write_string) {
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  if (ini == nullptr) return;
  if (!AllStrings(argc, arg, 3)) {
    Library_ReportRuntime("Wrong argument types for ini_write_string", false);
    return;
  }
  ini->WriteString(Library_Text(arg[0]), Library_Text(arg[1]), Library_Text(arg[2]));
}

FILE_GROUP_BUILTIN(ini_write_real) {
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  if (ini == nullptr) return;
  if (!KeyAndReal(argc, arg)) {
    Library_ReportRuntime("Wrong argument types for ini_write_real", false);
    return;
  }
  ini->WriteString(Library_Text(arg[0]), Library_Text(arg[1]), RealText(arg[2].val).c_str());
}

FILE_GROUP_BUILTIN(ini_key_exists) {
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  if (ini != nullptr) SetReal(Result, ini->GetEntry(TextArg(argc, arg, 0), TextArg(argc, arg, 1)) != nullptr ? 1 : 0);
}

FILE_GROUP_BUILTIN(ini_section_exists) {
  IniFile* ini = OpenIniOrReport("Trying to read from undefined INI file");
  if (ini != nullptr) SetReal(Result, ini->GetSection(TextArg(argc, arg, 0)) != nullptr ? 1 : 0);
}

FILE_GROUP_BUILTIN(ini_key_delete) {
  IniFile* ini = OpenIniOrReport("Trying to change undefined INI file");
  if (ini != nullptr) ini->DeleteKey(TextArg(argc, arg, 0), TextArg(argc, arg, 1));
}

FILE_GROUP_BUILTIN(ini_section_delete) {
  IniFile* ini = OpenIniOrReport("Trying to change undefined INI file");
  if (ini != nullptr) ini->DeleteSection(TextArg(argc, arg, 0));
}

// --- The registry --------------------------------------------------------------------------------

const std::string* RegistryFind(const char* name) {
  for (const auto& entry : g_Registry)
    if (entry.first == name) return &entry.second;
  return nullptr;
}

void RegistryWrite(const char* name, std::string value) {
  for (auto& entry : g_Registry) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  }
  g_Registry.emplace_back(name, std::move(value));
}

FILE_GROUP_BUILTIN(registry_write_string) { RegistryWrite(TextArg(argc, arg, 0), TextArg(argc, arg, 1)); }
FILE_GROUP_BUILTIN(registry_write_real) { RegistryWrite(TextArg(argc, arg, 0), RealText(Arg(argc, arg, 1))); }

FILE_GROUP_BUILTIN(registry_read_string) {
  const std::string* value = RegistryFind(TextArg(argc, arg, 0));
  SetText(Result, value != nullptr ? value->c_str() : "");
}

FILE_GROUP_BUILTIN(registry_read_real) {
  const std::string* value = RegistryFind(TextArg(argc, arg, 0));
  SetReal(Result, value != nullptr ? Text_ToDecimal(value->c_str()) : 0);
}

FILE_GROUP_BUILTIN(registry_exists) { SetReal(Result, RegistryFind(TextArg(argc, arg, 0)) != nullptr ? 1 : 0); }

// The other roots of the system's registry: nothing is there and nothing is kept.
FILE_GROUP_BUILTIN(registry_read_string_ext) { SetEmptyText(Result); }
FILE_GROUP_BUILTIN(registry_read_real_ext) { SetReal(Result, 0); }
FILE_GROUP_BUILTIN(registry_exists_ext) { SetReal(Result, 0); }
FILE_GROUP_BUILTIN(registry_write_string_ext) {}
FILE_GROUP_BUILTIN(registry_write_real_ext) {}
FILE_GROUP_BUILTIN(registry_set_root) {}

const FileGroupEntry kIniFunctions[] = {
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

void Ini_CloseAtExit() { QX_FREE(CloseIni()); }
void Registry_Clear() { g_Registry.clear(); }

void Ini_RegisterBuiltins() { FileGroup_Add(kIniFunctions); }
