// The text and font built-ins through the function table: the texts their failures report, the
// numbers they answer for missing fonts, the value-to-text rule of draw_text (what a number
// draws is what its text draws), and measuring that takes only strings.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gfx_builtins_fixture.h"
#include "graphics/embedded_images.h"
#include "graphics/font_table.h"
#include "graphics/font.h"
#include "graphics/text_draw.h"
#include "support/builtin_call.h"
#include "support/test_values.h"

namespace {

using testvalues::BorrowedText;
using testvalues::Real;

// Calls built-ins by name and checks the returned number, the returned text or the vertices that
// reach the recording device. The tests share the global font table and the default font, so setup
// and teardown reset both. That is why a test can count on id 0 for its first font and on ids such
// as 3 being missing.
class TextBuiltinsTest : public GfxBuiltinsFixture {
 protected:
  void SetUp() override {
    GfxBuiltinsFixture::SetUp();
    FreeType_Init();
    GR_Text_FreeDefaultFont();  // made again over this test's device
    // With -1 no table font is selected, so text is measured and drawn with the default font,
    // whose glyph widths the tests read from kDebugGlyphs.
    GR_Text_Set_Font(-1);
  }
  void TearDown() override {
    // Fonts are released before the base fixture's teardown, the reverse of the order in SetUp.
    Font_FreeAll();
    GR_Text_FreeDefaultFont();
    GfxBuiltinsFixture::TearDown();
  }
  // The caller owns the result. Numbers can be read straight from val, but a text result has to be
  // freed, which TextOf does.
  RValue CallWith(const char* name, std::vector<RValue> args) {
    RValue result{};
    testvalues::CallBuiltin(result, 0, name, args);
    return result;
  }
  // The text result of a call (the value released).
  std::string TextOf(const char* name, std::vector<RValue> args) {
    RValue r = CallWith(name, std::move(args));
    // The text is copied out before the value that holds it is freed.
    std::string text = testvalues::ResultText(r);
    RValue_Free(&r);
    return text;
  }
  // The vertices draw_text leaves for one argument.
  std::vector<float> Drawn(RValue text) {
    device->drawnVertices.clear();
    CallWith("draw_text", {Real(0), Real(0), text});
    // Drawing is batched, so without the flush the vertices might not have reached the device yet.
    GR_D3D_Flush_Batch();
    std::vector<float> out;
    for (size_t i = 0; i < device->drawnVertices.size(); ++i)
      for (const VertexPCT& v : RecordingFixture::Drawn(i)) out.insert(out.end(), {v.x, v.y, v.u, v.v});
    // Only position and texture coordinates are kept, so two equal lists mean the same glyphs in
    // the same places.
    return out;
  }
};

TEST_F(TextBuiltinsTest, FailuresReportTheirTexts) {
  // Each row gives the built-in, its arguments, the message expected (nullptr where there is none)
  // and the number answered.
  ExpectFailures({
      {"font_get_texture", {3}, "trying to get texture from non-existing font", 0},
      {"font_get_uvs", {3}, "trying to get texture from non-existing font", 0},
      {"font_delete", {3}, "Trying to delete non-existing font.", 0},
      {"font_replace", {3, 0, 12, 0, 0, 32, 127}, "Trying to replace non-existing font.", 0},
      {"font_add_sprite", {9, 32, 0, 0}, "Trying to create font from non-existing sprite.", 0},
      {"font_add_sprite_ext", {9, 0, 0, 0}, "Trying to create font from non-existing sprite.", 0},
      {"font_replace_sprite", {3, 9, 32, 0, 0}, "Trying to replace non-existing font.", 0},
      {"font_get_size", {3}, nullptr, -1},
      {"font_get_bold", {3}, nullptr, -1},
      {"font_get_first", {3}, nullptr, -1},
      {"font_exists", {3}, nullptr, 0},
      {"font_set_cache_size", {0, 100}, nullptr, 0},
  });
  EXPECT_EQ(TextOf("font_get_fontname", {Real(3)}), "");
  EXPECT_EQ(TextOf("font_get_name", {Real(3)}), "<undefined>");
  // A font there, a sprite not: the second message.
  Font_Add("missing.ttf", 12, false, false, 32, 127);
  // The font is checked before the sprite: with both missing, the table above expects the font
  // message, so the sprite message needs font 0 to exist.
  ExpectFailures({{"font_replace_sprite", {0, 9, 32, 0, 0}, "Trying to replace font from non-existing sprite.", 0}});
}

TEST_F(TextBuiltinsTest, NumbersDrawAsTheirText) {
  struct Case {
    double value;
    const char* text;
  };
  // Values pass through single precision: 16777217 is 2^24 + 1, which a float rounds to 16777216,
  // and the float nearest 1e12 is 999999995904. Fractions get two decimals, and -0.001 keeps its
  // sign when rounded.
  const Case cases[] = {{3, "3"}, {2.5, "2.50"}, {1.0 / 3, "0.33"}, {16777217, "16777216"}, {-0.001, "-0.00"},
                        {-7, "-7"}, {1e12, "999999995904.00"}};
  for (const Case& c : cases) EXPECT_EQ(Drawn(Real(c.value)), Drawn(BorrowedText(c.text))) << c.text;
  // Values with no whole number of their own: printed as reals, nothing undefined.
  for (double v : {std::nan(""), std::numeric_limits<double>::infinity()}) EXPECT_FALSE(Drawn(Real(v)).empty());
}

// Unlike draw_text, measuring does not convert a number to text: it answers 0.
TEST_F(TextBuiltinsTest, MeasuringTakesStringsOnly) {
  EXPECT_EQ(CallWith("string_width", {Real(5)}).val, 0);
  EXPECT_EQ(CallWith("string_height", {Real(5)}).val, 0);
  EXPECT_EQ(CallWith("string_width", {BorrowedText("5")}).val, kDebugGlyphs['5' - kDebugGlyphFirst].w);
  const int five = kDebugGlyphs['5' - kDebugGlyphFirst].w;
  // A limit one pixel wider than a digit cannot hold "5 5", so it breaks at the space and the
  // widest line is a single digit.
  EXPECT_EQ(CallWith("string_width_ext", {BorrowedText("5 5"), Real(-1), Real(five + 1)}).val, five);
  // The separation replaces the line height between lines instead of adding to it: two lines give
  // 30 plus one line height.
  EXPECT_EQ(CallWith("string_height_ext", {BorrowedText("5 5"), Real(30), Real(five + 1)}).val,
            GR_Text_DefaultFont()->GetLineHeight() + 30);
}

TEST_F(TextBuiltinsTest, FontsAddedAtRunTimeAnswerTheirProperties) {
  // The arguments after the name are size, bold, italic, first and last. An italic of 0.4 counts
  // as false, and the range -5 to 300 is clamped to 0 to 255.
  RValue index = CallWith("font_add", {BorrowedText("missing.ttf"), Real(14), Real(1), Real(0.4), Real(-5), Real(300)});
  ASSERT_EQ(index.val, 0);
  EXPECT_EQ(CallWith("font_exists", {Real(0)}).val, 1);
  EXPECT_EQ(TextOf("font_get_name", {Real(0)}), "__newfont0");
  EXPECT_EQ(TextOf("font_get_fontname", {Real(0)}), "missing.ttf");
  EXPECT_EQ(CallWith("font_get_size", {Real(0)}).val, 14);
  EXPECT_EQ(CallWith("font_get_bold", {Real(0)}).val, 1);
  EXPECT_EQ(CallWith("font_get_italic", {Real(0)}).val, 0);
  EXPECT_EQ(CallWith("font_get_first", {Real(0)}).val, 0);
  EXPECT_EQ(CallWith("font_get_last", {Real(0)}).val, 255);
  EXPECT_EQ(CallWith("font_delete", {Real(0)}).val, 1);
  EXPECT_EQ(CallWith("font_exists", {Real(0)}).val, 0);
  // A deleted font's id is not handed out again: 0 stays vacant and the next font gets 1.
  EXPECT_EQ(CallWith("font_add", {BorrowedText("missing.ttf"), Real(14), Real(0), Real(0), Real(32), Real(127)}).val, 1);
}

}  // namespace
