// The string built-ins that convert and measure: real, string, string_format, chr, ansi_char,
// ord, lengths, positions, characters and bytes. Positions count code points from 1.
//
// Number formatting never depends on the C library's locale: the player never calls setlocale,
// so "." stays the decimal point.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memory_manager.h"
#include "base/number.h"
#include "library/library_builtins.h"
#include "library/string_ops.h"
#include "library/utf8.h"
#include "script/builtin_args.h"
#include "script/function_table.h"

using namespace builtin_args;

namespace {

BUILTIN(real) {
  SetReal(Result, 0.0);
  if (argc < 1) return;
  if (!IsString(arg[0])) {
    SetReal(Result, Real(arg[0]));
    return;
  }
  SetReal(Result, String_ToReal(Text(arg[0])));
}

// The engine's text of a value: integral reals as "%d", others as "%.2f", NaN as "NaN"; an
// infinity therefore prints as "inf" or "-inf" (what "%.2f" gives), and string_format follows
// the same choice.
BUILTIN(string) {
  if (argc < 1) {
    SetString(Result, "");
    return;
  }
  // The common cases without the growable text: an integral real in 32 bits (the form its
  // text takes below too), and a string whose shared text the result shares.
  const RValue& value = arg[0];
  if (value.kind == VALUE_REAL) {
    int32_t whole = Real_RoundToInt32(value.val);
    if (static_cast<double>(whole) == value.val) {
      char digits[16];
      SetString(Result, digits, String_FormatInt(whole, digits));
      return;
    }
  } else if (value.kind == VALUE_STRING && RValue_HasSharedText(&value)) {
    RValue_Copy(&Result, &value);
    return;
  }
  char* text = RValue_ToText(&arg[0]);
  SetString(Result, text);
  QX_FREE(text);
}

BUILTIN(string_format) {
  if (argc < 1) {
    SetString(Result, "");
    return;
  }
  if (IsString(arg[0])) {
    SetString(Result, Text(arg[0]));
    return;
  }
  const FormattedReal text =
      String_FormatReal(Real(arg[0]), Real(argc, arg, 1), Real(argc, arg, 2));
  if (!String_ResultFits(Result, "string_format", text.Length())) return;
  String_SetFilled(Result, static_cast<size_t>(text.Length()),
                   [&](char* out) { text.WriteTo(out); });
}

// chr(x): the code point x truncated, encoded in full (four bytes above U+FFFF). A negative
// value keeps its low seven bits; 0 gives the empty string.
BUILTIN(chr) {
  int32_t c = Trunc(argc, arg, 0);
  uint32_t code = c < 0 ? static_cast<uint32_t>(c) & 127u : static_cast<uint32_t>(c);
  if (code > 0x1FFFFF) code &= 0x1FFFFF;  // the most four bytes hold
  char buffer[8];
  char* out = buffer;
  UTF8_EncodeChar(code, &out);
  SetString(Result, buffer, code == 0 ? 0 : static_cast<size_t>(out - buffer));
}

BUILTIN(ansi_char) {
  char byte = static_cast<char>(Nearest(argc, arg, 0) & 255);
  SetString(Result, &byte, byte == 0 ? 0 : 1);
}

BUILTIN(ord) {
  SetReal(Result, 0.0);
  const char* text = TextArg(argc, arg, 0);
  if (text == nullptr) return;
  const auto first = static_cast<unsigned char>(*text);
  SetReal(Result, first < 0x80 ? first : UTF8_DecodeChar(&text));
}

BUILTIN(string_length) {
  SetReal(Result, argc >= 1 && arg != nullptr && IsString(arg[0]) ? String_Measure(arg[0]).chars : 0);
}

BUILTIN(string_byte_length) {
  const char* text = TextArg(argc, arg, 0);
  SetReal(Result, text == nullptr ? 0 : static_cast<double>(strlen(text)));
}

BUILTIN(string_pos) {
  SetReal(Result, 0.0);
  const char* sub = TextArg(argc, arg, 0);
  if (sub == nullptr || argc < 2 || !IsString(arg[1])) return;
  const MeasuredText str = String_Measure(arg[1]);
  if (!str.oneByte || *sub == '\0') {
    SetReal(Result, String_Pos(sub, str.text));
    return;
  }
  // Over one-byte characters a byte position is a character position; a sub with longer
  // characters matches nowhere, as no byte of such a character occurs in the text.
  const char* found = strstr(str.text, sub);
  SetReal(Result, found == nullptr ? 0 : static_cast<double>(found - str.text) + 1);
}

BUILTIN(string_count) {
  const char* sub = TextArg(argc, arg, 0);
  const char* str = TextArg(argc, arg, 1);
  SetReal(Result, 0.0);
  if (sub == nullptr || str == nullptr || *sub == '\0' || *str == '\0') return;
  // Byte-wise; the next search starts one byte after the start of each match, so overlapping
  // occurrences count.
  int count = 0;
  for (const char* p = strstr(str, sub); p != nullptr; p = strstr(p + 1, sub)) ++count;
  SetReal(Result, count);
}

BUILTIN(string_copy) {
  if (argc != 3 || !IsString(arg[0]) || !IsReal(arg[1]) ||
      !IsReal(arg[2])) {
    SetString(Result, "");
    return;
  }
  const MeasuredText measured = String_Measure(arg[0]);
  const char* text = measured.text;
  int32_t index = Nearest(arg[1]);
  int32_t count = Nearest(arg[2]);
  int64_t i = index < 1 ? 1 : index;
  int64_t n = count < 0 ? 0 : count;
  int64_t length = measured.chars;
  if (i - 1 + n > length) n = length - (i - 1);
  if (n < 0) {
    // The string is named whole, however long it is.
    char numbers[64];
    snprintf(numbers, sizeof numbers, ", %d, %d): Index is out of bounds", index, count);
    std::string message = std::string("string_copy(") + text + numbers;
    Builtin_ReportRuntime(message.c_str(), false);
    SetString(Result, "");
    return;
  }
  const char* start = String_CharPtr(measured, i - 1);
  const char* end = measured.oneByte ? start + n : UTF8_Skip(start, static_cast<int>(n));
  String_SetPart(Result, arg[0], start, end);
}

BUILTIN(string_char_at) {
  if (argc != 2 || !IsString(arg[0]) || !IsReal(arg[1])) {
    SetString(Result, "");
    return;
  }
  const MeasuredText measured = String_Measure(arg[0]);
  int64_t p = static_cast<int64_t>(Nearest(arg[1])) - 1;
  if (p < 0) p = 0;
  if (p >= measured.chars) {
    SetString(Result, "");
    return;
  }
  const char* start = String_CharPtr(measured, p);
  if (measured.oneByte) {
    // One character below 128: its shared text from the table, nothing allocated.
    SetString(Result, start, 1);
    return;
  }
  const char* end = start;
  UTF8_DecodeChar(&end);
  SetString(Result, start, static_cast<size_t>(end - start));
}

BUILTIN(string_byte_at) {
  SetReal(Result, 0.0);
  if (argc != 2 || !IsString(arg[0]) || !IsReal(arg[1])) return;
  const char* text = Text(arg[0]);
  int64_t length = static_cast<int64_t>(strlen(text));
  if (length == 0) return;
  int64_t p = static_cast<int64_t>(Nearest(arg[1])) - 1;
  if (p < 0) p = 0;
  if (p > length - 1) p = length - 1;
  SetReal(Result, static_cast<int8_t>(text[p]));
}

BUILTIN(string_set_byte_at) {
  const char* text = argc >= 1 ? Text(arg[0]) : "";
  SetString(Result, text);
  if (argc != 3 || !IsString(arg[0]) || !IsReal(arg[1]) || !IsReal(arg[2]))
    return;
  char* written = RValue_WritableText(&Result);
  int64_t length = written != nullptr ? static_cast<int64_t>(strlen(written)) : 0;
  int64_t p = static_cast<int64_t>(Nearest(arg[1])) - 1;
  if (p < 0 || p >= length) {
    Builtin_ReportRuntime("string_set_byte_at : index beyond end of string", false);
    return;
  }
  written[p] = static_cast<char>(Trunc(arg[2]) & 255);
}

}  // namespace

const BuiltinSpec kStringBuiltins[] = {
    {"real", F_real, 1},
    {"string", F_string, 1},
    {"string_format", F_string_format, 3},
    {"chr", F_chr, 1},
    {"ansi_char", F_ansi_char, 1},
    {"ord", F_ord, 1},
    {"string_length", F_string_length, 1},
    {"string_byte_length", F_string_byte_length, 1},
    {"string_pos", F_string_pos, 2},
    {"string_copy", F_string_copy, 3},
    {"string_char_at", F_string_char_at, 2},
    {"string_byte_at", F_string_byte_at, 2},
    {"string_set_byte_at", F_string_set_byte_at, 3},
    {"string_count", F_string_count, 2},
};

void Math_RegisterStrings() { Function_AddAll(kStringBuiltins); }
