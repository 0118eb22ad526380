// Second compiler pass: decides for every identifier whether it names a call, a constant (a
// resource name included) or a variable, and turns number and string tokens into values.
#pragma once

#include "script/compiler/lexer.h"
#include "script/compiler/parse_tree.h"

class CCode;

// Fills `items` with one item per token (the end token included). True when every token
// resolved; false after reporting "Unknown function or script: <name>".
bool Phase2(CCode* code, const CodeTokenList* tokens, CodeItemList* items);

// Value of a number token's text: "$" hexadecimal, otherwise a correctly rounded decimal.
double Code_NumberValue(const char* text, int length);
