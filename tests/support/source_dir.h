// The source tree's folder, for tests that read fixtures or helpers from it.
#pragma once

// Defined in one file of the test support library only, so that no other test source carries the
// path: they compile the same in every clone, and the compiler cache serves them across clones.
const char* Test_SourceDir();
#define QX_SOURCE_DIR Test_SourceDir()
