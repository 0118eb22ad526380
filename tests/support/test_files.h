// Files in tests: a whole file read back, and a fresh path in the test temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace testfiles {

// The bytes of a file ("" when it cannot be read).
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// `name` in the test temporary directory, with any file left there by an earlier run removed.
inline std::string TempPath(const char* name) {
  std::string path = ::testing::TempDir() + name;
  std::remove(path.c_str());
  return path;
}

// A save area of its own for the life of the object: XDG_DATA_HOME points into a fresh
// temporary directory (removed afterwards with what the test wrote there), so that games saved
// by a test never land in the user's data directory.
class ScopedSaveArea {
 public:
  ScopedSaveArea();
  ~ScopedSaveArea();
  ScopedSaveArea(const ScopedSaveArea&) = delete;
  ScopedSaveArea& operator=(const ScopedSaveArea&) = delete;
  // The directory games save into, with a trailing "/".
  std::string Directory() const;

 private:
  std::string root_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace testfiles
