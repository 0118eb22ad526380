// Byte buffers: copy, fill, Base64, digests, save and load.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "base/memory_manager.h"
#include "script/buffer/buffer.h"
#include "app/command_line.h"
#include "base/files.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

void FillBytes(IBuffer& b, const char* bytes) { std::memcpy(b.m_pData, bytes, std::strlen(bytes)); }

void WriteFileAt(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  std::fclose(f);
}

std::string Bytes(const IBuffer& b) { return std::string(reinterpret_cast<char*>(b.m_pData), b.m_Size); }

TEST(BufferCopy, DestinationKinds) {
  Buffer_Standard src(4, BUFFER_FIXED, 1);
  FillBytes(src, "ABCD");

  Buffer_Standard grow(1, BUFFER_GROW, 1);
  src.Copy(0, -1, &grow, 2);
  EXPECT_EQ(grow.m_Size, 6);
  EXPECT_EQ(Bytes(grow), std::string("\0\0ABCD", 6));

  Buffer_Standard fixed(4, BUFFER_FIXED, 1);
  src.Copy(1, 10, &fixed, 2);  // cut at the destination's end
  EXPECT_EQ(Bytes(fixed), std::string("\0\0BC", 4));

  Buffer_Standard atEnd(4, BUFFER_FIXED, 1);
  src.Copy(0, 4, &atEnd, 4);  // at or past the end of a fixed buffer: nothing
  src.Copy(0, 4, &atEnd, 99);
  EXPECT_EQ(Bytes(atEnd), std::string(4, '\0'));

  Buffer_Standard wrap(4, BUFFER_WRAP, 1);
  src.Copy(0, 3, &wrap, 3);  // continues at 0
  EXPECT_EQ(Bytes(wrap), std::string("BC\0A", 4));
}

TEST(BufferCopy, WrapSourceRunsOverItsEnd) {
  Buffer_Standard src(4, BUFFER_WRAP, 1);
  FillBytes(src, "ABCD");
  Buffer_Standard dst(4, BUFFER_FIXED, 1);
  src.Copy(-1, 3, &dst, 0);  // offset -1 is 3: D, then A, B
  EXPECT_EQ(Bytes(dst), std::string("DAB\0", 4));
}

TEST(BufferFill, AlignmentStepsWithZeroGaps) {
  Buffer_Standard b(8, BUFFER_FIXED, 4);
  std::memset(b.m_pData, 0xEE, 8);
  RValue v = Real(0x11);
  b.Fill(0, -1, BUFFER_U8, &v, -1, true);
  const uint8_t expected[8] = {0x11, 0, 0, 0, 0x11, 0, 0, 0};
  EXPECT_EQ(std::memcmp(b.m_pData, expected, 8), 0);

  // Not aligned at the start: the first element waits for the next multiple.
  std::memset(b.m_pData, 0xEE, 8);
  b.Fill(1, 6, BUFFER_U8, &v, -1, false);
  const uint8_t expected2[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0x11, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(b.m_pData, expected2, 8), 0);
}

TEST(BufferFill, StrideCutsTheValueAndShortRangesEnd) {
  Buffer_Standard b(6, BUFFER_FIXED, 1);
  RValue v = Real(0x04030201);
  b.Fill(0, -1, BUFFER_U32, &v, 3, true);  // 3 bytes of the value per 3-byte step
  const uint8_t expected[6] = {1, 2, 3, 1, 2, 3};
  EXPECT_EQ(std::memcmp(b.m_pData, expected, 6), 0);

  Buffer_Standard s(3, BUFFER_FIXED, 1);
  std::memset(s.m_pData, 0xEE, 3);
  s.Fill(0, -1, BUFFER_F64, &v, -1, false);  // value longer than the range: nothing, and it ends
  EXPECT_EQ(s.m_pData[0], 0xEE);
  s.Fill(5, -1, BUFFER_U8, &v, -1, true);  // offset outside: nothing
  EXPECT_EQ(s.m_pData[0], 0xEE);
}

TEST(BufferBase64, EncodeRangeAndDecodeKeepsTheDecodedLength) {
  Buffer_Standard b(5, BUFFER_FIXED, 1);
  FillBytes(b, "HELLO");
  RValue out{};
  b.Base64Encode(&out, 0, 3);
  EXPECT_STREQ(out.str, "SEVM");
  b.Base64Encode(&out, 0, -1);
  EXPECT_STREQ(out.str, "SEVMTE8=");
  RValue_Free(&out);

  Buffer_Standard g;
  EXPECT_TRUE(g.Base64Decode("SEVMTE8=", 0, -1));
  EXPECT_EQ(g.m_Size, 5);  // the decoded bytes only, not the spare zeros of the work area
  EXPECT_EQ(Bytes(g), "HELLO");
  EXPECT_FALSE(g.Base64Decode(nullptr, 0, -1));
}

TEST(BufferDigest, PublishedVectorsOverARange) {
  Buffer_Standard b(5, BUFFER_FIXED, 1);
  FillBytes(b, "xabcx");
  RValue out{};
  b.MD5(&out, 1, 3);
  EXPECT_STREQ(out.str, "900150983cd24fb0d6963f7d28e17f72");
  b.SHA1(&out, 1, 3);
  EXPECT_STREQ(out.str, "a9993e364706816aba3e25717850c26c9cd0d89d");
  RValue_Free(&out);

  // A wrap buffer's range continues at 0: "abc" starting at offset 3 of "bcxa".
  Buffer_Standard w(4, BUFFER_WRAP, 1);
  FillBytes(w, "bcxa");
  w.MD5(&out, 3, 3);
  EXPECT_STREQ(out.str, "900150983cd24fb0d6963f7d28e17f72");
  RValue_Free(&out);
}

// A game directory (the current directory, as when a game starts from its folder) and a data
// home in a fresh temporary directory.
class BufferFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qx_buffer_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_Dir = tmpl;
    std::string data = m_Dir + "/data", game = m_Dir + "/game";
    mkdir(data.c_str(), 0755);
    mkdir(game.c_str(), 0755);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_OldCwd = cwd;
    ASSERT_EQ(chdir(game.c_str()), 0);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    g_GameFileName = game + "/data.win";
    Files_ResetDirectories();
  }
  void TearDown() override {
    ASSERT_EQ(chdir(m_OldCwd.c_str()), 0);
    g_GameFileName.clear();
    Files_ResetDirectories();
    unsetenv("XDG_DATA_HOME");
    std::string cmd = "rm -rf '" + m_Dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string m_Dir, m_OldCwd;
};

TEST_F(BufferFiles, SaveRangeAndLoadBack) {
  Buffer_Standard b(6, BUFFER_FIXED, 1);
  FillBytes(b, "abcdef");
  EXPECT_TRUE(b.Save("sub\\part.bin", 2, 3));
  Buffer_Standard g;
  EXPECT_TRUE(g.Load("sub/part.bin", 0, -1, 0));
  EXPECT_EQ(Bytes(g), "cde");

  Buffer_Standard dst(4, BUFFER_FIXED, 1);
  EXPECT_TRUE(dst.Load("sub/part.bin", 1, 5, 1));  // bytes d, e at offset 1
  EXPECT_EQ(Bytes(dst), std::string("\0de\0", 4));
}

TEST_F(BufferFiles, GameDirectoryIsReadAndRefusedNamesFail) {
  WriteFileAt(m_Dir + "/game/data.bin", "xyz");
  // A file of the same name in the save area is read first.
  WriteFileAt(m_Dir + "/game/both.bin", "game");
  mkdir((m_Dir + "/data/data").c_str(), 0755);
  WriteFileAt(m_Dir + "/data/data/both.bin", "save");
  Buffer_Standard both;
  EXPECT_TRUE(both.Load("both.bin", 0, -1, 0));
  EXPECT_EQ(Bytes(both), "save");
  Buffer_Standard g;
  EXPECT_TRUE(g.Load("data.bin", 0, -1, 0));
  EXPECT_EQ(Bytes(g), "xyz");

  const char* refused[] = {"http://host/x", "https://host/x", "../outside.bin", "/etc/passwd",
                           "missing.bin", ""};
  WriteFileAt(m_Dir + "/outside.bin", "no");
  for (const char* name : refused) {
    Buffer_Standard r;
    EXPECT_FALSE(r.Load(name, 0, -1, 0)) << name;
  }
  EXPECT_FALSE(g.Save("../written.bin", 0, -1));
  EXPECT_FALSE(g.Save("/tmp/written.bin", 0, -1));
  struct stat st;
  EXPECT_NE(stat((m_Dir + "/written.bin").c_str(), &st), 0);
}

// A buffer of size 0 saves an empty file, and an empty file loads as nothing: a buffer that
// the load fills stays empty, one that holds bytes keeps them.
TEST_F(BufferFiles, EmptyBuffersAndEmptyFilesRoundTrip) {
  for (int kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP}) {
    Buffer_Standard b(8, kind, 4);
    ASSERT_TRUE(b.Resize(0));
    EXPECT_TRUE(b.Save("empty.bin", 0, -1)) << kind;
    EXPECT_TRUE(b.Save("empty_range.bin", 3, 5)) << kind;
    struct stat st;
    ASSERT_EQ(stat((m_Dir + "/data/data/empty.bin").c_str(), &st), 0) << kind;
    EXPECT_EQ(st.st_size, 0) << kind;
    Buffer_Standard g;
    EXPECT_TRUE(g.Load("empty_range.bin", 0, -1, 0)) << kind;
    EXPECT_EQ(g.m_Size, 0) << kind;
    EXPECT_TRUE(b.Load("empty.bin", 0, -1, 2)) << kind;
    EXPECT_EQ(b.m_Size, 0) << kind;
    Buffer_Standard full(3, kind, 1);
    FillBytes(full, "abc");
    EXPECT_TRUE(full.Load("empty.bin", 0, -1, 1)) << kind;
    EXPECT_EQ(Bytes(full), "abc") << kind;
  }
  // An empty buffer loads a file with bytes by making room for them.
  WriteFileAt(m_Dir + "/game/data.bin", "xyz");
  Buffer_Standard fixed(4, BUFFER_FIXED, 1);
  ASSERT_TRUE(fixed.Resize(0));
  EXPECT_TRUE(fixed.Load("data.bin", 1, -1, 1));
  EXPECT_EQ(Bytes(fixed), std::string("\0yz", 3));
}

}  // namespace
