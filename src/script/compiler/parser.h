// Third compiler pass: a recursive-descent parser over the resolved items.
#pragma once

#include "script/compiler/parse_tree.h"

class CCode;

// Parses a whole program into `root` (a block, a single "{...}" block, or the empty program).
bool Phase3_Program(CCode* code, const CodeItemList* items, CodeNode* root);
// Parses one expression; only the end item gives the constant 0; items after it are ignored.
bool Phase3_Expression(CCode* code, const CodeItemList* items, CodeNode* root);

// Deepest nesting of statements and expressions the parser accepts (native recursion bound),
// and the deepest tree it builds: folding, the generator and the tree interpreter recurse once
// per tree level, and operator chains such as a + b + c ... deepen the tree on the left.
constexpr int PARSER_MAX_DEPTH = 1000;
constexpr int PARSER_MAX_TREE_DEPTH = 20000;
