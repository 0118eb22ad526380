/*
 * Checks MD5 digests as lowercase hex text, first against published values and then by feeding one
 * input in pieces of several sizes. The one-call form gives the reference for the piecewise one,
 * which goes through init, updates, final and text conversion in that order. Digest texts come
 * from the memory manager and are freed through it.
 */
#include "base/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/memory_manager.h"

namespace {

std::string Md5Text(const std::string& input) {
  char* text = MD5_OfBytes(input.data(), static_cast<uint32_t>(input.size()));
  // Copied before the block is freed, so callers have nothing to release.
  std::string result = text;
  MemoryManager::Free(text);
  return result;
}

}  // namespace

// The test suite of RFC 1321, appendix A.5.
TEST(MD5, PublishedTestSuite) {
  struct Case {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Md5Text(c.input), c.digest) << '"' << c.input << '"';
}

TEST(MD5, PiecewiseUpdatesAcrossBlockBoundariesMatchOneUpdate) {
  std::string input;
  for (int i = 0; i < 300; ++i) input.push_back(static_cast<char>(i * 7));
  std::string whole = Md5Text(input);
  // The sizes lie around the 64-byte block: 63 and 65 shift the boundary with each update, while
  // 200 spans several blocks at once.
  for (uint32_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 200u}) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    for (size_t at = 0; at < input.size(); at += piece)
      MD5Update(&ctx, input.data() + at,
                static_cast<uint32_t>(std::min<size_t>(piece, input.size() - at)));
    MD5Final(&ctx);
    char* text = MD5_DigestText(ctx.digest);
    EXPECT_EQ(whole, text) << "piece " << piece;
    // 32 hex digits and the terminating zero.
    EXPECT_EQ(MemoryManager::GetSize(text), 33u);
    MemoryManager::Free(text);
  }
}
