// The main of every unit-test executable: GoogleTest's, with a temporary directory of the
// process's own.
//
// ctest runs each test as a process of its own, many at once. Tests put their files under
// ::testing::TempDir(), often under fixed names, so two tests sharing one directory would
// overwrite or delete each other's files. Each process therefore gets a fresh directory (made
// under the one TEST_TMPDIR or TMPDIR named, else /tmp), named to GoogleTest through TEST_TMPDIR,
// and removed with everything in it when the tests end.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "base/files.h"

namespace {

std::string ParentTempDirectory() {
  for (const char* name : {"TEST_TMPDIR", "TMPDIR"}) {
    const char* dir = getenv(name);
    if (dir != nullptr && dir[0] != 0) {
      std::string path = dir;
      if (path.back() != '/') path += '/';
      return path;
    }
  }
  return "/tmp/";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string pattern = ParentTempDirectory() + "qx_test_XXXXXX";
  const char* made = mkdtemp(pattern.data());
  if (made != nullptr) setenv("TEST_TMPDIR", made, 1);
  int result = RUN_ALL_TESTS();
  if (made != nullptr) Directory_DeleteTree(made);
  return result;
}
