// Shared inside the network layer: the walk over received bytes and the hand-over of debugger
// commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct xjSocket;

using NetCommandHandler = void (*)(xjSocket* connection, const uint8_t* request, size_t length);

// Walks received bytes (held bytes of an earlier read first) and hands each piece on: data
// events for packets and unframed bytes, `command` for debugger command packets (when
// `debugger`). An incomplete frame of a stream is held for the next read. With `events`, at most
// that many data events are raised (counted down): the count of bytes of `data` walked, fewer
// than `length` when the events ran out (the caller keeps the rest, in order, for later).
size_t Net_DeliverWalk(xjSocket* s, const uint8_t* data, size_t length, bool debugger, NetCommandHandler command,
                       int* events = nullptr);
// Walks the socket's backlog with the events left; true when none of it is left.
bool Net_WalkBacklog(xjSocket* s, bool debugger, NetCommandHandler command, int* events);
// Keeps bytes that were read but not walked as the socket's backlog (which is empty).
void Net_KeepBacklog(xjSocket* s, const uint8_t* data, size_t length);
// Reads the datagrams waiting on a UDP socket into `buffer`, one at a time, and walks each as it
// comes with its sender as the socket's ip, while events are left (counted down). The rest of a
// datagram the events could not take becomes the socket's backlog and ends the reading.
void Net_ReadDatagrams(xjSocket* s, std::vector<uint8_t>* buffer, int* events);
// Where the walk hands each data piece: by default into a buffer of its own and a data event.
// Another sink (the benchmark's counter) takes the pieces instead; null restores the default.
using NetPieceSink = void (*)(xjSocket* s, const uint8_t* bytes, size_t length);
void Net_SetPieceSink(NetPieceSink sink);
// Frees the sockets whose deletion waited for the end of their walk.
void Net_CollectDeadSockets();
// The debugger's command handler, installed when its server starts (null: commands are dropped).
extern NetCommandHandler g_NetDebuggerCommand;
// Called when a debugger connection is lost: breakpoints cleared, the game resumes.
extern void (*g_NetDebuggerLost)();
