#include "base/console.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string g_outputFile;
std::string g_debugOutputFile;
ConsoleSink g_debugFormSink = nullptr;
ConsoleSink g_captureSink = nullptr;
thread_local int g_errorDepth = 0;  // ConsoleErrorScopes open on this thread

TConsole g_debugConsole(1);
TConsole g_outputConsole(0);

}  // namespace

tagIConsole* g_pDebugConsole = &g_debugConsole;
tagIConsole* g_pOutputConsole = &g_outputConsole;

ConsoleErrorScope::ConsoleErrorScope() { ++g_errorDepth; }
ConsoleErrorScope::~ConsoleErrorScope() { --g_errorDepth; }

void Console_SetOutputFile(const std::string& path) { g_outputFile = path; }
void Console_SetDebugOutputFile(const std::string& path) { g_debugOutputFile = path; }
void Console_SetDebugFormSink(ConsoleSink sink) { g_debugFormSink = sink; }
void Console_SetCaptureSink(ConsoleSink sink) { g_captureSink = sink; }

void TConsole::Output(const char* format, ...) {
  if (format == nullptr) return;
  // Texts are cut to 4095 characters; the buffer is always terminated.
  char text[4096];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;

  if (g_debugFormSink != nullptr) g_debugFormSink(text);
  if (g_captureSink != nullptr) g_captureSink(text);

  const std::string& file = debugOutput ? g_debugOutputFile : g_outputFile;
  if (file.empty()) {
    if (debugOutput) return;
    // Flushed at once so that the lines and the error reports keep their order when both
    // streams go to one terminal or file.
    FILE* stream = g_errorDepth > 0 ? stderr : stdout;
    fputs(text, stream);
    fflush(stream);
    return;
  }
  // Opened and closed on every call so that a crash loses no line already written.
  FILE* f = fopen(file.c_str(), "a+");
  if (f == nullptr) return;
  fputs(text, f);
  fclose(f);
}
