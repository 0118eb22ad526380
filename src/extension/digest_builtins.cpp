// The encoding and digest built-ins: Base64 of a text's bytes, and MD5 and SHA-1 digests of a
// text (its UTF-8 bytes, or its UTF-16 code units low byte first) or of a file, as lower-case
// hexadecimal text. Every one takes exactly one string; anything else gives the empty string.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/files.h"
#include "base/md5.h"
#include "base/memory_manager.h"
#include "base/sha1.h"
#include "extension/platform_services.h"
#include "script/builtin_args.h"
#include "script/function_table.h"

using namespace builtin_args;

namespace {

// The result starts as a string without text; false unless there is exactly one string.
const char* OneText(RValue& result, int argc, RValue* arg) {
  RValue_Free(&result);
  RValue_AdoptText(&result, nullptr);
  return argc == 1 && IsString(arg[0]) ? Text(arg[0]) : nullptr;
}

// The UTF-16 code units of a UTF-8 text, low byte first. A character above U+FFFF becomes its
// surrogate pair; a byte that starts no valid sequence counts as one character of its own value.
std::vector<uint8_t> Utf16Bytes(const char* text) {
  std::vector<uint8_t> out;
  auto unit = [&out](uint32_t u) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  };
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    uint32_t c = *p;
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && c < 0xC0) extra = 0;
    uint32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    bool valid = true;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      code = code << 6 | (p[i] & 0x3F);
    }
    if (!valid || code > 0x10FFFF) {
      unit(c);
      ++p;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 | (code >> 10));
      unit(0xDC00 | (code & 0x3FF));
    } else {
      unit(code);
    }
    p += 1 + extra;
  }
  return out;
}

// A digest fed with bytes, written as hexadecimal text.
struct Md5 {
  MD5_CTX ctx;
  Md5() { MD5Init(&ctx); }
  void Feed(const void* data, uint32_t length) { MD5Update(&ctx, data, length); }
  char* Text() {
    MD5Final(&ctx);
    return MD5_DigestText(ctx.digest);
  }
};

struct Sha1 {
  SHA1Context ctx;
  Sha1() { SHA1Reset(&ctx); }
  void Feed(const void* data, uint32_t length) { SHA1Input(&ctx, data, length); }
  char* Text() {
    SHA1Result(&ctx);
    return SHA1_DigestText(&ctx);
  }
};

template <typename Digest>
void OfBytes(RValue& result, const void* data, size_t length) {
  Digest d;
  d.Feed(data, static_cast<uint32_t>(length));
  SetOwnedString(result, d.Text());
}

// The file by the save-area rule (the save area, then the game directory), fed in blocks of
// 2048 bytes; false when it is in neither place or cannot be read.
template <typename Digest>
bool OfFile(RValue& result, const char* name) {
  char path[FILE_PATH_CAPACITY];
  if (!Services_FindFile(name, path, sizeof path)) return false;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  Digest d;
  uint8_t block[2048];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) d.Feed(block, static_cast<uint32_t>(n));
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  if (ok) SetOwnedString(result, d.Text());
  return ok;
}

BUILTIN(base64_encode) {
  const char* text = OneText(Result, argc, arg);
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  char* out = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(Base64_EncodedSize(static_cast<int64_t>(length))), true));
  Base64_Encode(text, static_cast<int32_t>(length), out);
  SetOwnedString(Result, out);
}

BUILTIN(base64_decode) {
  const char* text = OneText(Result, argc, arg);
  if (text == nullptr) return;
  const size_t capacity = std::strlen(text) * 3 / 4 + 2;
  uint8_t* out = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(capacity), true));
  Base64_Decode(text, static_cast<int32_t>(capacity), out, true);
  // The text ends at the first zero byte of the decoded bytes.
  SetOwnedString(Result, reinterpret_cast<char*>(out));
}

BUILTIN(md5_string_utf8) {
  if (const char* text = OneText(Result, argc, arg)) OfBytes<Md5>(Result, text, std::strlen(text));
}
BUILTIN(md5_string_unicode) {
  if (const char* text = OneText(Result, argc, arg)) {
    const std::vector<uint8_t> units = Utf16Bytes(text);
    OfBytes<Md5>(Result, units.data(), units.size());
  }
}
BUILTIN(md5_file) {
  if (const char* name = OneText(Result, argc, arg)) OfFile<Md5>(Result, name);
}
BUILTIN(sha1_string_utf8) {
  if (const char* text = OneText(Result, argc, arg)) OfBytes<Sha1>(Result, text, std::strlen(text));
}
BUILTIN(sha1_string_unicode) {
  if (const char* text = OneText(Result, argc, arg)) {
    const std::vector<uint8_t> units = Utf16Bytes(text);
    OfBytes<Sha1>(Result, units.data(), units.size());
  }
}
BUILTIN(sha1_file) {
  if (const char* name = OneText(Result, argc, arg)) OfFile<Sha1>(Result, name);
}

const BuiltinSpec kDigestBuiltins[] = {
    {"base64_encode", F_base64_encode, 1},
    {"base64_decode", F_base64_decode, 1},
    {"md5_string_utf8", F_md5_string_utf8, 1},
    {"md5_string_unicode", F_md5_string_unicode, 1},
    {"md5_file", F_md5_file, 1},
    {"sha1_string_utf8", F_sha1_string_utf8, 1},
    {"sha1_string_unicode", F_sha1_string_unicode, 1},
    {"sha1_file", F_sha1_file, 1},
};

}  // namespace

void Brindle_RegisterDigests() { Function_AddAll(kDigestBuiltins); }
