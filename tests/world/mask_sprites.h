// Sprites for the world's collision tests: made in the sprite table from rows of text ('#' an
// opaque pixel, '.' a clear one), with a precise mask from the pixels or none.
#pragma once

#include <string>
#include <vector>

// A new sprite of one frame; its bounding box is the whole frame. Precise: masks from alpha.
int AddMaskSprite(const std::vector<std::string>& rows, bool precise, int xorigin = 0, int yorigin = 0);
// Empties the sprite table and puts the table back behind the world's sprite query.
void ClearMaskSprites();
