// What the virtual machine needs from the rest of the player, gathered in one table of hooks.
// The player's start-up fills it with the real subsystems (vm_links.cpp holds the defaults);
// tests put fakes in. Null entries mean "not available" and are checked by every caller.
#pragma once

#include <cstdint>
#include <vector>

#include "script/rvalue.h"
#include "script/vm/vm.h"

class CInstance;

struct VMLinks {
  // --- world: instances for with-environments and instance-id targets ---
  // A live candidate (not marked for deletion, not deactivated) with this id, or null.
  CInstance* (*findInstance)(int32_t id) = nullptr;
  // The id of an instance (debugger state).
  int32_t (*instanceId)(CInstance* inst) = nullptr;
  // Appends the candidates of all (-3) or of an object index, in visiting-list order; returns
  // false when an object index names no object.
  bool (*collectCandidates)(int32_t target, std::vector<CInstance*>* out) = nullptr;

  // --- callees ---
  // Looks up a script by index: false when there is none; otherwise code->words is null when
  // the script has no bytecode.
  bool (*findScript)(int32_t index, VMCodeRef* code) = nullptr;
  // Calls a built-in function by id: false when the id names none.
  bool (*callBuiltin)(int32_t id, RValue* result, CInstance* self, CInstance* other, int argc,
                      RValue* args) = nullptr;
  const char* (*builtinName)(int32_t id) = nullptr;
  // Calls an extension function by index.
  bool (*callExtension)(int32_t index, int argc, RValue* args, RValue* result) = nullptr;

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
// The player's own hooks (what start-up installs); tests restore them with this.
VMLinks VM_DefaultLinks();
