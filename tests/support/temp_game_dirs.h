// A game directory and a data home in a fresh temporary directory for tests of files and the
// save area: <root>/game holds the game file's name and is the current directory, as when a game
// is started from its folder; <root>/data is XDG_DATA_HOME, so the save area is
// <root>/data/data/ (the game file's base name). Remove takes everything away again.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/files.h"
#include "base/game_config.h"

struct TempGameDirs {
  bool Make() {
    char templ[] = "/tmp/qx_game_dirs_XXXXXX";
    if (mkdtemp(templ) == nullptr) return false;
    root_ = templ;
    game_ = root_ + "/game";
    data_ = root_ + "/data";
    mkdir(game_.c_str(), 0755);
    mkdir(data_.c_str(), 0755);
    char cwd[4096];
    oldCwd_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    if (chdir(game_.c_str()) != 0) return false;
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    GeneralHeader_Reset();
    g_GameFileName = game_ + "/data.win";
    Files_ResetDirectories();
    return true;
  }
  void Remove() {
    (void)chdir(oldCwd_.c_str());
    if (!root_.empty()) Directory_DeleteTree(root_.c_str());
    g_GameFileName.clear();
    Files_ResetDirectories();
    unsetenv("XDG_DATA_HOME");
  }
  std::string root_, game_, data_, oldCwd_;
};

class TempGameDirsTest : public ::testing::Test, protected TempGameDirs {
 protected:
  void SetUp() override { ASSERT_TRUE(Make()); }
  void TearDown() override { Remove(); }
};
