// Stand-in for the files that the file built-ins keep open (built-in library). Built into
// qx_library; the real file built-ins replace this header and open_files.cpp.
#pragma once

void File_CloseAll();          // closes every file the built-ins opened (shutdown)
