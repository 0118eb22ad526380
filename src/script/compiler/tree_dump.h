// A one-line text form of a parse tree, for traces and for tests that compare trees.
//   (block (assign = (var x (const -6)) (const 5)))
#pragma once

#include <string>

#include "script/compiler/parse_tree.h"

std::string Code_TreeDump(const CodeNode& node);
// The spelling of an operator or assignment code ("+", "div", "+=", ...); "?" when unknown.
const char* Code_OperatorText(int code);
