/*
 * Checks Base64 encoding and decoding through two helpers that fill the output with junk first, so
 * a terminator that was never written cannot pass unnoticed.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& data) {
  std::vector<char> out(Base64_EncodedSize(static_cast<int64_t>(data.size())), '#');
  Base64_Encode(data.data(), static_cast<int32_t>(data.size()), out.data());
  return std::string(out.data());  // stops at the terminator the encoder wrote
}

// The capacity counts the terminator, so the decoded length must stay below it; a capacity of 0
// would break the check of out[n] and is tested without this helper.
std::string Decode(const char* text, int32_t capacity = 64) {
  std::vector<uint8_t> out(capacity, 0xEE);
  int32_t n = Base64_Decode(text, capacity, out.data(), true);
  EXPECT_LT(n, capacity);
  EXPECT_EQ(out[n], 0) << "terminator";
  return std::string(reinterpret_cast<char*>(out.data()), n);
}

}  // namespace

// RFC 4648, section 10.
TEST(Base64, PublishedVectorsBothWays) {
  struct Case {
    const char* data;
    const char* text;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.data), c.text);
    EXPECT_EQ(Decode(c.text), c.data);
  }
}

TEST(Base64, EncoderTerminatesWithoutPaddingIntoAnUnclearedArea) {
  // "foo" needs no padding: the area is filled with junk, yet the text ends after 4 characters.
  char out[16];
  memset(out, 'J', sizeof out);
  Base64_Encode("foo", 3, out);
  EXPECT_STREQ(out, "Zm9v");
  memset(out, 'J', sizeof out);
  Base64_Encode("x", 0, out);
  EXPECT_STREQ(out, "");
}

TEST(Base64, AllByteValuesRoundTrip) {
  std::string data;
  for (int i = 0; i < 256; ++i) data.push_back(static_cast<char>(i));
  std::string text = Encode(data);
  // 256 bytes are 85 groups of three and one byte over, so 86 groups of four characters, the last
  // one padded.
  EXPECT_EQ(text.size(), 4u * 86);
  EXPECT_EQ(Decode(text.c_str(), 300), data);
}

TEST(Base64, DecodingStopsAtPaddingOrAnyByteOutsideTheAlphabet) {
  // Without padding, two leftover characters carry 12 bits and give one byte, three give two
  // bytes, and a single one has only 6 bits. Whitespace is not skipped: it ends the text as
  // padding does.
  struct Case {
    const char* text;
    const char* data;
  } cases[] = {
      {"Zm9vYmFy", "foobar"},  {"Zm9vYg", "foob"},     {"Zm9vYmE", "fooba"},
      {"Zm9v YmFy", "foo"},    {"Zm9v\nYmFy", "foo"},  {"Zm9vY", "foo"},  // one stray char: nothing
      {"Zm9vYg==Zm9v", "foob"}, {"Zm\xc3\xa9v", "f"},   {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.data) << c.text;
}

TEST(Base64, CapacityLeavesRoomForTheTerminator) {
  // Capacity 4 cuts exactly after one group of three bytes, 2, 3 and 6 cut inside a group, and 7
  // just holds all six bytes and the terminator.
  for (int32_t capacity : {1, 2, 3, 4, 6, 7}) {
    std::string got = Decode("Zm9vYmFy", capacity);
    EXPECT_EQ(got, std::string("foobar").substr(0, capacity - 1)) << capacity;
  }
  uint8_t untouched = 0x5A;
  // With no capacity at all, not even the terminator may be written.
  EXPECT_EQ(Base64_Decode("Zm9v", 0, &untouched, true), 0);
  EXPECT_EQ(untouched, 0x5A);
}
