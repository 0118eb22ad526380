// Built-in variable rows by name for tests (see builtin_rows.h).
#include "support/builtin_rows.h"

#include "script/variables/variables.h"
#include "support/test_values.h"

int BuiltinRowsTest::Row(const char* name) {
  int row = Variable_BuiltIn_Find(name);
  EXPECT_GE(row, 0) << name;
  return row;
}

// `v` is this function's own copy, so its address can be handed to the setter, which takes a
// pointer.
bool BuiltinRowsTest::Write(const char* name, RValue v, int index) {
  return Variable_SetValue(rowsInstance, Row(name), index, &v);
}

bool BuiltinRowsTest::Write(const char* name, double d, int index) {
  return Write(name, testvalues::Real(d), index);
}

double BuiltinRowsTest::Read(const char* name, int index) {
  // The preset shows up as -12345 when a read succeeds without filling in a value.
  RValue out = testvalues::Real(-12345);
  EXPECT_TRUE(Variable_GetValue(rowsInstance, Row(name), index, &out)) << name;
  EXPECT_EQ(RValue_GetKind(&out), VALUE_REAL) << name;
  return out.val;
}

std::string BuiltinRowsTest::ReadText(const char* name) {
  RValue out = testvalues::Real(0);
  EXPECT_TRUE(Variable_GetValue(rowsInstance, Row(name), -1, &out)) << name;
  EXPECT_EQ(RValue_GetKind(&out), VALUE_STRING) << name;
  // The text is copied before the value is freed, as the pointer must not be used afterwards. Read
  // skips the free because a real owns no text.
  std::string s = out.str != nullptr ? out.str : "<no text>";
  RValue_Free(&out);
  return s;
}
