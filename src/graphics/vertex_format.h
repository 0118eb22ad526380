// Script vertex formats: layouts that scripts build element by element (vertex_format_begin ..
// vertex_format_end) and vertex buffers are written in. A format is filed in a table for good;
// its handle is its index with kVertexFormatHandleBit set, and the batcher resolves handles to
// strides and device declarations through VertexFormat_Lookup.
#pragma once

#include <cstdint>

#include "os/gpu/gpu.h"

// Element types (1 float .. 4 float4, 5 colour, 6 ubyte4) and the usages the built-ins add.
enum VertexElementType : int32_t {
  VET_FLOAT1 = 1,
  VET_FLOAT2 = 2,
  VET_FLOAT3 = 3,
  VET_FLOAT4 = 4,
  VET_COLOUR = 5,
  VET_UBYTE4 = 6,
};
enum VertexElementUsage : int32_t {
  VEU_POSITION = 1,
  VEU_COLOUR = 2,
  VEU_NORMAL = 3,
  VEU_TEXCOORD = 4,
};
constexpr int32_t kVertexUsageMax = 14;
constexpr int32_t kVertexFormatMaxElements = 32;

struct VertexFormatElement {
  int32_t offset;  // bytes from the start of the vertex
  int32_t type;
  int32_t usage;
  uint32_t bit;  // a distinct power of two per element, in the order they were added
};

struct VertexFormat {
  uint32_t handle;
  int32_t count;
  VertexFormatElement elements[kVertexFormatMaxElements];
  gpu::VertexDeclaration* declaration;  // built by the device when the format is ended
  uint32_t mask;                        // the bits of all elements
  int32_t stride;                       // vertex size in bytes
};

// The size in bytes of an element type; 0 for an unknown code.
int32_t VertexFormat_TypeSize(int32_t type);

// The format of a handle; null without the handle bit or for an index outside the table.
VertexFormat* VertexFormat_Get(uint32_t handle);
// The batcher's lookup: the stride and declaration of a handle (the declaration is built on
// first use when the format was ended without a device). False for an unknown handle.
bool VertexFormat_Lookup(uint32_t handle, int32_t* stride, gpu::VertexDeclaration** decl);

// The builder. Begin fails while another format is being built.
bool VertexFormat_Begin();
// Adds an element at the end of the format under construction; refused, in this order, when
// none is being built, when it has 32 elements, for a type outside 1..6, for a usage outside
// 1..14.
enum class VertexFormatAdd { kAdded, kNotStarted, kTooMany, kBadType, kBadUsage };
VertexFormatAdd VertexFormat_Add(int32_t type, int32_t usage);
// Files the format under construction and returns its handle; -1 when none was started.
int64_t VertexFormat_End();
bool VertexFormat_Building();

// Forgets every format and the one being built, releasing their declarations (a new device or
// game; tests).
void VertexFormat_FreeAll();
