// The font table: every font of the game by index, the fonts of the game data file's FONT chunk
// and those that scripts add at run time. A deleted font's slot stays empty and keeps its index;
// indices are never reused. The table backs the font built-ins, text drawing and the name lookup
// of script constants.
#pragma once

#include <cstdint>

#include "base/game_file.h"

class CFontQX;

// Starts FreeType (once) when the main pass of loading begins, empties the table and installs
// Font_Find as the constants' font finder.
void FreeType_Init();
// The FONT chunk: {u32 count; u32 record offset[count]; ...; 256 u16 character codes in its last
// 512 bytes}. Every record and glyph must lie inside the chunk and every page entry must be a
// record of the TPAG chunk; false (the chunk named) otherwise.
bool Font_Load(const GameChunk& chunk);
bool Font_Exists(int index);
// The name, "<undefined>" for a bad index or an empty slot.
const char* Font_Name(int index);
// The lowest index holding a font of that name, or -1.
int Font_Find(const char* name);
// The font of a slot, null when out of range or empty.
CFontQX* Font_Data(int index);
int Font_Count();
int Font_Capacity();
// The new font's index (its slot is named "__newfont<index>").
int Font_Add(const char* file, int size, bool bold, bool italic, int first, int last);
// Frame i of the sprite gets the character at first + i of the FONT chunk's character table, or
// the code first + i itself where that lies outside the table (or the game has no FONT chunk).
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
int Font_AddSpriteExt(int sprite, const char* characters, bool proportional, int separation);
// Replacing builds the new font first, then deletes the old one; the slot's name stays.
bool Font_Replace(int index, const char* file, int size, bool bold, bool italic, int first, int last);
// Frame i gets the character first + i.
void Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int index, int sprite, const char* characters, bool proportional, int separation);
bool Font_Delete(int index);
// Remakes every font's own texture (when the graphics device is set up).
void Font_InitTextures();
// Frees every font's texture, then every font and name (shutdown).
void Font_FreeAll();
// The character Font_AddSprite gives to index first + i.
uint32_t Font_TableCharacter(int64_t index);
