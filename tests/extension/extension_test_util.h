// Helpers of the extension tests: a game directory and a save area in a fresh temporary
// directory (the current directory is the game directory, as when a game starts from its
// folder), the path of the generated signature library, and small value helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/general_header.h"
#include "base/files.h"
#include "base/game_config.h"
#include "script/rvalue.h"
#include "support/test_files.h"
#include "support/test_values.h"

namespace exttest {

// The library built from tests/extension/siglib (one function per call signature).
inline std::string SignatureLibrary() { return QX_SIGLIB; }

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class GameFolder {
 public:
  GameFolder() {
    char templ[] = "/tmp/qx_ext_test_XXXXXX";
    root = mkdtemp(templ);
    game = root + "/game";
    data = root + "/data";
    mkdir(game.c_str(), 0755);
    mkdir(data.c_str(), 0755);
    char cwd[4096];
    oldCwd = getcwd(cwd, sizeof cwd);
    EXPECT_EQ(chdir(game.c_str()), 0);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    GeneralHeader_Reset();
    g_GameFileName = game + "/data.win";
    Files_ResetDirectories();
  }
  ~GameFolder() {
    (void)chdir(oldCwd.c_str());
    Directory_DeleteTree(root.c_str());
    g_GameFileName.clear();
    Files_ResetDirectories();
    unsetenv("XDG_DATA_HOME");
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;
  // The save area, made when missing (with its trailing "/").
  std::string SaveArea() const {
    std::string dir = GetSaveDirectory();
    mkdir(dir.c_str(), 0755);
    return dir;
  }

  std::string root, game, data, oldCwd;
};

using testvalues::Real;
// Borrows the text: such values are never released by the tests.
inline RValue Text(const char* s) { return testvalues::BorrowedText(s); }
inline std::string TextOf(const RValue& v) {
  if (RValue_GetKind(&v) != VALUE_STRING) return "<not a string>";
  return v.str != nullptr ? v.str : "<no text>";
}

}  // namespace exttest
