// script_reference: the list of every built-in function (by family, with its argument count),
// built-in variable and built-in constant that the player registers at start-up, as Markdown.
// It is the generated part of docs/scripting.md, which follows the marker line below.
//   script_reference                 prints the list
//   script_reference --write FILE    replaces what follows the marker in FILE with the list
//   script_reference --check FILE    exits 1, naming the first differing line, when what follows
//                                    the marker in FILE is not the list
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/builtin_families.h"
#include "app/extension_hooks.h"
#include "script/function_table.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "world/builtin_variables.h"
#include "world/script_links.h"

namespace {

const char kMarker[] =
    "<!-- Everything below this line is written by tools/script_reference: do not edit it. -->";

std::string Arguments(int count) { return count < 0 ? "any" : std::to_string(count); }

// A real as a game author would write it: whole numbers without a fraction.
std::string Number(double v) {
  char text[40];
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(text, sizeof text, "%.0f", v);
  else
    std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string Value(const RValue* v) {
  if (RValue_GetKind(v) == VALUE_STRING) return std::string("\"") + (v->str != nullptr ? v->str : "") + "\"";
  return Number(v->val);
}

void Functions(std::ostringstream& out) {
  std::ostringstream body;
  int total = 0;
  Function_Free();
  for (int f = 0; f < Builtins_FamilyCount(); ++f) {
    const int first = Function_Count();
    Builtins_RegisterFamily(f);
    if (Function_Count() == first) continue;
    body << "\n### " << Builtins_FamilyName(f) << "\n\n| function | arguments |\n|---|---|\n";
    for (int id = first; id < Function_Count(); ++id) {
      const BuiltinFunction* r = Function_Record(id);
      body << "| `" << r->name << "` | " << Arguments(r->argCount) << " |\n";
    }
  }
  total = Function_Count();
  Function_Free();
  out << "\n## Built-in functions\n\n" << total
      << " functions, by family in the order the player registers them. \"any\" takes any number "
         "of arguments (at most 16).\n"
      << body.str();
}

void Variables(std::ostringstream& out) {
  World_InstallScriptLinks();
  Variable_BuiltIn_Free();
  Variable_BuiltIn_AddInstanceVars();
  const int instanceRows = Variable_BuiltIn_Count();
  Variable_BuiltIn_AddGlobalVars();
  out << "\n## Built-in variables\n\n" << Variable_BuiltIn_Count()
      << " variables. An instance variable belongs to each instance (`other.x`, `obj.speed`); a "
         "global one to the game. A read-only variable refuses an assignment.\n\n"
         "| variable | of | access |\n|---|---|---|\n";
  for (int i = 0; i < Variable_BuiltIn_Count(); ++i) {
    const BuiltinVariable* row = Variable_BuiltIn_Row(i);
    out << "| `" << (row->name != nullptr ? row->name : "") << "` | "
        << (i < instanceRows ? "instance" : "game") << " | "
        << (row->canSet ? "read, write" : "read-only") << " |\n";
  }
  Variable_BuiltIn_Free();
}

void Constants(std::ostringstream& out) {
  App_InstallExtensionHooks();
  Code_Constant_Free();
  Code_Constant_Init();
  out << "\n## Built-in constants\n\n" << Code_Constant_Count()
      << " constants. A resource of the same name hides a constant.\n\n"
         "| constant | value |\n|---|---|\n";
  for (int i = 0; i < Code_Constant_Count(); ++i)
    out << "| `" << Code_Constant_Name(i) << "` | " << Value(Code_Constant_Value(i)) << " |\n";
  Code_Constant_Free();
}

std::string Reference() {
  std::ostringstream out;
  Functions(out);
  Variables(out);
  Constants(out);
  return out.str();
}

bool ReadFile(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

// The text up to and including the marker line, or npos when the marker is missing.
size_t HeadLength(const std::string& text) {
  size_t at = text.find(kMarker);
  if (at == std::string::npos) return at;
  size_t end = text.find('\n', at);
  return end == std::string::npos ? text.size() : end + 1;
}

int LineNumber(const std::string& text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

int Usage() {
  std::fprintf(stderr, "usage: script_reference [--write FILE | --check FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    std::fputs(Reference().c_str(), stdout);
    return 0;
  }
  if (argc != 3 || (std::strcmp(argv[1], "--write") != 0 && std::strcmp(argv[1], "--check") != 0))
    return Usage();
  const char* path = argv[2];
  std::string text;
  if (!ReadFile(path, &text)) {
    std::fprintf(stderr, "script_reference: cannot read %s\n", path);
    return 1;
  }
  const size_t head = HeadLength(text);
  if (head == std::string::npos) {
    std::fprintf(stderr, "script_reference: %s lacks the line\n%s\n", path, kMarker);
    return 1;
  }
  const std::string want = Reference();
  if (std::strcmp(argv[1], "--check") == 0) {
    const std::string got = text.substr(head);
    if (got == want) return 0;
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    std::printf("%s is out of date: first difference at line %d\n", path, LineNumber(text, head + i));
    std::printf("run: script_reference --write %s (the tool is in the build directory's tools/)\n", path);
    return 1;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text.substr(0, head) << want;
  if (!out) {
    std::fprintf(stderr, "script_reference: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
