#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "script/compiler/parse_tree.h"

namespace {

std::string Name(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "c%d", i);
  return text;
}

// A node with `count` children: child i holds the string "c<i>" and one child of value i.
std::unique_ptr<CodeNode> MakeNode(int count) {
  auto node = std::make_unique<CodeNode>();
  node->kind = NODE_BLOCK;
  for (int i = 0; i < count; ++i) {
    CodeNode& child = node->children.emplace_back();
    child.kind = NODE_CONSTANT;
    const std::string text = Name(i);
    CompilerValue_SetString(&child.constant, text.data(), text.size());
    child.children.emplace_back().value = i;
  }
  return node;
}

// Empty when the node is what MakeNode(count) made, else what differs first.
std::string Check(const CodeNode& node, int count) {
  if (node.childCount() != count) return "count " + std::to_string(node.childCount());
  int i = 0;
  for (const CodeNode& child : node.children) {
    const std::string text = Name(i);
    if (child.kind != NODE_CONSTANT || (child.constant.kind & KIND_MASK) != VALUE_STRING ||
        text != child.constant.str)
      return "constant of child " + std::to_string(i);
    if (child.childCount() != 1 || child.children[0].value != i)
      return "grandchild of child " + std::to_string(i);
    ++i;
  }
  return "";
}

// Lists grow through every block size: the small ones, the larger ones and one of megabytes.
class NodeListGrowth : public ::testing::TestWithParam<int> {};

TEST_P(NodeListGrowth, KeepsEveryNodeThroughGrowthMovesAndShrinking) {
  const int count = GetParam();
  std::unique_ptr<CodeNode> node = MakeNode(count);
  EXPECT_EQ(Check(*node, count), "");
  CodeNode moved(std::move(*node));
  EXPECT_EQ(node->childCount(), 0);
  EXPECT_EQ(Check(moved, count), "");
  moved.children.resize(static_cast<size_t>(count) + 2);
  EXPECT_EQ(moved.children[static_cast<size_t>(count)].kind, NODE_EMPTY);
  EXPECT_EQ(moved.children[static_cast<size_t>(count) + 1].childCount(), 0);
  moved.children.resize(2 < count ? 2 : static_cast<size_t>(count));
  EXPECT_EQ(Check(moved, 2 < count ? 2 : count), "");
  *node = std::move(moved);
  EXPECT_EQ(Check(*node, 2 < count ? 2 : count), "");
  node->Reset();
  EXPECT_EQ(node->childCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(ParseTree, NodeListGrowth,
                         ::testing::Values(1, 3, 4, 5, 64, 65, 300, 50000),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Children_" + std::to_string(info.param);
                         });

// Blocks given back by one tree are taken by the next while others stay in use.
TEST(ParseTree, TreesMadeAndDroppedInTurnKeepTheirNodes) {
  std::unique_ptr<CodeNode> a = MakeNode(40);
  std::unique_ptr<CodeNode> b = MakeNode(7);
  a.reset();
  std::unique_ptr<CodeNode> c = MakeNode(70);
  std::unique_ptr<CodeNode> d = MakeNode(3);
  EXPECT_EQ(Check(*b, 7), "");
  EXPECT_EQ(Check(*c, 70), "");
  EXPECT_EQ(Check(*d, 3), "");
  b.reset();
  c.reset();
  d.reset();
  // Every block went back: a new tree starts from fresh chunks.
  std::unique_ptr<CodeNode> e = MakeNode(5);
  EXPECT_EQ(Check(*e, 5), "");
}

TEST(ParseTree, ReservedRoomKeepsNodesInPlace) {
  CodeNode node;
  node.children.reserve(100);
  CodeNode* first = &node.children.emplace_back();
  for (int i = 1; i < 100; ++i) node.children.emplace_back();
  EXPECT_EQ(&node.children[0], first);
}

}  // namespace
