// The value of a game constant's text: the text is compiled as an expression, and an expression
// that folds to one value gives it. Installed into the constant table as its evaluator.
#pragma once

#include "script/rvalue.h"

// False when the text does not compile or does not fold to one value (out is then real 0).
bool Code_EvaluateConstantText(const char* text, RValue* out);
