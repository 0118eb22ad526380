// Line layout: splitting at line breaks and word boundaries, measuring widths and heights, and
// the alignment of the drawn lines (their first vertices on the recording device).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "gfx_fixture.h"
#include "graphics/font_table.h"
#include "graphics/text_draw.h"
#include "graphics/texture_table.h"

namespace {

// The lines of a split as ASCII texts ("\n" kept as it is in a line).
std::vector<std::string> Split(const CFontQX& font, const char* text, int32_t width) {
  TextLines lines;
  GR_Text_Split(&font, text, width, &lines);
  std::vector<std::string> out;
  for (int32_t i = 0; i < lines.Count(); ++i) {
    std::string s;
    for (const uint16_t* p = lines.Line(i); *p != 0; ++p) s += static_cast<char>(*p);
    out.push_back(s);
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(TextSplit, LinesBreakAndWrapAsLaidOut) {
  // Letters advance 10, the space 5, the line feed 4.
  std::unique_ptr<CFontQX> font(MakeTableFont());
  struct Case {
    const char* text;
    int32_t width;
    Lines lines;
  };
  const Case cases[] = {
      // Without a width, carriage returns and line feeds end lines; CR LF leaves an empty line.
      {"a\r\nb", -1, {"a", "", "b"}},
      {"ab\ncd\n", -1, {"ab", "cd"}},
      {"", -1, {}},
      // With a width, a line feed is measured and kept like any character; a carriage return
      // still ends the line.
      {"a\nb", 1000, {"a\nb"}},
      {"aa\rbb", 1000, {"aa", "bb"}},
      // Wrapping at the last space that fits; a word longer than the line is kept whole.
      {"aa bbbbbbbb cc", 35, {"aa", "bbbbbbbb", "cc"}},
      {"aa bb cc", 55, {"aa bb", "cc"}},
      {"aa bbb", 25, {"aa", "bbb"}},
      // Exactly the width: the line holds.
      {"aa bb", 45, {"aa bb"}},
      // Two spaces after a wrapped word: the first ends the line, the next line keeps the other.
      {"aa  bb", 25, {"aa", " bb"}},
      // Leading spaces stay at the start of their line but are not measured.
      {"   aaa", 30, {"   aaa"}},
      // A width below the first character's advance lays out nothing from there on.
      {"abc", 5, {}},
      {"a", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(*font, c.text, c.width), c.lines) << "\"" << c.text << "\" / " << c.width;
  TextLines none;
  GR_Text_Split(font.get(), nullptr, -1, &none);
  EXPECT_EQ(none.Count(), 0);
}

TEST(TextSplit, CodePointsBeyondSixteenBitsBecomeTheReplacementCharacter) {
  std::vector<uint16_t> codes;
  GR_Text_Decode("a\xF0\x9F\x98\x80\xE2\x82\xAC", &codes);
  EXPECT_EQ(codes, (std::vector<uint16_t>{'a', 0xFFFD, 0x20AC}));
}

// Measuring with the default font (the debug-font glyphs: advances are the glyph widths).
int Advance(char c) { return kDebugGlyphs[c - kDebugGlyphFirst].w; }

TEST(TextMeasure, WidthsAndHeightsOfTheDefaultFont) {
  GR_Text_Set_Font(-1);
  int lineHeight = 0;
  for (const DebugGlyph& g : kDebugGlyphs) lineHeight = std::max<int>(lineHeight, g.h);
  ASSERT_EQ(GR_Text_DefaultFont()->GetLineHeight(), lineHeight);
  struct Case {
    const char* text;
    int32_t separation, width;
    int32_t w, h;
  };
  const int A = Advance('A'), B = Advance('B'), sp = Advance(' ');
  const Case cases[] = {
      {"", -1, -1, 0, 0},
      {"A", -1, -1, A, lineHeight},
      {"AB", -1, -1, A + B, lineHeight},
      {"AB\nA", -1, -1, A + B, 2 * lineHeight},
      {"A\r\nB", -1, -1, std::max(A, B), 3 * lineHeight},
      {"A\nB", 20, -1, std::max(A, B), lineHeight + 20},
      {"AB A", -1, A + B + 1, A + B, 2 * lineHeight},
      {"AB A", 3, A + B + sp + A, A + B + sp + A, lineHeight},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GR_Text_Width(c.text, c.separation, c.width), c.w) << c.text;
    EXPECT_EQ(GR_Text_Height(c.text, c.separation, c.width), c.h) << c.text;
  }
  EXPECT_EQ(GR_Text_Width(nullptr, -1, -1), 0);
}

TEST(TextState, AlignmentsAndFontFallBackOnBadValues) {
  FreeType_Init();
  GR_Text_Set_HAlign(2);
  EXPECT_EQ(GR_Text_Get_HAlign(), 2);
  GR_Text_Set_HAlign(3);
  EXPECT_EQ(GR_Text_Get_HAlign(), 0);
  GR_Text_Set_VAlign(-1);
  EXPECT_EQ(GR_Text_Get_VAlign(), 0);
  GR_Text_Set_Font(4);  // no such font
  EXPECT_EQ(GR_Text_Get_Font(), -1);
  EXPECT_EQ(GR_Text_Font(), GR_Text_DefaultFont());
}

// Drawing: the quads of each line on the recording device.
class TextDrawTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    FreeType_Init();
    FontSpec f;
    // 'a' 7 wide, 'b' 4 wide, both 8 high; the line step is 8.
    f.glyphs = {{'a', 0, 0, 7, 8, 7, 0}, {'b', 8, 0, 4, 8, 4, 0}, {' ', 0, 0, 0, 8, 3, 0}};
    image = BuildFontImage({f});
    ASSERT_TRUE(Font_Load(image.Chunk()));
    ASSERT_TRUE(TPAG_Load(image.TpagChunk()));
    Font_Data(0)->PageEntry()->texture = static_cast<int16_t>(GR_Texture_CreateEmpty(64, 16, false));
    GR_Text_Set_Font(0);
  }
  void TearDown() override {
    GR_Text_Set_HAlign(0);
    GR_Text_Set_VAlign(0);
    GR_Text_Set_Font(-1);
    Font_FreeAll();
    GR_TPE_Clear();
    GR_Texture_FreeAll();
    RecordingFixture::TearDown();
  }
  // The top-left corner (first vertex) of every glyph quad drawn.
  std::vector<std::pair<float, float>> Corners() {
    GR_D3D_Flush_Batch();
    std::vector<std::pair<float, float>> out;
    for (size_t i = 0; i < device->drawnVertices.size(); ++i) {
      std::vector<VertexPCT> v = Drawn(i);
      for (size_t k = 0; k + 5 < v.size(); k += 6) out.emplace_back(v[k].x, v[k].y);
    }
    return out;
  }
  FontImage image;
};

TEST_F(TextDrawTest, HorizontalAlignmentOffsetsEachLineByItsWidth) {
  struct Case {
    int32_t halign;
    float firstX;
  };
  // A line 7 wide ("a") centred moves left by 3; right-aligned by 7. Quads grow by the edge 0.5.
  for (Case c : {Case{0, 9.5f}, Case{1, 6.5f}, Case{2, 2.5f}}) {
    device->drawnVertices.clear();
    GR_Text_Set_HAlign(c.halign);
    GR_Text_Draw(10, 20, "a", -1, -1);
    auto corners = Corners();
    ASSERT_EQ(corners.size(), 1u) << c.halign;
    EXPECT_EQ(corners[0].first, c.firstX) << c.halign;
    EXPECT_EQ(corners[0].second, 19.5f) << c.halign;
  }
}

TEST_F(TextDrawTest, VerticalAlignmentMovesTheBlockUp) {
  struct Case {
    int32_t valign;
    float firstY, secondY;
  };
  // Two lines of step 8: middle moves the block up by 8, bottom by 16.
  for (Case c : {Case{0, 19.5f, 27.5f}, Case{1, 11.5f, 19.5f}, Case{2, 3.5f, 11.5f}}) {
    device->drawnVertices.clear();
    GR_Text_Set_VAlign(c.valign);
    GR_Text_Draw(10, 20, "a\nb", -1, -1);
    auto corners = Corners();
    ASSERT_EQ(corners.size(), 2u) << c.valign;
    EXPECT_EQ(corners[0].second, c.firstY) << c.valign;
    EXPECT_EQ(corners[1].second, c.secondY) << c.valign;
  }
}

TEST_F(TextDrawTest, EmptyLinesDrawNothingButTakeTheirStep) {
  GR_Text_Draw(0, 0, "a\r\nb", 10, -1);
  auto corners = Corners();
  ASSERT_EQ(corners.size(), 2u);
  EXPECT_EQ(corners[1].second, 19.5f);  // the third line, two steps of 10 down
}

TEST_F(TextDrawTest, ADeletedFontIsNoticedAtTheNextDraw) {
  ASSERT_TRUE(Font_Delete(0));
  EXPECT_EQ(GR_Text_Font(), GR_Text_DefaultFont());
  EXPECT_EQ(GR_Text_Width("A", -1, -1), Advance('A'));
}

}  // namespace
