// A game data image built word by word for the chunk reader tests: words, floats, texts,
// counted offset lists and patches at file offsets, then a chunk whose payload runs from a given
// offset to the end. Offset 0 means "none" in records, so the image starts with 8 zero bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/game_file.h"

struct ChunkImage {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(8, 0);
  uint32_t Here() const { return static_cast<uint32_t>(bytes.size()); }
  uint32_t U32(uint32_t v) {
    uint32_t at = Here();
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return at;
  }
  uint32_t F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  void Patch(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
  // A zero-terminated text padded to 4 bytes; its offset.
  uint32_t Text(const std::string& s) {
    uint32_t at = Here();
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    while (bytes.size() % 4 != 0) bytes.push_back(0);
    return at;
  }
  // A counted list of `n` entries; returns the offset of its first entry word.
  uint32_t List(uint32_t n) {
    U32(n);
    uint32_t first = Here();
    for (uint32_t i = 0; i < n; ++i) U32(0);
    return first;
  }
  // The chunk whose payload runs from `begin` to the end of the image.
  GameChunk Chunk(uint32_t begin, const char* name = "TEST") {
    GameChunk c;
    uint32_t n = Here();
    c.payload = GameFileReader(bytes.data(), n, begin, n);
    c.image = GameFileReader(bytes.data(), n, 0, n);
    c.offset = begin;
    c.length = n - begin;
    std::memcpy(c.name, name, 5);
    return c;
  }
};
