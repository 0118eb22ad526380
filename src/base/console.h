// The two consoles of the player: the debug console (the system's own log, appended to the
// file named by -debugoutput) and the program-output console (what the game writes, appended to
// the file named by -output). Both live for the whole run and are reached through two global
// pointers that are never null.
#pragma once

#include <cstdint>
#include <string>

struct tagIConsole {
  virtual ~tagIConsole() = default;
  virtual bool IsActive() = 0;
  virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

class TConsole : public tagIConsole {
 public:
  explicit TConsole(uint8_t debugOutput) : debugOutput(debugOutput) {}
  bool IsActive() override { return true; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

  uint8_t debugOutput;  // 1: the debug console (-debugoutput); 0: program output (-output)
};

// The debug console: start-up steps, loader lines, warnings of every subsystem.
extern tagIConsole* g_pDebugConsole;
// The program-output console: show_debug_message, run-time errors.
extern tagIConsole* g_pOutputConsole;

// Without a -output file the program-output console writes to standard output, and what it
// writes inside a ConsoleErrorScope (error reports) to standard error. The debug console writes
// only to its -debugoutput file.
struct ConsoleErrorScope {
  ConsoleErrorScope();
  ~ConsoleErrorScope();
  ConsoleErrorScope(const ConsoleErrorScope&) = delete;
  ConsoleErrorScope& operator=(const ConsoleErrorScope&) = delete;
};

// Log-file options, set by the command-line parser. Empty: no log file for that console.
void Console_SetOutputFile(const std::string& path);       // -output
void Console_SetDebugOutputFile(const std::string& path);  // -debugoutput

// Extra sinks that the remote debugger and the debug form install while they are active.
// Each receives every text the consoles write; null removes the sink.
using ConsoleSink = void (*)(const char* text);
void Console_SetDebugFormSink(ConsoleSink sink);
void Console_SetCaptureSink(ConsoleSink sink);

// Shows `text` (UTF-8) in a modal, top-most message box with an OK button and the game
// window's caption as its title (empty while none is set). Returns 1 (OK). Headless, the text
// goes to the debug console and the call returns at once.
int ShowMessage(const char* text);
// What ShowMessage needs from the window and the graphics device, installed by them: the
// caption of the game window, and finishing any frame in progress so that the box can be seen
// in full screen. Either may be null.
using ShowMessageCaption = const char* (*)();
using ShowMessageBeforeShow = void (*)();
void ShowMessage_SetHooks(ShowMessageCaption caption, ShowMessageBeforeShow beforeShow);
// The modal box itself: the window layer's message box, installed by start-up. Until one is
// installed (tools, tests of the base layer) the text and title go to the debug console. The
// out-of-memory report goes through it too.
using MessageBoxHook = void (*)(const char* text, const char* title);
void ShowMessage_SetMessageBox(MessageBoxHook box);
void ShowMessageBox(const char* text, const char* title);
