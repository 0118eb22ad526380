// A fixture base for tests that run code which may fail: no error form and no hooks while the
// test runs, the virtual machine selected, and everything put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "script/code.h"
#include "script/error.h"

class QuietErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedHooks_ = g_ErrorHooks;
    g_ErrorHooks = ErrorHooks{};
    g_ShowErrorForm = false;
    g_ErrorAborting = false;
    g_fUseVM = true;
  }
  void TearDown() override {
    g_fUseVM = true;
    g_ShowErrorForm = true;
    g_ErrorAborting = false;
    g_ErrorHooks = savedHooks_;
  }
  ErrorHooks savedHooks_;
};
