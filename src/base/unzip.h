// Unpacking a zip archive into the save area.
#pragma once

#include <cstdint>

// Writes every entry of the archive at zipFile to "<destination>/<entry name>" in the save
// area and returns the number of entries (0 when the archive cannot be opened). For entry
// i < maxNames, that path is also written into names + i * nameStride (at most nameStride - 1
// characters). Entries whose names climb out of the destination ("..", a leading "/" or "\",
// a drive) are skipped with a console line; an entry is written in pieces as it is read, its
// declared size only checked against what arrives.
int32_t Command_Unzip(const char* zipFile, const char* destination, int32_t maxNames, int32_t nameStride,
                      char* names);
