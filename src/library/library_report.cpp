// Error sink and string results of the general built-in families.
#include "library/library_report.h"

#include <cstring>

#include "base/memory_manager.h"
#include "script/error.h"

namespace {
Library_ErrorSink g_Sink = nullptr;
}  // namespace

// An installed sink takes the report in place of Error_Show_Runtime, so even a fatal one comes
// back to the caller once the sink returns.
void Library_ReportRuntime(const char* message, bool fatal) {
  if (g_Sink != nullptr) {
    g_Sink(message, fatal);
    return;
  }
  Error_Show_Runtime(message, fatal);
}

void Library_SetErrorSink(Library_ErrorSink sink) { g_Sink = sink; }

bool CheckArgTypes(int argc, const RValue* arg, int expected, const uint32_t* kinds) {
  // The count is settled before the loop, so arg[i] is never read past the arguments passed.
  if (argc != expected) {
    Library_ReportRuntime("Illegal argument count", false);
    return false;
  }
  for (int i = 0; i < expected; ++i) {
    if (arg[i].kind != kinds[i]) {
      Library_ReportRuntime("Illegal argument type", false);
      return false;
    }
  }
  return true;
}

void Library_SetString(RValue& result, const char* text, size_t length) {
  // Blocks are sized in 32 bits; a longer text never reaches here (callers cap their sizes).
  if (length > 0x7FFFFFF0u) length = 0;
  // The extra byte holds the terminator, so even an empty text gets a block of its own and the
  // result's pointer is not left as it was.
  char* block = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length + 1), false));
  if (length > 0 && text != nullptr) memcpy(block, text, length);
  block[length] = '\0';
  result.kind = VALUE_STRING;
  result.str = block;
}

void Library_SetString(RValue& result, const char* text) {
  // A null text becomes an empty string, since strlen must not be given null.
  Library_SetString(result, text, text != nullptr ? strlen(text) : 0);
}

const char* Library_Text(const RValue& value) {
  if (RValue_GetKind(&value) != VALUE_STRING || value.str == nullptr) return "";
  return value.str;
}
