// Registers the drawing built-ins of sprites, backgrounds, tiles, textures, the draw state and
// the 2-D primitives.
#pragma once

void GfxDraw_Register();
