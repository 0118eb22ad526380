/*
 * Builds the parse tree from resolved items by recursive descent: statements go through one switch
 * on their first item, expressions through one recursion step per binding level. A parse routine
 * takes the index of its first item and the node to fill, and returns the index of the next unread
 * item. Errors do not show in that index; they go to the shared state of the compile report, which
 * both entry points clear first and which callers test before they go on. Two counters limit the
 * recursion here and the depth of the tree handed on.
 */
#include "script/compiler/parser.h"

#include <utility>

#include "script/compiler/compile_report.h"
#include "script/function_table.h"

namespace {

class Parser {
 public:
  // Keeps plain pointers into the list, so the list must outlive the parser and stay unchanged. It
  // must hold at least one item, because At() falls back to the last one.
  Parser(CCode* code, const CodeItemList* list)
      : code_(code), list_(list), items_(list->items.data()), count_(list->count()) {}

  int Program(int i, CodeNode* root);
  int Expression(int i, CodeNode* node);

 private:
  CCode* code_;
  const CodeItemList* list_;
  const CodeItem* items_;
  int count_;
  int depth_ = 0;  // native recursion of the parse functions
  int spine_ = 0;  // operator and "." chains that deepen the tree without recursing here

  // The item list always ends with the end item; reading past it yields that item again.
  const CodeItem& At(int i) const { return items_[i < count_ ? i : count_ - 1]; }
  int Kind(int i) const { return At(i).kind; }
  bool Failed() const { return Compile_HasError(); }
  // Returns the index so that callers can write "return Error(...)". The value looks like a normal
  // result, so whoever called must test Failed() before using it.
  int Error(int i, const char* message) {
    Compile_Error(code_, At(i).position, message);
    return i;
  }
  static void Fresh(CodeNode* node, int position) {
    node->Reset();
    node->position = position;
  }

  int Statement(int i, CodeNode* node);
  int Block(int i, CodeNode* node);
  int Assignment(int i, CodeNode* node);
  int VarList(int i, CodeNode* node);
  int Binary(int i, CodeNode* node, int level);
  int Postfix(int i, CodeNode* node);
  int Primary(int i, CodeNode* node);
  int Call(int i, CodeNode* node);
  int Variable(int i, CodeNode* node);

  struct DepthGuard {
    Parser* p;
    explicit DepthGuard(Parser* parser) : p(parser) { ++p->depth_; }
    ~DepthGuard() { --p->depth_; }
  };
  // The tree walkers after the parser recurse once per tree level, so chains count as well.
  bool TooDeep(int i) {
    // The first limit bounds the native stack used here, the second the depth of the finished
    // tree.
    if (depth_ <= PARSER_MAX_DEPTH && depth_ + spine_ <= PARSER_MAX_TREE_DEPTH) return false;
    Error(i, "Code nested too deeply.");
    return true;
  }
};

int Parser::Program(int i, CodeNode* root) {
  Fresh(root, At(i).position);
  if (Kind(i) == TOKEN_END) {
    root->kind = NODE_EMPTY_PROGRAM;
    return i;
  }
  // A program that opens with "{" is that one block: "{ a = 1 } b = 2" is an error, while "b = 2 {
  // a = 1 }" is a list of two statements.
  if (Kind(i) == TOKEN_BEGIN) {
    i = Statement(i, root);
    if (Failed()) return i;
    if (Kind(i) != TOKEN_END) return Error(i, "Program ends before end of the code.");
    return i;
  }
  root->kind = NODE_BLOCK;
  // A long program rarely has more than one statement per four items: its list is made once, in
  // large pages (room that is never used is never touched).
  const size_t statements = static_cast<size_t>(count_) / 4;
  if (statements * sizeof(CodeNode) >= (size_t{2} << 20)) root->children.reserve(statements);
  // The loop ends because a statement either consumes an item or reports an error.
  while (Kind(i) != TOKEN_END && !Failed()) {
    root->children.emplace_back();
    i = Statement(i, &root->children.back());
  }
  return i;
}

int Parser::Block(int i, CodeNode* node) {
  // i is at "{": the block takes the position of the item after it.
  ++i;
  node->kind = NODE_BLOCK;
  node->position = At(i).position;
  while (!Failed()) {
    const int k = Kind(i);
    if (k == TOKEN_END_BLOCK) return i + 1;
    if (k == TOKEN_END) return Error(i, "Symbol  } expected.");
    node->children.emplace_back();
    // The child's address holds just for this call: the next emplace_back may move the whole list
    // to a larger block.
    i = Statement(i, &node->children.back());
  }
  return i;
}

int Parser::Statement(int i, CodeNode* node) {
  DepthGuard guard(this);
  Fresh(node, At(i).position);
  if (TooDeep(i)) return i;
  const int kind = Kind(i);
  switch (kind) {
    case TOKEN_END:
      return Error(i, "Unexpected end of code reached.");
    case ITEM_CALL:
      // A statement that starts with a call is complete after its ")", so "f(x).y = 1" fails at
      // the dot. "(f(x)).y = 1" takes the assignment path and parses.
      i = Call(i, node);
      break;
    case TOKEN_BEGIN:
      i = Block(i, node);
      break;
    case TOKEN_IF: {
      node->kind = NODE_IF;
      node->position = At(i + 1).position;
      // Children are condition, then-branch and, if present, else-branch. The list gets its size
      // before parsing, so the addresses passed down stay valid.
      node->children.resize(2);
      i = Expression(i + 1, &node->children[0]);
      if (Failed()) return i;
      // "then" is optional.
      if (Kind(i) == TOKEN_THEN) ++i;
      i = Statement(i, &node->children[1]);
      if (Failed()) return i;
      if (Kind(i) == TOKEN_ELSE) {
        node->children.emplace_back();
        i = Statement(i + 1, &node->children[2]);
      }
      break;
    }
    case TOKEN_WHILE:
    case TOKEN_WITH: {
      node->kind = kind == TOKEN_WHILE ? NODE_WHILE : NODE_WITH;
      node->position = At(i + 1).position;
      node->children.resize(2);
      i = Expression(i + 1, &node->children[0]);
      if (Failed()) return i;
      // This "do" is optional filler, so a do-until loop as the body needs braces or a second
      // "do".
      if (Kind(i) == TOKEN_DO) ++i;
      i = Statement(i, &node->children[1]);
      break;
    }
    case TOKEN_DO: {
      // The body comes first and the condition second, the reverse of a while node.
      node->kind = NODE_DO;
      node->position = At(i + 1).position;
      node->children.resize(2);
      i = Statement(i + 1, &node->children[0]);
      if (Failed()) return i;
      if (Kind(i) != TOKEN_UNTIL) return Error(i, "Keyword until expected.");
      i = Expression(i + 1, &node->children[1]);
      break;
    }
    case TOKEN_FOR: {
      node->kind = NODE_FOR;
      node->position = At(i + 1).position;
      if (Kind(i + 1) != TOKEN_OPEN) return Error(i + 1, "Symbol ( expected.");
      // Children are start, condition, step and body, in source order.
      node->children.resize(4);
      // Statement also skips the semicolons that follow, so in "for (a = 0; a < 3; a += 1)" the
      // index then stands at the condition. The condition cannot be left out: in "for (;;)" both
      // semicolons go here and the expression fails at ")".
      i = Statement(i + 2, &node->children[0]);
      if (Failed()) return i;
      if (Kind(i) == TOKEN_SEMICOLON) ++i;
      i = Expression(i, &node->children[1]);
      if (Failed()) return i;
      if (Kind(i) == TOKEN_SEMICOLON) ++i;
      // The step is a full statement and needs no semicolon before ")".
      i = Statement(i, &node->children[2]);
      if (Failed()) return i;
      if (Kind(i) != TOKEN_CLOSE) return Error(i, "Symbol ) expected.");
      i = Statement(i + 1, &node->children[3]);
      break;
    }
    case TOKEN_REPEAT: {
      node->kind = NODE_REPEAT;
      node->position = At(i + 1).position;
      node->children.resize(2);
      i = Expression(i + 1, &node->children[0]);
      if (Failed()) return i;
      i = Statement(i, &node->children[1]);
      break;
    }
    case TOKEN_EXIT:
    case TOKEN_BREAK:
    case TOKEN_CONTINUE:
      // The token's code is stored unchanged, so NODE_EXIT, NODE_BREAK and NODE_CONTINUE must
      // equal the codes of their tokens.
      node->kind = kind;
      ++i;
      break;
    case TOKEN_RETURN:
      node->kind = NODE_RETURN;
      node->position = At(i + 1).position;
      node->children.resize(1);
      // A value is required: "return;" fails with "Unexpected symbol in expression."
      i = Expression(i + 1, &node->children[0]);
      break;
    case TOKEN_SWITCH: {
      // Child 0 is the switched value. The labels and statements follow as one flat list, so a
      // case node holds its label value but not the statements after it.
      node->kind = NODE_SWITCH;
      node->position = At(i + 1).position;
      node->children.resize(1);
      i = Expression(i + 1, &node->children[0]);
      if (Failed()) return i;
      if (Kind(i) != TOKEN_BEGIN) return Error(i, "Symbol {  expected.");
      ++i;
      while (!Failed()) {
        const int k = Kind(i);
        if (k == TOKEN_END_BLOCK) {
          ++i;
          break;
        }
        if (k == TOKEN_END) return Error(i, "Symbol  } expected.");
        node->children.emplace_back();
        i = Statement(i, &node->children.back());
      }
      break;
    }
    case TOKEN_CASE:
      node->kind = NODE_CASE;
      node->position = At(i + 1).position;
      node->children.resize(1);
      i = Expression(i + 1, &node->children[0]);
      if (Failed()) return i;
      if (Kind(i) != TOKEN_COLON) return Error(i, "Symbol : expected.");
      ++i;
      break;
    case TOKEN_DEFAULT:
      node->kind = NODE_DEFAULT;
      node->position = At(i + 1).position;
      if (Kind(i + 1) != TOKEN_COLON) return Error(i + 1, "Symbol : expected.");
      i += 2;
      break;
    case TOKEN_VAR:
    case TOKEN_GLOBALVAR:
      i = VarList(i, node);
      break;
    case TOKEN_SEMICOLON:
      // The semicolons after it are skipped below like after any statement, so that
      // "if a ;; else b = 1" still finds its else.
      node->kind = NODE_EMPTY;
      ++i;
      break;
    default:
      i = Assignment(i, node);
      break;
  }
  // Semicolons are optional between statements: "a = 1 b = 2" makes two, because the expression
  // ends where no operator follows.
  if (Failed()) return i;
  while (Kind(i) == TOKEN_SEMICOLON) ++i;
  return i;
}

// Each declared name becomes a constant node with the variable id in `value`, not a variable node,
// so it has no scope child. Ids below 100000 are builtin variables and are refused.
int Parser::VarList(int i, CodeNode* node) {
  node->kind = Kind(i) == TOKEN_VAR ? NODE_VAR : NODE_GLOBALVAR;
  node->position = At(i + 1).position;
  ++i;
  while (Kind(i) == ITEM_VARIABLE) {
    const CodeItem& item = At(i);
    if (item.id < 100000) return Error(i, "Cannot redeclare a builtin variable.");
    node->children.emplace_back();
    CodeNode& name = node->children.back();
    name.kind = NODE_CONSTANT;
    name.value = item.id;
    name.position = item.position;
    ++i;
    // Commas are optional too, so the list runs on while variables follow. "var a b = 2" takes
    // both names and the next statement fails at "="; a semicolon after "a" prevents that.
    if (Kind(i) == TOKEN_COMMA) ++i;
  }
  return i;
}

int Parser::Assignment(int i, CodeNode* node) {
  node->kind = NODE_ASSIGN;
  node->children.resize(2);
  const int start = i;
  // The target is read with Postfix rather than Expression, because "=" is also a comparison. Thus
  // "a = b = c" assigns to a the result of comparing b with c.
  i = Postfix(i, &node->children[0]);
  if (Failed()) return i;
  const int targetKind = node->children[0].kind;
  if (targetKind != NODE_VARIABLE) return Error(start, "Variable name expected.");
  const int op = Kind(i);
  // Relies on the assignment operators having consecutive codes in two ranges.
  const bool isAssign = (op >= TOKEN_ASSIGN && op <= TOKEN_DIV_ASSIGN) ||
                        (op >= TOKEN_OR_ASSIGN && op <= TOKEN_XOR_ASSIGN);
  if (!isAssign) return Error(i, "Assignment operator expected.");
  node->value = op;
  return Expression(i + 1, &node->children[1]);
}

int Parser::Expression(int i, CodeNode* node) { return Binary(i, node, 1); }

// Binding levels, loosest first; level 7 is the postfix "." and below it the primaries.
bool OperatorAtLevel(int kind, int level) {
  switch (level) {
    case 1:
      // The three logical operators share one level and group from the left: "a || b && c" means
      // "(a || b) && c".
      return kind == TOKEN_LOGICAL_AND || kind == TOKEN_LOGICAL_OR || kind == TOKEN_LOGICAL_XOR;
    case 2:
      return (kind >= TOKEN_LESS && kind <= TOKEN_GREATER) || kind == TOKEN_ASSIGN;
    case 3:
      // Bit operators bind tighter than comparisons: "a & 1 = 0" means "(a & 1) = 0".
      return kind == TOKEN_BIT_OR || kind == TOKEN_BIT_AND || kind == TOKEN_BIT_XOR;
    case 4:
      return kind == TOKEN_SHIFT_LEFT || kind == TOKEN_SHIFT_RIGHT;
    case 5:
      return kind == TOKEN_PLUS || kind == TOKEN_MINUS;
    case 6:
      return kind == TOKEN_TIMES || kind == TOKEN_DIVIDE || kind == TOKEN_INT_DIVIDE ||
             kind == TOKEN_MODULO;
    default:
      return false;
  }
}

// Reads one operand at the next tighter level, then folds equal-level operators to the left. For
// "a - b - c" the node first holds a, then (a - b), then ((a - b) - c).
int Parser::Binary(int i, CodeNode* node, int level) {
  if (level > 6) return Postfix(i, node);
  // An expression passes six such guards and one in Primary, so a pair of parentheses adds 7 to
  // depth_.
  DepthGuard guard(this);
  if (TooDeep(i)) return i;
  i = Binary(i, node, level + 1);
  int chain = 0;
  while (!Failed() && OperatorAtLevel(Kind(i), level)) {
    ++chain;
    // The loop puts the tree so far one level lower without recursing, which depth_ cannot see.
    ++spine_;
    if (TooDeep(i)) break;
    const int op = Kind(i);
    CodeNode left(std::move(*node));
    // The move takes the constant and children but leaves the other fields, so the node is reset
    // before reuse. It keeps the left operand's position.
    Fresh(node, left.position);
    node->kind = NODE_BINARY;
    node->value = op;
    node->children.resize(2);
    node->children[0] = std::move(left);
    i = Binary(i + 1, &node->children[1], level + 1);
  }
  spine_ -= chain;
  return i;
}

// Each "." makes the part read so far the scope of the next variable: "a.b.c" becomes c with scope
// b, whose own scope is a.
int Parser::Postfix(int i, CodeNode* node) {
  i = Primary(i, node);
  int chain = 0;
  while (!Failed() && Kind(i) == TOKEN_DOT) {
    ++chain;
    ++spine_;
    if (TooDeep(i)) break;
    if (Kind(i + 1) != ITEM_VARIABLE) return Error(i + 1, "Variable name expected.");
    CodeNode scope(std::move(*node));
    i = Variable(i + 1, node);
    if (Failed()) return i;
    // Replaces the "no scope" constant that Variable put in child 0.
    node->children[0] = std::move(scope);
  }
  spine_ -= chain;
  return i;
}

int Parser::Primary(int i, CodeNode* node) {
  DepthGuard guard(this);
  Fresh(node, At(i).position);
  if (TooDeep(i)) return i;
  const CodeItem& item = At(i);
  switch (item.kind) {
    case ITEM_CONSTANT:
      node->kind = NODE_CONSTANT;
      // The node frees its constant and the list frees its values, so the node needs its own copy.
      CompilerValue_Copy(&node->constant, &list_->Value(item));
      return i + 1;
    case ITEM_CALL:
      return Call(i, node);
    case ITEM_VARIABLE:
      return Variable(i, node);
    case TOKEN_OPEN:
      // Parsed into the same node: parentheses shape the tree but leave no node of their own.
      i = Expression(i + 1, node);
      if (Failed()) return i;
      if (Kind(i) != TOKEN_CLOSE) return Error(i, "Symbol ) expected.");
      return i + 1;
    case TOKEN_NOT:
    case TOKEN_PLUS:
    case TOKEN_MINUS:
    case TOKEN_BIT_NOT:
      node->kind = NODE_UNARY;
      node->value = item.kind;
      node->children.resize(1);
      // The operand includes its dots but no binary operator: "-a.b * c" means "(-(a.b)) * c".
      return Postfix(i + 1, &node->children[0]);
    default:
      return Error(i, "Unexpected symbol in expression.");
  }
}

int Parser::Call(int i, CodeNode* node) {
  const CodeItem& name = At(i);
  Fresh(node, name.position);
  node->kind = NODE_CALL;
  node->value = name.id;
  i += 2;  // the name and "(" (name resolution made a call only of a name before "(")
  if (Kind(i) == TOKEN_CLOSE) {
    ++i;
  } else {
    for (;;) {
      // Tested before the argument so that a text ending here reports the missing ")" instead of a
      // bad expression.
      if (Kind(i) == TOKEN_END) return Error(i, "Symbol ) expected.");
      node->children.emplace_back();
      i = Expression(i, &node->children.back());
      if (Failed()) return i;
      const int k = Kind(i);
      if (k == TOKEN_CLOSE) {
        ++i;
        break;
      }
      if (k == TOKEN_END) return Error(i, "Symbol ) expected.");
      if (k != TOKEN_COMMA) return Error(i, "Symbol , or ) expected.");
      ++i;
    }
  }
  const int argc = node->childCount();
  const int declared = Function_GetArgCount(name.id);
  // A negative declared count means no fixed number; the limit of 16 still holds. The error points
  // at the function's name, not at the closing parenthesis.
  if (argc > 16 || (declared >= 0 && declared != argc)) {
    Compile_Error(code_, node->position, "Wrong number of arguments to function or script.");
    return i;
  }
  return i;
}

int Parser::Variable(int i, CodeNode* node) {
  const CodeItem& name = At(i);
  Fresh(node, name.position);
  node->kind = NODE_VARIABLE;
  node->value = name.id;
  // Child 0 is the scope, children 1 and 2 the indices.
  node->children.resize(1);
  // This reference must not be used once the index loop below adds children, since the list may
  // move.
  CodeNode& scope = node->children[0];
  scope.kind = NODE_CONSTANT;
  CompilerValue_SetReal(&scope.constant, SCOPE_CONSTANT_NONE);
  scope.position = name.position;
  ++i;
  if (Kind(i) != TOKEN_OPEN_INDEX) return i;
  ++i;
  if (Kind(i) == TOKEN_CLOSE_INDEX) return i + 1;  // a[] is the plain variable
  for (;;) {
    if (Kind(i) == TOKEN_END) return Error(i, "Symbol ] expected.");
    // Three children mean scope plus two indices, so "a[1, 2, 3]" is refused at the 3.
    if (node->childCount() == 3) return Error(i, "Only 1- and 2-dimensional arrays are supported.");
    node->children.emplace_back();
    i = Expression(i, &node->children.back());
    if (Failed()) return i;
    const int k = Kind(i);
    if (k == TOKEN_CLOSE_INDEX) return i + 1;
    if (k == TOKEN_END) return Error(i, "Symbol ] expected.");
    if (k != TOKEN_COMMA) return Error(i, "Symbol , or ] expected.");
    ++i;
  }
}

}  // namespace

bool Phase3_Program(CCode* code, const CodeItemList* items, CodeNode* root) {
  Compile_ClearError();
  root->Reset();
  // Must come before the parser is built: with no items At() would read index -1.
  if (items->count() == 0) {
    root->kind = NODE_EMPTY_PROGRAM;
    return true;
  }
  // Only an estimate: "a = 1" with its end item gives 4 items and asks for 8 nodes. Small programs
  // ignore it.
  CodeNode_ExpectNodes(static_cast<size_t>(items->count()) * 2);
  Parser parser(code, items);
  parser.Program(0, root);
  // After a failure the root still holds the partly built tree, so the result must be tested
  // before the tree is used.
  return !Compile_HasError();
}

// Parses a single expression into the root. An empty text is valid and gives the constant 0, where
// an empty program gives NODE_EMPTY_PROGRAM.
bool Phase3_Expression(CCode* code, const CodeItemList* items, CodeNode* root) {
  Compile_ClearError();
  root->Reset();
  if (items->count() == 0 || items->items[0].kind == TOKEN_END) {
    root->kind = NODE_CONSTANT;
    CompilerValue_SetReal(&root->constant, 0.0);
    return true;
  }
  Parser parser(code, items);
  parser.Expression(0, root);
  return !Compile_HasError();
}
