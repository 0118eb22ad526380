// script_reference: the list of every built-in function (by family, with its arguments and what
// it returns), built-in variable and built-in constant that the player registers at start-up, as
// Markdown. It is the generated part of docs/scripting.md, which follows the marker line below.
// The functions' argument names and results come from signatures.txt beside this file, one line
// per built-in; the tool refuses (exit 1, naming the function) a registered built-in without a
// line, a line for no registered built-in, a line whose argument count is not the registered one,
// and a line that promises one result for every call ("nothing", "0", "-1", "") when a call with
// every argument 0 gives another (result_probe.h); a line whose call waits or ends its process is
// named as not judged.
//   script_reference                 prints the list
//   script_reference --write FILE    replaces what follows the marker in FILE with the list
//   script_reference --check FILE    exits 1, naming the first differing line, when what follows
//                                    the marker in FILE is not the list
//   --signatures SIGS (first)        reads the signatures from SIGS instead
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "result_probe.h"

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

#ifndef SCRIPT_REFERENCE_SIGNATURES
#define SCRIPT_REFERENCE_SIGNATURES "signatures.txt"
#endif

const char* g_signaturesPath = SCRIPT_REFERENCE_SIGNATURES;

// One line of signatures.txt: `name(arg, arg, ...) | what it returns`.
struct Signature {
  std::string call;    // name(arg, arg)
  std::string result;  // what it returns
  int arguments = 0;   // -1 when the list ends with "..."
  int line = 0;
  bool used = false;
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Parses one line; false (with the reason in *why) when it is not of the form above.
bool ParseSignature(const std::string& text, std::string* name, Signature* sig, std::string* why) {
  const size_t bar = text.find(" | ");
  const size_t open = text.find('(');
  if (open == std::string::npos || bar == std::string::npos || open > bar) {
    *why = "is not of the form name(arg, ...) | what it returns";
    return false;
  }
  *name = text.substr(0, open);
  for (char c : *name)
    if (!IsNameChar(c)) {
      *why = "does not begin with a function name";
      return false;
    }
  const std::string call = Trim(text.substr(0, bar));
  if (name->empty() || call.back() != ')') {
    *why = "does not close its argument list before \" | \"";
    return false;
  }
  sig->call = call;
  sig->result = Trim(text.substr(bar + 3));
  if (sig->result.empty()) {
    *why = "does not say what the function returns";
    return false;
  }
  const std::string inside = Trim(call.substr(open + 1, call.size() - open - 2));
  sig->arguments = 0;
  if (inside.empty()) return true;
  std::stringstream list(inside);
  std::string arg;
  while (std::getline(list, arg, ',')) {
    arg = Trim(arg);
    if (arg.empty()) {
      *why = "has an empty argument name";
      return false;
    }
    if (arg == "...") {
      if (!list.eof()) {
        *why = "has \"...\" before its last argument";
        return false;
      }
      sig->arguments = -1;
      return true;
    }
    ++sig->arguments;
  }
  return true;
}

std::string CountText(int count) {
  if (count < 0) return "any number of arguments";
  return std::to_string(count) + (count == 1 ? " argument" : " arguments");
}

// A line to add for a built-in that has none, with placeholder names the author replaces.
std::string LineToAdd(const BuiltinFunction* r) {
  std::string args;
  if (r->argCount < 0) args = "value, ...";
  for (int i = 0; i < r->argCount; ++i) args += (i > 0 ? ", arg" : "arg") + std::to_string(i + 1);
  return std::string(r->name) + "(" + args + ") | what it returns";
}

// The one result a line promises for every call: "nothing" (the real 0 a call without a result
// gives), or a number or "" alone, maybe after "always" and before a note in parentheses or
// after a semicolon. *value is as the probe writes it, *said as the line says it; false for a
// line whose result depends on the call.
bool Promised(const std::string& result, std::string* value, std::string* said) {
  const size_t from = result.rfind("always ", 0) == 0 ? 7 : 0;
  const size_t end = result.find_first_of(" ;", from);
  const std::string word = result.substr(from, end == std::string::npos ? std::string::npos : end - from);
  if (end != std::string::npos && result.compare(end, 2, " (") != 0 && result[end] != ';') return false;
  bool number = !word.empty() && word != "-";
  for (size_t i = 0; i < word.size(); ++i)
    number = number && ((word[i] >= '0' && word[i] <= '9') || (i == 0 && word[i] == '-'));
  if (word != "nothing" && word != "\"\"" && !number) return false;
  said->assign(word);
  value->assign(word == "nothing" ? std::string(1, '0') : word);
  return true;
}

class Signatures {
 public:
  bool Load(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      Fault(std::string("cannot read ") + path);
      return false;
    }
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      text = Trim(text);
      if (text.empty() || text[0] == '#') continue;
      std::string name, why;
      Signature sig;
      sig.line = line;
      if (!ParseSignature(text, &name, &sig, &why)) {
        Fault("line " + std::to_string(line) + " " + why + ": " + text);
        continue;
      }
      if (!rows_.emplace(name, sig).second)
        Fault("line " + std::to_string(line) + " repeats `" + name + "` (first at line " +
              std::to_string(rows_[name].line) + ")");
    }
    return true;
  }

  // The line of a registered built-in; null (with the line to add) when it has none or its
  // argument count is not the registered one.
  const Signature* Join(const BuiltinFunction* r, const char* previous) {
    auto it = rows_.find(r->name);
    if (it == rows_.end()) {
      Fault(std::string("no line for the built-in `") + r->name + "` (" + CountText(r->argCount) +
            "); add, " + (previous != nullptr ? std::string("after the line of `") + previous + "`" : "first") +
            ":\n    " + LineToAdd(r));
      return nullptr;
    }
    it->second.used = true;
    if (it->second.arguments != r->argCount) {
      Fault("line " + std::to_string(it->second.line) + " gives `" + r->name + "` " +
            CountText(it->second.arguments) + " but the player registers it with " +
            CountText(r->argCount) + " (write \"...\" last for any number)");
      return nullptr;
    }
    return &it->second;
  }

  // Lines left that name no registered built-in.
  void Unused() {
    for (const auto& [name, sig] : rows_)
      if (!sig.used)
        Fault("line " + std::to_string(sig.line) + " names `" + name +
              "`, which the player does not register; remove the line or register the function");
  }

  // A line that promises one result for every call ("nothing", "0", "-1", "\"\"", each maybe
  // followed by a note) is checked by a call with every argument 0: a call that gives anything
  // else refuses the line, with what it gave. A call that waits past the bound or ends its process
  // leaves its line unjudged: each such line is named, with why, and counted at the end.
  void CheckResults(const std::vector<std::pair<int, const Signature*>>& joined) {
    std::vector<int> ids;
    std::vector<const Signature*> lines;
    std::vector<std::string> promised;
    for (const auto& [id, sig] : joined) {
      std::string value, said;
      if (!Promised(sig->result, &value, &said)) continue;
      ids.push_back(id);
      lines.push_back(sig);
      promised.push_back(value);
    }
    const std::vector<ProbeResult> probes = Probe_Calls(ids);
    int unjudged = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
      const ProbeResult& p = probes[i];
      std::string value, said;
      Promised(lines[i]->result, &value, &said);
      if (!p.known) {
        ++unjudged;
        std::fprintf(stderr, "%s: line %d (`%s` returns %s) was not judged: the call %s\n", g_signaturesPath,
                     lines[i]->line, Function_Record(ids[i])->name, said.c_str(), p.why.c_str());
        continue;
      }
      const std::string gave = p.gives ? p.value : "0";
      if (gave == promised[i]) continue;
      Fault("line " + std::to_string(lines[i]->line) + " says `" + Function_Record(ids[i])->name + "` returns " +
            said + ", but called with every argument 0 it gives " + gave);
    }
    std::fprintf(stderr, "%s: %zu of the lines promising one result judged by a call, %d not\n", g_signaturesPath,
                 ids.size() - static_cast<size_t>(unjudged), unjudged);
  }

  bool Ok() const { return faults_ == 0; }

 private:
  void Fault(const std::string& text) {
    ++faults_;
    std::fprintf(stderr, "%s: %s\n", g_signaturesPath, text.c_str());
  }

  std::map<std::string, Signature> rows_;
  int faults_ = 0;
};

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

// False when signatures.txt and the registered table do not match (each fault on stderr).
bool Functions(std::ostringstream& out) {
  Signatures signatures;
  if (!signatures.Load(g_signaturesPath)) return false;
  std::ostringstream body;
  Function_Free();
  std::vector<std::pair<int, const Signature*>> joined;
  for (int f = 0; f < Builtins_FamilyCount(); ++f) {
    const int first = Function_Count();
    Builtins_RegisterFamily(f);
    if (Function_Count() == first) continue;
    body << "\n### " << Builtins_FamilyName(f) << "\n\n";
    for (int id = first; id < Function_Count(); ++id) {
      const BuiltinFunction* r = Function_Record(id);
      const Signature* sig = signatures.Join(r, id > 0 ? Function_Record(id - 1)->name : nullptr);
      if (sig == nullptr) continue;
      body << "- `" << sig->call << "` → " << sig->result << "\n";
      joined.emplace_back(id, sig);
    }
  }
  // Every function is registered now, as in a game: the "nothing" lines are checked by a call.
  if (!Probe_Prepare()) {
    std::fprintf(stderr, "script_reference: cannot make a scratch directory for the calls\n");
    return false;
  }
  signatures.CheckResults(joined);
  Probe_Finish();
  const int total = Function_Count();
  Function_Free();
  signatures.Unused();
  out << "\n## Built-in functions\n\n" << total
      << " functions, by family in the order the player registers them, each with its arguments "
         "and what it returns. \"...\" stands for any number of further arguments (at most 16 in "
         "all).\n"
      << body.str();
  return signatures.Ok();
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

// False when the signatures do not match the registered functions.
bool Reference(std::string* text) {
  std::ostringstream out;
  const bool ok = Functions(out);
  Variables(out);
  Constants(out);
  *text = out.str();
  return ok;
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
  std::fprintf(stderr, "usage: script_reference [--signatures SIGS] [--write FILE | --check FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--signatures") == 0) {
    g_signaturesPath = argv[2];
    argc -= 2;
    argv += 2;
  }
  std::string want;
  const bool joined = Reference(&want);
  if (argc == 1) {
    std::fputs(want.c_str(), stdout);
    return joined ? 0 : 1;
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
  if (!joined) return 1;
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
