// Files, paths and the save area, in temporary directories with XDG_DATA_HOME set per test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/command_line.h"
#include "base/console.h"
#include "base/files.h"
#include "base/game_file.h"
#include "app/general_header.h"
#include "base/ini_file.h"
#include "base/memory_manager.h"
#include "app/startup.h"
#include "support/temp_game_dirs.h"
#include "support/test_files.h"

namespace {

std::string g_Log;
void Capture(const char* text) { g_Log += text; }

std::string Str(char* s) {
  std::string out = s != nullptr ? s : "(null)";
  QX_FREE(s);
  return out;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The directories of TempGameDirsTest, with the console captured.
class SaveAreaTest : public TempGameDirsTest {
 protected:
  void SetUp() override {
    TempGameDirsTest::SetUp();
    SetProgramDirectory(nullptr);
    g_Log.clear();
    Console_SetCaptureSink(Capture);
  }
  void TearDown() override {
    Console_SetCaptureSink(nullptr);
    TempGameDirsTest::TearDown();
  }
  std::string Save(const char* name) {
    char out[FILE_PATH_CAPACITY];
    LoadSave_SavePath(out, sizeof out, name);
    return out;
  }
  std::string Bundle(const char* name) {
    char out[FILE_PATH_CAPACITY];
    LoadSave_BundlePath(out, sizeof out, name);
    return out;
  }
};

TEST_F(SaveAreaTest, DirectoriesFollowTheGameFileAndDataHome) {
  EXPECT_EQ(std::string(GetGameDirectory()), game_ + "/");
  // No name in the header: the data file's base name.
  EXPECT_EQ(std::string(GetSaveDirectory()), data_ + "/data/");
}

// Without XDG_DATA_HOME the data home is ~/.local/share; without a home either there is no save
// area, and every name resolved for writing is refused.
TEST_F(SaveAreaTest, DataHomeFallsBackToHomeAndMayBeMissing) {
  const char* home = std::getenv("HOME");
  const std::string oldHome = home != nullptr ? home : "";
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", root_.c_str(), 1);
  Files_ResetDirectories();
  EXPECT_EQ(std::string(GetSaveDirectory()), root_ + "/.local/share/data/");
  setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: ignored
  Files_ResetDirectories();
  EXPECT_EQ(std::string(GetSaveDirectory()), root_ + "/.local/share/data/");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  Files_ResetDirectories();
  EXPECT_EQ(GetSaveDirectory(), nullptr);
  EXPECT_EQ(Save("score.txt"), "");
  EXPECT_FALSE(LoadSave_WriteSaveFile("score.txt", "x", 1));
  if (home != nullptr) setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(SaveAreaTest, GameNameIsOneSafePathComponent) {
  struct Case {
    const char* name;
    const char* component;
  } cases[] = {{"Space Race", "Space Race"}, {"../../etc", ".._.._etc"}, {"a/b\\c", "a_b_c"},
               {"..", "data"},               {".", "data"},             {"", "data"}};
  for (const Case& c : cases) {
    g_GeneralHeader.gameName = c.name;
    Files_ResetDirectories();
    EXPECT_EQ(std::string(GetSaveDirectory()), data_ + "/" + c.component + "/") << c.name;
  }
  g_GeneralHeader.gameName = nullptr;
}

TEST_F(SaveAreaTest, ResolversRedirectAndRefuse) {
  const std::string save = data_ + "/data/";
  EXPECT_EQ(Save("score.txt"), save + "score.txt");
  EXPECT_NE(g_Log.find("Invalid Save location(currdir) - redirected to: '" + save + "score.txt'"), std::string::npos);
  EXPECT_EQ(Bundle("score.txt"), game_ + "/score.txt");
  EXPECT_EQ(Bundle("sub\\level.txt"), game_ + "/sub/level.txt");  // "\" is a separator
  g_Log.clear();
  EXPECT_EQ(Save((save + "deep/x.sav").c_str()), save + "deep/x.sav");
  EXPECT_TRUE(g_Log.empty());
  // Out of the directories by any road: refused.
  EXPECT_EQ(Save("../../outside.txt"), "");
  EXPECT_EQ(Save("/etc/passwd"), "");
  EXPECT_EQ(Bundle("/etc/passwd"), "");
  EXPECT_EQ(Save((save + "../elsewhere/x").c_str()), "");
  // A file the player chose in a dialog is allowed, ignoring case.
  File_AddChosenForSaving("/tmp/Chosen.TXT");
  EXPECT_EQ(Save("/tmp/chosen.txt"), "/tmp/chosen.txt");
  EXPECT_EQ(Bundle("/tmp/chosen.txt"), "");
  EXPECT_EQ(Save(nullptr), "");
  // The program directory redirects like the current directory.
  SetProgramDirectory("/opt/prog");
  g_Log.clear();
  EXPECT_EQ(Save("/opt/prog/cfg.ini"), save + "cfg.ini");
  EXPECT_NE(g_Log.find("(workdir)"), std::string::npos);
  SetProgramDirectory(nullptr);
}

// A file dialog gives the full path of the file chosen: in the current directory it is that
// file, where the same name typed by hand stands for the game directory or the save area.
TEST_F(SaveAreaTest, AFileChosenInTheCurrentDirectoryIsThatFile) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string read = std::string(cwd) + "/dialog_chosen_for_reading.txt";
  const std::string write = std::string(cwd) + "/dialog_chosen_for_saving.txt";
  EXPECT_EQ(Bundle(read.c_str()), game_ + "/dialog_chosen_for_reading.txt");
  EXPECT_EQ(Save(write.c_str()), data_ + "/data/dialog_chosen_for_saving.txt");
  File_AddChosenForReading(read.c_str());
  File_AddChosenForSaving(write.c_str());
  g_Log.clear();
  EXPECT_EQ(Bundle(read.c_str()), read);
  EXPECT_EQ(Bundle("dialog_chosen_for_reading.txt"), read);
  EXPECT_EQ(Save(write.c_str()), write);
  EXPECT_TRUE(g_Log.empty());  // not redirected
  // Each list serves its own side only.
  EXPECT_EQ(Save(read.c_str()), data_ + "/data/dialog_chosen_for_reading.txt");
  EXPECT_EQ(Bundle(write.c_str()), game_ + "/dialog_chosen_for_saving.txt");
}

TEST_F(SaveAreaTest, WholeFilesAndSaveRoundTrip) {
  ASSERT_TRUE(LoadSave_WriteSaveFile("dir/file.bin", "abc", 3));
  EXPECT_TRUE(LoadSave_SaveFileExists("dir/file.bin"));
  EXPECT_FALSE(LoadSave_BundleFileExists("dir/file.bin"));
  uint32_t size = 0;
  uint8_t* data = LoadSave_ReadSaveFile("dir/file.bin", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(data, "abc", 3), 0);
  QX_FREE(data);
  WriteText(game_ + "/empty.txt", "");
  data = LoadSave_ReadBundleFile("empty.txt", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 0u);
  QX_FREE(data);
  EXPECT_EQ(LoadSave_ReadFileWhole(game_.c_str(), &size), nullptr);  // a directory
  EXPECT_EQ(LoadSave_ReadFileWhole("/no/such/file", &size), nullptr);
  // A named pipe with no writer is refused at once instead of stalling the open.
  ASSERT_EQ(mkfifo((game_ + "/pipe").c_str(), 0644), 0);
  EXPECT_EQ(LoadSave_ReadBundleFile("pipe", &size), nullptr);
  EXPECT_EQ(FileHandle_Open("pipe", "r"), nullptr);
  EXPECT_FALSE(GameFile_MapFile((game_ + "/pipe").c_str()));
  EXPECT_FALSE(LoadSave_WriteSaveFile("/etc/forbidden", "x", 1));
  // A write that does not reach the disk whole is a failure, not a save.
  EXPECT_TRUE(LoadSave_WriteFile((game_ + "/whole.bin").c_str(), "abc", 3));
  EXPECT_FALSE(LoadSave_WriteFile("/dev/full", "abc", 3));
  EXPECT_FALSE(LoadSave_WriteFile((root_ + "/no/such/dir/f.bin").c_str(), "abc", 3));
}

// The stop function of a read: counts its calls and answers true from call g_StopAt on (never
// when 0).
int g_StopCalls = 0;
int g_StopAt = 0;
bool CountedStop() {
  ++g_StopCalls;
  return g_StopAt != 0 && g_StopCalls >= g_StopAt;
}

// A file of several pieces is read piece by piece, the stop function asked between them: once it
// answers true the read gives up at once (no piece more is read, nothing is returned); while it
// answers false, or without one, the file comes whole.
TEST_F(SaveAreaTest, AStopBetweenPiecesEndsTheReadOfALargeFile) {
  std::string bytes(3 * kFileReadPiece + 5, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + i / 977);
  WriteText(game_ + "/large.bin", bytes);
  struct Row {
    int stopAt;       // the call that answers true (0: none)
    bool withStop;    // a stop function given at all
    int calls;        // the calls the read makes
    bool whole;       // the file comes back
  };
  const Row rows[] = {
      {1, true, 1, false},  // after the first piece
      {3, true, 3, false},  // after the third, before the last few bytes
      {0, true, 3, true},   // asked between each two of the four pieces
      {0, false, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "stop at " << row.stopAt << (row.withStop ? "" : ", no stop function"));
    g_StopCalls = 0;
    g_StopAt = row.stopAt;
    uint32_t size = 0;
    uint8_t* data = LoadSave_ReadFileWhole((game_ + "/large.bin").c_str(), &size, row.withStop ? CountedStop : nullptr);
    EXPECT_EQ(g_StopCalls, row.calls);
    EXPECT_EQ(data != nullptr, row.whole);
    if (data != nullptr) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), bytes);
    }
    QX_FREE(data);
  }
}

TEST_F(SaveAreaTest, FileHandlesReadGameDirectoryThenSaveArea) {
  WriteText(game_ + "/bom.txt", "\xEF\xBB\xBF");
  FileHandle* h = FileHandle_Open("bom.txt", "rt");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FileHandle_Position(h), 3);
  EXPECT_TRUE(FileHandle_Eof(h));
  EXPECT_EQ(FileHandle_GetChar(h), -1);
  EXPECT_EQ(FileHandle_Position(h), 4);  // advances even at the end
  FileHandle_Close(h);

  ASSERT_TRUE(LoadSave_WriteSaveFile("nums.txt", " 12.5\r\nx", 8));
  h = FileHandle_Open("nums.txt", "r");
  ASSERT_NE(h, nullptr);
  double v = 0;
  EXPECT_TRUE(FileHandle_ReadReal(h, &v));
  EXPECT_EQ(v, 12.5);
  EXPECT_TRUE(FileHandle_Eoln(h));
  FileHandle_Seek(h, 1, 2);
  EXPECT_EQ(FileHandle_GetChar(h), 'x');
  char buf[16];
  FileHandle_Seek(h, 5, 0);
  EXPECT_EQ(FileHandle_Read(buf, 4, 4, h), 3);
  FileHandle_Seek(h, -100, 0);
  EXPECT_EQ(FileHandle_Read(buf, 1, 4, h), 0);
  EXPECT_EQ(FileHandle_GetChar(h), -1);
  FileHandle_Close(h);
  EXPECT_EQ(FileHandle_Open("absent.txt", "r"), nullptr);
}

TEST_F(SaveAreaTest, IniFileFlushWritesToTheSaveArea) {
  IniFile ini;
  ini.Open("settings.ini", false);
  ini.WriteString("video", "scale", "2");
  ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
  uint32_t size = 0;
  uint8_t* data = LoadSave_ReadSaveFile("settings.ini", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "[video]\r\nscale=2\r\n");
  QX_FREE(data);
  IniFile again;
  EXPECT_TRUE(again.Open("settings.ini", false));
  EXPECT_STREQ(again.ReadString("video", "scale", ""), "2");
}

TEST_F(SaveAreaTest, DirectoriesAndTemporaryFiles) {
  EXPECT_TRUE(Directory_Create("C:"));  // a drive-sized path needs nothing
  EXPECT_FALSE(Directory_Create(""));
  EXPECT_TRUE(Directory_Create("one\\two\\three\\"));
  EXPECT_TRUE(Directory_Exists((game_ + "/one/two/three").c_str()));
  WriteText(game_ + "/one/two/f.txt", "x");
  chmod((game_ + "/one/two/f.txt").c_str(), 0444);
  EXPECT_TRUE(Directory_DeleteTree((game_ + "/one").c_str()));
  EXPECT_FALSE(Directory_Exists((game_ + "/one").c_str()));

  setenv("TMPDIR", root_.c_str(), 1);
  ASSERT_TRUE(File_InitTempDirectory());
  std::string dir = Str(File_GetTempDirectory());
  EXPECT_EQ(dir.rfind(root_ + "/qx_ttt_", 0), 0u) << dir;
  EXPECT_TRUE(Directory_Exists(dir.c_str()));
  std::string name = Str(File_GetTempName(".png"));
  EXPECT_EQ(name.rfind(dir + "/a", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".png");
  WriteText(name, "x");
  File_DeleteTempDirectory();
  EXPECT_FALSE(Directory_Exists(dir.c_str()));
  EXPECT_EQ(File_GetTempDirectory(), nullptr);
  unsetenv("TMPDIR");
}

TEST(FileNames, PartsAndHashes) {
  struct Case {
    const char* name;
    const char* path;
    const char* file;
    const char* ext;
  } cases[] = {
      {"dir/sub\\file.txt", "dir/sub", "file.txt", ".txt"},
      {"a/b/c.tar.gz", "a/b", "c.tar.gz", ".gz"},
      {"plain", "", "plain", ""},
      {"\\root", "", "root", ""},
      {"a.b/c", "a.b", "c", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(File_ExtractPath(c.name)), c.path) << c.name;
    EXPECT_EQ(Str(File_ExtractName(c.name)), c.file) << c.name;
    EXPECT_EQ(Str(File_ExtractExt(c.name)), c.ext) << c.name;
  }
  char a[] = "A#B";
  EXPECT_EQ(String_HashToNewline(a), 3);
  EXPECT_STREQ(a, "A\rB");
  char b[] = "A\\#B";
  EXPECT_EQ(String_HashToNewline(b), 3);
  EXPECT_STREQ(b, "A#B");
  char c[] = "\xC3\xA9#";  // one two-byte character and a break
  EXPECT_EQ(String_HashToNewline(c), 2);
}

TEST_F(SaveAreaTest, AtFilesMoveOnlyInsideTheirDirectory) {
  WriteText(game_ + "/levels@one@map.txt", "m");
  WriteText(game_ + "/..@escape.txt", "e");
  WriteText(game_ + "/a@@b.txt", "e");
  WriteText(game_ + "/trail@", "e");
  // A file already at the new name is never overwritten.
  Directory_Create((game_ + "/saves").c_str());
  WriteText(game_ + "/saves/slot.txt", "kept");
  WriteText(game_ + "/saves@slot.txt", "new");
  RenameAtFiles(game_.c_str());
  EXPECT_EQ(testfiles::ReadFile(game_ + "/saves/slot.txt"), "kept");
  EXPECT_TRUE(File_Exists((game_ + "/saves@slot.txt").c_str()));
  EXPECT_TRUE(File_Exists((game_ + "/levels/one/map.txt").c_str()));
  EXPECT_FALSE(File_Exists((game_ + "/levels@one@map.txt").c_str()));
  EXPECT_TRUE(File_Exists((game_ + "/..@escape.txt").c_str()));
  EXPECT_FALSE(File_Exists((root_ + "/escape.txt").c_str()));
  EXPECT_TRUE(File_Exists((game_ + "/a@@b.txt").c_str()));
  EXPECT_TRUE(File_Exists((game_ + "/trail@").c_str()));
}

}  // namespace
