// Stand-in for the virtual keys' block of a saved game (input): the table of 128 virtual-key
// records as a saved game carries it. Built into qx_input; the real input layer replaces this
// header and virtual_keys.cpp with its own IO_VirtualKeys_Save and IO_VirtualKeys_Load.
#pragma once

class IBuffer;

// Records in the virtual-key table.
constexpr int IO_VIRTUAL_KEY_COUNT = 128;

// Writes the table at the buffer's position: s32 version 851, s32 count 128, then per record
// s16 used, s16 id and ten s32 fields.
void IO_VirtualKeys_Save(IBuffer* buffer);
// Reads the table back; false unless the version is 851, the count that of the table and every
// record inside the buffer.
bool IO_VirtualKeys_Load(IBuffer* buffer);
