// Graphics stand-in: no shaders (the chunk reader accepts its chunk; the loader has already
// checked the chunk's offset list).
#include "standin/graphics.h"

bool Shader_CompileAll(const GameChunk&) { return true; }
