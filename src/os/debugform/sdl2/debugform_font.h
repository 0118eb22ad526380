// The debug window's text face: a monospaced system font through FreeType, and the widths of
// texts in it. Without such a font every character is taken as 8 pixels wide and nothing is
// drawn of it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

// Opens the first monospaced face found (12 pixels); false when there is none. Idempotent.
bool DebugFormFont_Open();
void DebugFormFont_Close();
// The open face, or null.
FT_Face DebugFormFont_Face();
// The pen's advance for one character (control characters are drawn as '?').
int DebugFormFont_Advance(unsigned char c);
// The width of a text drawn in the face: the sum of its characters' advances.
int DebugFormFont_TextWidth(const std::string& text);
