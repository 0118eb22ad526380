// The name, constant and function tables live for the whole process. A test program that fills
// them registers this environment (::testing::AddGlobalTestEnvironment) so that they are freed
// when its tests end and leak checking sees only real leaks.
#pragma once

#include <gtest/gtest.h>

class FreeScriptTables : public ::testing::Environment {
 public:
  void TearDown() override;
};
