// String slots of the value stack hold 32-bit handles of heap strings that the slot owns. The
// handle table maps them to the texts; handle 0 is the null string.
#pragma once

#include <cstdint>

// Takes ownership of a heap text (from the memory manager; null allowed) and returns its handle.
uint32_t VMString_Adopt(char* text);
// The text of a handle (null for 0 and for handles not in use).
const char* VMString_Get(uint32_t handle);
// Releases the handle and hands the text to the caller (who frees it or stores it).
char* VMString_Take(uint32_t handle);
// Releases the handle and frees its text.
void VMString_Free(uint32_t handle);
// A new handle holding a copy of the handle's text.
uint32_t VMString_Copy(uint32_t handle);
// Handles in use (tests, leak checks).
uint32_t VMString_LiveCount();
// Frees every handle created while the run nesting level was at least the given level (a run
// ended by a caught error releases the strings it left on its stack).
void VMString_FreeFromLevel(uint32_t level);
// The run nesting level that new handles are tagged with.
void VMString_SetLevel(uint32_t level);
