// The model recorder. See graphics_recorder.h.
#include "graphics/graphics_recorder.h"

#include <cstdlib>
#include <cstring>

#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/texture_table.h"

namespace {

// Expands strips, fans and lists into index picks and appends the picked vertices to the triangle,
// line or point list, which these constants index. Drawing builds a static device buffer for a
// list that has none, so whatever changes a list's vertices must release its buffer.
constexpr int kTriangles = 0, kLines = 1, kPoints = 2;

// Appends the vertices picked by `indices` to one list.
void AppendPicked(RecorderList& list, const VertexPNCT* v, const uint8_t* flags, const std::vector<int32_t>& indices) {
  if (indices.empty()) return;
  // Taken before Grow, which already adds the new vertices to the count.
  int32_t start = list.count;
  VertexPNCT* grown = GraphicsRecorder::Grow(list.data, &list.capacity, &list.count, static_cast<int32_t>(indices.size()));
  if (grown == nullptr) return;
  list.data = grown;
  // Keeps one flag per vertex, in step with the data; ReplaceColour indexes both alike.
  list.takesDrawColour.resize(static_cast<size_t>(list.count), 0);
  for (size_t i = 0; i < indices.size(); ++i) {
    list.data[start + static_cast<int32_t>(i)] = v[indices[i]];
    list.takesDrawColour[static_cast<size_t>(start) + i] = flags != nullptr ? flags[indices[i]] : 0;
  }
  // The buffer holds the list as it was before; with it gone, the next Draw builds a new one.
  if (list.buffer != nullptr) {
    list.buffer->Release();
    list.buffer = nullptr;
  }
}

}  // namespace

VertexPNCT* GraphicsRecorder::Grow(VertexPNCT* data, int32_t* capacity, int32_t* count, int32_t n) {
  if (n == 0) return data;
  if (n == -1) {
    if (*capacity == *count) return data;
    // Null here means an emptied list, not a lack of memory.
    if (*count == 0) {
      std::free(data);
      *capacity = 0;
      return nullptr;
    }
    auto* cut = static_cast<VertexPNCT*>(std::malloc(static_cast<size_t>(*count) * sizeof(VertexPNCT)));
    if (cut == nullptr) return data;
    std::memcpy(cut, data, static_cast<size_t>(*count) * sizeof(VertexPNCT));
    std::free(data);
    *capacity = *count;
    return cut;
  }
  if (n < 0) return data;
  // Summed in 64 bits so that a large count cannot overflow before the limit is tested.
  int64_t need = static_cast<int64_t>(*count) + n;
  if (need > (1 << 26)) return nullptr;  // far past any model; keeps the byte sizes in range
  if (need > *capacity) {
    // Adding 6, 6 and 3 vertices to an empty list gives capacities of 6, 12 and 24.
    int64_t cap = *capacity == 0 ? n : *capacity;
    while (cap < need) cap *= 2;
    auto* bigger = static_cast<VertexPNCT*>(std::malloc(static_cast<size_t>(cap) * sizeof(VertexPNCT)));
    if (bigger == nullptr) return nullptr;
    if (*count > 0) std::memcpy(bigger, data, static_cast<size_t>(*count) * sizeof(VertexPNCT));
    // The old block is freed only after the copy, so a failed allocation leaves the list whole.
    std::free(data);
    data = bigger;
    *capacity = static_cast<int32_t>(cap);
  }
  *count += n;
  return data;
}

void GraphicsRecorder::Record(int32_t kind, int32_t n, const VertexPNCT* v, const uint8_t* flags) {
  if (n <= 0 || v == nullptr) return;
  std::vector<int32_t> pick;
  int target = kPoints;
  switch (kind) {
    case 2:
      target = kLines;
      for (int32_t i = 0; i < n; ++i) pick.push_back(i);
      break;
    case 3:
      target = kLines;
      // A strip of n points gives n - 1 separate lines; a single point gives none.
      for (int32_t i = 0; i + 1 < n; ++i) pick.insert(pick.end(), {i, i + 1});
      break;
    case 4:
      target = kTriangles;
      for (int32_t i = 0; i < n; ++i) pick.push_back(i);
      break;
    case 5:
      target = kTriangles;
      for (int32_t i = 0; i + 2 < n; ++i) {
        // Odd triangles are listed backwards to keep the winding of the even ones: four vertices
        // give 0, 1, 2 and 3, 2, 1.
        if (i % 2 == 0)
          pick.insert(pick.end(), {i, i + 1, i + 2});
        else
          pick.insert(pick.end(), {i + 2, i + 1, i});
      }
      break;
    case 6:
      target = kTriangles;
      // All triangles share vertex 0: four vertices give 0, 1, 2 and 0, 2, 3.
      for (int32_t i = 0; i + 2 < n; ++i) pick.insert(pick.end(), {0, i + 1, i + 2});
      break;
    // Kinds not listed above are stored as points.
    default:
      for (int32_t i = 0; i < n; ++i) pick.push_back(i);
      break;
  }
  AppendPicked(lists[target], v, flags, pick);
}

void GraphicsRecorder::ReplaceColour(uint32_t colour) {
  if (colourKey & 1u) return;
  // Clearing bit 0 keeps the stored key even, so later recolourings still get past the test above.
  uint32_t c = colour & ~1u;
  for (RecorderList& list : lists) {
    for (int32_t i = 0; i < list.count; ++i)
      if (list.takesDrawColour[static_cast<size_t>(i)]) list.data[i].colour = c;
    if (list.buffer != nullptr) {
      list.buffer->Release();
      list.buffer = nullptr;
    }
  }
  colourKey = c;
}

// Leaves each list empty with null pointers, so the destructor can run it again after an explicit
// call.
void GraphicsRecorder::Free() {
  for (RecorderList& list : lists) {
    if (list.buffer != nullptr) list.buffer->Release();
    std::free(list.data);
    list.buffer = nullptr;
    list.data = nullptr;
    list.count = list.capacity = 0;
    list.takesDrawColour.clear();
  }
}

void GraphicsRecorder::Draw(float x, float y, float z) {
  gpu::VertexBuffer* buffers[3];
  int32_t counts[3];
  for (int i = 0; i < 3; ++i) {
    RecorderList& list = lists[i];
    // An empty list gets no buffer and is passed on as null with a count of 0.
    if (list.buffer == nullptr && list.count > 0) list.buffer = GR_D3D_Create_Static_Vertex_Buffer(list.data, list.count);
    buffers[i] = list.buffer;
    counts[i] = list.count;
  }
  GR_D3D_Draw_Static_Lists(buffers, counts, GR_Texture_BackendOfValue(textureKey), x, y, z);
}
