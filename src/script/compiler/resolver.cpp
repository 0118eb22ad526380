#include "script/compiler/resolver.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <string>
#include <string_view>
#include <unordered_map>

#include "script/compiler/compile_report.h"
#include "script/compiler/compiler_deps.h"
#include "script/compiler/constant_eval.h"
#include "script/variables/constants.h"
#include "script/function_table.h"

// Game constants get the value of their text through the compiler once it is linked in.
const bool g_ConstantEvaluatorInstalled =
    (Code_Constant_SetEvaluator(Code_EvaluateConstantText), true);

double Code_NumberValue(const char* text, int length) {
  if (length <= 0) return 0.0;
  if (text[0] == '$') {
    double value = 0.0;
    for (int i = 1; i < length; ++i) {
      const char c = text[i];
      int digit = 0;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      value = value * 16.0 + digit;
    }
    return value;
  }
  // Accumulating digits times 0.1, 0.01, ... rounds badly; parsing the whole text gives the
  // nearest double. from_chars is locale-independent and wants a digit before the point.
  std::string digits;
  if (text[0] == '.') digits.push_back('0');
  digits.append(text, static_cast<size_t>(length));
  if (digits.back() == '.') digits.pop_back();  // "3." is 3
  double value = 0.0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Only digits and a point reach here: too many digits before the point overflow, a long
    // run of zeros after it underflows.
    const size_t point = digits.find('.');
    const size_t whole = point == std::string::npos ? digits.size() : point;
    return whole > 300 ? HUGE_VAL : 0.0;
  }
  return value;
}

namespace {

// What a name resolved to earlier in the same pass. The tables a name is looked up in do not
// change while one text is resolved (a new variable name gets the same id every time), so long
// texts that repeat names ask each table only once per name.
struct Resolution {
  int kind;  // ITEM_CONSTANT, ITEM_VARIABLE, ITEM_CALL or ITEM_UNRESOLVED
  int id;
  RValue value;
};

class ResolutionCache {
 public:
  ~ResolutionCache() {
    for (auto& entry : names_) CompilerValue_Free(&entry.second.value);
  }
  Resolution* Find(std::string_view name, bool call) {
    auto& map = call ? calls_ : names_;
    auto it = map.find(name);
    return it != map.end() ? &it->second : nullptr;
  }
  Resolution* Add(std::string_view name, bool call) {
    Resolution& r = (call ? calls_ : names_)[name];
    r.kind = ITEM_UNRESOLVED;
    r.id = 0;
    r.value.val = 0.0;
    r.value.kind = VALUE_REAL;
    r.value.spare = 0;
    return &r;
  }

 private:
  std::unordered_map<std::string_view, Resolution> names_;
  std::unordered_map<std::string_view, Resolution> calls_;
};

}  // namespace

bool Phase2(CCode* code, const CodeTokenList* tokens, CodeItemList* items) {
  Compile_ClearError();
  items->Clear();
  const int count = tokens->count();
  items->items.resize(static_cast<size_t>(count));
  for (CodeItem& item : items->items) {
    item.kind = TOKEN_END;
    item.id = 0;
    item.value.val = 0.0;
    item.value.kind = VALUE_REAL;
    item.value.spare = 0;
    item.position = 0;
  }
  std::string name;
  ResolutionCache cache;
  for (int i = 0; i < count; ++i) {
    const CodeToken& t = tokens->tokens[static_cast<size_t>(i)];
    CodeItem& item = items->items[static_cast<size_t>(i)];
    item.position = t.position;
    switch (t.kind) {
      case TOKEN_IDENTIFIER: {
        const std::string_view key(t.text, static_cast<size_t>(t.length));
        const bool isCall = i + 1 < count && tokens->tokens[static_cast<size_t>(i) + 1].kind == TOKEN_OPEN;
        Resolution* r = cache.Find(key, isCall);
        if (r == nullptr) {
          r = cache.Add(key, isCall);
          name.assign(t.text, static_cast<size_t>(t.length));
          if (isCall) {
            int id = -1;
            if (Function_Find(name.c_str(), &id)) {
              r->kind = ITEM_CALL;
              r->id = id;
            }
          } else if (CompilerDeps_ConstantFind(name.c_str(), &r->value)) {
            r->kind = ITEM_CONSTANT;
          } else {
            r->kind = ITEM_VARIABLE;
            r->id = CompilerDeps_VariableFind(name.c_str());
          }
        }
        item.kind = r->kind;
        item.id = r->id;
        if (r->kind == ITEM_CONSTANT) {
          CompilerValue_Copy(&item.value, &r->value);
        } else if (r->kind == ITEM_UNRESOLVED) {
          name.assign(t.text, static_cast<size_t>(t.length));
          Compile_Error(code, t.position, ("Unknown function or script: " + name).c_str());
        }
        break;
      }
      case TOKEN_NUMBER:
        item.kind = ITEM_CONSTANT;
        CompilerValue_SetReal(&item.value, Code_NumberValue(t.text, t.length));
        break;
      case TOKEN_STRING:
        item.kind = ITEM_CONSTANT;
        CompilerValue_SetString(&item.value, t.text, static_cast<size_t>(t.length));
        break;
      default:
        item.kind = t.kind;
        break;
    }
    if (Compile_HasError()) return false;
  }
  return true;
}

void CodeItemList::Clear() {
  for (CodeItem& item : items) CompilerValue_Free(&item.value);
  items.clear();
}
