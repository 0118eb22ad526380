// The dummy back end of the socket layer: a machine without a network. Nothing can be opened,
// no name resolves, and every call on a descriptor fails with "network is down".
#include "os/socket/socket.h"

namespace {

int Down() { return -1; }
int Dummy_Open(int) { return Down(); }
int Dummy_SetOption(int, SocketOption, int) { return Down(); }
int Dummy_Bind(int, SocketAddress) { return Down(); }
int Dummy_Listen(int, int) { return Down(); }
int Dummy_Accept(int, SocketAddress*) { return Down(); }
int Dummy_Connect(int, SocketAddress) { return Down(); }
int Dummy_PeerName(int, SocketAddress*) { return Down(); }
int Dummy_Recv(int, void*, int) { return Down(); }
int Dummy_RecvFrom(int, void*, int, SocketAddress*) { return Down(); }
int Dummy_Send(int, const void*, int) { return Down(); }
int Dummy_SendTo(int, const void*, int, SocketAddress) { return Down(); }
int Dummy_Pending(int, int* count) {
  *count = 0;
  return Down();
}
void Dummy_Shutdown(int) {}
void Dummy_Close(int) {}
int Dummy_PollReadable(const int*, int count, uint8_t* readable, int) {
  for (int i = 0; i < count; ++i) readable[i] = 0;
  return 0;
}
int Dummy_Resolve(const char*, uint32_t*) { return -2; }  // "name not known"
int Dummy_LastError() { return SOCKERR_NETDOWN; }
int Dummy_RaiseDescriptorLimit(int count) { return count; }

const SocketBackend kDummy = {
    "dummy",        Dummy_Open,     Dummy_SetOption,    Dummy_Bind,     Dummy_Listen,
    Dummy_Accept,   Dummy_Connect,  Dummy_PeerName,     Dummy_Recv,     Dummy_RecvFrom,
    Dummy_Send,     Dummy_SendTo,   Dummy_Pending,      Dummy_Shutdown, Dummy_Close,
    Dummy_PollReadable, Dummy_Resolve, Dummy_LastError, Dummy_RaiseDescriptorLimit,
};

}  // namespace

const SocketBackend* Socket_DummyBackend() { return &kDummy; }
