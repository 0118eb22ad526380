// Open-file stand-in: the built-ins open no files, so there is nothing to close.
#include "standin/open_files.h"

void File_CloseAll() {}
