// The inlined sizes of a SPIR-V module (see shader_spirv.h): one pass over the words gathers the
// types, each function's own counts and the functions it calls, then a walk of the call graph
// from the entry points adds up the sizes, each function's once (memoised), every count
// saturating just past its bound so that no sum overflows.
#include "os/gpu/shader_spirv.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gpu {
namespace {

constexpr uint32_t kMagic = 0x07230203;
constexpr size_t kHeaderWords = 5;
constexpr uint32_t kOpExtInst = 12;
constexpr uint32_t kOpEntryPoint = 15;
constexpr uint32_t kOpTypeBool = 20, kOpTypeInt = 21, kOpTypeFloat = 22, kOpTypeVector = 23, kOpTypeMatrix = 24;
constexpr uint32_t kOpTypeArray = 28, kOpTypeStruct = 30, kOpTypePointer = 32;
constexpr uint32_t kOpConstant = 43;
constexpr uint32_t kOpFunction = 54;
constexpr uint32_t kOpFunctionEnd = 56;
constexpr uint32_t kOpFunctionCall = 57;
constexpr uint32_t kOpVariable = 59;
constexpr uint32_t kOpImageSampleFirst = 87, kOpImageLast = 98;  // the samples, fetches, gathers, reads
constexpr uint32_t kOpVectorTimesMatrix = 144, kOpMatrixTimesVector = 145, kOpMatrixTimesMatrix = 146,
                   kOpDot = 148;
constexpr uint32_t kStoragePrivate = 6, kStorageFunction = 7;

constexpr uint64_t kPast[kShaderSpirvCounts] = {kShaderMaxInlinedInstructions + 1, kShaderMaxInlinedWork + 1,
                                                kShaderMaxArrayValues + 1};

uint64_t Add(int k, uint64_t a, uint64_t b) { return std::min(kPast[k], a + b); }  // both at most kPast
uint64_t Times(int k, uint64_t a, uint64_t n) {
  return a != 0 && n > kPast[k] / a ? kPast[k] : std::min(kPast[k], a * n);
}

struct Function {
  ShaderSpirvSize own;
  std::vector<std::pair<uint32_t, uint64_t>> calls;  // callee id, number of calls
  enum { kUnseen, kOpen, kDone } state = kUnseen;
  ShaderSpirvSize inlined;
};

// The values a type holds (scalars, every element of its arrays) and whether it holds an array,
// by type id; kPast for an array whose length is no constant of the module.
struct Types {
  std::unordered_map<uint32_t, uint64_t> values;
  std::unordered_map<uint32_t, bool> arrays;
  std::unordered_map<uint32_t, uint32_t> constants;  // 32-bit integer constants
  std::unordered_map<uint32_t, uint32_t> pointee;    // pointer type -> pointed type

  uint64_t Values(uint32_t type) const {
    auto v = values.find(type);
    return v == values.end() ? 0 : v->second;
  }
  bool Array(uint32_t type) const {
    auto a = arrays.find(type);
    return a != arrays.end() && a->second;
  }
  // Reads a type or constant declaration.
  void Read(uint32_t op, const uint32_t* operands, uint32_t count) {
    const uint64_t past = kPast[kShaderSpirvArrayValues];
    if ((op == kOpTypeBool || op == kOpTypeInt || op == kOpTypeFloat) && count >= 1) values[operands[0]] = 1;
    if ((op == kOpTypeVector || op == kOpTypeMatrix) && count >= 3) {
      values[operands[0]] = Times(kShaderSpirvArrayValues, Values(operands[1]), operands[2]);
      arrays[operands[0]] = Array(operands[1]);
    }
    if (op == kOpTypeArray && count >= 3) {
      auto length = constants.find(operands[2]);
      values[operands[0]] =
          length == constants.end() ? past : Times(kShaderSpirvArrayValues, Values(operands[1]), length->second);
      arrays[operands[0]] = true;
    }
    if (op == kOpTypeStruct && count >= 1) {
      uint64_t sum = 0;
      bool array = false;
      for (uint32_t m = 1; m < count; ++m) {
        sum = Add(kShaderSpirvArrayValues, sum, Values(operands[m]));
        array = array || Array(operands[m]);
      }
      values[operands[0]] = sum;
      arrays[operands[0]] = array;
    }
    if (op == kOpTypePointer && count >= 3) pointee[operands[0]] = operands[2];
    if (op == kOpConstant && count >= 3) constants[operands[1]] = operands[2];
  }
  // The values of the arrays a variable of pointer type `pointer` holds: the whole variable when
  // any part of it is an array, else 0.
  uint64_t VariableArrayValues(uint32_t pointer) const {
    auto p = pointee.find(pointer);
    if (p == pointee.end() || !Array(p->second)) return 0;
    return Values(p->second);
  }
};

// What an instruction inside a function counts for.
void CountInstruction(uint32_t op, const uint32_t* operands, uint32_t count, const Types& types,
                      ShaderSpirvSize* own) {
  own->count[kShaderSpirvInstructions] = Add(kShaderSpirvInstructions, own->count[kShaderSpirvInstructions], 1);
  // An operation on a vector or matrix is one on each of its values; a texture read, a function
  // such as sin and a product over rows and columns are several each.
  uint64_t values = count >= 2 ? std::max<uint64_t>(1, types.Values(operands[0])) : 1;
  bool heavy = op == kOpExtInst || (op >= kOpImageSampleFirst && op <= kOpImageLast);
  bool product = op == kOpVectorTimesMatrix || op == kOpMatrixTimesVector || op == kOpMatrixTimesMatrix || op == kOpDot;
  uint64_t work = Times(kShaderSpirvWork, values, heavy ? kShaderHeavyWork : product ? 4 : 1);
  own->count[kShaderSpirvWork] = Add(kShaderSpirvWork, own->count[kShaderSpirvWork], work);
  if (op == kOpVariable && count >= 3 && operands[2] == kStorageFunction)
    own->count[kShaderSpirvArrayValues] =
        Add(kShaderSpirvArrayValues, own->count[kShaderSpirvArrayValues], types.VariableArrayValues(operands[0]));
}

// The functions by id, the entry points and the values of the module's own arrays (its private
// globals); false for words that are not a module.
bool Gather(const uint32_t* words, size_t count, std::unordered_map<uint32_t, Function>* functions,
            std::vector<uint32_t>* entries, uint64_t* globalArrayValues) {
  if (count < kHeaderWords || words[0] != kMagic) return false;
  Types types;
  Function* current = nullptr;
  std::unordered_map<uint32_t, uint64_t> calls;  // of the current function
  for (size_t at = kHeaderWords; at < count;) {
    uint32_t length = words[at] >> 16, op = words[at] & 0xffff;
    if (length == 0 || length > count - at) return false;
    const uint32_t* operands = words + at + 1;
    uint32_t operandCount = length - 1;
    if (op == kOpEntryPoint && length >= 3) entries->push_back(operands[1]);
    if (op == kOpFunction) {
      if (length < 3 || current != nullptr) return false;
      current = &(*functions)[operands[1]];
      calls.clear();
    }
    if (current != nullptr) {
      CountInstruction(op, operands, operandCount, types, &current->own);
      if (op == kOpFunctionCall && length >= 4) ++calls[operands[2]];
      if (op == kOpFunctionEnd) {
        current->calls.assign(calls.begin(), calls.end());
        current = nullptr;
      }
    } else {
      types.Read(op, operands, operandCount);
      if (op == kOpVariable && operandCount >= 3 && operands[2] == kStoragePrivate)
        *globalArrayValues =
            Add(kShaderSpirvArrayValues, *globalArrayValues, types.VariableArrayValues(operands[0]));
    }
    at += length;
  }
  return current == nullptr;
}

// The inlined sizes of `root`, walking the calls without recursion (a chain of functions may be
// as long as the text allows).
ShaderSpirvSize Inlined(std::unordered_map<uint32_t, Function>& functions, uint32_t root) {
  struct Step {
    Function* function;
    size_t next;  // the next call to look at
  };
  ShaderSpirvSize past;
  for (int k = 0; k < kShaderSpirvCounts; ++k) past.count[k] = kPast[k];
  auto found = functions.find(root);
  if (found == functions.end()) return {};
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
    if (g->state == Function::kOpen) return past;  // it calls itself
    if (g->state == Function::kUnseen) {
      enter(g);  // looked at again once done
      continue;
    }
    for (int k = 0; k < kShaderSpirvCounts; ++k)
      f->inlined.count[k] = Add(k, f->inlined.count[k], Times(k, g->inlined.count[k], times));
    ++step.next;
  }
  return found->second.inlined;
}

}  // namespace

ShaderSpirvSize ShaderSpirv_InlinedSize(const uint32_t* words, size_t count) {
  std::unordered_map<uint32_t, Function> functions;
  std::vector<uint32_t> entries;
  uint64_t globalArrayValues = 0;
  if (!Gather(words, count, &functions, &entries, &globalArrayValues)) return {};
  if (entries.empty())
    for (const auto& f : functions) entries.push_back(f.first);
  ShaderSpirvSize most;
  for (uint32_t e : entries) {
    ShaderSpirvSize s = Inlined(functions, e);
    for (int k = 0; k < kShaderSpirvCounts; ++k) most.count[k] = std::max(most.count[k], s.count[k]);
  }
  if (most.count[kShaderSpirvInstructions] != 0)
    most.count[kShaderSpirvArrayValues] =
        Add(kShaderSpirvArrayValues, most.count[kShaderSpirvArrayValues], globalArrayValues);
  return most;
}

uint64_t ShaderSpirv_InlinedInstructions(const uint32_t* words, size_t count) {
  return ShaderSpirv_InlinedSize(words, count).count[kShaderSpirvInstructions];
}

bool ShaderSpirv_SizeWithinBound(const ShaderSpirvSize& size, std::string* error) {
  if (size.count[kShaderSpirvInstructions] == 0) {
    *error = "the shader compiler made no valid code of this text\n";
    return false;
  }
  if (size.count[kShaderSpirvInstructions] > kShaderMaxInlinedInstructions) {
    *error = "the shader's code with every function call inlined is more than " +
             std::to_string(kShaderMaxInlinedInstructions) + " instructions\n";
    return false;
  }
  if (size.count[kShaderSpirvWork] > kShaderMaxInlinedWork) {
    *error = "the shader's code with every function call inlined is more than " +
             std::to_string(kShaderMaxInlinedWork) + " operations (a texture read or a function such as sin " +
             std::to_string(kShaderHeavyWork) + ")\n";
    return false;
  }
  if (size.count[kShaderSpirvArrayValues] > kShaderMaxArrayValues) {
    *error = "the shader's arrays with every function call inlined hold more than " +
             std::to_string(kShaderMaxArrayValues) + " values\n";
    return false;
  }
  return true;
}

bool ShaderSpirv_InlinedWithinBound(const uint32_t* words, size_t count, std::string* error) {
  return ShaderSpirv_SizeWithinBound(ShaderSpirv_InlinedSize(words, count), error);
}

}  // namespace gpu
