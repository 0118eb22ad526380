// Script speed against Lua 5.4: runs each program of programs/ on the virtual machine and the
// same algorithm from lua/ on Lua 5.4 embedded in this process, both timed the same way (the
// run of already compiled code), checks both print the same result, and prints the time ratio
// (ours / Lua) and the geometric mean of the ratios. Then compiles 5 MB of generated source and
// compares with `luac5.4 -p` on the equivalent Lua text.
// Run: build/release/bench/bench_vm [program name ...]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/builtin_families.h"
#include "base/memory_manager.h"
#include "lua_peer.h"
#include "script/code.h"
#include "script/compiler/disassembler.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/bench_world_setup.h"
#include "world/object.h"
#include "world/script_links.h"
#include "script_calls.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs of each side, the best of them kept. A program runs for a few hundredths of a second, so
// one pause of the machine (another process, a page of memory) can add a tenth to a run; the
// best of nine rarely includes one on either side.
constexpr int kRuns = 9;

// The programs run when none is named: the first five are the original set.
const char* const kPrograms[] = {"fib",     "loop",      "strings",   "array",    "calls",
                                 "intmath", "realmath",  "deep",      "args",     "chars",
                                 "array1d", "globals",   "selfvars",  "othervars", "with",
                                 "dslist",  "dsmap",     "switchnum", "switchstr", "loops"};

// The room the programs see: 300 instances of "mover" (for `with`) and one of "target" (for
// reaching another instance's variables by its object's name).
constexpr int kMovers = 300;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Runs a Lua program on a fresh embedded state; returns what it printed and the run time of its
// chunk (the load and compile excluded), or the error text.
std::string RunLua(const std::string& path, double* seconds) {
  LuaPeer lua;
  *seconds = lua.RunFile(path);
  if (*seconds < 0) return "<lua error> " + lua.Error();
  return lua.Output();
}

// Runs a shell command, returns its standard output and the wall time it took.
std::string RunCommand(const std::string& command, double* seconds, bool* succeeded = nullptr) {
  const auto start = Clock::now();
  std::string output;
  int status = -1;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe != nullptr) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    status = pclose(pipe);
  }
  if (succeeded != nullptr) *succeeded = status == 0;
  *seconds = Seconds(start, Clock::now());
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// A program file: "//@script <name>" sections, then "//@main".
struct Program {
  std::vector<std::pair<std::string, std::string>> scripts;
  std::string main;
};

Program Parse(const std::string& text) {
  Program p;
  std::istringstream in(text);
  std::string line;
  std::string* into = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("//@script ", 0) == 0) {
      p.scripts.emplace_back(line.substr(10), "");
      into = &p.scripts.back().second;
    } else if (line.rfind("//@main", 0) == 0) {
      into = &p.main;
    } else if (into != nullptr) {
      *into += line;
      *into += '\n';
    }
  }
  return p;
}

CInstance* g_Self = nullptr;
bool g_Disassemble = false;  // --disassemble: print the programs' bytecode before the first run

void AddObject(int index, const char* name) {
  auto* o = new CObjectQX(index);
  o->SetName(name);
  Object_Set(o);
}

void Setup() {
  EmptyWorld_Init();
  Builtins_RegisterAll();
  BenchRegisterScriptCalls();
  AddObject(0, "mover");
  AddObject(1, "target");
  auto* room = new CRoom();
  room->CreateRecord();
  for (int i = 0; i < kMovers; ++i) room->AddInstanceRecord(static_cast<float>(i), 0, 0);
  room->AddInstanceRecord(0, 0, 1);
  BenchWorld_Start(room);
  g_Self = new CInstance(0, 0, 200001, -1, false);
  Instance_Hash_Add(g_Self);
}

// Runs a program on the virtual machine; returns its output and run time (compile excluded).
std::string RunOurs(const Program& p, double* seconds, bool disassemble) {
  g_BenchOutput.clear();
  Script_Clear();
  static std::list<std::string> names;
  static std::list<std::string> texts;
  for (const auto& s : p.scripts) {
    names.push_back(s.first);
    texts.push_back(s.second);
    Script_Add(names.back().c_str(), texts.back().c_str(), -1);
  }
  if (!p.scripts.empty() && !Script_Compile()) return "<scripts failed to compile>";
  CCode code(p.main.c_str(), 0);
  if (!code.Compile("bench")) return std::string("<compile error> ") + Code_Error_LastText();
  if (disassemble) {
    for (int i = 0; i < Script_Count(); ++i) {
      CCode* c = Script_Data(i) != nullptr ? Script_Data(i)->GetCode() : nullptr;
      if (c == nullptr || c->m_pVM == nullptr) continue;
      std::printf("; script %s\n%s", c->GetName(),
                  VM_DisassembleAllText(c->m_pVM->m_pBuffer, c->m_pVM->m_size).c_str());
    }
    if (code.m_pVM != nullptr)
      std::printf("; main\n%s", VM_DisassembleAllText(code.m_pVM->m_pBuffer, code.m_pVM->m_size).c_str());
  }
  RValue result{};
  const auto start = Clock::now();
  Code_Execute(g_Self, g_Self, &code, &result);
  *seconds = Seconds(start, Clock::now());
  RValue_Free(&result);
  return g_BenchOutput;
}

// 5 MB of generated source in both languages: the same statements over many variable names.
void MakeSources(std::string* ours, std::string* lua) {
  const size_t target = 5u << 20;
  int n = 0;
  *lua += "local t = {}\n";
  while (ours->size() < target) {
    const int a = n % 997, b = (n * 7) % 991, c = (n * 13) % 983;
    char line[512];
    std::snprintf(line, sizeof line,
                  "v%d = v%d + v%d * 2 - %d; if (v%d > %d) { w%d = v%d / 3 } else { w%d = "
                  "\"s%d\" }; f%d(v%d, %d.5);\n",
                  a, b, c, n, a, n % 100, b, a, b, n, n % 50, c, n);
    *ours += line;
    std::snprintf(line, sizeof line,
                  "t.v%d = t.v%d + t.v%d * 2 - %d; if (t.v%d > %d) then t.w%d = t.v%d / 3 else "
                  "t.w%d = \"s%d\" end; t.f%d(t.v%d, %d.5)\n",
                  a, b, c, n, a, n % 100, b, a, b, n, n % 50, c, n);
    *lua += line;
    ++n;
  }
}

void Nothing(RValue& result, ScriptInstance*, ScriptInstance*, int, RValue*) {
  result.kind = VALUE_REAL;
  result.val = 0;
}

}  // namespace

int main(int argc, char** argv) {
  Setup();
  const std::string dir = std::string(QX_SOURCE_DIR) + "/bench/vm/";
  std::vector<std::string> names(std::begin(kPrograms), std::end(kPrograms));
  if (argc > 1 && std::strcmp(argv[1], "--disassemble") == 0) {
    g_Disassemble = true;
    --argc;
    ++argv;
  }
  if (argc > 1) names.assign(argv + 1, argv + argc);
  // The compile test runs with the whole set, or when named among the programs.
  const bool runCompile = argc <= 1 || std::find(names.begin(), names.end(), "compile") != names.end();
  bool allMatch = true;
  double worst = 0.0;
  double logSum = 0.0;
  int timed = 0;
  std::printf("%-10s %12s %12s %8s  %s\n", "program", "ours (s)", "lua 5.4 (s)", "ratio", "result");
  for (const std::string& name : names) {
    if (name == "compile") continue;
    const Program p = Parse(ReadFile(dir + "programs/" + name + ".txt"));
    // The best of a few runs of each: the machine may be busy with other work.
    double ours = 1e30;
    double lua = 1e30;
    std::string a;
    std::string b;
    for (int run = 0; run < kRuns; ++run) {
      double t = 0.0;
      a = RunOurs(p, &t, g_Disassemble && run == 0);
      if (t < ours) ours = t;
      b = RunLua(dir + "lua/" + name + ".lua", &t);
      if (t >= 0 && t < lua) lua = t;
    }
    const bool match = a == b;
    allMatch = allMatch && match;
    const double ratio = lua > 0 ? ours / lua : 0.0;
    if (ratio > worst) worst = ratio;
    if (ratio > 0) {
      logSum += std::log(ratio);
      ++timed;
    }
    std::printf("%-10s %12.4f %12.4f %8.2f  %s%s\n", name.c_str(), ours, lua, ratio, a.c_str(),
                match ? "" : (" (lua: " + b + ")").c_str());
  }

  const double geomean = timed > 0 ? std::exp(logSum / timed) : 0.0;
  std::printf("%d programs: worst ratio %.2f (bar 1.5), geometric mean %.2f (bar 1.0)%s\n", timed,
              worst, geomean, allMatch ? "" : ", RESULTS DIFFER");
  if (!runCompile) {
    return allMatch ? 0 : 1;
  }

  // Compile speed: 5 MB of source.
  for (int i = 0; i < 50; ++i) {
    char fname[16];
    std::snprintf(fname, sizeof fname, "f%d", i);
    Function_Add(fname, Nothing, 2);
  }
  std::string ours;
  std::string lua;
  MakeSources(&ours, &lua);
  // A file of this process's own: runs of the benchmark at the same time must not remove or
  // rewrite each other's text while luac reads it.
  const char* tmp = std::getenv("TMPDIR");
  std::string luaPath = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/qx_bench_compile_XXXXXX";
  {
    int fd = mkstemp(luaPath.data());
    if (fd < 0) {
      std::printf("compile: cannot make a temporary file for the Lua text\n");
      return 1;
    }
    close(fd);
    std::ofstream out(luaPath, std::ios::binary);
    out << lua;
  }
  bool ok = true;
  double compileOurs = 1e30;
  double compileLua = 1e30;
  // The first compilation of the process touches fresh memory, as each luac run does; the
  // best of the runs may find memory the earlier ones gave back. Both are shown.
  double firstOurs = 0.0;
  double firstLua = 0.0;
  for (int run = 0; run < kRuns; ++run) {
    CCode code(ours.c_str(), 0);
    const auto start = Clock::now();
    ok = code.Compile("compile") && ok;
    const double t = Seconds(start, Clock::now());
    if (t < compileOurs) compileOurs = t;
    if (run == 0) firstOurs = t;
    double l = 0.0;
    bool luacOk = false;
    RunCommand("luac5.4 -p " + luaPath, &l, &luacOk);
    // A failed luac run (its file gone, luac missing) timed nothing: it must not count.
    if (!luacOk) {
      ok = false;
      std::printf("compile: luac5.4 -p failed\n");
      continue;
    }
    if (l < compileLua) compileLua = l;
    if (run == 0) firstLua = l;
  }
  std::remove(luaPath.c_str());
  const double compileRatio = compileLua > 0 ? compileOurs / compileLua : 0.0;
  std::printf("%-10s %12.4f %12.4f %8.2f  %s (%zu bytes; first run %.4f / %.4f = %.2f)\n",
              "compile", compileOurs, compileLua, compileRatio, ok ? "ok" : Code_Error_LastText(),
              ours.size(), firstOurs, firstLua, firstLua > 0 ? firstOurs / firstLua : 0.0);
  std::printf("compile ratio %.2f (bar 1.5)%s\n", compileRatio, allMatch ? "" : ", RESULTS DIFFER");
  return allMatch ? 0 : 1;
}
