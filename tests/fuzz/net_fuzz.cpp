// Fuzz target: any byte string as what a peer sends: walked as a client's data on a debugger
// connection (split into two reads where the first byte says), and read as one debugger request.
// Every length, count and string in it must be checked against the bytes received.
#include <cstdint>
#include <cstring>

#include "net/debugger.h"
#include "net/net_internal.h"
#include "net/net_socket.h"
#include "script/buffer/buffer.h"
#include "script/ds/ds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  g_NetDebuggerCommand = Debug_Dispatch;
  for (bool debugger : {true, false}) {
    xjSocket* s = xjSocket_New(SOCKET_TCP);
    s->debugger = debugger;
    s->state = SOCKET_STATE_CONNECTED;
    s->output = new Buffer_Standard(64, BUFFER_GROW, 1);
    size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    Net_DeliverWalk(s, data, cut, debugger, g_NetDebuggerCommand);
    Net_DeliverWalk(s, data + cut, size - cut, debugger, g_NetDebuggerCommand);
    xjSocket_Delete(s);
  }
  Buffer_Standard out(64, BUFFER_GROW, 1);
  Debug_WriteReply(&out, data, size);
  Net_CollectDead();
  Debug_RelayClear();
  DS_DestroyAll();
  Buffer_DeleteAll();
  return 0;
}
