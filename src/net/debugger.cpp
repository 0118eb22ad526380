// The remote debugger's server, its per-frame poll, the pause loop, stepping, breakpoints and the
// console relay.
#include "net/debugger.h"

#include <string>

#include "base/console.h"
#include "base/timing.h"
#include "net/framing.h"
#include "net/net_internal.h"
#include "net/net_socket.h"
#include "script/buffer/buffer.h"
#include "script/builtin_args.h"
#include "script/code.h"
#include "script/vm/instruction.h"
#include "script/vm/vm.h"
#include "script/vm/vm_debug.h"
#include "script/vm/vm_debug_ids.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_state.h"

// Entries may be null; the code here tests each before calling it.
DebuggerHooks g_DebuggerHooks;

namespace {

// Null unless the server is listening. Polling, the connection test and stopping all go by it.
xjServer* g_Server = nullptr;
int g_IpSocket = -1;
bool g_HaveIpSocket = false;
// Console text waiting for the debugger, kept below kRelaySize by Debug_OutputAppend.
std::string g_Relay;
bool g_RelayUsed = false;

bool IsPaused() { return g_DebuggerHooks.isPaused != nullptr && g_DebuggerHooks.isPaused(); }
void SetPausedFlag(bool paused) {
  if (g_DebuggerHooks.setPaused != nullptr) g_DebuggerHooks.setPaused(paused);
}

// Lets the game go on when its debugger has gone: without breakpoints, pause or a pending break
// nothing stops it again with nobody there to resume it. Called during a poll inside
// Debug_PauseLoop, it makes that loop end.
void ConnectionLost() {
  Debug_ClearBreakpoints();
  Debug_SetPaused(false);
  g_VMBreakPending = false;
  DebugId_ForgetArrays();
}

// The start-up socket: a UDP socket in the first free slot, made as a script would make it.
void DebuggerCreateIPSocket() {
  g_pDebugConsole->Output("DebuggerCreateIPSocket\n");
  int found = -1;
  // Goes through the function table by name; if the function is not registered, the socket number
  // stays -1.
  if (Function_Find("network_create_socket", &found)) {
    const BuiltinFunction* f = Function_Record(found);
    RValue result{};
    RValue arg{};
    arg.kind = VALUE_REAL;
    arg.val = SOCKET_UDP;
    if (f != nullptr && f->function != nullptr) f->function(result, nullptr, nullptr, 1, &arg);
    g_IpSocket = builtin_args::Trunc(result);
    RValue_Free(&result);
  }
  g_HaveIpSocket = g_IpSocket >= 0;
}

}  // namespace

void Debug_SetHooks(const DebuggerHooks& hooks) { g_DebuggerHooks = hooks; }

void Debug_InitRemoteInterface() {}

xjServer* Debug_Server() { return g_Server; }

// Installs the console, network and VM links and then starts listening, so they are in place
// before the first connection. A second call with a running server changes nothing and returns
// true.
bool Debug_StartServer() {
  if (g_Server != nullptr) return true;
  xjSocket_Init();
  xjServer* server = xjServer_New();
  server->debuggerServer = true;
  Console_SetCaptureSink(Debug_OutputAppend);
  g_NetDebuggerCommand = Debug_Dispatch;
  g_NetDebuggerLost = ConnectionLost;
  g_VMLinks.debuggerConnected = Debug_Connected;
  g_VMLinks.debugPauseLoop = [] { Debug_PauseLoop(); };
  bool ok = xjServer_Start(server, SOCKET_TCP, kDebuggerPort, 1, true) == 0;
  // g_Server is set only after a successful start; a server that failed is deleted here and never
  // polled.
  if (ok) g_Server = server;
  else xjServer_Delete(server);
  DebuggerCreateIPSocket();
  return ok;
}

// Undoes the links of Debug_StartServer, even when listening had failed and g_Server is null.
// Breakpoints go while the server still exists, and only if there is one.
void Debug_StopServer() {
  if (g_Server != nullptr) {
    Debug_ClearBreakpoints();
    xjServer_Delete(g_Server);
    g_Server = nullptr;
  }
  Console_SetCaptureSink(nullptr);
  g_NetDebuggerCommand = nullptr;
  g_NetDebuggerLost = nullptr;
  g_VMLinks.debuggerConnected = nullptr;
  g_VMLinks.debugPauseLoop = nullptr;
  DebugId_ForgetArrays();
  g_Relay.clear();
  g_RelayUsed = false;
}

bool Debug_Connected() {
  if (g_Server == nullptr) return false;
  // The listener is skipped because it is not a debugger; null slots and sockets marked dead do
  // not count either.
  for (xjSocket* m : g_Server->members)
    if (m != nullptr && m != g_Server->listener && m->state == SOCKET_STATE_CONNECTED && !m->dead) return true;
  return false;
}

void Debug_Poll() {
  if (g_Server == nullptr) return;
  // Breakpoints are taken out of the code while commands are obeyed, since Debug_SetBreakpoint
  // reads instruction sizes from it. They go back in afterwards, including those just added.
  VM_RemoveBreakpoints();
  xjServer_Poll(g_Server);
  VM_InsertBreakpoints();
}

// Holds the game while messages and the debugger are still served. Returns true when a new break
// was asked for, false when the game is to run on.
bool Debug_PauseLoop() {
  // Uses up an earlier request, so a break found set below was asked for during this pause.
  g_VMBreakPending = false;
  SetPausedFlag(true);
  for (;;) {
    if (g_DebuggerHooks.pumpMessages != nullptr) g_DebuggerHooks.pumpMessages();
    if (g_Server != nullptr) xjServer_Poll(g_Server);
    // Tested before the paused flag because Debug_Step(false) leaves that flag set: the game moves
    // on but stays in its paused state.
    if (g_VMBreakPending) return true;
    if (!IsPaused()) return false;
    // Nobody left to let the game go on, or the game is ending: it runs on.
    bool connected = g_VMLinks.debuggerConnected != nullptr && g_VMLinks.debuggerConnected();
    if (!connected || (g_DebuggerHooks.gameRunning != nullptr && !g_DebuggerHooks.gameRunning())) {
      Debug_SetPaused(false);
      return false;
    }
    // Waits between polls so that a paused game does not keep the processor busy.
    Timing_Sleep(1000);
  }
}

// Also drops a line step in progress, whichever way the flag goes; otherwise a step begun earlier
// could still stop the game after it was told to run.
void Debug_SetPaused(bool paused) {
  SetPausedFlag(paused);
  g_VMSingleStep = false;
  g_VMStepSource = nullptr;
  g_VMStepLine = -1;
}

// With `line` false it only asks for a break, which ends the pause loop. With `line` true it
// records the current source and line and lets the game run from there.
void Debug_Step(bool line) {
  if (!line) {
    g_VMBreakPending = true;
    return;
  }
  VMExecState* s = g_pCurrentExec;
  // With no script running there is no line to start from, so the step begins with no source and
  // line -1.
  if (s != nullptr) VM_StartSingleStep(s->code.source, VM_LineOf(s->code, s->pc));
  else VM_StartSingleStep(nullptr, -1);
  // Only the flag is cleared: Debug_SetPaused(false) would also reset the step state.
  SetPausedFlag(false);
}

// Turns a debugger address into a code entry and a byte offset, and refuses one that is not the
// start of an instruction.
bool Debug_SetBreakpoint(uint32_t address, bool set) {
  int32_t offset = 0;
  CCode* code = DebugId_FindCode(address, &offset);
  if (code == nullptr || code->m_pVM == nullptr) return false;
  uint8_t* words = code->m_pVM->m_pBuffer;
  const int32_t size = code->m_pVM->m_size;
  // Only the start of an instruction may hold a breakpoint: the walk runs over the code as
  // compiled (breakpoints are out of the code while the debugger's commands are obeyed).
  int32_t at = 0;
  while (at < offset && at + 4 <= size) at += VM_InstructionSize(VM_ReadU32(words + at));
  // With instructions of 4, 8 and 4 bytes the starts are 0, 4 and 12; for offset 8 the walk stops
  // at 12 and the address is refused. Negative offsets and those past the end fail here as well.
  if (at != offset || at + 4 > size) return false;
  auto* word = reinterpret_cast<uint32_t*>(words + offset);
  if (set) return VM_AddBreakpoint(word) != VM_BREAKPOINT_NONE;
  VM_DeleteBreakpoint(word);
  return true;
}

void Debug_ClearBreakpoints() { VM_ClearAllBreakpoints(); }

// Appends to the relay until kRelaySize - 2 characters are held. After a long text was dropped a
// shorter one may still fit, so the relay can have gaps.
void Debug_OutputAppend(const char* text) {
  if (text == nullptr) return;
  g_RelayUsed = true;
  size_t n = std::char_traits<char>::length(text);
  // Text that does not fit is dropped whole.
  if (g_Relay.size() + n < kRelaySize - 1) g_Relay.append(text, n);
}

// The pointer is good only until the relay is next appended to or cleared.
const char* Debug_RelayText() { return g_Relay.c_str(); }
void Debug_RelayClear() { g_Relay.clear(); }

// Obeys one request, whose command number is the 32-bit word at byte 8. The commands handled in
// the switch send no reply; the others are answered through Debug_WriteReply.
void Debug_Dispatch(xjSocket* connection, const uint8_t* request, size_t length) {
  if (length < 12) return;
  const uint32_t command = Wire_U32(request + 8);
  switch (command) {
    case 3: Debug_SetPaused(true); return;
    case 4: Debug_SetPaused(false); return;
    case 5: Debug_Step(false); return;
    case 6: Debug_Step(true); return;
    case 8:
      // The address takes bytes 12 to 15 and the on/off byte is 16, hence at least 17 bytes; a
      // shorter request is ignored.
      if (length >= 17) Debug_SetBreakpoint(Wire_U32(request + 12), request[16] != 0);
      return;
    default: break;
  }
  IBuffer* out = connection->output;
  if (out == nullptr) return;
  // Each reply is written from the buffer's start and sent alone.
  out->Seek(0, 0);
  // When no reply was written, nothing is sent.
  if (!Debug_WriteReply(out, request, length)) return;
  // Writing began at 0, so the cursor is the reply's length in bytes.
  if (xjSocket_SendAll(connection, out->m_pData, out->m_Cursor) != out->m_Cursor)
    g_pDebugConsole->Output("Debugger: reply of command %u not sent whole\n", command);
}
