#include "script/compiler/constant_eval.h"

#include "script/code.h"
#include "script/compiler/compiler_values.h"
#include "script/error.h"

bool Code_EvaluateConstantText(const char* text, RValue* out) {
  CompilerValue_Free(out);
  if (text == nullptr) return false;
  CCode code(text, 1);
  const bool compiled = code.Compile("constant");
  // A failed constant text must not leave its error standing for the code that runs next.
  Code_Error_Clear();
  if (!compiled || code.m_kind != CODE_CONSTANT) return false;
  CompilerValue_Copy(out, &code.m_value);
  return true;
}
