// The model recorder: the geometry of one 3-D model drawn with one texture, kept as three plain
// lists (triangles, lines, points) of 36-byte vertices, so that a model is expanded into lists
// once and every later draw is three list draws of static device buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/batcher.h"

struct RecorderList {
  VertexPNCT* data = nullptr;
  gpu::VertexBuffer* buffer = nullptr;  // built by the first draw after a change
  int32_t count = 0;                    // in vertices
  int32_t capacity = 0;                 // in vertices
  // One byte per vertex: 1 when the vertex took the draw colour (recolouring changes only
  // those; an explicit colour that happens to equal the draw colour stays).
  std::vector<uint8_t> takesDrawColour;
};

struct GraphicsRecorder {
  GraphicsRecorder* next = nullptr;
  GraphicsRecorder* prev = nullptr;
  uint32_t colourKey = 1;  // odd: no vertex to recolour
  int64_t textureKey = -1;  // the texture value the model was drawn with
  RecorderList lists[3];    // triangles, lines, points

  GraphicsRecorder() = default;
  GraphicsRecorder(const GraphicsRecorder&) = delete;
  GraphicsRecorder& operator=(const GraphicsRecorder&) = delete;
  ~GraphicsRecorder() { Free(); }

  // Appends n vertices given as a primitive of `kind` (the device's primitive numbers),
  // converted to a list; drawColour (may be null) marks the vertices that took the draw colour.
  void Record(int32_t kind, int32_t n, const VertexPNCT* vertices, const uint8_t* drawColour);
  // Makes room for n more vertices and adds n to the count (capacity doubling from n); n = -1
  // cuts the storage to the count. Returns the (possibly moved) storage; null keeps the old one
  // when memory runs out (the count is then unchanged).
  static VertexPNCT* Grow(VertexPNCT* data, int32_t* capacity, int32_t* count, int32_t n);
  // Gives the vertices that took the draw colour the new colour (bit 0 cleared) and drops the
  // device buffers; nothing when the colour key is odd.
  void ReplaceColour(uint32_t colour);
  // Releases the three device buffers and the three lists.
  void Free();
  // Draws the lists at (x, y, z) with the texture the key resolves to now (a texture freed since
  // recording draws untextured, never through a stale pointer).
  void Draw(float x, float y, float z);
};
