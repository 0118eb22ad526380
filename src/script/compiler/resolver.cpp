#include "script/compiler/resolver.h"

#include <charconv>
#include <cmath>
#include <cstring>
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
  // nearest double. from_chars is locale-independent and wants a digit before the point, so
  // ".5" is read as "0.5"; "3." stops at its point and is 3.
  std::string withZero;
  if (text[0] == '.') {
    withZero.push_back('0');
    withZero.append(text, static_cast<size_t>(length));
    text = withZero.data();
    length = static_cast<int>(withZero.size());
  }
  double value = 0.0;
  const auto result = std::from_chars(text, text + length, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Only digits and a point reach here: too many digits before the point overflow, a long
    // run of zeros after it underflows.
    const void* point = std::memchr(text, '.', static_cast<size_t>(length));
    const size_t whole = point != nullptr ? static_cast<size_t>(static_cast<const char*>(point) - text)
                                          : static_cast<size_t>(length);
    return whole > 300 ? HUGE_VAL : 0.0;
  }
  return value;
}

namespace {

// What a name resolved to earlier in the same pass. The tables a name is looked up in do not
// change while one text is resolved (a new variable name gets the same id every time), so long
// texts that repeat names ask each table only once per name. A constant's value is kept once in
// the item list, and every use of the name points at it.
struct Resolution {
  int kind;  // ITEM_CONSTANT, ITEM_VARIABLE, ITEM_CALL or ITEM_UNRESOLVED
  int id;    // function id, variable id, or the index of the constant's value
};

class ResolutionCache {
 public:
  Resolution* Find(std::string_view name, bool call) {
    auto& map = call ? calls_ : names_;
    auto it = map.find(name);
    return it != map.end() ? &it->second : nullptr;
  }
  Resolution* Add(std::string_view name, bool call) {
    Resolution& r = (call ? calls_ : names_)[name];
    r.kind = ITEM_UNRESOLVED;
    r.id = 0;
    return &r;
  }

 private:
  std::unordered_map<std::string_view, Resolution> names_;
  std::unordered_map<std::string_view, Resolution> calls_;
};

int AddValue(CodeItemList* items, const RValue& value) {
  items->values.push_back(value);
  return static_cast<int>(items->values.size() - 1);
}

}  // namespace

bool Phase2(CCode* code, const CodeTokenList* tokens, CodeItemList* items) {
  Compile_ClearError();
  items->Clear();
  const int count = tokens->count();
  items->items.reserve(static_cast<size_t>(count));
  items->values.reserve(static_cast<size_t>(count) / 8 + 16);  // about one token in eight
  std::string name;
  ResolutionCache cache;
  for (int i = 0; i < count; ++i) {
    const CodeToken& t = tokens->tokens[static_cast<size_t>(i)];
    const char* text = tokens->Text(t);
    CodeItem item{t.kind, 0, t.position};
    RValue value{};
    switch (t.kind) {
      case TOKEN_IDENTIFIER: {
        const std::string_view key(text, static_cast<size_t>(t.length));
        const bool isCall = i + 1 < count && tokens->tokens[static_cast<size_t>(i) + 1].kind == TOKEN_OPEN;
        Resolution* r = cache.Find(key, isCall);
        if (r == nullptr) {
          r = cache.Add(key, isCall);
          name.assign(text, static_cast<size_t>(t.length));
          if (isCall) {
            int id = -1;
            if (Function_Find(name.c_str(), &id)) {
              r->kind = ITEM_CALL;
              r->id = id;
            }
          } else if (CompilerDeps_ConstantFind(name.c_str(), &value)) {
            r->kind = ITEM_CONSTANT;
            r->id = AddValue(items, value);
          } else {
            r->kind = ITEM_VARIABLE;
            r->id = CompilerDeps_VariableFind(name.c_str());
          }
        }
        item.kind = r->kind;
        item.id = r->id;
        if (r->kind == ITEM_UNRESOLVED) {
          name.assign(text, static_cast<size_t>(t.length));
          Compile_Error(code, t.position, ("Unknown function or script: " + name).c_str());
        }
        break;
      }
      case TOKEN_NUMBER:
        item.kind = ITEM_CONSTANT;
        value.kind = VALUE_REAL;
        value.val = Code_NumberValue(text, t.length);
        item.id = AddValue(items, value);
        break;
      case TOKEN_STRING: {
        item.kind = ITEM_CONSTANT;
        value.kind = VALUE_REAL;
        const int padding = tokens->Padding(t);
        if (padding == 0) {
          CompilerValue_SetString(&value, text, static_cast<size_t>(t.length));
        } else {
          name.assign(text, static_cast<size_t>(t.length)).append(static_cast<size_t>(padding), ' ');
          CompilerValue_SetString(&value, name.data(), name.size());
        }
        item.id = AddValue(items, value);
        break;
      }
      default:
        break;
    }
    items->items.push_back(item);
    if (t.kind == TOKEN_IDENTIFIER && Compile_HasError()) {
      // The rest of the list reads as the end, as the parser would never reach it anyway.
      items->items.resize(static_cast<size_t>(count), CodeItem{TOKEN_END, 0, 0});
      return false;
    }
  }
  return true;
}

void CodeItemList::Clear() {
  for (RValue& value : values) CompilerValue_Free(&value);
  values.clear();
  items.clear();
}

void CodeItemList::Release() {
  Clear();
  decltype(items)().swap(items);
  decltype(values)().swap(values);
}
