// The one test source compiled with the source tree's folder (cmake/tests.cmake).
#include "support/source_dir.h"

const char* Test_SourceDir() { return QX_TEST_SOURCE_DIR; }
