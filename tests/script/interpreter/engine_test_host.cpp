/*
 * Compiles program texts and runs them in a world of three instances of object 0. The "out"
 * built-in appends to one shared buffer, which Run empties before each program and returns when
 * nothing failed. SetUp has to come before Run, because the built-ins, globals and instances must
 * exist by then. RunBoth goes through Run once for each engine and compares the two texts.
 */
#include "engine_test_host.h"

#include <list>

#include "base/memory_manager.h"
#include "script/code.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "script/variables/constants.h"
#include "script/variables/variable_names.h"
#include "script/variables/variables.h"
#include "script/vm/string_constants.h"
#include "script/vm/vm.h"
#include "support/builtin_call.h"
#include "support/free_tables.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/script_links.h"

namespace {

std::string g_Output;

void Out(RValue& result, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
  testvalues::AppendArgumentTexts(&g_Output, result, argc, args);
}

// The id of self, other or another instance as the program sees it.
void Id(RValue& result, ScriptInstance* self, ScriptInstance*, int, RValue*) {
  result.kind = VALUE_REAL;
  result.val = self != nullptr ? self->GetID() : -4;
}

void OtherId(RValue& result, ScriptInstance*, ScriptInstance* other, int, RValue*) {
  result.kind = VALUE_REAL;
  result.val = other != nullptr ? other->GetID() : -4;
}

// googletest makes a new fixture object for each test, so this flag lives outside the fixture and
// the registration it guards happens once per process.
bool g_Ready = false;

}  // namespace

void EngineTest::SetUp() {
  if (!g_Ready) {
    World_InstallScriptLinks();
    Variable_BuiltIn_Init();
    Code_Constant_Init();
    Function_Add("out", Out, -1);
    Function_Add("id", Id, 0);
    Function_Add("other_id", OtherId, 0);
    g_Ready = true;
  }
  Variable_Global_Init();
  g_ShowErrorForm = false;
  auto* object = new CObjectQX();
  object->m_Index = 0;
  Object_Set(object);
  // Programs that walk object 0 with "with (0)" expect the reverse of this creation order: 100003,
  // 100002, 100001.
  self_ = new CInstance(0, 0, 100001, 0, true);
  other_ = new CInstance(0, 0, 100002, 0, true);
  third_ = new CInstance(0, 0, 100003, 0, true);
  Instance_Hash_Add(self_);
  Instance_Hash_Add(other_);
  Instance_Hash_Add(third_);
}

void EngineTest::TearDown() {
  Script_Clear();
  Instance_DeleteAll();
  Object_ClearAll();
  g_fUseVM = true;
}

std::string EngineTest::Run(const std::string& program, bool virtualMachine,
                            const std::vector<std::pair<std::string, std::string>>& scripts) {
  g_fUseVM = virtualMachine;
  g_Output.clear();
  Script_Clear();
  static std::list<std::string> names;  // the script table keeps the name pointers
  for (const auto& s : scripts) {
    // A std::list does not move its elements as it grows, so pointers from earlier calls stay
    // valid; a vector could relocate short strings along with their characters.
    names.push_back(s.first);
    Script_Add(names.back().c_str(), s.second.c_str(), -1);
  }
  if (!scripts.empty() && !Script_Compile()) return "compile error: scripts";
  CCode code(program.c_str(), 0);
  if (!code.Compile("test")) return std::string("compile error: ") + Code_Error_LastText();
  RValue result{};
  // Errors of the virtual machine end only this run (they would end the process).
  g_VMErrorsCaught = virtualMachine;
  g_VMErrorOccurred = false;
  const bool ok = Code_Execute(self_, other_, &code, &result);
  g_VMErrorsCaught = false;
  RValue_Free(&result);
  // A failed run returns only the error text; whatever the program printed before the failure is
  // dropped.
  if (virtualMachine && g_VMErrorOccurred) {
    g_VMErrorOccurred = false;
    return std::string("run error: ") + VM_LastError();
  }
  if (!ok) return std::string("run error: ") + Code_Error_LastText();
  return g_Output;
}

std::string EngineTest::RunBoth(const std::string& program,
                                const std::vector<std::pair<std::string, std::string>>& scripts) {
  const std::string vm = Run(program, true, scripts);
  // Keeps globals stored by the first run out of the second. The three instances are the same in
  // both runs.
  Variable_Global_Init();
  const std::string tree = Run(program, false, scripts);
  EXPECT_EQ(vm, tree) << program;
  return vm;
}

namespace {

// Registered during static initialization, before the tests start; googletest owns the environment
// and deletes it.
const auto* const g_FreeTables = ::testing::AddGlobalTestEnvironment(new FreeScriptTables);

}  // namespace
