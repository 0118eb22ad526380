// The window reader under the text-file built-ins: whatever the chunk size, reading a file
// through it gives exactly what reading the same bytes whole in memory gives, at every edge of
// the window (a break split from its line, a carriage return and line feed across two chunks, a
// number or a line longer than the window, a byte-order mark cut in pieces).
#include "library/text_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class TextReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/qx_textreader_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    path_ = dir_ + "/t.txt";
  }
  void TearDown() override {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  void Write(const std::string& bytes) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string dir_, path_;
};

// Runs the operations named by `ops` in turn and records what each gives:
// 's' the line without its break (taken), 'l' readln's line of at most 1024 bytes, 'L' the same
// of at most 4, 'w' white space passed over, 'n' the number's bytes (taken), 'e' the end test,
// 'p' the next byte. The record ends with what is left unread.
std::string RunOps(TextReader* r, const char* ops) {
  std::string out;
  for (const char* op = ops; *op != 0; ++op) {
    size_t n = 0;
    switch (*op) {
      case 's': n = TextReader_LineLength(r); break;
      case 'l': n = TextReader_LineWithFeed(r, 1024); break;
      case 'L': n = TextReader_LineWithFeed(r, 4); break;
      case 'n': n = TextReader_NumberSpan(r); break;
      case 'w': TextReader_SkipSpace(r); out += "|w"; continue;
      case 'e': out += TextReader_AtEnd(r) ? "|E" : "|-"; continue;
      case 'p': out += '|'; out += std::to_string(TextReader_Peek(r)); continue;
      default: continue;
    }
    out += '|';
    out.append(reinterpret_cast<const char*>(r->data + r->pos), n);
    r->pos += n;
  }
  out += "#";
  while (!TextReader_AtEnd(r)) out += static_cast<char>(r->data[r->pos++]);
  return out;
}

TEST_F(TextReaderTest, EveryChunkSizeReadsAsTheWholeTextInMemory) {
  const std::string longLine(3000, 'x');
  struct Case {
    std::string text;
    const char* ops;
  } cases[] = {
      {"a\r\nb\n", "slsle"},
      {"ab\rcd\r\nef", "slslsle"},
      {"\n\n\r\r", "sllsls"},
      {"no final break", "se"},
      {"abcdefghij\nk", "LLLLle"},
      {longLine + "\n" + longLine + "\r\nz", "sllspe"},
      {longLine + "\nrest", "lle"},
      {"  12.5e+3abc\n-7 x", "wnswnwsp"},
      {"1234567890123456789012345.75e-2", "ne"},
      {"\t\r\n  \n", "wpe"},
      {"", "eslnwp"},
  };
  for (const Case& c : cases) {
    TextReader whole;
    ASSERT_TRUE(TextReader_OpenMemory(&whole, c.text.data(), c.text.size()));
    const std::string expected = RunOps(&whole, c.ops);
    TextReader_Close(&whole);
    Write(c.text);
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, TEXT_READER_CHUNK}) {
      TextReader r;
      ASSERT_TRUE(TextReader_OpenPath(&r, path_.c_str(), false, chunk));
      EXPECT_EQ(RunOps(&r, c.ops), expected) << "chunk " << chunk << " ops " << c.ops;
      TextReader_Close(&r);
    }
  }
}

// A break is found at every offset of a line, before, across and after each group of bytes
// the search compares at once; bytes next to the break values never stop it.
TEST_F(TextReaderTest, ABreakIsFoundAtEveryOffset) {
  const std::string filler = "ab\x0b\x0c\x0e\x09\x8a\x8d\xc3\xa9 z";
  for (size_t at = 0; at < 70; ++at) {
    std::string head;
    while (head.size() < at) head += filler[head.size() % filler.size()];
    for (const char* brk : {"\n", "\r", "\r\n"}) {
      const std::string text = head + brk + head + "tail";
      TextReader r;
      ASSERT_TRUE(TextReader_OpenMemory(&r, text.data(), text.size()));
      EXPECT_EQ(TextReader_LineLength(&r), at) << at << " " << int(brk[0]);
      size_t feed = text.find('\n');
      EXPECT_EQ(TextReader_LineWithFeed(&r, 1024), feed == std::string::npos ? text.size() : feed + 1)
          << at << " " << int(brk[0]);
      EXPECT_EQ(TextReader_LineWithFeed(&r, at / 2 + 1), at / 2 + 1) << at;
      TextReader_Close(&r);
    }
  }
}

TEST_F(TextReaderTest, AByteOrderMarkIsSkippedOnlyWhenAskedAndWhole) {
  struct Case {
    std::string text;
    bool skip;
    const char* expected;
  } cases[] = {
      {"\xEF\xBB\xBFhead", true, "|head#"},
      {"\xEF\xBB\xBFhead", false, "|\xEF\xBB\xBFhead#"},
      {"\xEF\xBBhead", true, "|\xEF\xBBhead#"},
      {"\xEF\xBB", true, "|\xEF\xBB#"},
  };
  for (const Case& c : cases) {
    Write(c.text);
    for (size_t chunk : {size_t{1}, size_t{2}, TEXT_READER_CHUNK}) {
      TextReader r;
      ASSERT_TRUE(TextReader_OpenPath(&r, path_.c_str(), c.skip, chunk));
      EXPECT_EQ(RunOps(&r, "s"), c.expected) << "chunk " << chunk;
      TextReader_Close(&r);
    }
  }
}

TEST_F(TextReaderTest, OnlyRegularFilesOpen) {
  TextReader r;
  EXPECT_FALSE(TextReader_OpenPath(&r, dir_.c_str(), false));
  EXPECT_FALSE(TextReader_OpenPath(&r, (dir_ + "/missing").c_str(), false));
  EXPECT_FALSE(TextReader_OpenPath(&r, "", false));
  std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(TextReader_OpenPath(&r, fifo.c_str(), false));
  unlink(fifo.c_str());
  EXPECT_EQ(r.data, nullptr);
  EXPECT_TRUE(TextReader_AtEnd(&r));  // a closed reader reads as an empty one
}

}  // namespace
