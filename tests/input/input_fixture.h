// A fixture for the input layer's tests: the layer started as at start-up (no recording unless a
// test asks for one) with its first step taken (the first merge of a run copies the step side
// over the message side), and shut down again afterwards, so each test starts from nothing.
#pragma once

#include <gtest/gtest.h>

#include "base/game_config.h"
#include "input/input_state.h"

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFlags();
    Restart();
  }
  static void Restart() {
    IO_Shutdown();
    IO_Init();
    IO_Update();
  }
  void TearDown() override {
    IO_Shutdown();
    ResetFlags();
  }
  static void ResetFlags() {
    g_CommandLineFlags.record = g_CommandLineFlags.playback = 0;
    g_CommandLineFlags.recordFile.clear();
  }
};
