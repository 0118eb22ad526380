// What the virtual machine needs from the rest of the player, gathered in one table of hooks.
// The script engine's own entries are the defaults (vm_links.cpp); the game world adds its
// instance entries at start-up (World_InstallScriptLinks); tests put fakes in. Null entries mean
// "not available" and are checked by every caller.
#pragma once

#include <cstdint>
#include <vector>

#include "script/rvalue.h"
#include "script/vm/vm.h"

class ScriptInstance;

struct VMLinks {
  // --- world: instances for with-environments and instance-id targets ---
  // A live instance (ScriptInstance::IsLive) with this id, or null.
  ScriptInstance* (*findInstance)(int32_t id) = nullptr;
  // Appends the live instances of all (-3) or of an object index, in visiting-list order;
  // returns false when an object index names no object.
  bool (*collectCandidates)(int32_t target, std::vector<ScriptInstance*>* out) = nullptr;

  // --- callees ---
  // Looks up a script by index: false when there is none; otherwise code->words is null when
  // the script has no bytecode.
  bool (*findScript)(int32_t index, VMCodeRef* code) = nullptr;
  // Calls a built-in function by id: false when the id names none. The game world installs it
  // (the built-in routines take its instance type).
  bool (*callBuiltin)(int32_t id, RValue* result, ScriptInstance* self, ScriptInstance* other,
                      int argc, RValue* args) = nullptr;
  const char* (*builtinName)(int32_t id) = nullptr;
  // Calls an extension function by index.
  bool (*callExtension)(int32_t index, int argc, RValue* args, RValue* result) = nullptr;
  // The tree interpreter's call of an extension function, with the caller's self and other (it
  // may run an extension's compiled script text). Null: callExtension serves.
  bool (*callExtensionWithInstances)(int32_t index, ScriptInstance* self, ScriptInstance* other,
                                     int argc, RValue* args, RValue* result) = nullptr;

  // --- host ---
  void (*processMessages)() = nullptr;          // the window's message pump
  bool (*debuggerConnected)() = nullptr;
  void (*debugPauseLoop)() = nullptr;           // returns when the debugger lets the game go on
  // Shows a fatal run-time error and ends the process (exit code -1).
  void (*fatalError)(const char* message) = nullptr;
  void (*stackOverflow)(const char* codeName) = nullptr;  // "Stack overflow..." message box
  // Line of a code offset's source position (single stepping): -1 when unknown.
  int32_t (*sourceLine)(const void* source, int32_t position) = nullptr;
  const char* (*variableName)(int32_t id) = nullptr;      // for error texts
  // Text of the source line holding a position (instruction trace).
  const char* (*sourceLineText)(const void* source, int32_t position) = nullptr;
};

extern VMLinks g_VMLinks;
// The script engine's own hooks, without the world's entries (World_InstallScriptLinks adds
// them); tests restore them with this.
VMLinks VM_DefaultLinks();
