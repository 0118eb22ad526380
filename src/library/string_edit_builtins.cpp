// The string built-ins that build a changed copy: delete, insert, case, repeat, character
// filters and replace. The caller's string is never changed.
#include <cstring>
#include <string>

#include "base/number.h"
#include "library/library_builtins.h"
#include "library/string_ops.h"
#include "library/utf8.h"
#include "script/builtin_args.h"
#include "script/function_table.h"

using namespace builtin_args;

namespace {

void SetStd(RValue& result, const std::string& text) {
  SetString(result, text.data(), text.size());
}

// Argument i measured (a value that is no string reads as "").
MeasuredText MeasuredArg(int argc, const RValue* arg, int i) {
  if (i >= argc || arg == nullptr) return MeasuredText{"", 0, true};
  return String_Measure(arg[i]);
}

// The text of argument i unchanged as the result: a shared text is shared, not copied.
void SetUnchanged(RValue& result, int argc, const RValue* arg, int i, const char* text) {
  if (i < argc && arg != nullptr && arg[i].kind == VALUE_STRING && RValue_HasSharedText(&arg[i])) {
    RValue_Copy(&result, &arg[i]);
    return;
  }
  SetString(result, text);
}

BUILTIN(string_delete) {
  const MeasuredText measured = MeasuredArg(argc, arg, 0);
  const char* text = measured.text;
  int64_t s = static_cast<int64_t>(Nearest(argc, arg, 1)) - 1;
  int64_t count = Nearest(argc, arg, 2);
  int64_t length = measured.chars;
  if (s < 0 || s >= length || count <= 0) {
    SetUnchanged(Result, argc, arg, 0, text);
    return;
  }
  int64_t last = s + count < length ? s + count : length;
  const char* cut = String_CharPtr(measured, s);
  const char* rest = measured.oneByte ? text + last : UTF8_Skip(cut, static_cast<int>(last - s));
  std::string out(text, static_cast<size_t>(cut - text));
  out.append(rest);
  SetStd(Result, out);
}

BUILTIN(string_insert) {
  const char* sub = TextArg(argc, arg, 0);
  const MeasuredText measured = MeasuredArg(argc, arg, 1);
  const char* text = measured.text;
  if (sub == nullptr || *sub == '\0') {
    SetUnchanged(Result, argc, arg, 1, text);
    return;
  }
  int64_t length = measured.chars;
  int64_t p = static_cast<int64_t>(Nearest(argc, arg, 2)) - 1;
  if (p < 0) p = 0;
  if (p > length) p = length;
  const char* at = String_CharPtr(measured, p);
  std::string out(text, static_cast<size_t>(at - text));
  out.append(sub);
  out.append(at);
  SetStd(Result, out);
}

// Only the ASCII letters change; bytes of other characters are copied as they are.
void MapCase(RValue& result, const char* text, bool upper) {
  if (text == nullptr) text = "";
  String_SetFilled(result, strlen(text), [&](char* out) {
    for (char* o = out; *text != '\0'; ++text, ++o) {
      char c = *text;
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      *o = c;
    }
  });
}

BUILTIN(string_lower) { MapCase(Result, TextArg(argc, arg, 0), false); }
BUILTIN(string_upper) { MapCase(Result, TextArg(argc, arg, 0), true); }

BUILTIN(string_repeat) {
  const char* text = TextArg(argc, arg, 0);
  int32_t count = Nearest(argc, arg, 1);
  if (text == nullptr || *text == '\0' || count < 1) {
    SetString(Result, "");
    return;
  }
  size_t length = strlen(text);
  const uint64_t bytes = static_cast<uint64_t>(length) * static_cast<uint64_t>(count);
  if (!String_ResultFits(Result, "string_repeat", bytes)) return;
  String_SetFilled(Result, length * static_cast<size_t>(count), [&](char* out) {
    for (int32_t i = 0; i < count; ++i) std::memcpy(out + length * static_cast<size_t>(i), text, length);
  });
}

enum Keep { KEEP_LETTERS = 1, KEEP_DIGITS = 2 };

void Filter(RValue& result, const char* text, int keep) {
  std::string out;
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    char c = *p;
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    if (((keep & KEEP_LETTERS) && letter) || ((keep & KEEP_DIGITS) && digit)) out.push_back(c);
  }
  SetStd(result, out);
}

BUILTIN(string_letters) { Filter(Result, TextArg(argc, arg, 0), KEEP_LETTERS); }
BUILTIN(string_digits) { Filter(Result, TextArg(argc, arg, 0), KEEP_DIGITS); }
BUILTIN(string_lettersdigits) {
  Filter(Result, TextArg(argc, arg, 0), KEEP_LETTERS | KEEP_DIGITS);
}

// Replaces the first (or every) occurrence, searching by code points from the left; the search
// goes on behind each replaced part, so the inserted text is never searched.
void Replace(RValue& result, int argc, RValue* arg, bool all) {
  const char* text = TextArg(argc, arg, 0);
  const char* sub = TextArg(argc, arg, 1);
  const char* with = TextArg(argc, arg, 2);
  if (text == nullptr || sub == nullptr || with == nullptr) {
    SetString(result, "");
    return;
  }
  if (*sub == '\0') {
    SetString(result, text);
    return;
  }
  std::string out;
  const char* p = text;
  bool replaced = false;
  const size_t withBytes = strlen(with);
  // Appends `with` for one match; false (reported, the result made empty) once too long.
  auto appendWith = [&]() {
    const char* name = all ? "string_replace_all" : "string_replace";
    if (!String_ResultFits(result, name, out.size() + withBytes)) return false;
    out.append(with, withBytes);
    replaced = true;
    return true;
  };
  if (String_Measure(arg[0]).oneByte) {
    // Over one-byte characters the first match by code points is the first match by bytes
    // (a sub with longer characters matches nowhere: no byte of theirs occurs in the text).
    const size_t subBytes = strlen(sub);
    for (const char* hit; (all || !replaced) && (hit = strstr(p, sub)) != nullptr;) {
      out.append(p, static_cast<size_t>(hit - p));
      if (!appendWith()) return;
      p = hit + subBytes;
    }
    out.append(p);
    SetStd(result, out);
    return;
  }
  int n = UTF8_Length(sub);
  while (*p != '\0') {
    if ((all || !replaced) && UTF8_CompareN(p, sub, n) == 0) {
      if (!appendWith()) return;
      p = UTF8_Skip(p, n);
      continue;
    }
    const char* next = p;
    UTF8_DecodeChar(&next);
    out.append(p, static_cast<size_t>(next - p));
    p = next;
  }
  SetStd(result, out);
}

BUILTIN(string_replace) { Replace(Result, argc, arg, false); }
BUILTIN(string_replace_all) { Replace(Result, argc, arg, true); }

}  // namespace

const BuiltinSpec kStringEditBuiltins[] = {
    {"string_delete", F_string_delete, 3},
    {"string_insert", F_string_insert, 3},
    {"string_lower", F_string_lower, 1},
    {"string_upper", F_string_upper, 1},
    {"string_repeat", F_string_repeat, 2},
    {"string_letters", F_string_letters, 1},
    {"string_digits", F_string_digits, 1},
    {"string_lettersdigits", F_string_lettersdigits, 1},
    {"string_replace", F_string_replace, 3},
    {"string_replace_all", F_string_replace_all, 3},
};

void String_RegisterEdits() { Function_AddAll(kStringEditBuiltins); }
