/*
 * Checks the CRC-32 table and the running checksum, which starts at all ones and is returned as it
 * stands, so one call's result can be fed straight into the next.
 */
#include "base/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CRC32, TableMatchesTheStandardTableAfterInit) {
  InitCRC32Table();
  EXPECT_EQ(CheckCRC32Table(), 1);
  EXPECT_EQ(CRC32_TableEntry(0), 0u);
  EXPECT_EQ(CRC32_TableEntry(1), 0x77073096u);
  EXPECT_EQ(CRC32_TableEntry(255), 0x2d02ef8du);
}

TEST(CRC32, CheckValueIsTheRegisterWithoutFinalInversion) {
  const char* digits = "123456789";
  // The usual CRC-32 check value for these digits is 0xcbf43926; inverting all its bits gives the
  // number here.
  EXPECT_EQ(CalcCRC_string(digits), 0x340bc6d9u);
  EXPECT_EQ(CalcCRC(digits, 9), 0x340bc6d9u);
  // A string with bytes above 127 hashes its raw bytes.
  const char high[] = "\xc3\xa9t\xc3\xa9";
  EXPECT_EQ(CalcCRC_string(high), CalcCRC(high, 5));
}

TEST(CRC32, EmptyAndNegativeLengthsGiveTheStartValue) {
  EXPECT_EQ(CalcCRC_string(""), 0xffffffffu);
  EXPECT_EQ(CalcCRC_string(nullptr), 0xffffffffu);
  EXPECT_EQ(CalcCRC("x", 0), 0xffffffffu);
  EXPECT_EQ(CalcCRC("x", -3), 0xffffffffu);
  // With nothing to add, an update returns the value it was given and not the start value.
  EXPECT_EQ(UpdateCRC("x", 0, 0x12345678u), 0x12345678u);
  EXPECT_EQ(UpdateCRC_string("", 0x12345678u), 0x12345678u);
}

TEST(CRC32, UpdateContinuesARunningValue) {
  const char* a = "hello, ";
  const char* b = "world";
  const char* ab = "hello, world";
  uint32_t whole = CalcCRC(ab, static_cast<int32_t>(strlen(ab)));
  EXPECT_EQ(UpdateCRC(b, 5, CalcCRC(a, 7)), whole);
  EXPECT_EQ(UpdateCRC_string(b, CalcCRC_string(a)), whole);
}
