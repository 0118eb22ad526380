// Unpacking a zip archive written by Python's zipfile into the save area: entries written in
// their folders, the names area, entries that climb out of the destination skipped, and an
// archive that cannot be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/files.h"
#include "support/temp_game_dirs.h"
#include "support/test_files.h"

namespace {

// The sink is a plain function without a context argument, so the captured text has to go to a
// global, which SetUp empties for each test.
std::string g_Console;
void Capture(const char* text) { g_Console += text; }

class UnzipTest : public TempGameDirsTest {
 protected:
  void SetUp() override {
    TempGameDirsTest::SetUp();
    g_Console.clear();
    Console_SetCaptureSink(Capture);
  }
  // Undoes SetUp in reverse order: the sink goes first, then the base class clears up.
  void TearDown() override {
    Console_SetCaptureSink(nullptr);
    TempGameDirsTest::TearDown();
  }
  // Writes a zip of (name, contents) entries with Python's zipfile; its path.
  std::string WriteZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n";
    for (const auto& e : entries) script += "z.writestr(zipfile.ZipInfo(" + Quote(e.first) + ")," + Quote(e.second) + ")\n";
    script += "z.close()\n";
    std::string py = root_ + "/make.py", zip = root_ + "/test.zip";
    FILE* f = fopen(py.c_str(), "w");
    fputs(script.c_str(), f);
    fclose(f);
    EXPECT_EQ(std::system(("python3 " + py + " " + zip).c_str()), 0);
    return zip;
  }
  // Makes a Python literal in single quotes. Only backslashes are escaped, so the text must hold
  // no single quote or line break. Without the doubling, Python would read the start of \back.txt
  // as a backspace character.
  static std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "'";
  }
  std::string SaveFile(const std::string& name) { return testfiles::ReadFile(data_ + "/data/" + name); }
};

TEST_F(UnzipTest, EntriesLandInTheSaveAreaAndEscapingNamesAreSkipped) {
  std::string big(200000, 'z');  // more than one piece of the copy
  std::string zip = WriteZip({{"a.txt", "hello"},
                              {"sub/deep/b.bin", big},
                              {"../evil.txt", "no"},
                              {"/abs.txt", "no"},
                              {"C:/drive.txt", "no"},
                              {"\\back.txt", "no"},
                              {"ok/../../up.txt", "no"},
                              {"dir/", ""},
                              {"empty.txt", ""}});
  // Zeroed, and with more rows than the three names asked for, so that a write past maxNames would
  // show in the fourth row.
  char names[9][32] = {};
  // The result counts every entry of the archive: two files with contents, five skipped names, one
  // folder and one empty file make 9.
  EXPECT_EQ(Command_Unzip(zip.c_str(), "out", 3, 32, &names[0][0]), 9);
  EXPECT_EQ(SaveFile("out/a.txt"), "hello");
  EXPECT_EQ(SaveFile("out/sub/deep/b.bin"), big);
  EXPECT_STREQ(names[0], "out/a.txt");
  EXPECT_STREQ(names[1], "out/sub/deep/b.bin");
  // A skipped entry still takes its place in the names area, under its joined and unresolved name.
  EXPECT_STREQ(names[2], "out/../evil.txt");
  EXPECT_STREQ(names[3], "");  // beyond maxNames
  for (const char* escaped : {"/data/evil.txt", "/data/out/evil.txt", "/evil.txt", "/data/up.txt"})
    EXPECT_FALSE(File_Exists((data_ + escaped).c_str())) << escaped;
  EXPECT_FALSE(File_Exists((root_ + "/evil.txt").c_str()));
  // An entry without contents is counted but leaves no file behind.
  EXPECT_FALSE(File_Exists((data_ + "/data/out/empty.txt").c_str()));
  for (const char* name : {"../evil.txt", "/abs.txt", "C:/drive.txt", "\\back.txt", "ok/../../up.txt"})
    EXPECT_NE(g_Console.find(std::string("UNZIP: skipped the entry ") + name), std::string::npos) << name;
}

TEST_F(UnzipTest, NamesAreCutToTheStrideAndAMissingArchiveGivesZero) {
  std::string zip = WriteZip({{"a_rather_long_name.txt", "x"}});
  // Filled with a marker instead of zeros, so that the test can tell an untouched row from one
  // that was given an empty name.
  char names[2][8] = {{'#', '#', '#', '#', '#', '#', '#', '#'}, {'#', '#', '#', '#', '#', '#', '#', '#'}};
  EXPECT_EQ(Command_Unzip(zip.c_str(), "o", 2, 8, &names[0][0]), 1);
  // A stride of 8 leaves room for 7 characters and the terminator.
  EXPECT_EQ(std::string(names[0]), "o/a_rat");
  EXPECT_EQ(names[1][0], '#');  // untouched
  EXPECT_EQ(Command_Unzip((root_ + "/none.zip").c_str(), "o", 0, 0, nullptr), 0);
  EXPECT_NE(g_Console.find("Unable to open " + root_ + "/none.zip for decompression"), std::string::npos);
}

}  // namespace
