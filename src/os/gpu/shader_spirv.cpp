// The inlined size of a SPIR-V module (see shader_spirv.h): one pass over the words gathers each
// function's own instruction count and the functions it calls, then a walk of the call graph
// from the entry points adds up the sizes, each function's once (memoised), saturating at the
// bound so that no sum overflows.
#include "os/gpu/shader_spirv.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gpu {
namespace {

constexpr uint32_t kMagic = 0x07230203;
constexpr size_t kHeaderWords = 5;
constexpr uint32_t kOpEntryPoint = 15;
constexpr uint32_t kOpFunction = 54;
constexpr uint32_t kOpFunctionEnd = 56;
constexpr uint32_t kOpFunctionCall = 57;
constexpr uint64_t kPast = kShaderMaxInlinedInstructions + 1;

uint64_t Add(uint64_t a, uint64_t b) { return std::min(kPast, a + b); }  // both at most kPast
uint64_t Times(uint64_t a, uint64_t n) { return a != 0 && n > kPast / a ? kPast : std::min(kPast, a * n); }

struct Function {
  uint64_t own = 0;
  std::vector<std::pair<uint32_t, uint64_t>> calls;  // callee id, number of calls
  enum { kUnseen, kOpen, kDone } state = kUnseen;
  uint64_t inlined = 0;
};

// The functions by id and the entry points; false for words that are not a module.
bool Gather(const uint32_t* words, size_t count, std::unordered_map<uint32_t, Function>* functions,
            std::vector<uint32_t>* entries) {
  if (count < kHeaderWords || words[0] != kMagic) return false;
  Function* current = nullptr;
  std::unordered_map<uint32_t, uint64_t> calls;  // of the current function
  for (size_t at = kHeaderWords; at < count;) {
    uint32_t length = words[at] >> 16, op = words[at] & 0xffff;
    if (length == 0 || length > count - at) return false;
    const uint32_t* operands = words + at + 1;
    if (op == kOpEntryPoint && length >= 3) entries->push_back(operands[1]);
    if (op == kOpFunction) {
      if (length < 3 || current != nullptr) return false;
      current = &(*functions)[operands[1]];
      calls.clear();
    }
    if (current != nullptr) {
      ++current->own;
      if (op == kOpFunctionCall && length >= 4) ++calls[operands[2]];
      if (op == kOpFunctionEnd) {
        current->calls.assign(calls.begin(), calls.end());
        current = nullptr;
      }
    }
    at += length;
  }
  return current == nullptr;
}

// The inlined size of `root`, walking the calls without recursion (a chain of functions may be
// as long as the text allows).
uint64_t Inlined(std::unordered_map<uint32_t, Function>& functions, uint32_t root) {
  struct Step {
    Function* function;
    size_t next;  // the next call to look at
  };
  auto found = functions.find(root);
  if (found == functions.end()) return 0;
  std::vector<Step> path;
  auto enter = [&](Function* f) {
    if (f->state == Function::kUnseen) {
      f->state = Function::kOpen;
      f->inlined = f->own;
      path.push_back({f, 0});
    }
  };
  enter(&found->second);
  while (!path.empty()) {
    Step& step = path.back();
    Function* f = step.function;
    if (step.next == f->calls.size()) {
      f->state = Function::kDone;
      path.pop_back();
      continue;
    }
    auto [callee, times] = f->calls[step.next];
    auto c = functions.find(callee);
    if (c == functions.end()) {
      ++step.next;  // not a function of the module: its call instruction is counted already
      continue;
    }
    Function* g = &c->second;
    if (g->state == Function::kOpen) return kPast;  // it calls itself
    if (g->state == Function::kUnseen) {
      enter(g);  // looked at again once done
      continue;
    }
    f->inlined = Add(f->inlined, Times(g->inlined, times));
    ++step.next;
  }
  return found->second.inlined;
}

}  // namespace

uint64_t ShaderSpirv_InlinedInstructions(const uint32_t* words, size_t count) {
  std::unordered_map<uint32_t, Function> functions;
  std::vector<uint32_t> entries;
  if (!Gather(words, count, &functions, &entries)) return 0;
  if (entries.empty())
    for (const auto& f : functions) entries.push_back(f.first);
  uint64_t most = 0;
  for (uint32_t e : entries) most = std::max(most, Inlined(functions, e));
  return most;
}

bool ShaderSpirv_InlinedWithinBound(const uint32_t* words, size_t count, std::string* error) {
  uint64_t inlined = ShaderSpirv_InlinedInstructions(words, count);
  if (inlined == 0) {
    *error = "the shader compiler made no valid code of this text\n";
    return false;
  }
  if (inlined <= kShaderMaxInlinedInstructions) return true;
  *error = "the shader's code with every function call inlined is more than " +
           std::to_string(kShaderMaxInlinedInstructions) + " instructions\n";
  return false;
}

}  // namespace gpu
