// The text built-ins: font and alignment choice, measuring, the draw_text family (plain, ext,
// transformed, four colours and their combinations), and the texture access of fonts.
#include <cstdio>
#include <string>

#include "graphics/font.h"
#include "graphics/font_table.h"
#include "graphics/graphics_builtins.h"
#include "graphics/text_draw.h"

using namespace builtin_args;

namespace {

// The text a draw_text form draws: a string as it is; a number narrowed to float, printed as a
// whole number when it is one, else with two decimals.
std::string ValueText(int argc, const RValue* arg, int i) {
  // The index is checked against argc before the argument is touched. Strings skip the number
  // formatting altogether.
  if (i < argc && IsString(arg[i])) return Text(arg[i]);
  // Narrowing comes before the whole-number test, so 16777217 draws as 16777216, the nearest
  // float.
  float f = Float(argc, arg, i);
  // The conversion helper keeps NaN and values past the 32-bit range defined (they print with
  // decimals, as they are not whole numbers of that range).
  int32_t whole = Real_RoundToInt32(static_cast<double>(f));
  // Ample for either form: the largest float has 39 digits before the point.
  char text[1024];
  // Compared as doubles, which hold each 32-bit integer exactly; as a float, 2147483647 would
  // round to 2147483648 and could match wrongly. So 3.0 gives "3", 2.5 gives "2.50" and 1e10,
  // outside the integer range, gives "10000000000.00".
  if (static_cast<double>(f) == static_cast<double>(whole)) std::snprintf(text, sizeof text, "%d", whole);
  else std::snprintf(text, sizeof text, "%.2f", static_cast<double>(f));
  return text;
}

uint32_t Colour(int argc, const RValue* arg, int i) { return static_cast<uint32_t>(Nearest(argc, arg, i)); }

// An index without a font is accepted: GR_Text_Set_Font then stores -1 and drawing uses the
// default font.
BUILTIN(draw_set_font) {
  SetReal(Result, 0);
  GR_Text_Set_Font(Nearest32(argc, arg, 0));
}
// Values other than 0, 1 and 2 select 0; the vertical form follows the same rule.
BUILTIN(draw_set_halign) {
  SetReal(Result, 0);
  GR_Text_Set_HAlign(Nearest32(argc, arg, 0));
}
BUILTIN(draw_set_valign) {
  SetReal(Result, 0);
  GR_Text_Set_VAlign(Nearest32(argc, arg, 0));
}

// The measuring forms take a string argument as it is; any other value measures as empty text.
BUILTIN(string_width) { SetReal(Result, GR_Text_Width(argc > 0 ? Text(arg[0]) : "", -1, -1)); }
// The two -1 values stand for the font's own line height and no width limit. Empty text has no
// lines, so it measures 0 high, not one line.
BUILTIN(string_height) { SetReal(Result, GR_Text_Height(argc > 0 ? Text(arg[0]) : "", -1, -1)); }
BUILTIN(string_width_ext) {
  SetReal(Result, GR_Text_Width(argc > 0 ? Text(arg[0]) : "", Nearest32(argc, arg, 1), Nearest32(argc, arg, 2)));
}
BUILTIN(string_height_ext) {
  SetReal(Result, GR_Text_Height(argc > 0 ? Text(arg[0]) : "", Nearest32(argc, arg, 1), Nearest32(argc, arg, 2)));
}

// Short forms that need argc and arg in scope, as they are inside a BUILTIN body; they are
// undefined again after the last drawing form.
#define F(i) Float(argc, arg, i)
#define C(i) Colour(argc, arg, i)

BUILTIN(draw_text) {
  SetReal(Result, 0);
  // The temporary string lives until the whole call has returned, so passing its c_str() is valid;
  // keeping the pointer any longer would not be.
  GR_Text_Draw(F(0), F(1), ValueText(argc, arg, 2).c_str(), -1, -1);
}
BUILTIN(draw_text_ext) {
  SetReal(Result, 0);
  GR_Text_Draw(F(0), F(1), ValueText(argc, arg, 2).c_str(), Nearest32(argc, arg, 3), Nearest32(argc, arg, 4));
}
BUILTIN(draw_text_transformed) {
  SetReal(Result, 0);
  // Arguments 3 to 5 are the x scale, y scale and angle. In the ext form, separation and width
  // come first and push these to 5 to 7.
  GR_Text_Draw_Transformed(F(0), F(1), ValueText(argc, arg, 2).c_str(), -1, -1, F(3), F(4), F(5));
}
BUILTIN(draw_text_ext_transformed) {
  SetReal(Result, 0);
  GR_Text_Draw_Transformed(F(0), F(1), ValueText(argc, arg, 2).c_str(), Nearest32(argc, arg, 3),
                           Nearest32(argc, arg, 4), F(5), F(6), F(7));
}
BUILTIN(draw_text_colour) {
  SetReal(Result, 0);
  // The alpha comes from the last argument here, whereas the forms without colours use the current
  // draw alpha.
  GR_Text_Draw_Colour(F(0), F(1), ValueText(argc, arg, 2).c_str(), -1, -1, C(3), C(4), C(5), C(6), F(7));
}
BUILTIN(draw_text_ext_colour) {
  SetReal(Result, 0);
  GR_Text_Draw_Colour(F(0), F(1), ValueText(argc, arg, 2).c_str(), Nearest(argc, arg, 3), Nearest(argc, arg, 4), C(5),
                      C(6), C(7), C(8), F(9));
}
BUILTIN(draw_text_transformed_colour) {
  SetReal(Result, 0);
  GR_Text_Draw_Colour_Transformed(F(0), F(1), ValueText(argc, arg, 2).c_str(), -1, -1, F(3), F(4), F(5), C(6), C(7),
                                  C(8), C(9), F(10));
}
BUILTIN(draw_text_ext_transformed_colour) {
  SetReal(Result, 0);
  // The longest form: separation and width at 3 and 4, scales and angle at 5 to 7, colours at 8 to
  // 11, alpha at 12.
  GR_Text_Draw_Colour_Transformed(F(0), F(1), ValueText(argc, arg, 2).c_str(), Nearest(argc, arg, 3),
                                  Nearest(argc, arg, 4), F(5), F(6), F(7), C(8), C(9), C(10), C(11), F(12));
}

#undef F
#undef C

constexpr const char* kMissingFontTexture = "trying to get texture from non-existing font";

BUILTIN(font_get_texture) {
  // The 0 remains as the result when the font is missing and the report has been made.
  SetReal(Result, 0);
  CFontQX* f = Font_Data(Nearest(argc, arg, 0));
  if (f == nullptr) {
    Builtin_ReportRuntime(kMissingFontTexture, false);
    return;
  }
  SetReal(Result, f->GetTexture());
}

BUILTIN(font_get_uvs) {
  SetReal(Result, 0);
  CFontQX* f = Font_Data(Nearest(argc, arg, 0));
  if (f == nullptr) {
    Builtin_ReportRuntime(kMissingFontTexture, false);
    return;
  }
  Texture_SetUVs(Result, f->PageEntry());
}

// Each count is one more than the highest argument index its function reads, so the two must
// change together: draw_text_colour reads up to F(7) and is listed with 8. The color and colour
// spellings share one function.
const BuiltinSpec kTextBuiltins[] = {
    {"draw_set_font", F_draw_set_font, 1},
    {"draw_set_halign", F_draw_set_halign, 1},
    {"draw_set_valign", F_draw_set_valign, 1},
    {"string_width", F_string_width, 1},
    {"string_height", F_string_height, 1},
    {"string_width_ext", F_string_width_ext, 3},
    {"string_height_ext", F_string_height_ext, 3},
    {"draw_text", F_draw_text, 3},
    {"draw_text_ext", F_draw_text_ext, 5},
    {"draw_text_transformed", F_draw_text_transformed, 6},
    {"draw_text_ext_transformed", F_draw_text_ext_transformed, 8},
    {"draw_text_color", F_draw_text_colour, 8},
    {"draw_text_colour", F_draw_text_colour, 8},
    {"draw_text_ext_color", F_draw_text_ext_colour, 10},
    {"draw_text_ext_colour", F_draw_text_ext_colour, 10},
    {"draw_text_transformed_color", F_draw_text_transformed_colour, 11},
    {"draw_text_transformed_colour", F_draw_text_transformed_colour, 11},
    {"draw_text_ext_transformed_color", F_draw_text_ext_transformed_colour, 13},
    {"draw_text_ext_transformed_colour", F_draw_text_ext_transformed_colour, 13},
    {"font_get_texture", F_font_get_texture, 1},
    {"font_get_uvs", F_font_get_uvs, 1},
};

}  // namespace

void Text_Register() { Function_AddAll(kTextBuiltins); }
