// The fixture of the file-group tests: a fresh game directory (the current directory, holding
// data.win) and a fresh data home (XDG_DATA_HOME) per test, the group registered once, and
// helpers to put files in either place and read them back.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/files.h"
#include "base/game_config.h"
#include "library/file_group.h"
#include "library/file_tables.h"
#include "library_test_util.h"
#include "support/test_files.h"

namespace libtest {

class FileGroupTest : public LibraryTest {
 protected:
  static void SetUpTestSuite() {
    LibraryTest::SetUpTestSuite();
    int id;
    if (!Function_Find("file_bin_open", &id)) File_RegisterBuiltins();
  }
  void SetUp() override {
    LibraryTest::SetUp();
    char templ[] = "/tmp/qx_filegroup_XXXXXX";
    root_ = mkdtemp(templ);
    game_ = root_ + "/game/";
    save_ = root_ + "/data/data/";
    mkdir(game_.c_str(), 0755);
    mkdir((root_ + "/data").c_str(), 0755);
    char cwd[4096];
    oldCwd_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    ASSERT_EQ(chdir(game_.c_str()), 0);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    GeneralHeader_Reset();
    g_GameFileName = game_ + "data.win";
    Files_ResetDirectories();
    SetProgramDirectory(nullptr);
  }
  void TearDown() override {
    File_CloseAll();
    ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
    Directory_DeleteTree(root_.c_str());
    g_GameFileName.clear();
    Files_ResetDirectories();
    LibraryTest::TearDown();
  }

  static void Write(const std::string& path, const std::string& bytes) {
    File_CreatePathDirectory(path.c_str());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void WriteGame(const std::string& name, const std::string& bytes) { Write(game_ + name, bytes); }
  void WriteSave(const std::string& name, const std::string& bytes) { Write(save_ + name, bytes); }
  std::string ReadGame(const std::string& name) { return testfiles::ReadFile(game_ + name); }
  std::string ReadSave(const std::string& name) { return testfiles::ReadFile(save_ + name); }
  bool InSave(const std::string& name) { return access((save_ + name).c_str(), F_OK) == 0; }

  // Whether a console line holding `part` was written since the test started.
  bool Logged(const std::string& part) {
    for (const std::string& line : ConsoleLines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  // The reports with the console lines cleared, for a fresh look after a step.
  void ClearCaptured() {
    Reports().clear();
    ConsoleLines().clear();
  }

  std::string root_, game_, save_, oldCwd_;
};

}  // namespace libtest
