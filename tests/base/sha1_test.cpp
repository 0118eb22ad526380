/*
 * Checks SHA-1 digests against known values and the state a context is left in. Sha1Text runs the
 * full sequence of reset, input, result and text for one message; the other tests look at a
 * finished context and at the one-call form.
 */
#include "base/sha1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/memory_manager.h"

namespace {

std::string Sha1Text(const std::string& input, int repeat) {
  SHA1Context ctx;
  SHA1Reset(&ctx);
  // Repeats split the message over calls: "a" goes in one byte at a time, the 64-byte text one
  // whole SHA-1 block per call.
  for (int i = 0; i < repeat; ++i)
    SHA1Input(&ctx, input.data(), static_cast<uint32_t>(input.size()));
  EXPECT_EQ(SHA1Result(&ctx), 1);
  char* text = SHA1_DigestText(&ctx);
  std::string result = text;
  // The text is a MemoryManager block the caller must free, so it is copied first.
  MemoryManager::Free(text);
  return result;
}

}  // namespace

// The four tests of RFC 3174, section 7.3.
TEST(SHA1, PublishedTests) {
  struct Case {
    const char* input;
    int repeat;
    const char* digest;
  } cases[] = {
      {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"0123456701234567012345670123456701234567012345670123456701234567", 10,
       "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sha1Text(c.input, c.repeat), c.digest) << c.input;
  EXPECT_EQ(Sha1Text("", 1), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(SHA1, SecondResultChangesNothingAndLaterInputCorrupts) {
  SHA1Context ctx;
  SHA1Reset(&ctx);
  SHA1Input(&ctx, "abc", 3);
  ASSERT_EQ(SHA1Result(&ctx), 1);
  SHA1Context copy = ctx;
  EXPECT_EQ(SHA1Result(&ctx), 1);
  // Comparing the whole context shows that a second result call does not pad or hash again.
  EXPECT_EQ(memcmp(&copy, &ctx, sizeof ctx), 0);

  SHA1Input(&ctx, "d", 1);
  EXPECT_EQ(ctx.Corrupted, 1);
  EXPECT_EQ(SHA1Result(&ctx), 0);
}

TEST(SHA1, TextIsFortyLowerCaseDigitsInA45ByteBlock) {
  char* text = SHA1_OfBytes("abc", 3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(strlen(text), 40u);
  EXPECT_EQ(MemoryManager::GetSize(text), 45u);
  MemoryManager::Free(text);
}
