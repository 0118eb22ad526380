// A console that keeps everything written to it, and a scope that swaps it in as the debug
// console.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/console.h"

class CaptureConsole : public tagIConsole {
 public:
  bool IsActive() override { return true; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text += buffer;
  }
  std::string text;
};

class DebugConsoleCapture {
 public:
  DebugConsoleCapture() : saved_(g_pDebugConsole) { g_pDebugConsole = &console; }
  ~DebugConsoleCapture() { g_pDebugConsole = saved_; }
  DebugConsoleCapture(const DebugConsoleCapture&) = delete;
  DebugConsoleCapture& operator=(const DebugConsoleCapture&) = delete;
  CaptureConsole console;

 private:
  tagIConsole* saved_;
};
