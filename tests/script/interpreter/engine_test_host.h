// Runs script programs on both engines (the virtual machine and the tree interpreter) with a
// real instance, a real object and an "out" function that collects what the program prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class CInstance;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Compiles the scripts (name, text) and the program for one engine and runs the program with
  // self = instance 100001 and other = instance 100002. Returns the collected output, or
  // "compile error: <message>" / "run error: <text>" (the virtual machine's error message, or the
  // tree interpreter's whole report).
  std::string Run(const std::string& program, bool virtualMachine,
                  const std::vector<std::pair<std::string, std::string>>& scripts = {});
  // Runs on both engines and expects the same output; returns it.
  std::string RunBoth(const std::string& program,
                      const std::vector<std::pair<std::string, std::string>>& scripts = {});

  CInstance* self_ = nullptr;
  CInstance* other_ = nullptr;
  CInstance* third_ = nullptr;
};
