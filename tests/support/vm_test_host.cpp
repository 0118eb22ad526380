// The virtual machine test host (see vm_test_host.h).
#include "support/vm_test_host.h"

#include <cstring>

#include "script/vm/vm_strings.h"

// The hooks that SetUp installs capture nothing and find the running fixture here, so just one
// fixture can be set up at a time.
VMTestHost* VMTestHost::current_ = nullptr;

namespace {
// The slot number is the identity: FakeInstance takes n from 0 to 63, and FakeIndex finds n again
// by comparing addresses.
alignas(16) char g_FakeInstances[64][16];
}

ScriptInstance* VMTestHost::FakeInstance(int n) {
  return reinterpret_cast<ScriptInstance*>(g_FakeInstances[n]);
}

int VMTestHost::FakeIndex(ScriptInstance* inst) {
  for (int i = 0; i < 64; ++i)
    if (reinterpret_cast<char*>(inst) == g_FakeInstances[i]) return i;
  return -1;
}

void VMTestHost::SetUp() {
  current_ = this;
  saved_ = g_VMLinks;
  g_VMErrorsCaught = false;
  g_VMErrorOccurred = false;
  // Starts from the present table, so a hook not replaced below keeps its value.
  VMLinks links = g_VMLinks;
  links.callBuiltin = [](int32_t id, RValue* result, ScriptInstance* self,
                         ScriptInstance* other, int argc, RValue* args) {
    auto found = current_->builtins_.find(id);
    if (found == current_->builtins_.end()) return false;
    found->second(*result, self, other, argc, args);
    return true;
  };
  links.builtinName = [](int32_t) -> const char* { return "test_builtin"; };
  // The reference points into the fixture's own maps, whose entries stay put when others are
  // added. On first use scriptDecoded_[index] makes a null slot, and later calls of the same
  // script are given that same slot.
  links.findScript = [](int32_t index, VMCodeRef* code) {
    auto found = current_->scripts_.find(index);
    if (found == current_->scripts_.end()) return false;
    *code = VMCodeRef{};
    code->words = found->second.bytes();
    code->size = found->second.size();
    code->name = "test_script";
    code->source = &found->second;
    code->decoded = &current_->scriptDecoded_[index];
    return true;
  };
  links.findInstance = [](int32_t id) -> ScriptInstance* {
    auto found = current_->instances.find(id);
    return found == current_->instances.end() ? nullptr : found->second;
  };
  links.collectCandidates = [](int32_t target, std::vector<ScriptInstance*>* out) {
    auto found = current_->objects.find(target);
    // With no entry, -3 still succeeds and leaves the output as it was; another target fails.
    if (found == current_->objects.end()) return target == -3;
    *out = found->second;
    return true;
  };
  links.processMessages = [] { ++current_->pumpCount; };
  links.sourceLine = nullptr;  // test code has no source text: a line is its source position
  links.debuggerConnected = [] { return current_->debuggerConnected; };
  links.debugPauseLoop = [] {
    ++current_->pauseCount;
    if (current_->onPause) current_->onPause();
  };
  // Keeps the first message of a run, while stackOverflow below replaces whatever stands there.
  links.fatalError = [](const char* message) {
    if (current_->error_.empty()) current_->error_ = message;
  };
  links.stackOverflow = [](const char* name) { current_->error_ = "Stack overflow..."; };
  g_VMLinks = links;
}

// Frees the slots that findScript hands out, so it belongs between runs, not inside one.
void VMTestHost::DropScriptForms() {
  for (auto& entry : scriptDecoded_) VM_FreeDecoded(entry.second);
  scriptDecoded_.clear();
}

// The table is put back before current_ is cleared, so no hook of this fixture is left to follow a
// null pointer.
void VMTestHost::TearDown() {
  DropScriptForms();
  g_VMLinks = saved_;
  g_VMErrorsCaught = false;
  current_ = nullptr;
}

void VMTestHost::AddScript(int index, const std::string& text) {
  VMAssembly a = VM_Assemble(text);
  ASSERT_TRUE(a.ok()) << a.error;
  // The old decoded form belongs to the words about to be replaced, so it goes with them. Text
  // that fails to assemble returns above and leaves the old script in place.
  auto form = scriptDecoded_.find(index);
  if (form != scriptDecoded_.end()) {
    VM_FreeDecoded(form->second);
    scriptDecoded_.erase(form);
  }
  scripts_[index] = std::move(a);
}

RValue VMTestHost::Run(const std::string& text, ScriptInstance* self, ScriptInstance* other) {
  error_.clear();
  RValue result;
  std::memset(&result, 0, sizeof result);
  VMAssembly a = VM_Assemble(text);
  EXPECT_TRUE(a.ok()) << a.error;
  if (!a.ok()) return result;
  // Kept as long as the fixture, so the words outlive the run.
  kept_.push_back(a);
  VMCodeRef code;
  code.words = kept_.back().bytes();
  code.size = kept_.back().size();
  code.name = "test";
  code.source = &kept_.back();
  // The code gets a decoded form as a code object's does, dropped with the run.
  VMDecodedCode* form = nullptr;
  code.decoded = &form;
  VM_ExecCode(code, self, other, &result);
  VM_FreeDecoded(form);
  return result;
}

double RealOf(const RValue& v) {
  EXPECT_EQ(RValue_GetKind(&v), VALUE_REAL);
  return v.val;
}

std::string TextOf(RValue& v) {
  if (RValue_GetKind(&v) != VALUE_STRING) return "<not a string>";
  // The text is copied before RValue_Free gives up the value's own.
  std::string s = v.str != nullptr ? v.str : "<null>";
  RValue_Free(&v);
  return s;
}
