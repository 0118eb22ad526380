// The encoding and digest built-ins: known values, the UTF-16 forms (a character above U+FFFF
// hashed as its surrogate pair), files by the save-area rule, and the empty string for anything
// but one string argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension_test_util.h"
#include "service_test_util.h"

namespace {

using exttest::Real;
using exttest::Text;
using exttest::TextOf;

class DigestBuiltinsTest : public exttest::ServiceTest {};

TEST_F(DigestBuiltinsTest, KnownValues) {
  struct Case {
    const char* name;
    const char* text;
    const char* result;
  } const cases[] = {
      {"base64_encode", "abc", "YWJj"},
      {"base64_encode", "ab", "YWI="},
      {"base64_encode", "h\xc3\xa9", "aMOp"},
      {"base64_decode", "YWJj", "abc"},
      {"base64_decode", "YQBi", "a"},  // the decoded bytes end at their zero byte
      {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"sha1_string_utf8", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
      {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
      // Two- and three-byte characters are one unit each.
      {"md5_string_unicode", "h\xc3\xa9llo \xe2\x82\xac", "7ccd190cae24b8ea46e88574a709e583"},
      {"sha1_string_unicode", "h\xc3\xa9llo \xe2\x82\xac", "78c4b3aed5032c41b22e18124e16d440a8793c8f"},
      // A four-byte character is its surrogate pair.
      {"md5_string_unicode", "a\xf0\x9f\x98\x80" "b", "0f5dc1ccbc31a508aa71acaf1f9aaf6a"},
      {"sha1_string_unicode", "a\xf0\x9f\x98\x80" "b", "515c8d90196082b3c602257b806b6d28f1a8a2df"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(Call(c.name, {Text(c.text)})), c.result) << c.name << " " << c.text;
}

TEST_F(DigestBuiltinsTest, AnythingButOneStringGivesTheEmptyString) {
  for (const char* name : {"base64_encode", "base64_decode", "md5_string_utf8", "md5_string_unicode", "md5_file",
                           "sha1_string_utf8", "sha1_string_unicode", "sha1_file"}) {
    EXPECT_EQ(TextOf(Call(name, {Real(1)})), "<no text>") << name;
    EXPECT_EQ(TextOf(Call(name, {})), "<no text>") << name;
    EXPECT_EQ(TextOf(Call(name, {Text("a"), Text("b")})), "<no text>") << name;
    EXPECT_TRUE(Reports().empty()) << name;
  }
}

// A file in the save area is used before one of the game directory; a missing file gives "".
TEST_F(DigestBuiltinsTest, FilesAreFoundByTheSaveAreaRule) {
  exttest::GameFolder folder;
  std::string contents;
  for (int i = 0; i < 300; ++i) contents += "file contents\n";  // more than one 2048-byte block
  exttest::WriteFile(folder.game + "/f.txt", contents);
  EXPECT_EQ(TextOf(Call("md5_file", {Text("f.txt")})), "b8be4c8718f631e539a8ac50ac7747be");
  EXPECT_EQ(TextOf(Call("sha1_file", {Text("f.txt")})), "a9c6d4f9031e8f3c0a06c5d57ee820af41903db2");
  exttest::WriteFile(folder.SaveArea() + "f.txt", "abc");
  EXPECT_EQ(TextOf(Call("md5_file", {Text("f.txt")})), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(TextOf(Call("sha1_file", {Text("missing.txt")})), "<no text>");
}

}  // namespace
