// Script vertex buffers: bytes written one element at a time in a script vertex format, then
// drawn as one primitive (copied into the batch) or frozen into a device vertex buffer that
// later submissions draw without copying. The vertex_* built-ins check their arguments and
// report; these functions do the work and answer what went wrong.
#pragma once

#include <cstdint>

#include "graphics/vertex_format.h"

struct VertexBufferRec;

struct ScriptVertexBuffer {
  uint8_t* data = nullptr;  // owned; freed when the buffer is frozen
  uint64_t capacity = 0;    // bytes
  uint64_t written = 0;     // bytes of whole vertices (the fast path: of every element written)
  int32_t elementIndex = 0;  // fast path: the element of the current vertex
  int32_t elementCount = 0;  // fast path: the elements of a vertex
  uint32_t writtenMask = 0;  // checked path: elements written in the current vertex
  int32_t vertexCount = 0;
  bool frozen = false;
  VertexFormat* writing = nullptr;   // between begin and end
  VertexFormat* contents = nullptr;  // the format of the finished contents
  VertexBufferRec* device = nullptr;  // the device buffer of a frozen buffer
};

// Sizes: a new buffer's default, the least a buffer is given, and the most one may grow to.
constexpr int64_t kVertexBufferDefaultBytes = 32768;
constexpr int64_t kVertexBufferMinBytes = 256;
constexpr uint64_t kVertexBufferMaxBytes = 0x80000000ull;  // 2 GiB

// A new buffer of max(bytes, 256) bytes in the lowest free slot; its index, or -1 when its
// memory cannot be had (the slot stays free).
int32_t VertexBuilder_Create(int64_t bytes);
// The buffer of an index; null for an index outside the table or an empty slot.
ScriptVertexBuffer* VertexBuilder_Get(int64_t index);
// Frees a buffer's data and device buffer and empties its slot; false for no buffer.
bool VertexBuilder_Delete(int64_t index);
// Frees every buffer (a new game; tests).
void VertexBuilder_FreeAll();

// The capacity a buffer of `capacity` bytes grows to so that `needed` bytes fit: capacity +
// capacity / 2 + stride, repeated while short, at most kVertexBufferMaxBytes. 0 when `needed`
// is past that limit.
uint64_t VertexBuilder_GrownCapacity(uint64_t capacity, uint64_t needed, int32_t stride);

// Empties the buffer and starts writing in a format.
void VertexBuilder_Begin(ScriptVertexBuffer* buffer, VertexFormat* format);
// Ends writing: the format written becomes the format of the contents. False, and nothing
// changes, while a vertex is written in part.
bool VertexBuilder_End(ScriptVertexBuffer* buffer);

// The checked writer: the first element of the format being written whose usage (0: any) and
// type match and that the current vertex has not had yet receives `bytes` (the element's size).
enum class VertexWrite { kWritten, kNoSuchElement, kAlreadyWritten };
VertexWrite VertexBuilder_WriteChecked(ScriptVertexBuffer* buffer, int32_t usage, int32_t type, const void* bytes);
// The fast writer: appends `size` bytes at the end and counts elements in format order.
void VertexBuilder_WriteFast(ScriptVertexBuffer* buffer, const void* bytes, int32_t size);

// Draws a finished buffer as `primitive` (1..5) with a script texture value (a texture id, -1
// for none, or a texture-page entry handle).
void VertexBuilder_Submit(ScriptVertexBuffer* buffer, int32_t primitive, int64_t texture);
// Moves the contents into a device vertex buffer; false (the buffer stays as it was) when none
// can be made or there is nothing to move.
bool VertexBuilder_Freeze(ScriptVertexBuffer* buffer);
// The bytes a submission or freeze hands on: whole vertices that were written.
uint64_t VertexBuilder_ContentBytes(const ScriptVertexBuffer* buffer);

// The built-ins' switch between the checked and the fast writers, vertex_submit and
// vertex_freeze (false: fast).
void VertexBuilder_SetChecked(bool checked);
