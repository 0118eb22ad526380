// Helpers shared by the buffer sources; not for other subsystems.
#pragma once

#include <cstdint>

#include "script/rvalue.h"

// Largest buffer size: the block (size + alignment) must fit a 32-bit signed size.
constexpr int32_t BUFFER_MAX_SIZE = 0x7FFFFC00;

// The bytes of a real for a non-string type (little-endian); returns the count (0 for an
// unknown type or float16).
int BufferPriv_Encode(int type, const RValue* value, uint8_t* out);
// The bytes a value is written as: a string's text with its zero (the empty text for a
// non-string), or the encoded real in `scratch`. Sets `bytes` and returns the count; 0 for
// float16 and unknown types, which cannot be written.
int64_t BufferPriv_ValueBytes(int type, const RValue* value, uint8_t* scratch,
                              const uint8_t** bytes);
// The real of the bytes of a type; 0 for float16, strings and unknown types.
double BufferPriv_Decode(int type, const uint8_t* in);
// Releases what `out` holds and makes it a real / a new string of `length` bytes.
void BufferPriv_SetReal(RValue* out, double d);
void BufferPriv_SetString(RValue* out, const uint8_t* bytes, int length);

// Whole-file access for Save and Load. Reading looks in the save area first, then in the game
// directory; writing goes to the save area only. Names that the save-area resolvers refuse fail.
// The returned block belongs to the caller (QX_FREE).
uint8_t* BufferFiles_Read(const char* name, int32_t* size);
bool BufferFiles_Write(const char* name, const uint8_t* data, int32_t size);
