// The font table and the FONT chunk reader. See font_table.h.
#include "graphics/font_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/font.h"
#include "graphics/sprite.h"
#include "base/resource_table.h"
#include "script/variables/constants.h"

namespace {

// Held through a pointer that is never freed, as the other resource tables are: reachable after
// static destructors run at exit.
ResourceTable<CFontQX>& g_fonts = *new ResourceTable<CFontQX>();
// A reported figure kept beside the table's own count. AddSlot raises it to count + 5 when the
// count reaches it: with 3 loaded fonts it reads 3, then 8 for the next five additions, then 13.
int g_capacity = 0;
uint16_t g_characters[256];
// Guards g_characters, whose contents outlive EmptyTable. FreeType_Init clears the flag and
// Font_Load sets it once the table is copied.
bool g_hasCharacters = false;

constexpr uint32_t kCharacterTableBytes = 512;

// The file offsets of the TPAG chunk's entry records, sorted: the page entries a font may name.
// The TPAG chunk comes after FONT in the file, so it is found by walking the chunks.
std::vector<uint32_t> EntryOffsets(const GameFileReader& image) {
  std::vector<uint32_t> out;
  uint32_t at = 8;
  while (true) {
    uint32_t tag = 0, length = 0;
    // Ends the walk at the first header or payload that runs past the image, so a file with no
    // TPAG chunk gives an empty list.
    if (!image.ReadU32(at, &tag) || !image.ReadU32(at + 4, &length) || !image.Contains(at + 8, length)) break;
    if (tag == GameFile_Tag("TPAG")) {
      GameFileReader payload = image.Sub(at + 8, length);
      GameFileList list;
      // The sub-reader is still addressed by file offsets, hence at + 8 and not 0.
      if (payload.ReadList(at + 8, &list))
        for (uint32_t i = 0; i < list.count; ++i) {
          uint32_t rec = 0;
          if (payload.ReadListEntry(list, i, &rec) && rec != 0) out.push_back(rec);
        }
      break;
    }
    // Skips the 8 bytes of tag and length, then the payload: a chunk at 8 with length 100 puts the
    // next at 116.
    at += 8 + length;
  }
  std::sort(out.begin(), out.end());
  return out;
}

int AddSlot(CFontQX* font) {
  if (g_fonts.Count() == g_capacity) g_capacity = g_fonts.Count() + 5;
  char name[48];
  // The count before Add is the index the new slot gets, so the name and the returned index agree.
  std::snprintf(name, sizeof name, "__newfont%d", g_fonts.Count());
  return g_fonts.Add(font, name);
}

// Gives one code per frame, in frame order; a sprite that is not found gives an empty list. With
// first = 32 and 3 frames the codes are 32, 33, 34, or entries 32 to 34 of the character table
// when fromTable is set.
std::vector<uint32_t> SpriteCharacters(int sprite, int first, bool fromTable) {
  std::vector<uint32_t> codes;
  const CSprite* s = Sprite_Data(sprite);
  int frames = s != nullptr ? s->m_frameCount : 0;
  for (int i = 0; i < frames; ++i) {
    // Summed in 64 bits, as first + i could overflow an int.
    int64_t index = static_cast<int64_t>(first) + i;
    codes.push_back(fromTable ? Font_TableCharacter(index) : static_cast<uint32_t>(index));
  }
  return codes;
}

void EmptyTable() {
  g_fonts.Clear();
  g_capacity = 0;
}

}  // namespace

void FreeType_Init() {
  // The result is not needed here: FreeType_Start remembers a failure, and LoadFreeTypeFace asks
  // again before it opens a face.
  FreeType_Start();
  EmptyTable();
  g_hasCharacters = false;
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_FONT, Font_Find);
}

bool Font_Load(const GameChunk& chunk) {
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad font list");
  // Computed in 64 bits, since a large count times 4 would wrap in 32. Ten fonts end the list at
  // byte 44, so the chunk needs at least 44 + 512 = 556 bytes.
  uint64_t listEnd = 4 + 4 * static_cast<uint64_t>(list.count);
  // The first test must come first: it keeps the unsigned subtraction in the second from wrapping.
  if (chunk.length < kCharacterTableBytes || listEnd > chunk.length - kCharacterTableBytes)
    return GameFile_Error(chunk, "%u fonts and the character table do not fit %u bytes", list.count, chunk.length);
  const uint8_t* table = chunk.payload.Bytes(chunk.offset + chunk.length - kCharacterTableBytes, kCharacterTableBytes);
  std::memcpy(g_characters, table, kCharacterTableBytes);
  g_hasCharacters = true;
  std::vector<uint32_t> entries = EntryOffsets(chunk.image);
  // Reached only after the size checks, so a chunk that fails those leaves the previous fonts in
  // place. A failure in the loop below leaves the table partly filled.
  EmptyTable();
  g_fonts.Reset(static_cast<int>(list.count));
  g_capacity = static_cast<int>(list.count);
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0;
    chunk.payload.ReadListEntry(list, i, &rec);
    // A zero offset leaves its slot empty, and the fonts after it keep their indices.
    if (rec == 0) continue;
    uint32_t nameOffset = 0;
    const char* name = nullptr;
    if (!chunk.payload.ReadU32(rec, &nameOffset) || !chunk.image.ReadText(nameOffset, &name))
      return GameFile_Error(chunk, "font %u has a bad name", i);
    auto* font = new CFontQX();
    int index = static_cast<int>(i);
    // The table takes the font before it is loaded, so a failed load leaves it owned by the table
    // and not leaked.
    g_fonts.Put(index, font);
    g_fonts.SetName(index, name != nullptr ? name : "");
    if (!font->LoadFromChunk(chunk, rec, entries)) return false;
  }
  return true;
}

bool Font_Exists(int index) { return g_fonts.Get(index) != nullptr; }

const char* Font_Name(int index) {
  const char* name = g_fonts.Name(index);
  return name != nullptr ? name : "<undefined>";
}

int Font_Find(const char* name) { return g_fonts.Find(name); }

CFontQX* Font_Data(int index) { return g_fonts.Get(index); }

// Counts slots, empty ones included, so it is also the next index to be given out.
int Font_Count() { return g_fonts.Count(); }

int Font_Capacity() { return g_capacity; }

uint32_t Font_TableCharacter(int64_t index) {
  if (g_hasCharacters && index >= 0 && index < 256) return g_characters[index];
  return static_cast<uint32_t>(index);
}

int Font_Add(const char* file, int size, bool bold, bool italic, int first, int last) {
  return AddSlot(new CFontQX(file, size, bold, italic, first, last));
}

int Font_AddSprite(int sprite, int first, bool proportional, int separation) {
  return AddSlot(new CFontQX(sprite, SpriteCharacters(sprite, first, true), proportional, separation));
}

int Font_AddSpriteExt(int sprite, const char* characters, bool proportional, int separation) {
  return AddSlot(new CFontQX(sprite, characters, proportional, separation));
}

bool Font_Replace(int index, const char* file, int size, bool bold, bool italic, int first, int last) {
  // Checked before the new font is built, as no slot would take ownership of it.
  if (!g_fonts.InRange(index)) return false;
  return g_fonts.Put(index, new CFontQX(file, size, bold, italic, first, last));
}

void Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation) {
  if (!g_fonts.InRange(index)) return;
  g_fonts.Put(index, new CFontQX(sprite, SpriteCharacters(sprite, first, false), proportional, separation));
}

bool Font_ReplaceSpriteExt(int index, int sprite, const char* characters, bool proportional, int separation) {
  if (!g_fonts.InRange(index)) return false;
  return g_fonts.Put(index, new CFontQX(sprite, characters, proportional, separation));
}

bool Font_Delete(int index) { return g_fonts.Delete(index); }

void Font_InitTextures() {
  g_fonts.ForEach([](int, CFontQX* font) { font->CreateTexture(); });
}

void Font_FreeAll() {
  // Textures go first, while the font objects that hold them still exist.
  g_fonts.ForEach([](int, CFontQX* font) { font->FreeTexture(); });
  EmptyTable();
}
