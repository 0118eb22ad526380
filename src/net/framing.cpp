// The split of received bytes into framed packets, debugger commands and unframed bytes.
#include "net/framing.h"

#include <cstring>

uint32_t Wire_U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Wire_PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void Frame_WriteHeader(uint8_t* out, uint32_t n) {
  Wire_PutU32(out, kFrameMagic);
  Wire_PutU32(out + 4, kFrameHeaderSize);
  Wire_PutU32(out + 8, n);
}

namespace {

bool SetPiece(FramePiece* piece, PieceKind kind, size_t offset, size_t length, size_t used) {
  piece->kind = kind;
  piece->offset = offset;
  piece->length = length;
  piece->used = used;
  return true;
}

// Everything from here is one unframed piece.
bool Rest(size_t length, FramePiece* piece) { return SetPiece(piece, PieceKind::Raw, 0, length, length); }

uint32_t CommandLength(uint32_t command, const uint8_t* data) {
  if (command == 7 || command == 9 || command == 11) return Wire_U32(data + 12);
  return kCommandSize;
}

// Whether the bytes (fewer than 4) are how a magic word begins.
bool MagicPrefix(const uint8_t* data, size_t length, uint32_t magic) {
  for (size_t i = 0; i < length; ++i)
    if (data[i] != static_cast<uint8_t>(magic >> (8 * i))) return false;
  return true;
}

}  // namespace

size_t Frame_Wanted(const uint8_t* data, size_t length, const FrameRules& rules) {
  size_t want = length + 1;
  if (length < 4) return 4;
  if (Wire_U32(data) == kFrameMagic) want = length < kFrameHeaderSize ? kFrameHeaderSize : kFrameHeaderSize + Wire_U32(data + 8);
  else if (rules.debugger && Wire_U32(data) == kCommandMagic) want = length < 16 ? 16 : CommandLength(Wire_U32(data + 8), data);
  return want > length ? want : length + 1;
}

bool Frame_Next(const uint8_t* data, size_t length, const FrameRules& rules, FramePiece* piece) {
  // A read of a stream may end a byte or three into a header: those wait for the rest.
  if (length < 4) {
    bool header = MagicPrefix(data, length, kFrameMagic) || (rules.debugger && MagicPrefix(data, length, kCommandMagic));
    return rules.stream && header ? false : Rest(length, piece);
  }
  const uint32_t magic = Wire_U32(data);
  if (magic == kFrameMagic) {
    if (length < kFrameHeaderSize) {
      // The second word, when it is there, must say 12 for this to be a header.
      if (length >= 8 && Wire_U32(data + 4) != kFrameHeaderSize) return Rest(length, piece);
      if (rules.stream) return false;
      return Rest(length, piece);
    }
    if (Wire_U32(data + 4) != kFrameHeaderSize) return Rest(length, piece);
    const uint32_t n = Wire_U32(data + 8);
    if (n <= length - kFrameHeaderSize) return SetPiece(piece, PieceKind::Payload, kFrameHeaderSize, n, kFrameHeaderSize + n);
    // The payload is not all here: a stream waits for it unless the length is absurd; otherwise
    // the bytes at hand are all there is, and they are handed on unframed.
    if (rules.stream && n <= kMaxAwaitedFrame) return false;
    return Rest(length, piece);
  }
  if (rules.debugger && magic == kCommandMagic) {
    if (length < 8) return rules.stream ? false : Rest(length, piece);
    if (Wire_U32(data + 4) != kCommandSize) return Rest(length, piece);
    if (length < 16) return rules.stream ? false : SetPiece(piece, PieceKind::Dropped, 0, length, length);
    const uint32_t need = CommandLength(Wire_U32(data + 8), data);
    if (need < kCommandHeaderWithCount || need > kMaxAwaitedFrame) return SetPiece(piece, PieceKind::Dropped, 0, length, length);
    if (need > length) return rules.stream ? false : SetPiece(piece, PieceKind::Dropped, 0, length, length);
    return SetPiece(piece, PieceKind::Command, 0, need, need);
  }
  return Rest(length, piece);
}
