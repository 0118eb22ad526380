/*
 * Writes a parse tree as one line of nested, parenthesised text. Code_TreeDump owns the output
 * string and hands it to a recursive walk, in which Dump writes the head of a node and
 * DumpChildren calls back into Dump for what lies below it. Constants, function ids, variable ids
 * and operator codes go through small text helpers, with function names taken from the function
 * table and variable names from the compiler's name lookup. The tree is only read, and the
 * recursion goes as deep as the tree does.
 */
#include "script/compiler/tree_dump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "script/compiler/compiler_deps.h"
#include "script/function_table.h"

namespace {

// Shortest text that reads back as the same double.
std::string RealText(double d) {
  char text[40];
  // Whole numbers below 1e15 in size print as plain digits, so 100000 stays 100000 where %g would
  // shorten it to 1e+05. The range test also keeps the cast to long long defined. Negative zero
  // goes to the loop below, because the cast would lose its sign.
  if (d > -1e15 && d < 1e15 && d == std::trunc(d) && !(d == 0 && std::signbit(d))) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(d));
    return text;
  }
  // 0.1 stops at one digit; 17 digits are enough for any finite double. A NaN equals nothing, so
  // it runs through all the rounds and keeps the last text.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, d);
    if (std::strtod(text, nullptr) == d) break;
  }
  return text;
}

// Kinds are compared under KIND_MASK, so marks in the other bits do not change the text. A string
// value with a null pointer gives a pair of quotes with nothing between them.
std::string ConstantText(const RValue& v) {
  if ((v.kind & KIND_MASK) == VALUE_STRING) {
    std::string text(1, '"');
    if (v.str != nullptr) text.append(v.str);
    text.push_back('"');
    return text;
  }
  if ((v.kind & KIND_MASK) == VALUE_REAL) return RealText(v.val);
  return "<value>";
}

std::string FunctionText(int id) {
  const char* name = nullptr;
  TRoutine routine = nullptr;
  int argc = 0;
  // Script ids skip the table lookup and print as a number, and so does an id without a name in
  // the table: 12 becomes "#12".
  if (id < FUNCTION_ID_SCRIPT_BASE && Function_GetInfo(id, &name, &routine, &argc) && name)
    return name;
  std::string text(1, '#');
  text.append(std::to_string(id));
  return text;
}

void Dump(const CodeNode& n, std::string* out);

// The space goes before each child, so a node without children adds nothing and no head needs a
// trailing space for them.
void DumpChildren(const CodeNode& n, std::string* out, int from) {
  for (int i = from; i < n.childCount(); ++i) {
    out->push_back(' ');
    Dump(n.children[static_cast<size_t>(i)], out);
  }
}

void Dump(const CodeNode& n, std::string* out) {
  // Writes only the opening half. A case that uses it must leave by break to reach the closing
  // parenthesis at the end; the two cases that return write both parentheses themselves.
  auto open = [&](const char* head) {
    out->push_back('(');
    out->append(head);
  };
  switch (n.kind) {
    case NODE_EMPTY_PROGRAM: out->append("(noprogram)"); return;
    case NODE_EMPTY: out->append("(empty)"); return;
    case NODE_CONSTANT:
      open("const ");
      out->append(ConstantText(n.constant));
      break;
    case NODE_CALL:
      open("call ");
      out->append(FunctionText(n.value));
      DumpChildren(n, out, 0);
      break;
    case NODE_VARIABLE:
      open("var ");
      out->append(CompilerDeps_VariableName(n.value));
      DumpChildren(n, out, 0);
      break;
    case NODE_VARIABLE_CONSTANT_SCOPE:
      open("var ");
      out->append(CompilerDeps_VariableName(n.value));
      out->append(" @");
      out->append(std::to_string(n.scope));
      break;
    case NODE_ASSIGN:
      open("assign ");
      out->append(Code_OperatorText(n.value));
      DumpChildren(n, out, 0);
      break;
    case NODE_BLOCK: open("block"); DumpChildren(n, out, 0); break;
    case NODE_UNARY:
    case NODE_BINARY:
      open(n.kind == NODE_UNARY ? "unary " : "binary ");
      out->append(Code_OperatorText(n.value));
      DumpChildren(n, out, 0);
      break;
    case NODE_IF: open("if"); DumpChildren(n, out, 0); break;
    case NODE_WHILE: open("while"); DumpChildren(n, out, 0); break;
    case NODE_DO: open("do"); DumpChildren(n, out, 0); break;
    case NODE_FOR: open("for"); DumpChildren(n, out, 0); break;
    case NODE_REPEAT: open("repeat"); DumpChildren(n, out, 0); break;
    case NODE_EXIT: open("exit"); break;
    case NODE_BREAK: open("break"); break;
    case NODE_CONTINUE: open("continue"); break;
    case NODE_WITH: open("with"); DumpChildren(n, out, 0); break;
    case NODE_RETURN: open("return"); DumpChildren(n, out, 0); break;
    case NODE_SWITCH: open("switch"); DumpChildren(n, out, 0); break;
    case NODE_CASE: open("case"); DumpChildren(n, out, 0); break;
    case NODE_CASE_CONSTANT: open("case="); DumpChildren(n, out, 0); break;
    case NODE_DEFAULT: open("default"); break;
    case NODE_VAR:
    case NODE_GLOBALVAR:
      // The declared names are child nodes whose value is a variable id. They are written bare,
      // not as nested (var ...) nodes, so a declaration of a and b gives "(var-decl a b)".
      open(n.kind == NODE_VAR ? "var-decl" : "globalvar");
      for (const CodeNode& name : n.children) {
        out->push_back(' ');
        out->append(CompilerDeps_VariableName(name.value));
      }
      break;
    // An unlisted kind still shows its number and its children, so kind 99 starts "(?99" and the
    // tree below it is not lost.
    default:
      open("?");
      out->append(std::to_string(n.kind));
      DumpChildren(n, out, 0);
      break;
  }
  out->push_back(')');
}

}  // namespace

// Gives string literals, which the caller must not free.
const char* Code_OperatorText(int code) {
  switch (code) {
    case TOKEN_ASSIGN: return "=";
    case TOKEN_ADD_ASSIGN: return "+=";
    case TOKEN_SUB_ASSIGN: return "-=";
    case TOKEN_MUL_ASSIGN: return "*=";
    case TOKEN_DIV_ASSIGN: return "/=";
    case TOKEN_OR_ASSIGN: return "|=";
    case TOKEN_AND_ASSIGN: return "&=";
    case TOKEN_XOR_ASSIGN: return "^=";
    case TOKEN_LOGICAL_AND: return "&&";
    case TOKEN_LOGICAL_OR: return "||";
    case TOKEN_NOT: return "!";
    case TOKEN_LESS: return "<";
    case TOKEN_LESS_EQUAL: return "<=";
    case TOKEN_EQUAL: return "==";
    case TOKEN_NOT_EQUAL: return "!=";
    case TOKEN_GREATER_EQUAL: return ">=";
    case TOKEN_GREATER: return ">";
    case TOKEN_PLUS: return "+";
    case TOKEN_MINUS: return "-";
    case TOKEN_TIMES: return "*";
    case TOKEN_DIVIDE: return "/";
    case TOKEN_INT_DIVIDE: return "div";
    case TOKEN_MODULO: return "mod";
    case TOKEN_LOGICAL_XOR: return "^^";
    case TOKEN_BIT_OR: return "|";
    case TOKEN_BIT_AND: return "&";
    case TOKEN_BIT_XOR: return "^";
    case TOKEN_BIT_NOT: return "~";
    case TOKEN_SHIFT_LEFT: return "<<";
    case TOKEN_SHIFT_RIGHT: return ">>";
    default: return "?";
  }
}

std::string Code_TreeDump(const CodeNode& node) {
  std::string out;
  Dump(node, &out);
  return out;
}
