/*
 * Computes the script operators on RValues, leaving each result in the left or only operand.
 * Interp_Binary picks a helper by token group; the helper checks operand kinds, works out the
 * result and only then overwrites left, which is how left survives an error. Failures come back as
 * message text in OperatorResult, not as exceptions. Interp_ValuesEqual stands apart: it changes
 * neither operand and has no error to report.
 */
#include "script/interpreter/value_operators.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/memory_manager.h"
#include "base/number.h"
#include "script/compiler/compiler_values.h"
#include "script/compiler/token_codes.h"

namespace {

constexpr OperatorResult kOk{nullptr, false};

// The mask drops the mark bits, so a real marked as a ds_map or ds_list index still counts as a
// real here.
inline bool IsReal(const RValue* v) { return (v->kind & KIND_MASK) == VALUE_REAL; }
inline bool IsString(const RValue* v) { return (v->kind & KIND_MASK) == VALUE_STRING; }
// A string value may have a null text; reading it as "" lets strlen, strcmp and memcpy run without
// their own null checks.
inline const char* TextOf(const RValue* v) { return v->str != nullptr ? v->str : ""; }

OperatorResult Fail(const char* message) { return OperatorResult{message, false}; }

// Only val is written after the release, so the kind word is whatever CompilerValue_Free leaves.
// Anything still needed from v's text must be read before this call.
void SetReal(RValue* v, double d) {
  CompilerValue_Free(v);
  v->val = d;
}

// Longest string the operators build; longer results fail instead of exhausting memory.
constexpr size_t kMaxStringBytes = 0x3fffffff;

// Reduces both operand kinds to an order of -1, 0 or 1, which one switch then turns into a truth
// value. Mixed kinds and arrays fail, even for == and !=.
OperatorResult Compare(int op, RValue* left, const RValue* right) {
  int order;
  if (IsReal(left) && IsReal(right)) {
    // Exact: no epsilon. Direct comparisons keep infinities equal to themselves.
    const double a = left->val;
    const double b = right->val;
    // NaN has no order: the formula below would give 0 and call it equal to everything. So !=
    // yields 1 and every other comparison 0.
    if (std::isnan(a) || std::isnan(b)) {
      SetReal(left, op == TOKEN_NOT_EQUAL ? 1.0 : 0.0);
      return kOk;
    }
    order = a < b ? -1 : (a > b ? 1 : 0);
  } else if (IsString(left) && IsString(right)) {
    // Bytewise order, so "Z" (90) sorts before "a" (97), and a null text equals an empty one.
    const int c = std::strcmp(TextOf(left), TextOf(right));
    order = c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else {
    return Fail("Cannot compare arguments.");
  }
  bool result = false;
  switch (op) {
    case TOKEN_ASSIGN:
    case TOKEN_EQUAL: result = order == 0; break;
    case TOKEN_NOT_EQUAL: result = order != 0; break;
    case TOKEN_LESS: result = order < 0; break;
    case TOKEN_LESS_EQUAL: result = order <= 0; break;
    case TOKEN_GREATER_EQUAL: result = order >= 0; break;
    case TOKEN_GREATER: result = order > 0; break;
    default: break;
  }
  SetReal(left, result ? 1.0 : 0.0);
  return kOk;
}

OperatorResult Logical(int op, RValue* left, const RValue* right) {
  if (!IsReal(left) || !IsReal(right)) {
    const char* message = op == TOKEN_LOGICAL_AND   ? "Wrong type of arguments for &&."
                          : op == TOKEN_LOGICAL_OR ? "Wrong type of arguments for ||."
                                                   : "Wrong type of arguments for ^^.";
    // The one error here with goesOn set: evaluation continues with left unchanged.
    return OperatorResult{message, true};
  }
  // Truth starts at 0.5: 0.5 is true, while 0.4 and all negative numbers are false.
  const bool a = left->val >= 0.5;
  const bool b = right->val >= 0.5;
  bool r = false;
  if (op == TOKEN_LOGICAL_AND) r = a && b;
  else if (op == TOKEN_LOGICAL_OR) r = a || b;
  else r = a != b;
  left->val = r ? 1.0 : 0.0;
  return kOk;
}

OperatorResult Add(RValue* left, const RValue* right) {
  if (IsReal(left) && IsReal(right)) {
    left->val += right->val;
    return kOk;
  }
  if (IsString(left) && IsString(right)) {
    const size_t la = std::strlen(TextOf(left));
    const size_t lb = std::strlen(TextOf(right));
    if (la + lb > kMaxStringBytes) return Fail("Wrong type of arguments to +.");
    char* joined = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(la + lb + 1), false));
    std::memcpy(joined, TextOf(left), la);
    std::memcpy(joined + la, TextOf(right), lb);
    joined[la + lb] = '\0';
    // Released only after both texts are copied into joined, and before RValue_AdoptText, which
    // would drop the old text without freeing it.
    CompilerValue_Free(left);
    RValue_AdoptText(left, joined);
    return kOk;
  }
  return Fail("Wrong type of arguments to +.");
}

OperatorResult Multiply(RValue* left, const RValue* right) {
  if (IsReal(left) && IsReal(right)) {
    left->val *= right->val;
    return kOk;
  }
  if (IsReal(left) && IsString(right)) {
    // The count is on the left: 3 * "ab" gives "ababab", whereas "ab" * 3 is a type error. A count
    // of zero or less gives an empty string.
    const int32_t n = Real_RoundToInt32(left->val);
    const char* piece = TextOf(right);
    const size_t length = std::strlen(piece);
    const size_t times = n > 0 ? static_cast<size_t>(n) : 0;
    // Dividing the limit avoids overflow in length * times. With a 4-byte piece, at most 268435455
    // repeats pass.
    if (length > 0 && times > kMaxStringBytes / length) return Fail("Wrong type of arguments to *.");
    const size_t total = length * times;
    char* text = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(total + 1), false));
    for (size_t i = 0; i < times; ++i) std::memcpy(text + i * length, piece, length);
    text[total] = '\0';
    // left is a real here and holds no storage, so nothing has to be released first.
    RValue_AdoptText(left, text);
    return kOk;
  }
  return Fail("Wrong type of arguments to *.");
}

OperatorResult Arithmetic(int op, RValue* left, const RValue* right) {
  const char* typeError = nullptr;
  switch (op) {
    case TOKEN_MINUS: typeError = "Wrong type of arguments to -."; break;
    case TOKEN_DIVIDE: typeError = "Wrong type of arguments to /."; break;
    case TOKEN_INT_DIVIDE: typeError = "Wrong type of arguments to div."; break;
    case TOKEN_MODULO: typeError = "Wrong type of arguments to mod."; break;
    default: break;
  }
  if (!IsReal(left) || !IsReal(right)) return Fail(typeError);
  const double a = left->val;
  const double b = right->val;
  switch (op) {
    case TOKEN_MINUS:
      left->val = a - b;
      return kOk;
    case TOKEN_DIVIDE:
      if (b == 0.0) return Fail("Division by 0.");
      left->val = a / b;
      return kOk;
    case TOKEN_INT_DIVIDE: {
      const int64_t ia = Real_ToInt32(a);
      const int64_t ib = Real_ToInt32(b);
      // Tested after conversion, so a nonzero divisor that converts to 0 fails as well.
      if (ib == 0) return Fail("Division by 0.");
      // 64-bit so that INT_MIN div -1 cannot trap.
      left->val = static_cast<double>(static_cast<int32_t>(ia / ib));
      return kOk;
    }
    default: {  // mod
      if (b == 0.0) return Fail("Modulo by 0.");
      // Truncation gives the result the sign of a: -7 mod 3 is -7 - 3 * -2 = -1.
      left->val = a - b * std::trunc(a / b);
      return kOk;
    }
  }
}

OperatorResult Bitwise(int op, RValue* left, const RValue* right) {
  if (!IsReal(left) || !IsReal(right)) {
    switch (op) {
      case TOKEN_BIT_OR: return Fail("Wrong type of arguments for |.");
      case TOKEN_BIT_AND: return Fail("Wrong type of arguments for &.");
      case TOKEN_BIT_XOR: return Fail("Wrong type of arguments for ^.");
      case TOKEN_SHIFT_LEFT: return Fail("Wrong type of arguments for <<.");
      default: return Fail("Wrong type of arguments for >>.");
    }
  }
  const int32_t a = Real_RoundToInt32(left->val);
  const int32_t b = Real_RoundToInt32(right->val);
  int32_t r = 0;
  switch (op) {
    case TOKEN_BIT_OR: r = a | b; break;
    case TOKEN_BIT_AND: r = a & b; break;
    case TOKEN_BIT_XOR: r = a ^ b; break;
    case TOKEN_SHIFT_LEFT:
      // Shifts as unsigned because left-shifting a negative int may be undefined. The mask keeps
      // the count in 0 to 31, so 1 << 33 gives 2.
      r = static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31));
      break;
    default:
      r = a >> (b & 31);
      break;
  }
  left->val = static_cast<double>(r);
  return kOk;
}

}  // namespace

OperatorResult Interp_Unary(int op, RValue* v) {
  // Checked before the kind, so an unknown operator is reported as such even on a string.
  if (op != TOKEN_NOT && op != TOKEN_PLUS && op != TOKEN_MINUS && op != TOKEN_BIT_NOT)
    return Fail("Internal error: unknown unary operator.");
  if (!IsReal(v)) return Fail("Wrong type of arguments to unary operator.");
  switch (op) {
    case TOKEN_NOT: v->val = v->val < 0.5 ? 1.0 : 0.0; break;
    case TOKEN_MINUS: v->val = -v->val; break;
    case TOKEN_BIT_NOT: v->val = static_cast<double>(~Real_RoundToInt32(v->val)); break;
    default: break;
  }
  return kOk;
}

OperatorResult Interp_Binary(int op, RValue* left, const RValue* right) {
  // Logical, Arithmetic and Bitwise treat their last operator (^^, mod, >>) as the fallback case.
  // A token added to one of these groups needs its own branch there, or it is computed as that
  // operator.
  switch (op) {
    case TOKEN_ASSIGN:
    case TOKEN_EQUAL:
    case TOKEN_NOT_EQUAL:
    case TOKEN_LESS:
    case TOKEN_LESS_EQUAL:
    case TOKEN_GREATER_EQUAL:
    case TOKEN_GREATER:
      return Compare(op, left, right);
    case TOKEN_LOGICAL_AND:
    case TOKEN_LOGICAL_OR:
    case TOKEN_LOGICAL_XOR:
      return Logical(op, left, right);
    case TOKEN_PLUS:
      return Add(left, right);
    case TOKEN_TIMES:
      return Multiply(left, right);
    case TOKEN_MINUS:
    case TOKEN_DIVIDE:
    case TOKEN_INT_DIVIDE:
    case TOKEN_MODULO:
      return Arithmetic(op, left, right);
    case TOKEN_BIT_OR:
    case TOKEN_BIT_AND:
    case TOKEN_BIT_XOR:
    case TOKEN_SHIFT_LEFT:
    case TOKEN_SHIFT_RIGHT:
      return Bitwise(op, left, right);
    default:
      return Fail("Internal error: unknown binary operator.");
  }
}

// Unlike ==, mixed kinds give false instead of an error. Arrays never match, not even the same
// block, and NaN does not equal itself.
bool Interp_ValuesEqual(const RValue* a, const RValue* b) {
  if (IsReal(a) && IsReal(b)) return a->val == b->val;
  if (IsString(a) && IsString(b)) return std::strcmp(TextOf(a), TextOf(b)) == 0;
  return false;
}
