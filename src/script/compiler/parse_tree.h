// Resolved items and the parse tree: what name resolution hands to the parser, and what the
// parser hands to folding, the tree interpreter and the bytecode generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "base/large_pages.h"
#include "script/compiler/compiler_values.h"
#include "script/compiler/token_codes.h"
#include "script/rvalue.h"

// One resolved token. Kinds: 5 constant (id = index of its value in the list's values),
// 6 call (id = function id), 7 variable (id = variable id), -1 unresolved name; otherwise the
// token's own code.
struct CodeItem {
  int32_t kind;
  int32_t id;
  int32_t position;
};

struct CodeItemList {
  std::vector<CodeItem, LargePageAllocator<CodeItem>> items;  // one per token: large pages
  // The constants' values (owned); a named constant's only once.
  std::vector<RValue, LargePageAllocator<RValue>> values;
  CodeItemList() = default;
  CodeItemList(const CodeItemList&) = delete;
  CodeItemList& operator=(const CodeItemList&) = delete;
  ~CodeItemList() { Clear(); }
  void Clear();
  // Clear, and give the list's memory back.
  void Release();
  int count() const { return static_cast<int>(items.size()); }
  const RValue& Value(const CodeItem& item) const { return values[static_cast<size_t>(item.id)]; }
};

// Node kinds that are not token codes.
enum : int32_t {
  NODE_EMPTY_PROGRAM = -2,
  NODE_EMPTY = -1,
  NODE_CONSTANT = 5,
  NODE_CALL = 6,
  NODE_VARIABLE = 7,
  NODE_VARIABLE_CONSTANT_SCOPE = 8,  // made by folding: scope field, no index
  NODE_ASSIGN = 101,
  NODE_BLOCK = 1000,
  NODE_UNARY = 1010,
  NODE_BINARY = 1011,
  NODE_IF = 13,
  NODE_WHILE = 16,
  NODE_DO = 17,
  NODE_FOR = 18,
  NODE_REPEAT = 20,
  NODE_EXIT = 21,
  NODE_BREAK = 22,
  NODE_CONTINUE = 23,
  NODE_WITH = 24,
  NODE_RETURN = 25,
  NODE_SWITCH = 26,
  NODE_CASE = 27,
  NODE_DEFAULT = 28,
  NODE_VAR = 29,
  NODE_GLOBALVAR = 30,
  NODE_CASE_CONSTANT = 31,  // made by folding: a case whose label is a constant
};

// Scope constant of a variable written without a scope, and of a var-declared local.
constexpr double SCOPE_CONSTANT_NONE = -6.0;
constexpr double SCOPE_CONSTANT_LOCAL = -7.0;

struct CodeNode;

// The children of a node, in one block of nodes. A long text makes over a million nodes, so the
// blocks come from a pool of large chunks (parse_tree.cpp) instead of one heap block each. Nodes
// hold no pointers into themselves, so a block that grows moves its nodes byte by byte.
class CodeNodeList {
 public:
  CodeNodeList() = default;
  CodeNodeList(const CodeNodeList&) = delete;
  CodeNodeList& operator=(const CodeNodeList&) = delete;
  CodeNodeList(CodeNodeList&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
    o.data_ = nullptr;
    o.size_ = 0;
    o.capacity_ = 0;
  }
  CodeNodeList& operator=(CodeNodeList&& o) noexcept;
  ~CodeNodeList() { clear(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  CodeNode& operator[](size_t i);
  const CodeNode& operator[](size_t i) const;
  CodeNode* begin() { return data_; }
  CodeNode* end();
  const CodeNode* begin() const { return data_; }
  const CodeNode* end() const;
  CodeNode& back();
  const CodeNode& back() const;

  // Appends a fresh node.
  CodeNode& emplace_back();
  // Room for `count` nodes without growing.
  void reserve(size_t count) {
    if (count > capacity_) Grow(static_cast<uint32_t>(count));
  }
  // Fresh nodes up to `count`, or the last ones dropped.
  void resize(size_t count);
  // Drops every node and gives the block back.
  void clear();

 private:
  void Grow(uint32_t capacity);

  CodeNode* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

struct CodeNode {
  int32_t kind = NODE_EMPTY;
  int32_t value = 0;  // operator code, function id or variable id
  int32_t scope = 0;  // kind 8 only
  int32_t position = 0;
  RValue constant{};  // kind 5 only; owned
  CodeNodeList children;

  CodeNode() { constant.val = 0; constant.kind = VALUE_REAL; constant.spare = 0; }
  CodeNode(const CodeNode&) = delete;
  CodeNode& operator=(const CodeNode&) = delete;
  CodeNode(CodeNode&& o) noexcept;
  CodeNode& operator=(CodeNode&& o) noexcept;
  ~CodeNode() { CompilerValue_Free(&constant); }

  // Back to a fresh node (kind -1, nothing owned).
  void Reset();
  int childCount() const { return static_cast<int>(children.size()); }
};

// The parser is about to make about `count` nodes: a large tree gets a chunk of its own instead
// of a series of growing ones.
void CodeNode_ExpectNodes(size_t count);

inline CodeNode& CodeNodeList::operator[](size_t i) { return data_[i]; }
inline const CodeNode& CodeNodeList::operator[](size_t i) const { return data_[i]; }
inline CodeNode* CodeNodeList::end() { return data_ + size_; }
inline const CodeNode* CodeNodeList::end() const { return data_ + size_; }
inline CodeNode& CodeNodeList::back() { return data_[size_ - 1]; }
inline const CodeNode& CodeNodeList::back() const { return data_[size_ - 1]; }

inline CodeNode& CodeNodeList::emplace_back() {
  if (size_ == capacity_) Grow(capacity_ < 4 ? capacity_ + 1 : capacity_ * 2);
  return *new (data_ + size_++) CodeNode();
}
