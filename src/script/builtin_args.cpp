// Reports, argument checks and string results shared by every family of built-ins.
#include "script/builtin_args.h"

#include <string>

#include <cstring>

#include "base/memory_manager.h"
#include "script/error.h"

namespace {

Builtin_ErrorSink g_Sink = nullptr;

// The count check, then `matches(i)` for each argument from the first.
template <typename Matches>
bool CheckCountAndKinds(int argc, int expected, Matches matches) {
  if (argc != expected) {
    Builtin_ReportRuntime(kIllegalArgumentCount, false);
    return false;
  }
  for (int i = 0; i < expected; ++i) {
    if (!matches(i)) {
      Builtin_ReportRuntime(kIllegalArgumentType, false);
      return false;
    }
  }
  return true;
}

}  // namespace

void Builtin_ReportRuntime(const char* message, bool fatal) {
  if (g_Sink != nullptr) {
    g_Sink(message, fatal);
    return;
  }
  Error_Show_Runtime(message, fatal);
}

void Builtin_SetErrorSink(Builtin_ErrorSink sink) { g_Sink = sink; }

bool CheckArgTypes(int argc, const RValue* arg, int expected, const uint32_t* kinds) {
  return CheckCountAndKinds(argc, expected, [&](int i) { return arg[i].kind == kinds[i]; });
}

namespace builtin_args {

bool CheckArgs(int argc, const RValue* arg, const char* kinds) {
  return CheckCountAndKinds(argc, static_cast<int>(std::strlen(kinds)), [&](int i) {
    return kinds[i] == '*' || (kinds[i] == 'N' && IsReal(arg[i])) || (kinds[i] == 'T' && IsString(arg[i]));
  });
}

void SetString(RValue& result, const char* text, size_t length) {
  // Blocks are sized in 32 bits; a longer text never reaches here (callers cap their sizes).
  if (length > 0x7FFFFFF0u || text == nullptr) length = 0;
  // A shared text, so that the variable the result goes to is read without copies. The copy
  // is made before the old value goes: the text may be the result's own.
  RValue copy = RValue_MakeTextN(text, length);
  RValue_Free(&result);
  result = copy;
}

void SetString(RValue& result, const char* text) {
  SetString(result, text, text != nullptr ? strlen(text) : 0);
}

void SetOwnedString(RValue& result, char* text) {
  RValue_Free(&result);
  RValue_AdoptText(&result, text);
}

void DeleteResource(RValue& result, int index, bool (*exists)(int), bool (*remove)(int), const char* kind) {
  SetReal(result, 0);
  if (!exists(index)) {
    std::string message = std::string("Trying to delete non-existing ") + kind + ".";
    Builtin_ReportRuntime(message.c_str(), false);
    return;
  }
  SetReal(result, remove(index) ? 1 : 0);
}

void DuplicateResource(RValue& result, int index, bool (*exists)(int), int (*duplicate)(int), const char* kind) {
  SetReal(result, 0);
  if (!exists(index)) {
    std::string message = std::string("Trying to duplicate non-existing ") + kind + ".";
    Builtin_ReportRuntime(message.c_str(), false);
    return;
  }
  SetReal(result, duplicate(index));
}

void AssignResource(RValue& result, bool assigned, const char* article) {
  SetReal(result, assigned ? 1 : 0);
  if (assigned) return;
  std::string message = std::string("Error assigning ") + article + ".";
  Builtin_ReportRuntime(message.c_str(), false);
}

}  // namespace builtin_args
