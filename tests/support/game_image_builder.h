// Builds small game data file images for the loader tests: a FORM container with chunks, string
// records and code, byte by byte, so a test can also damage any field it wants.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/game_file.h"
#include "base/memory_manager.h"

class GameImageBuilder {
 public:
  GameImageBuilder() {
    Tag("FORM");
    U32(0);
  }
  uint32_t Here() const { return static_cast<uint32_t>(b_.size()); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Tag(const char* t) {
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<uint8_t>(t[i]));
  }
  void Bytes(const void* p, size_t n) {
    const uint8_t* q = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) b_.push_back(q[i]);
  }
  void Patch(uint32_t at, uint32_t v) { std::memcpy(b_.data() + at, &v, 4); }
  uint32_t Word(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, b_.data() + at, 4);
    return v;
  }
  // Starts a chunk; returns the offset of its header (End patches the length).
  uint32_t Begin(const char* tag) {
    uint32_t at = Here();
    Tag(tag);
    U32(0);
    return at;
  }
  void End(uint32_t header) { Patch(header + 4, Here() - header - 8); }
  // A whole chunk of words.
  void Chunk(const char* tag, const std::vector<uint32_t>& words) {
    uint32_t h = Begin(tag);
    for (uint32_t w : words) U32(w);
    End(h);
  }
  // A STRG chunk of the texts; returns the offset of each text (record + 4).
  std::vector<uint32_t> Strings(const std::vector<std::string>& texts) {
    uint32_t h = Begin("STRG");
    U32(static_cast<uint32_t>(texts.size()));
    uint32_t list = Here();
    for (size_t i = 0; i < texts.size(); ++i) U32(0);
    std::vector<uint32_t> out;
    for (size_t i = 0; i < texts.size(); ++i) {
      while (Here() % 4 != 0) b_.push_back(0);
      Patch(list + static_cast<uint32_t>(i) * 4, Here());
      out.push_back(Here() + 4);
      U32(static_cast<uint32_t>(texts[i].size()));
      Bytes(texts[i].data(), texts[i].size());
      b_.push_back(0);
    }
    while (Here() % 4 != 0) b_.push_back(0);
    End(h);
    return out;
  }
  std::vector<uint8_t> Finish() {
    Patch(4, Here() - 8);
    return b_;
  }

 private:
  std::vector<uint8_t> b_;
};

// Hands a copy of the bytes to the loader as the game file image.
inline void SetGameImage(const std::vector<uint8_t>& bytes) {
  uint32_t n = static_cast<uint32_t>(bytes.size());
  uint8_t* block = static_cast<uint8_t*>(QX_ALLOC(n > 0 ? n : 1, false));
  if (n > 0) std::memcpy(block, bytes.data(), n);
  GameFile_SetImage(block, n);
}

// A general header record of `words` words for a format version (all other words 0).
inline std::vector<uint32_t> HeaderWords(int version, int words = 40) {
  std::vector<uint32_t> w(static_cast<size_t>(words), 0);
  w[0] = 1u | static_cast<uint32_t>(version) << 8;  // debug server off
  if (version >= 8 && words > 16) w[15] = 640, w[16] = 480;  // a window size the loader accepts
  return w;
}
