// CODE, VARI and FUNC for the bytecode form: the registered code texts compiled with the
// player's compiler. Variable and function operands become reference chains resolved by name
// at load; string operands become string-table indices.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/builtin_families.h"
#include "app/extension_hooks.h"
#include "extension/extension.h"
#include "gamepack.h"
#include "pack_code.h"
#include "script/code.h"
#include "script/compiler/codegen.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "script/variables/constants.h"
#include "script/variables/variable_names.h"
#include "script/variables/variables.h"
#include "script/vm/instruction.h"
#include "script/vm/string_constants.h"
#include "world/script_links.h"

namespace {

struct Source {
  std::string name;
  std::string text;
  bool expression;
  std::string file;  // the folder's file, "" when unknown
};

// A compile error: the folder's file and the line first (as a maker's editor reads them), then
// the compiler's own report under the code's name.
bool FailCompile(PackContext& ctx, const Source& source) {
  std::string report = Code_Error_LastText();
  std::string where;
  if (!source.file.empty()) {
    where = source.file;
    int line = 0;
    size_t at = report.find("at line ");
    if (at != std::string::npos && std::sscanf(report.c_str() + at, "at line %d", &line) == 1 && line > 0)
      where += " line " + std::to_string(line);
    where += ": ";
  }
  return ctx.Fail(where + "COMPILATION ERROR in " + source.name + ":\n" + report);
}

struct CodeRegistry {
  std::vector<Source> sources;
  std::list<std::string> scriptNames;  // the script table keeps pointers to the names
  std::vector<std::pair<std::string, double>> constants;
};

CodeRegistry& TheCodeRegistry() {
  static CodeRegistry registry;
  return registry;
}

// Reference chains gathered while CODE is written, for VARI and FUNC.
struct Chain {
  std::vector<uint32_t> at;  // file offsets of the referencing instruction words
  std::vector<uint32_t> original;  // the operand as compiled (variable word flags)
};
std::map<std::string, Chain> g_Variables;
std::map<std::string, Chain> g_Functions;
// Id of the first user variable name that the game's code brought in.
int g_FirstPackedVariable = 100000;
// For the debug side file: each entry's source and line table.
std::vector<std::string> g_SideSources;
std::vector<std::vector<int32_t>> g_SideLines;

void PrepareCompiler(PackContext& ctx) {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  g_ShowErrorForm = false;
  Builtins_RegisterAll();
  World_InstallScriptLinks();
  // The system-query variables and constants, and the game's extension functions (the packages
  // that EXTN entered), as the player knows them.
  App_InstallExtensionHooks();
  Variable_BuiltIn_Init();
  Variable_Global_Init();
  Code_Constant_Init();
  CodeRegistry& r = TheCodeRegistry();
  for (const auto& [name, value] : r.constants) Code_Constant_AddReal(name.c_str(), value);
  // The game's own constants: their values are compiled into the code.
  for (const auto& [name, value] : ctx.manifest.WithPrefix("constant ")) {
    Code_Constant_Check(name.c_str(), value.c_str());
  }
  g_fUseVM = true;
}

uint32_t ReadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Name of a called function for FUNC, empty when it cannot be named.
std::string FunctionName(int32_t id) {
  if (id >= FUNCTION_ID_EXTENSION_BASE) {
    std::string name;
    return Extension_FunctionGetName(id - FUNCTION_ID_EXTENSION_BASE, &name) ? name : "";
  }
  if (id >= FUNCTION_ID_SCRIPT_BASE) return Script_Name(id - FUNCTION_ID_SCRIPT_BASE);
  const char* name = nullptr;
  TRoutine routine = nullptr;
  int argc = 0;
  if (Function_GetInfo(id, &name, &routine, &argc) && name != nullptr) return name;
  return "";
}

// Writes one compiled entry's words with its operands turned into chain links and string
// indices. `base` is the file offset of the first word.
bool WriteWords(PackContext& ctx, PackWriter& w, const Source& source, const uint8_t* code,
                int32_t size) {
  for (int32_t pos = 0; pos < size;) {
    const uint32_t word = ReadWord(code + pos);
    const int32_t length = VM_InstructionSize(word);
    if (length > size - pos) return ctx.Fail(source.name + ": generated code is cut short");
    const uint32_t here = w.Here();
    w.U32(word);
    const uint32_t opcode = VM_Opcode(word);
    const uint32_t t1 = VM_Type1(word);
    if (VM_HasExtraOperand(opcode) && length == 8) {
      const uint32_t operand = ReadWord(code + pos + 4);
      if ((opcode == OP_PUSH || opcode == OP_POP) && t1 == VMT_VAR) {
        Chain& chain = g_Variables[Code_Variable_GetName(static_cast<int>(operand & VARWORD_ID_MASK))];
        chain.at.push_back(here);
        chain.original.push_back(operand);
        w.U32(operand & ~VARWORD_ID_MASK);
      } else if (opcode == OP_CALL) {
        const std::string name = FunctionName(static_cast<int32_t>(operand));
        if (name.empty())
          return ctx.Fail(source.name + ": a called function has no name");
        Chain& chain = g_Functions[name];
        chain.at.push_back(here);
        chain.original.push_back(operand);
        w.U32(0);
      } else if (t1 == VMT_STRING) {
        const char* text = VM_StringConstant_Get(operand);
        w.U32(w.StringIndex(text != nullptr ? text : ""));
      } else {
        w.U32(operand);
      }
    } else if (length > 4) {
      w.Bytes(code + pos + 4, static_cast<size_t>(length - 4));
    }
    pos += length;
  }
  return true;
}

bool WriteCode(PackContext& ctx, PackWriter& w) {
  // User variable names from here on are the game's (the game's constants are compiled first,
  // as the player does at load).
  g_FirstPackedVariable = 100000 + Code_Variable_Count();
  PrepareCompiler(ctx);
  CodeRegistry& r = TheCodeRegistry();
  g_Variables.clear();
  g_Functions.clear();
  g_SideSources.clear();
  g_SideLines.clear();
  // The player that loads this code knows none of the compiler's globalvar declarations, so
  // every text is compiled once to gather them all, and then generated with declared names
  // scoped global: as in the source form, where all code compiles before any of it runs, a
  // declaration anywhere in the game makes the name global everywhere.
  for (const Source& source : r.sources) {
    CCode code(source.text.c_str(), source.expression ? 1 : 0);
    if (!code.Compile(source.name.c_str())) return FailCompile(ctx, source);
  }
  // The source form carries the texts: they were compiled above only for their errors.
  if (!ctx.bytecode) return true;
  const uint32_t list = w.List(static_cast<uint32_t>(r.sources.size()));
  for (size_t i = 0; i < r.sources.size(); ++i) {
    const Source& source = r.sources[i];
    CCode code(source.text.c_str(), source.expression ? 1 : 0);
    if (!code.Compile(source.name.c_str())) return FailCompile(ctx, source);
    // Also a constant expression gets code that pushes it: the table holds no values.
    VMCodeGen gen;
    VMCodeGen_Init(&gen, 16, 16);
    gen.declaredGlobalsScoped = true;
    if (code.m_kind == CODE_PROGRAM) VMCodeGen_Program(&gen, code.m_pTree);
    else VMCodeGen_ExpressionCode(&gen, code.m_pTree);
    VMBuffer* words = nullptr;
    VMBuffer* lineInfo = nullptr;
    VMCodeGen_Finish(&gen, &words, &lineInfo);
    w.Patch32(list + 4 * static_cast<uint32_t>(i), w.Here());
    w.StringRef(source.name);
    const int32_t size = words->m_size;
    w.U32(static_cast<uint32_t>(size));
    const bool ok = size == 0 || WriteWords(ctx, w, source, words->m_pBuffer, size);
    g_SideSources.push_back(source.text);
    std::vector<int32_t> lines;
    if (lineInfo != nullptr && lineInfo->m_size > 0) {
      lines.resize(static_cast<size_t>(lineInfo->m_size) / 4);
      std::memcpy(lines.data(), lineInfo->m_pBuffer, lines.size() * 4);
    }
    g_SideLines.push_back(std::move(lines));
    delete words;
    delete lineInfo;
    if (!ok) return false;
  }
  return true;
}

// One VARI or FUNC record: {name, occurrences, file offset of the first}; each operand holds the
// byte distance to the next occurrence (VARI in the low 29 bits under the word's flags).
void WriteChain(PackWriter& w, const std::string& name, const Chain& chain, bool variables) {
  w.StringRef(name);
  w.U32(static_cast<uint32_t>(chain.at.size()));
  w.U32(chain.at.empty() ? 0 : chain.at.front());
  for (size_t k = 0; k < chain.at.size(); ++k) {
    const int64_t distance =
        k + 1 < chain.at.size() ? static_cast<int64_t>(chain.at[k + 1]) - chain.at[k] : 0;
    const uint32_t link = static_cast<uint32_t>(static_cast<int32_t>(distance));
    const uint32_t operand =
        variables ? (chain.original[k] & ~VARWORD_ID_MASK) | (link & VARWORD_ID_MASK) : link;
    w.Patch32(chain.at[k] + 4, operand);
  }
}

bool WriteVariables(PackContext& ctx, PackWriter& w) {
  if (!ctx.bytecode) return true;
  // The loader numbers user variables in the order of these records, and the source form in
  // the order the compiler first met them: written in that order, also with the names no code
  // reads or writes (a var that is never used), both forms give every name the same id.
  for (const auto& [name, chain] : g_Variables)
    if (Code_Variable_FindUser(name.c_str()) < g_FirstPackedVariable) WriteChain(w, name, chain, true);
  const Chain none;
  const int end = 100000 + Code_Variable_Count();
  for (int id = g_FirstPackedVariable; id < end; ++id) {
    const std::string name = Code_Variable_GetName(id);
    const auto it = g_Variables.find(name);
    WriteChain(w, name, it != g_Variables.end() ? it->second : none, true);
  }
  return true;
}

std::string g_OutputPath;

// The output path: as set, else the packer's second argument.
std::string OutputPath() {
  if (!g_OutputPath.empty()) return g_OutputPath;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  std::vector<std::string> plain;
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i].rfind("--", 0) != 0) plain.push_back(args[i]);
  return plain.size() >= 2 ? plain[1] : "";
}

// The debug side file: a FORM with STRG (the source texts), DBGI (each entry's line table:
// a word count and the {offset, position} words) and SCPT (each entry's source text offset).
bool WriteSideFile(PackContext& ctx) {
  std::string path = OutputPath();
  if (path.empty()) return true;
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  path += ".xjdebug";

  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
  };
  auto patch = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
  auto beginChunk = [&](const char* tag) {
    out.insert(out.end(), tag, tag + 4);
    u32(0);
    return out.size();
  };
  auto endChunk = [&](size_t start) {
    while (out.size() % 4 != 0) out.push_back(0);
    patch(start - 4, static_cast<uint32_t>(out.size() - start));
  };
  const uint32_t n = static_cast<uint32_t>(g_SideSources.size());
  u32(0x4D524F46u);  // "FORM"
  u32(0);
  std::vector<uint32_t> textOffsets(n);
  size_t chunk = beginChunk("STRG");
  u32(n);
  const size_t strgList = out.size();
  for (uint32_t i = 0; i < n; ++i) u32(0);
  for (uint32_t i = 0; i < n; ++i) {
    while (out.size() % 4 != 0) out.push_back(0);
    patch(strgList + 4 * i, static_cast<uint32_t>(out.size()));
    u32(static_cast<uint32_t>(g_SideSources[i].size()));
    textOffsets[i] = static_cast<uint32_t>(out.size());
    out.insert(out.end(), g_SideSources[i].begin(), g_SideSources[i].end());
    out.push_back(0);
  }
  endChunk(chunk);
  chunk = beginChunk("DBGI");
  u32(n);
  const size_t dbgiList = out.size();
  for (uint32_t i = 0; i < n; ++i) u32(0);
  for (uint32_t i = 0; i < n; ++i) {
    patch(dbgiList + 4 * i, static_cast<uint32_t>(out.size()));
    u32(static_cast<uint32_t>(g_SideLines[i].size()));
    for (int32_t v : g_SideLines[i]) u32(static_cast<uint32_t>(v));
  }
  endChunk(chunk);
  chunk = beginChunk("SCPT");
  u32(n);
  const size_t scptList = out.size();
  for (uint32_t i = 0; i < n; ++i) u32(0);
  for (uint32_t i = 0; i < n; ++i) {
    patch(scptList + 4 * i, static_cast<uint32_t>(out.size()));
    u32(textOffsets[i]);
  }
  endChunk(chunk);
  patch(4, static_cast<uint32_t>(out.size() - 8));
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file) return ctx.Fail("cannot write " + path);
  return true;
}

// Test tooling: `bytecode_function_name = <function> <name>` lines write the FUNC record of a
// called function under another name (one the player lacks, to test its refusal at load).
bool FunctionNames(PackContext& ctx, std::map<std::string, std::string>* names) {
  for (const std::string& line : ctx.manifest.GetAll("bytecode_function_name")) {
    std::istringstream in(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
    if (words.size() != 2)
      return ctx.Fail("bytecode_function_name needs <function> <name>: " + line);
    if (g_Functions.count(words[0]) == 0)
      return ctx.Fail("bytecode_function_name: the code calls no function " + words[0]);
    (*names)[words[0]] = words[1];
  }
  return true;
}

bool WriteFunctions(PackContext& ctx, PackWriter& w) {
  if (!ctx.bytecode) return true;
  std::map<std::string, std::string> names;
  if (!FunctionNames(ctx, &names)) return false;
  for (const auto& [name, chain] : g_Functions) {
    const auto renamed = names.find(name);
    WriteChain(w, renamed != names.end() ? renamed->second : name, chain, false);
  }
  return WriteSideFile(ctx);
}

}  // namespace

int PackCode_Add(const std::string& name, const std::string& text, bool expression,
                 const std::string& file) {
  CodeRegistry& r = TheCodeRegistry();
  r.sources.push_back(Source{name, text, expression, file});
  return static_cast<int>(r.sources.size()) - 1;
}

int PackCode_AddScript(const std::string& scriptName, const std::string& codeName,
                       const std::string& text, const std::string& file) {
  CodeRegistry& r = TheCodeRegistry();
  r.scriptNames.push_back(scriptName);
  // Calls compile against the script table, so the script is entered there too (its own text
  // is compiled as a code entry below, not through the table).
  Script_Add(r.scriptNames.back().c_str(), "", -1);
  return PackCode_Add(codeName, text, false, file);
}

void PackCode_AddConstant(const std::string& name, double value) {
  TheCodeRegistry().constants.emplace_back(name, value);
}

void PackCode_SetOutputPath(const std::string& dataFile) { g_OutputPath = dataFile; }

std::string PackCode_OutputPath() { return OutputPath(); }

int PackCode_Count() { return static_cast<int>(TheCodeRegistry().sources.size()); }

void PackCode_Reset() {
  CodeRegistry& r = TheCodeRegistry();
  r.sources.clear();
  r.constants.clear();
  Script_Clear();
  r.scriptNames.clear();
}

GAMEPACK_CHUNK("CODE", WriteCode);
GAMEPACK_CHUNK("VARI", WriteVariables);
GAMEPACK_CHUNK("FUNC", WriteFunctions);
