// Starting other programs and handing files or addresses to the desktop's opener.
//
// A back end fills in `ProcessBackend`: the real one spawns with posix_spawnp (no shell is ever
// involved: every argument reaches the program as one word); the dummy one starts nothing.
// Program arguments come as one text, which is split into words by the command-line rules of
// the desktop system games were written for (see Process_SplitCommandLine).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProcessBackend {
  const char* name;
  // Starts argv[0] (looked up on PATH when it holds no "/") with argv in `directory` (null or
  // empty: the current one); the process id, or -1 when it could not be started.
  int64_t (*Spawn)(const std::vector<std::string>& argv, const char* directory);
  // True once the process has ended (it is then reaped); also true for an unknown id.
  bool (*HasEnded)(int64_t pid);
  // The caller will not wait: the process is reaped in the background when it ends.
  void (*Detach)(int64_t pid);
};

const ProcessBackend& Process_Backend();
// Forces a back end ("posix", "dummy"); null or an unknown name goes back to the real one.
void Process_SelectBackend(const char* name);
const ProcessBackend& Process_PosixBackend();
const ProcessBackend& Process_DummyBackend();

// Splits an argument text into words: blanks and tabs separate words outside double quotes; a
// double quote opens or closes a quoted part (not kept); inside quotes two double quotes give
// one; 2n backslashes before a double quote give n backslashes (the quote then counts as a
// quote), 2n + 1 give n backslashes and a literal double quote; other backslashes stay as they
// are. An empty quoted part ("") is an empty word.
std::vector<std::string> Process_SplitCommandLine(const char* text);

// What Execute_Program calls every 50 ms while it waits (the window's message pump by default;
// tests install their own). Null restores the default.
void Process_SetMessagePump(void (*pump)());

// Hands a file or address to the desktop's opener (xdg-open) as one argument, never through a
// shell and never run itself; in `directory` (null or empty: the current one). True when the
// opener was started.
bool Execute_Open(const char* target, const char* directory);
// Opens a file or address with the desktop's opener (xdg-open, given it as one argument), in
// `directory` (null or empty: the current one). A file that is an executable program is run
// with `parameters` split into words instead. True when the opener or program was started.
bool Execute_Shell(const char* file, const char* parameters, const char* directory);
// Starts `program` with the words of `arguments` in `directory` (null or empty: the current
// one). With `wait` it returns only once the program has ended, pumping the window's messages
// every 50 ms meanwhile. True when the program was started; false for no program.
bool Execute_Program(const char* program, const char* arguments, const char* directory, bool wait);
