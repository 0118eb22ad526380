// The debugger's reply records: values, variable lists and the state outside a run.
#include <gtest/gtest.h>

#include <cstring>

#include "script/buffer/buffer.h"
#include "script/variables/variable_list.h"
#include "script/vm/vm.h"
#include "script/vm/vm_debug_state.h"

namespace {

uint32_t U32At(IBuffer& b, int offset) {
  uint32_t v;
  std::memcpy(&v, b.m_pData + offset, 4);
  return v;
}

double F64At(IBuffer& b, int offset) {
  double v;
  std::memcpy(&v, b.m_pData + offset, 8);
  return v;
}

TEST(VMDebugState, ValuesAndVariableLists) {
  IBuffer b(64, BUFFER_GROW, 1);
  RValue s;
  s.str = VM_StrDup("ab");
  s.kind = VALUE_STRING;
  Debug_WriteRValue(&b, &s);
  // Kind, then the string: its length counts the NUL that follows the text.
  EXPECT_EQ(b.m_Cursor, 11);
  EXPECT_EQ(U32At(b, 0), 1u);
  EXPECT_EQ(U32At(b, 4), 3u);
  EXPECT_EQ(std::memcmp(b.m_pData + 8, "ab", 3), 0);
  RValue_Free(&s);

  CVariableList list;
  RValue v;
  v.val = 2.5;
  v.kind = VALUE_REAL;
  list.SetVar(100001, -1, &v);
  list.SetVar(100002, -1, &v);
  b.m_Cursor = 0;
  Debug_WriteVariableList(&b, &list);
  EXPECT_EQ(U32At(b, 0), 2u);  // the count is filled in afterwards
  EXPECT_EQ(b.m_Cursor, 4 + 2 * (4 + 4 + 8));
  EXPECT_EQ(U32At(b, 8), 0u);  // kind of the first entry: real
  EXPECT_EQ(F64At(b, 12), 2.5);
  list.Clear();
}

TEST(VMDebugState, NoRunWritesTheMarkerFirst) {
  IBuffer b(64, BUFFER_GROW, 1);
  Debug_WriteState(&b, "out");
  EXPECT_EQ(U32At(b, 0), 0xFFFFFFFFu);
  EXPECT_GT(b.m_Cursor, 4);
}

}  // namespace
