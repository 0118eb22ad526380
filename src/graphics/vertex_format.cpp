// Script vertex formats: the builder, the table of finished formats and the batcher's lookup.
#include "graphics/vertex_format.h"

#include <memory>
#include <vector>

#include "graphics/batcher.h"

namespace {

struct FormatState {
  // Formats are held through pointers so that their addresses stay put when the table grows;
  // script buffers keep plain VertexFormat pointers to them.
  std::vector<std::unique_ptr<VertexFormat>> table;
  std::unique_ptr<VertexFormat> building;  // the format under construction, or none
  uint32_t nextBit = 0;                    // 1 at begin, doubled by every add; 0 after 32
};
FormatState g_formats;

gpu::VertexDeclaration* BuildDeclaration(const VertexFormat& f) {
  VertexFormatElementDesc descs[kVertexFormatMaxElements];
  // Only the first `count` descriptors are filled in, and the count passed on keeps the rest from
  // being read.
  for (int32_t i = 0; i < f.count; ++i) descs[i] = {f.elements[i].type, f.elements[i].usage, f.elements[i].offset};
  return VertexFormat_BuildDeclaration(descs, f.count);
}

}  // namespace

int32_t VertexFormat_TypeSize(int32_t type) {
  switch (type) {
    case VET_FLOAT1: return 4;
    case VET_FLOAT2: return 8;
    case VET_FLOAT3: return 12;
    case VET_FLOAT4: return 16;
    case VET_COLOUR:
    case VET_UBYTE4: return 4;
    default: return 0;
  }
}

VertexFormat* VertexFormat_Get(uint32_t handle) {
  if (!(handle & kVertexFormatHandleBit)) return nullptr;
  uint32_t index = handle & ~kVertexFormatHandleBit;
  if (index >= g_formats.table.size()) return nullptr;
  return g_formats.table[index].get();
}

bool VertexFormat_Lookup(uint32_t handle, int32_t* stride, gpu::VertexDeclaration** decl) {
  VertexFormat* f = VertexFormat_Get(handle);
  if (f == nullptr) return false;
  // The result is stored in the format, so later lookups reuse it, and VertexFormat_FreeAll
  // releases it.
  if (f->declaration == nullptr) f->declaration = BuildDeclaration(*f);
  *stride = f->stride;
  *decl = f->declaration;
  return true;
}

bool VertexFormat_Begin() {
  if (g_formats.building) return false;
  g_formats.building = std::make_unique<VertexFormat>();
  g_formats.nextBit = 1;
  return true;
}

bool VertexFormat_Building() { return g_formats.building != nullptr; }

// Adding FLOAT3, COLOUR and FLOAT2 gives offsets 0, 12 and 16, bits 1, 2 and 4, mask 7 and stride
// 24. All tests come before `count` is raised, so a refused element leaves the format as it was.
VertexFormatAdd VertexFormat_Add(int32_t type, int32_t usage) {
  VertexFormat* f = g_formats.building.get();
  if (f == nullptr) return VertexFormatAdd::kNotStarted;
  if (f->count >= kVertexFormatMaxElements) return VertexFormatAdd::kTooMany;
  if (type < VET_FLOAT1 || type > VET_UBYTE4) return VertexFormatAdd::kBadType;
  if (usage < 1 || usage > kVertexUsageMax) return VertexFormatAdd::kBadUsage;
  VertexFormatElement& e = f->elements[f->count++];
  e.offset = f->stride;
  e.type = type;
  e.usage = usage;
  e.bit = g_formats.nextBit;
  g_formats.nextBit <<= 1;
  f->mask |= e.bit;
  f->stride = e.offset + VertexFormat_TypeSize(type);
  return VertexFormatAdd::kAdded;
}

int64_t VertexFormat_End() {
  if (!g_formats.building) return -1;
  // Moving the format out leaves `building` null, which is what allows the next VertexFormat_Begin
  // to succeed.
  std::unique_ptr<VertexFormat> f = std::move(g_formats.building);
  // The index is the table size before the push, so the handle must be set before the format is
  // appended.
  f->handle = static_cast<uint32_t>(g_formats.table.size()) | kVertexFormatHandleBit;
  f->declaration = BuildDeclaration(*f);
  int64_t handle = f->handle;
  g_formats.table.push_back(std::move(f));
  Batcher_SetVertexFormatLookup(VertexFormat_Lookup);
  return handle;
}

void VertexFormat_FreeAll() {
  // The table owns the formats but each holds its declaration as a raw pointer, so declarations
  // are released before the clear. Indices then start from 0 again, so handles and format pointers
  // from before must not be used.
  for (auto& f : g_formats.table)
    if (f->declaration) f->declaration->Release();
  g_formats.table.clear();
  g_formats.building.reset();
  g_formats.nextBit = 0;
}
