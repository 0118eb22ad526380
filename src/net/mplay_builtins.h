// The older multiplayer built-ins (mplay_*). This player carries no multiplayer transport: no
// connection, session, player or message ever exists, and the functions answer from a small
// local state so that games calling them run on.
#pragma once

#include <cstdint>

struct RValue;

// Registers the 29 mplay_* built-ins.
void MPlay_Register();

// The local state a transport would fill (tests read it).
// Stores a shared value at index (0 .. 1,000,000); false for an index out of range.
bool MPlay_StoreValue(int64_t index, const RValue* value);
// Clears the message queue, the found players and the shared values.
void MPlay_Clear();
int MPlay_QueueCount();
bool MPlay_SessionMode();
