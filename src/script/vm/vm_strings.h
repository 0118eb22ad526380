// String slots of the value stack hold 32-bit handles of heap strings that the slot owns. The
// handle table maps them to the texts; handle 0 is the null string. A handle may instead borrow
// a text that outlives every run (a string constant): it is read in place, and whoever takes
// it over gets a copy, so a slot behaves the same either way and pushing a constant copies
// nothing.
#pragma once

#include <cstdint>

// Takes ownership of a heap text (from the memory manager; null allowed) and returns its handle.
uint32_t VMString_Adopt(char* text);
// A handle that borrows a text living until shutdown (null gives handle 0).
uint32_t VMString_Borrow(const char* text);
// Releases the handle and hands its text to the caller to read: *owned tells whether the
// caller must free it (an adopted text) or not (a borrowed one).
const char* VMString_TakeView(uint32_t handle, bool* owned);
// The text of a handle (null for 0 and for handles not in use).
const char* VMString_Get(uint32_t handle);
// Releases the handle and hands the text to the caller (who frees it or stores it); a borrowed
// text is copied.
char* VMString_Take(uint32_t handle);
// Releases the handle and frees its text.
void VMString_Free(uint32_t handle);
// A new handle holding a copy of the handle's text (a borrowed text is borrowed again).
uint32_t VMString_Copy(uint32_t handle);
// Handles in use (tests, leak checks).
uint32_t VMString_LiveCount();
// Frees every handle created while the run nesting level was at least the given level (a run
// ended by a caught error releases the strings it left on its stack).
void VMString_FreeFromLevel(uint32_t level);
// The run nesting level that new handles are tagged with.
void VMString_SetLevel(uint32_t level);
