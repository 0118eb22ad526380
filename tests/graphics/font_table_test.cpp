// The font table and the FONT chunk: records and glyphs read into the fonts, glyphs out of order
// sorted, damaged chunks refused naming FONT, and the table's rules for names, finding, adding,
// replacing and deleting.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "font_fixture.h"
#include "graphics/font.h"
#include "graphics/font_table.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"
#include "support/capture_console.h"

namespace {

// Builds small font images in memory, loads them with Font_Load and checks the outcome through the
// Font_ calls and the CFontQX objects behind them. The tests share one global table, so the
// fixture resets it and the recorded load error before each test and frees the fonts after it. The
// two-glyph font made here is the usual input; a case that needs odd data changes its fields or
// patches the built bytes at offsets the image keeps. A font's page entry resolves only once the
// TPAG chunk is loaded too.
FontSpec TwoGlyphFont(const char* name) {
  FontSpec f;
  f.name = name;
  // Each glyph is code, x, y, w, h, shift, offset: 'B' is at (5, 2), 5 by 9, moves the pen by 6
  // and has offset -1.
  f.glyphs = {{65, 1, 2, 3, 8, 4, 0}, {66, 5, 2, 5, 9, 6, -1}};
  return f;
}

class FontTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This also brings the table's count and capacity to 0, which the last growth test relies on
    // and checks.
    FreeType_Init();
    GameFile_ClearError();
  }
  void TearDown() override {
    Font_FreeAll();
    GameFile_ClearError();
  }
};

TEST_F(FontTableTest, RecordsAndGlyphsAreRead) {
  FontSpec f = TwoGlyphFont("fnt_title");
  f.face = "Sans";
  f.size = 14;
  // 7 instead of 1 shows that a non-zero number is read as true.
  f.bold = 7;
  // The top byte is written as 4 but read back as 3, so it is not passed on as it stands.
  f.firstWord = 65 | 3u << 16 | 4u << 24;  // first 65, character set 3, antialiasing 3
  f.last = 90;
  f.xscale = 2;
  FontImage img = BuildFontImage({f});
  ASSERT_TRUE(Font_Load(img.Chunk())) << GameFile_LastError();
  ASSERT_TRUE(Font_Exists(0));
  EXPECT_STREQ(Font_Name(0), "fnt_title");
  CFontQX* font = Font_Data(0);
  EXPECT_STREQ(font->GetName(), "Sans");
  EXPECT_EQ(font->GetSize(), 14);
  EXPECT_TRUE(font->GetBold());
  EXPECT_FALSE(font->GetItalic());
  EXPECT_EQ(font->GetFirst(), 65);
  EXPECT_EQ(font->GetLast(), 90);
  EXPECT_EQ(font->GetCharset(), 3);
  EXPECT_EQ(font->GetAntialias(), 3);
  EXPECT_EQ(font->GetXScale(), 2.0f);
  // The two glyphs are 8 and 9 high; the line height is the larger.
  EXPECT_EQ(font->GetLineHeight(), 9);
  const FontGlyph* b = font->FindGlyph('B');
  ASSERT_NE(b, nullptr);
  EXPECT_EQ((std::vector<int>{b->x, b->y, b->w, b->h, b->shift, b->offset}), (std::vector<int>{5, 2, 5, 9, 6, -1}));
  EXPECT_EQ(font->FindGlyph('C'), nullptr);
  // 'A' adds 4 and 'B' adds 6; 'C' has no glyph and adds nothing, giving 10.
  EXPECT_EQ(font->TextWidth(Codes("ABC").data(), 3), 10);
}

TEST_F(FontTableTest, GlyphsOutOfOrderAreSortedInTheCopy) {
  FontSpec f;
  // Each glyph has its own shift, so a lookup that lands on the wrong record gives a wrong number.
  // In sixteen bits the code -1 is 0xFFFF.
  f.glyphs = {{90, 0, 0, 1, 1, 9, 0}, {65, 0, 0, 1, 1, 1, 0}, {-1, 0, 0, 1, 1, 7, 0}, {77, 0, 0, 1, 1, 3, 0}};
  FontImage img = BuildFontImage({f});
  ASSERT_TRUE(Font_Load(img.Chunk()));
  const CFontQX* font = Font_Data(0);
  // 0xFFFF sorts after 'Z': codes compare unsigned.
  for (auto [code, shift] : {std::pair{65, 1}, {77, 3}, {90, 9}, {0xFFFF, 7}}) EXPECT_EQ(font->GlyphShift(code), shift) << code;
  ASSERT_EQ(font->GlyphCount(), 4);
  EXPECT_EQ(GlyphCode(font->Glyphs()[3]), 0xFFFF);
}

TEST_F(FontTableTest, EmptySlotsAndTheCharacterTable) {
  // The second argument marks slot 0 as empty; the third gives the first three entries of the
  // character table.
  FontImage img = BuildFontImage({TwoGlyphFont("a"), TwoGlyphFont("b")}, {true, false}, {900, 901, 902});
  ASSERT_TRUE(Font_Load(img.Chunk()));
  EXPECT_FALSE(Font_Exists(0));
  EXPECT_STREQ(Font_Name(0), "<undefined>");
  EXPECT_TRUE(Font_Exists(1));
  // An empty slot still counts, so the font after it keeps index 1.
  EXPECT_EQ(Font_Count(), 2);
  EXPECT_EQ(Font_TableCharacter(1), 901u);
  EXPECT_EQ(Font_TableCharacter(200), 200u);
  // Outside the table: the index itself, nothing read past it.
  EXPECT_EQ(Font_TableCharacter(256), 256u);
  EXPECT_EQ(Font_TableCharacter(-3), static_cast<uint32_t>(-3));
}

TEST_F(FontTableTest, DamagedChunksAreRefusedNamingFont) {
  struct Case {
    const char* what;
    std::function<void(FontImage&)> damage;
  };
  // The patched offsets follow the layout: 8 past the chunk header is the font count and 12 the
  // first record's position. Within a record, 0 is the name, 4 the face, 28 the page entry, 40 the
  // glyph count, and 44 and 48 the positions of the two glyphs. A glyph at fontEnd - 13 has one
  // byte too few.
  const Case cases[] = {
      {"count beyond the payload", [](FontImage& i) { i.Patch32(i.fontHeader + 8, 1000); }},
      {"record outside the chunk", [](FontImage& i) { i.Patch32(i.fontHeader + 12, i.tpagHeader); }},
      {"record running past the chunk", [](FontImage& i) { i.Patch32(i.fontHeader + 12, i.fontEnd - 20); }},
      {"glyph count beyond the chunk", [](FontImage& i) { i.Patch32(i.records[0] + 40, 0x40000000); }},
      {"glyph outside the chunk", [](FontImage& i) { i.Patch32(i.records[0] + 44, i.entry); }},
      {"glyph cut by the chunk's end", [](FontImage& i) { i.Patch32(i.records[0] + 48, i.fontEnd - 13); }},
      {"page entry not a TPAG record", [](FontImage& i) { i.Patch32(i.records[0] + 28, i.glyphRecords[0][0]); }},
      {"face name outside the image", [](FontImage& i) { i.Patch32(i.records[0] + 4, 0xFFFFFF00u); }},
      {"name outside the image", [](FontImage& i) { i.Patch32(i.records[0], 0xFFFFFF00u); }},
  };
  for (const Case& c : cases) {
    // A new image for each case keeps one case's damage out of the next.
    FontImage img = BuildFontImage({TwoGlyphFont("a")});
    c.damage(img);
    // Without this, a message left by the previous case could satisfy the check on the text.
    GameFile_ClearError();
    EXPECT_FALSE(Font_Load(img.Chunk())) << c.what;
    EXPECT_EQ(std::string(GameFile_LastError()).substr(0, 11), "chunk FONT:") << c.what << ": " << GameFile_LastError();
  }
}

TEST_F(FontTableTest, GlyphRecordsAreFourteenBytes) {
  // The last glyph record ends exactly where the chunk ends: fourteen bytes are all it takes.
  FontImage img = BuildFontImage({TwoGlyphFont("a")});
  uint32_t at = img.fontEnd - 14;
  // Seven 16-bit fields make the fourteen bytes. Code 67 is 'C', with shift 11, and it takes the
  // place of the second glyph when the position at offset 48 is patched.
  const int16_t fields[7] = {67, 1, 1, 2, 3, 11, 0};
  std::memcpy(img.bytes.data() + at, fields, 14);
  img.Patch32(img.records[0] + 48, at);
  ASSERT_TRUE(Font_Load(img.Chunk())) << GameFile_LastError();
  EXPECT_EQ(Font_Data(0)->GlyphShift('C'), 11);
}

TEST_F(FontTableTest, PageEntryIsResolvedOnceTheEntriesAreRead) {
  FontImage img = BuildFontImage({TwoGlyphFont("a")});
  ASSERT_TRUE(Font_Load(img.Chunk()));
  EXPECT_EQ(Font_Data(0)->PageEntry(), nullptr);  // TPAG not read yet
  // The font was loaded before the entries, so it has to look its entry up when asked, not settle
  // it at load time.
  ASSERT_TRUE(TPAG_Load(img.TpagChunk()));
  TexturePageEntry* e = Font_Data(0)->PageEntry();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Font_Data(0)->BitmapWidth(), 64);
  EXPECT_EQ(Font_Data(0)->GetTexture(), GR_Texture_ValueOfEntry(e));
  // TearDown frees only the fonts, so the page entries are dropped here.
  GR_TPE_Clear();
}

TEST_F(FontTableTest, FindSkipsDeletedSlotsAndTakesTheLowerIndex) {
  FontImage img = BuildFontImage({TwoGlyphFont("same"), TwoGlyphFont("same"), TwoGlyphFont("other")});
  ASSERT_TRUE(Font_Load(img.Chunk()));
  EXPECT_EQ(Font_Find("same"), 0);
  EXPECT_TRUE(Font_Delete(0));
  // Deleting an already empty slot reports failure.
  EXPECT_FALSE(Font_Delete(0));
  // Deletion does not move the later fonts: the second "same" is still 1 and "other" still 2.
  EXPECT_EQ(Font_Find("same"), 1);
  EXPECT_EQ(Font_Find("other"), 2);
  EXPECT_EQ(Font_Find("missing"), -1);
  EXPECT_STREQ(Font_Name(0), "<undefined>");
}

TEST_F(FontTableTest, AddingAppendsNamedSlotsAndGrowsByFive) {
  FontImage img = BuildFontImage({TwoGlyphFont("a"), TwoGlyphFont("b"), TwoGlyphFont("c")});
  ASSERT_TRUE(Font_Load(img.Chunk()));
  EXPECT_EQ(Font_Capacity(), 3);
  // Slot 2 is emptied to show that adding does not reuse it: the new font goes to index 3.
  ASSERT_TRUE(Font_Delete(2));
  DebugConsoleCapture capture;
  // A missing file: logged, an empty font at the new index, which is the table's count.
  EXPECT_EQ(Font_Add("no such font.ttf", 12, false, false, 32, 127), 3);
  EXPECT_NE(capture.console.text.find("FreeType :: unable to find font file no such font.ttf"), std::string::npos);
  // The load made exactly 3 slots; the fourth font does not fit, so the capacity becomes 3 + 5 =
  // 8.
  EXPECT_EQ(Font_Capacity(), 8);
  EXPECT_TRUE(Font_Exists(3));
  EXPECT_STREQ(Font_Name(3), "__newfont3");
  EXPECT_EQ(Font_Data(3)->GlyphCount(), 0);
  EXPECT_EQ(Font_Data(3)->TextWidth(Codes("AB").data(), 2), 0);
  // Replacing keeps the slot's name; a bad index changes nothing.
  EXPECT_TRUE(Font_Replace(1, "still missing.ttf", 10, true, false, 0, 300));
  EXPECT_STREQ(Font_Name(1), "b");
  // The last character asked for was 300, and it is held to 255.
  EXPECT_EQ(Font_Data(1)->GetLast(), 255);
  EXPECT_FALSE(Font_Replace(9, "x.ttf", 10, false, false, 0, 0));
  EXPECT_FALSE(Font_ReplaceSpriteExt(-1, 0, "A", false, 0));
}

TEST_F(FontTableTest, AnEmptyTableGrowsToFiveOnTheFirstAdd) {
  DebugConsoleCapture capture;
  EXPECT_EQ(Font_Capacity(), 0);
  EXPECT_EQ(Font_Add("a.ttf", 12, false, false, 32, 127), 0);
  EXPECT_EQ(Font_Capacity(), 5);
  EXPECT_EQ(Font_Add("b.ttf", 12, false, false, 32, 127), 1);
  EXPECT_EQ(Font_Add("c.ttf", 12, false, false, 32, 127), 2);
  // Three fonts fit in the first five slots, so the later adds do not grow the table.
  EXPECT_EQ(Font_Capacity(), 5);
  FreeType_Init();
  EXPECT_EQ(Font_Count(), 0);
  EXPECT_EQ(Font_Capacity(), 0);
}

TEST_F(FontTableTest, FileFontLimitsItsRange) {
  DebugConsoleCapture capture;
  // This font is made directly, without the table. The range -5 to 300 is cut to 0 to 255, and the
  // file being missing does not stop the properties from being set.
  CFontQX font("missing.ttf", 12, false, true, -5, 300);
  EXPECT_EQ(font.GetFirst(), 0);
  EXPECT_EQ(font.GetLast(), 255);
  EXPECT_TRUE(font.GetItalic());
  EXPECT_EQ(font.GetCharset(), 0);
  EXPECT_EQ(font.GetAntialias(), 3);
}

}  // namespace
