// The remote debugger's side in the game: a server on TCP port 6502 (loopback only, one
// client), the command packets it obeys and the replies it writes, pausing and stepping, the
// breakpoints, and the relay of console output to the debugger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CCode;
class IBuffer;
class ScriptInstance;
struct RValue;
struct xjSocket;
struct xjServer;

constexpr int kDebuggerPort = 6502;
constexpr size_t kRelaySize = 32768;

// What the debugger reads of the game world (installed by start-up; null entries give empty
// answers).
struct DebugEventInfo {
  int32_t sub;
  CCode* code;
};
struct DebugObjectInfo {
  int32_t index = -1;
  uint32_t flags = 0;  // bit 0 solid, bit 1 visible, bit 2 persistent
  int32_t sprite = -1, mask = -1, depth = 0, parent = -1;
  const char* name = "";
  std::vector<DebugEventInfo> events[11];  // event types 0..10, sub-events ascending
};
struct DebuggerHooks {
  bool (*isPaused)() = nullptr;           // the main loop's paused flag
  void (*setPaused)(bool paused) = nullptr;
  bool (*gameRunning)() = nullptr;        // false once the game is ending
  int (*objectCount)() = nullptr;         // one past the highest object index
  bool (*objectInfo)(int index, DebugObjectInfo* out) = nullptr;
  ScriptInstance* (*findInstance)(int32_t id) = nullptr;  // any instance with the id
  ScriptInstance* (*watchInstance)() = nullptr;           // the instance watches run with
  void (*pumpMessages)() = nullptr;       // the window's messages, while the game is held
};
extern DebuggerHooks g_DebuggerHooks;
void Debug_SetHooks(const DebuggerHooks& hooks);

// Start-up (when the game data allows it): the server, the console relay and the UDP socket.
// False when the server could not be started.
bool Debug_StartServer();
void Debug_StopServer();
void Debug_InitRemoteInterface();
xjServer* Debug_Server();
// True while a debugger is connected (past its handshake).
bool Debug_Connected();

// Per frame: breakpoints out of the code, one server poll, breakpoints back in.
void Debug_Poll();
// The virtual machine stopped at a breakpoint or a step: hold the game until the debugger lets
// it go on. True when it asked to stop again after one instruction.
bool Debug_PauseLoop();
void Debug_SetPaused(bool paused);
void Debug_Step(bool line);
// Sets or clears a breakpoint at a debugger address; false when the address names no
// instruction of a live code (or the table is full).
bool Debug_SetBreakpoint(uint32_t address, bool set);
void Debug_ClearBreakpoints();

// The console relay: text waiting for the debugger.
void Debug_OutputAppend(const char* text);
const char* Debug_RelayText();
void Debug_RelayClear();

// Evaluates a watch expression with the watch instance as self and other, errors caught: the
// value, or the string "Unable to evaluate".
void Debug_ExecuteScript(const char* text, const char* codeName, RValue* value);

// Obeys one command packet (header included) of a debugger connection, writing and sending its
// reply on the connection. Also the entry point of the tests and the fuzz target.
void Debug_Dispatch(xjSocket* connection, const uint8_t* request, size_t length);
// Writes the reply of a command into a buffer from its start (no send); false for commands
// without a reply. `request` is the whole packet.
bool Debug_WriteReply(IBuffer* out, const uint8_t* request, size_t length);
