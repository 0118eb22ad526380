/*
 * Swaps XDG_DATA_HOME for the lifetime of an object, calling Files_ResetDirectories after each
 * change of the variable.
 */
#include "support/test_files.h"

#include <stdlib.h>

#include "base/files.h"

namespace testfiles {

ScopedSaveArea::ScopedSaveArea() {
  std::string pattern = ::testing::TempDir() + "qx_save_area_XXXXXX";
  char* made = mkdtemp(pattern.data());
  root_ = made != nullptr ? made : ::testing::TempDir();
  // Copied at once, since setenv may invalidate getenv's pointer; the flag tells a variable that
  // was empty from one that was unset.
  if (const char* old = getenv("XDG_DATA_HOME")) {
    previous_ = old;
    hadPrevious_ = true;
  }
  setenv("XDG_DATA_HOME", root_.c_str(), 1);
  Files_ResetDirectories();
}

ScopedSaveArea::~ScopedSaveArea() {
  Directory_DeleteTree(root_.c_str());
  if (hadPrevious_)
    setenv("XDG_DATA_HOME", previous_.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  Files_ResetDirectories();
}

std::string ScopedSaveArea::Directory() const {
  const char* dir = GetSaveDirectory();
  return dir != nullptr ? dir : "";
}

}  // namespace testfiles
