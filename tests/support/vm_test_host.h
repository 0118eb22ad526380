// A test host for the virtual machine: fake built-in functions, scripts and instances installed
// in the VM's hook table, errors recorded instead of ending the process.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "script/rvalue.h"
#include "script/vm/vm.h"
#include "script/vm/vm_links.h"
#include "support/vm_assembler.h"

class ScriptInstance;

class VMTestHost : public ::testing::Test {
 public:
  using Builtin = std::function<void(RValue& result, ScriptInstance* self,
                                     ScriptInstance* other, int argc, RValue* args)>;

  // Stand-in instances: distinct addresses that the VM never dereferences in these tests.
  static ScriptInstance* FakeInstance(int n);
  static int FakeIndex(ScriptInstance* inst);  // -1 for null or unknown

  void SetUp() override;
  void TearDown() override;

  // Assembles and runs the text; returns the result value (real 0 when nothing was left).
  RValue Run(const std::string& text, ScriptInstance* self = nullptr,
             ScriptInstance* other = nullptr);
  // The text of the error the run raised, empty when none.
  const std::string& Error() const { return error_; }

  void AddBuiltin(int id, Builtin fn) { builtins_[id] = std::move(fn); }
  void AddScript(int index, const std::string& text);
  // Drops the decoded forms the scripts' code got (as a code object's own form goes with it).
  void DropScriptForms();
  // Candidates of all (-3) or an object index; instances by id (100000 and above).
  std::map<int, std::vector<ScriptInstance*>> objects;
  std::map<int, ScriptInstance*> instances;
  int pumpCount = 0;
  int pauseCount = 0;
  bool debuggerConnected = false;
  std::function<void()> onPause;

 private:
  static VMTestHost* current_;
  std::map<int, Builtin> builtins_;
  std::map<int, VMAssembly> scripts_;
  std::map<int, VMDecodedCode*> scriptDecoded_;  // the scripts' decoded forms, as code objects keep them
  std::vector<VMAssembly> kept_;
  std::string error_;
  VMLinks saved_;
};

// Reads a real result: fails the test when the value is not a real.
double RealOf(const RValue& v);
// Reads a string result (and frees it); "<not a string>" for other kinds.
std::string TextOf(RValue& v);
