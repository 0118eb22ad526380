// A test fixture that reads and writes rows of the built-in variable table by name, through an
// instance (none for the global rows). A name without a row, and a read that fails, fail the
// test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/rvalue.h"

class ScriptInstance;

class BuiltinRowsTest : public ::testing::Test {
 protected:
  int Row(const char* name);
  bool Write(const char* name, RValue v, int index = -1);
  bool Write(const char* name, double d, int index = -1);
  // A real read (the read must give a real).
  double Read(const char* name, int index = -1);
  // A text read: "<no text>" for a string value without text.
  std::string ReadText(const char* name);

  ScriptInstance* rowsInstance = nullptr;  // the instance accessed
};
