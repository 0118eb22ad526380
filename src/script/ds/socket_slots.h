// The process-wide table of 64 network slots: the number that scripts hold for a socket or a
// server is its slot index. The table owns the objects in its slots. The networking subsystem
// supplies the operations on its socket and server objects through Net_SetSlotOps, so that the
// table itself does not depend on how sockets are made.
#pragma once

#include <cstdint>

struct xjSocket;
struct xjServer;
class CDS_Map;

constexpr int NET_SLOT_COUNT = 64;

struct NetSlot {
  uint8_t inUse;
  xjSocket* socket;  // a script's client socket or an accepted connection; owned
  xjServer* server;  // a script's server; owned
};

// What the table asks of the networking objects. Absent operations are skipped.
struct NetSlotOps {
  void (*deleteSocket)(xjSocket* socket);  // close both handles, then free the object
  void (*deleteServer)(xjServer* server);  // teardown, then free the object
  void (*pollServer)(xjServer* server);    // one accept/read pass
  int (*readPending)(xjSocket* socket);    // bytes read into the socket's receive buffer
  void (*deliver)(xjSocket* socket, int count);  // split received bytes into data events
};

extern NetSlot Net_Slots[NET_SLOT_COUNT];
// Index of the map that networking events fill (async_load); -1 until the first event.
extern int32_t Net_AsyncMapIndex;

void Net_SetSlotOps(const NetSlotOps& ops);

// The lowest free slot, marked in use with no objects; -1 when all 64 are taken.
int Net_AllocSlot();
// Frees the lowest slot in use that holds `socket`, deleting its socket and server; returns the
// slot index or -1 when no slot holds it.
int Net_ReleaseSocket(xjSocket* socket);
// Marks every slot free without deleting anything.
void Net_ClearSlots();
// One server pass for every slot in use that holds a server.
void Net_PollServers();
// The per-step poll: servers get a pass; client sockets read what waits and deliver it.
void Net_PollAll();
// Empties the networking event map, creating an 8-bucket map on first use.
void Net_ResetAsyncMap();
// The networking event map while it is still the one networking made (null once a script
// destroyed it).
CDS_Map* Net_AsyncMap();

// The slot of a script's number n when it is below 64 (as unsigned) and in use, else null.
NetSlot* Net_GetSlot(double n);
