// UTF-8 decoding and encoding by the lead-byte rule. See utf8_codec.h.
#include "base/utf8_codec.h"

namespace {

// Number of bytes a sequence starting with this lead byte claims. A lead byte with bit 7 set
// and bit 5 clear starts two bytes, with bits 7 and 5 set three; the lead bytes from 0xF0 start
// four, so that characters above U+FFFF are read whole rather than split into two.
int SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if ((lead & 0x20) == 0) return 2;
  return 3;
}

}  // namespace

uint32_t UTF8_DecodeChar(const char** text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*text);
  uint8_t lead = p[0];
  if (lead == 0) return 0;
  int length = SequenceLength(lead);
  // Continuation bytes are taken as they are, but a zero ends the text: a truncated sequence
  // stops in front of it.
  uint32_t trail[3] = {0, 0, 0};
  int consumed = 1;
  for (int i = 1; i < length; ++i) {
    if (p[i] == 0) break;
    trail[i - 1] = p[i] & 63u;
    consumed = i + 1;
  }
  *text += consumed;
  switch (length) {
    case 1:
      return lead;
    case 2:
      return ((lead & 31u) << 6) + trail[0];
    case 3:
      return (((lead & 15u) << 12) + (trail[0] << 6) + trail[1]) & 0xFFFFu;
    default:
      return ((lead & 7u) << 18) + (trail[0] << 12) + (trail[1] << 6) + trail[2];
  }
}

int UTF8_EncodedSize(uint32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

int UTF8_EncodeChar(uint32_t c, char** out) {
  uint8_t* p = reinterpret_cast<uint8_t*>(*out);
  int n = UTF8_EncodedSize(c);
  switch (n) {
    case 1:
      p[0] = static_cast<uint8_t>(c);
      break;
    case 2:
      p[0] = static_cast<uint8_t>(0xC0 + ((c >> 6) & 31));
      p[1] = static_cast<uint8_t>(0x80 + (c & 63));
      break;
    case 3:
      p[0] = static_cast<uint8_t>(0xE0 + ((c >> 12) & 15));
      p[1] = static_cast<uint8_t>(0x80 + ((c >> 6) & 63));
      p[2] = static_cast<uint8_t>(0x80 + (c & 63));
      break;
    default:
      p[0] = static_cast<uint8_t>(0xF0 + ((c >> 18) & 7));
      p[1] = static_cast<uint8_t>(0x80 + ((c >> 12) & 63));
      p[2] = static_cast<uint8_t>(0x80 + ((c >> 6) & 63));
      p[3] = static_cast<uint8_t>(0x80 + (c & 63));
      break;
  }
  *out += n;
  return n;
}
