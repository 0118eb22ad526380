// The wire formats of the network layer and the walk that splits received bytes into pieces:
// framed packets (a 12-byte header, then the payload), debugger command packets (on debugger
// connections only) and unframed bytes. All integers on the wire are 32-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kFrameMagic = 0xDEADC0DEu;
constexpr uint32_t kFrameHeaderSize = 12;
constexpr uint32_t kCommandMagic = 0xBE11C0DEu;
constexpr uint32_t kCommandSize = 44;
// Commands whose request carries its own length (offset 12) and a count (offset 16).
constexpr uint32_t kCommandHeaderWithCount = 20;

constexpr uint32_t kHandshakeWord0 = 0xCAFEBABEu;
constexpr uint32_t kHandshakeWord1 = 0xDEADB00Bu;
constexpr uint32_t kHandshakeSize = 16;
constexpr uint32_t kHandshakeReply0 = 0xDEAFBEADu;
constexpr uint32_t kHandshakeReply1 = 0xF00DBEEBu;
constexpr uint32_t kHandshakeReplySize = 12;
constexpr const char kGreeting[] = "QX:Studio-Connect";  // sent with its NUL: 18 bytes
constexpr int kGreetingSize = 18;
constexpr const char kRefusal[] = "QX:BYE";               // sent without a NUL: 6 bytes
constexpr int kRefusalSize = 6;

// The longest frame or command a stream waits for when its bytes come in several reads. A
// length word above it is not waited for: the bytes at hand are delivered as they are.
constexpr uint32_t kMaxAwaitedFrame = 16u << 20;

uint32_t Wire_U32(const uint8_t* p);
void Wire_PutU32(uint8_t* p, uint32_t v);

enum class PieceKind {
  Payload,  // the payload of a framed packet
  Raw,      // bytes without a header: everything from here to the end
  Command,  // a debugger command packet, header included
  Dropped,  // a malformed debugger command: the bytes from here are skipped
};

struct FramePiece {
  PieceKind kind = PieceKind::Raw;
  size_t offset = 0;  // of the piece's bytes in the walked bytes
  size_t length = 0;  // of the piece's bytes
  size_t used = 0;    // bytes the walk advances by
};

struct FrameRules {
  bool stream = false;    // TCP: an incomplete frame or command waits for the next read
  bool debugger = false;  // command packets are recognised
};

// Looks at the bytes at data[0 .. length) (length > 0): true with the next piece, or false when
// a stream must wait for more bytes before it can tell (an incomplete frame or command).
bool Frame_Next(const uint8_t* data, size_t length, const FrameRules& rules, FramePiece* piece);

// How many bytes a stream must hold before Frame_Next can decide on the piece that starts at
// data (when it waits with `length` bytes): more than `length`.
size_t Frame_Wanted(const uint8_t* data, size_t length, const FrameRules& rules);

// Writes a frame header for n payload bytes into out (12 bytes).
void Frame_WriteHeader(uint8_t* out, uint32_t n);
