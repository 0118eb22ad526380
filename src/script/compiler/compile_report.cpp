/*
 * Keeps the text and position of the newest error accepted here. The flag itself lives in the
 * shared error state, so clearing it leaves both values standing until another error replaces
 * them.
 */
#include "script/compiler/compile_report.h"

#include <string>

#include "script/error.h"

namespace {
std::string g_LastMessage;
int g_LastPosition = -1;
}  // namespace

void Compile_ClearError() { Code_Error_Clear(); }

bool Compile_HasError() { return Code_Error_IsSet(); }

void Compile_Error(CCode* code, int position, const char* message) {
  if (Code_Error_IsSet()) return;
  g_LastMessage = message;
  g_LastPosition = position;
  Code_Report_Error(code, position, message);
  Code_Error_Set();  // also without a code object, so that the passes stop
}

const char* Compile_LastMessage() { return g_LastMessage.c_str(); }

int Compile_LastPosition() { return g_LastPosition; }
