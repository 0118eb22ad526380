#include "base/base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Position in the alphabet, or -1 for any byte that ends decoding ("=" included).
int Sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

void Base64_Encode(const void* data, int32_t length, char* out) {
  if (out == nullptr) return;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  if (in == nullptr) length = 0;
  int32_t i = 0;
  for (; i + 2 < length; i += 3) {
    uint8_t b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
    *out++ = kAlphabet[b0 >> 2];
    *out++ = kAlphabet[((b0 & 3) << 4) + (b1 >> 4)];
    *out++ = kAlphabet[((b1 & 15) << 2) + (b2 >> 6)];
    *out++ = kAlphabet[b2 & 63];
  }
  int32_t rest = length > 0 ? length - i : 0;
  if (rest > 0) {
    uint8_t b0 = in[i];
    uint8_t b1 = rest > 1 ? in[i + 1] : 0;
    *out++ = kAlphabet[b0 >> 2];
    *out++ = kAlphabet[((b0 & 3) << 4) + (b1 >> 4)];
    *out++ = rest > 1 ? kAlphabet[(b1 & 15) << 2] : '=';
    *out++ = '=';
  }
  // Terminated in every case, not only after padding, so callers need not pre-clear the area.
  *out = '\0';
}

int32_t Base64_Decode(const char* text, int32_t capacity, uint8_t* out, bool terminate) {
  if (text == nullptr || out == nullptr || capacity < 1) return 0;
  uint8_t* const begin = out;
  uint8_t* const end = out + (capacity - 1);
  int quad[4];
  int k = 0;
  auto put = [&](int value) {
    if (out < end) *out++ = static_cast<uint8_t>(value);
  };
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    int v = Sextet(*p);
    if (v < 0) break;
    quad[k++] = v;
    if (k == 4) {
      put((quad[0] << 2) + ((quad[1] >> 4) & 3));
      put((quad[1] << 4) | ((quad[2] >> 2) & 15));
      put((quad[2] << 6) + quad[3]);
      k = 0;
    }
  }
  if (k >= 2) {
    for (int j = k; j < 4; ++j) quad[j] = 0;
    put((quad[0] << 2) + ((quad[1] >> 4) & 3));
    if (k == 3) put((quad[1] << 4) | ((quad[2] >> 2) & 15));
  }
  int32_t written = static_cast<int32_t>(out - begin);
  // The data never passes `end`, so the terminator always fits, even in a full area.
  if (terminate) *out = 0;
  return written;
}
