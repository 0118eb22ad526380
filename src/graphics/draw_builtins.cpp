// The draw-state built-ins (colour, alpha, blend modes, alpha test, clears), the colour value
// helpers and the 2-D primitive built-ins.
#include <cmath>

#include "graphics/colour.h"
#include "graphics/graphics_builtins.h"
#include "graphics/graphics_core.h"
#include "graphics/primitives_2d.h"
#include "graphics/render_state_block.h"
#include "graphics/window_mapping.h"

using namespace builtin_args;

namespace {

// Keeps the bit pattern, so a negative number wraps: -1 becomes 0xFFFFFFFF.
uint32_t U32(int32_t v) { return static_cast<uint32_t>(v); }
uint32_t C32(int argc, RValue* arg, int i) { return U32(Nearest32(argc, arg, i)); }

// The pattern for built-ins with nothing to return: the result is set to 0 first, then the
// arguments are converted and handed to the graphics call. The table at the end refers to each
// function by its name with F_ in front.
BUILTIN(draw_set_colour) {
  SetReal(Result, 0);
  GR_Draw_SetColour(U32(Nearest(argc, arg, 0)));
}
BUILTIN(draw_set_alpha) {
  SetReal(Result, 0);
  GR_Draw_SetAlpha(Float(argc, arg, 0));
}
// Only the low 24 bits reach the script, so a stored 0xFF0000FF reads back as 255.
BUILTIN(draw_get_colour) { SetReal(Result, GR_Draw_GetColour() & 0xFFFFFF); }
BUILTIN(draw_get_alpha) { SetReal(Result, GR_Draw_GetAlpha()); }

BUILTIN(make_colour_rgb) {
  // Fractions are cut towards zero here (2.9 gives 2, -2.9 gives -2), unlike the HSV version
  // below, which goes through Nearest.
  double r = std::trunc(Real(argc, arg, 0)), g = std::trunc(Real(argc, arg, 1)), b = std::trunc(Real(argc, arg, 2));
  // Red is the lowest byte, then green, then blue: 255, 128, 0 gives 128 * 256 + 255 = 33023.
  // Components are neither clamped nor masked, so a red of 256 carries over and equals a green of
  // 1. The sum is made in 64 bits because a large blue would overflow a 32-bit int.
  int64_t v = static_cast<int64_t>(Real_ToInt32(b)) * 65536 + static_cast<int64_t>(Real_ToInt32(g)) * 256 +
              Real_ToInt32(r);
  // Keeps the low 32 bits and reads them as signed: a blue of 32768 alone makes 2147483648, which
  // the script receives as -2147483648.
  SetReal(Result, static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v))));
}

BUILTIN(make_colour_hsv) {
  // Each component keeps only its low byte, so 256 wraps to 0 instead of stopping at 255.
  ColourTriple hsv{static_cast<uint8_t>(Nearest(argc, arg, 0) & 0xFF), static_cast<uint8_t>(Nearest(argc, arg, 1) & 0xFF),
                   static_cast<uint8_t>(Nearest(argc, arg, 2) & 0xFF)};
  SetReal(Result, Color_HSVToRGB(hsv));
}

// This and the next two undo make_colour_rgb by integer division and remainder: 33023 gives red
// 33023 % 256 = 255, green 33023 / 256 = 128, and blue 33023 / 65536 = 0.
BUILTIN(colour_get_red) { SetReal(Result, Nearest(argc, arg, 0) % 256); }
BUILTIN(colour_get_green) { SetReal(Result, (Nearest(argc, arg, 0) / 256) % 256); }
BUILTIN(colour_get_blue) { SetReal(Result, (Nearest(argc, arg, 0) / 65536) % 256); }
// Hue, saturation and value each depend on all three colour components, so these getters convert
// the whole colour and pick one part of the result, where the getters above only cut out a byte.
BUILTIN(colour_get_hue) { SetReal(Result, Color_RGBToHSV(U32(Nearest(argc, arg, 0))).b0); }
BUILTIN(colour_get_saturation) { SetReal(Result, Color_RGBToHSV(U32(Nearest(argc, arg, 0))).b1); }
BUILTIN(colour_get_value) { SetReal(Result, Color_RGBToHSV(U32(Nearest(argc, arg, 0))).b2); }
BUILTIN(merge_colour) { SetReal(Result, Color_Merge(C32(argc, arg, 0), C32(argc, arg, 1), Float(argc, arg, 2))); }

BUILTIN(draw_set_blend_mode) {
  SetReal(Result, 0);
  GR_Set_Blend_Mode(Nearest32(argc, arg, 0));
}
BUILTIN(draw_set_blend_mode_ext) {
  SetReal(Result, 0);
  GR_Set_Blend_Mode_Ext(C32(argc, arg, 0), C32(argc, arg, 1));
}
BUILTIN(draw_set_color_write_enable) {
  SetReal(Result, 0);
  // The four switches are given in the order the script passes them. A number counts as on only
  // above 0.5, so exactly 0.5 and negative numbers are off; the alpha test switch below follows
  // the same rule.
  GR_Set_Colour_Write(Real(argc, arg, 0) > 0.5, Real(argc, arg, 1) > 0.5, Real(argc, arg, 2) > 0.5,
                      Real(argc, arg, 3) > 0.5);
}
BUILTIN(draw_set_alpha_test) {
  SetReal(Result, 0);
  GR_Set_Alpha_Test(Real(argc, arg, 0) > 0.5);
}
BUILTIN(draw_get_alpha_test) { SetReal(Result, GR_Get_Alpha_Test() ? 1 : 0); }
BUILTIN(draw_set_alpha_test_ref_value) {
  SetReal(Result, 0);
  GR_Set_Alpha_Test_Ref(U32(Nearest(argc, arg, 0)));
}
BUILTIN(draw_get_alpha_test_ref_value) { SetReal(Result, GR_Get_Alpha_Test_Ref()); }
BUILTIN(draw_clear) {
  SetReal(Result, 0);
  // Anything the script put in the top byte is discarded and replaced by full alpha: colour 255
  // clears with 0xFF0000FF. draw_clear_alpha instead hands over the colour as converted, with the
  // alpha as a separate argument.
  GR_Draw_Clear((C32(argc, arg, 0) & 0xFFFFFF) | 0xFF000000u);
}
BUILTIN(draw_clear_alpha) {
  SetReal(Result, 0);
  GR_Draw_Clear_Alpha(C32(argc, arg, 0), Float(argc, arg, 1));
}

// ---- primitives ----
#define F(i) Float(argc, arg, i)
// Like its neighbours, this shorthand uses argc and arg by name, so it works only inside a BUILTIN
// body. Being function-like, these macros expand only before an opening parenthesis, which leaves
// names such as F_draw_point alone.
#define C(i) C32(argc, arg, i)
#define B(i) Bool(argc, arg, i)
// Makes a whole built-in from one graphics call. The call text is pasted into the body, so the
// shorthands in it are evaluated there, after the result has been set to 0.
#define PRIMITIVE(name, call) \
  BUILTIN(name) {             \
    SetReal(Result, 0);       \
    call;                     \
  }

// The index in each shorthand is the script's argument position, so changing a call also means
// checking the argument count in the table below: draw_healthbar reads up to index 10 and is
// listed with 11. Some values do not come from the script: the rounded rectangles pass a fixed 10,
// 10, the health bar's middle colour is an even merge of arguments 6 and 7, and
// draw_primitive_begin passes -1 where the textured form passes its second argument.
PRIMITIVE(draw_point, GR_Draw_Point(F(0), F(1)))
PRIMITIVE(draw_line, GR_Draw_Line(F(0), F(1), F(2), F(3)))
PRIMITIVE(draw_line_width, GR_Draw_Line_Width(F(0), F(1), F(2), F(3), F(4)))
PRIMITIVE(draw_rectangle, GR_Draw_Rectangle(F(0), F(1), F(2), F(3), B(4)))
PRIMITIVE(draw_roundrect, GR_Draw_RoundRect(F(0), F(1), F(2), F(3), 10, 10, B(4)))
PRIMITIVE(draw_triangle, GR_Draw_Triangle(F(0), F(1), F(2), F(3), F(4), F(5), B(6)))
PRIMITIVE(draw_circle, GR_Draw_Circle(F(0), F(1), F(2), B(3)))
PRIMITIVE(draw_ellipse, GR_Draw_Ellipse(F(0), F(1), F(2), F(3), B(4)))
PRIMITIVE(draw_arrow, GR_Draw_Arrow(F(0), F(1), F(2), F(3), F(4)))
PRIMITIVE(draw_button, GR_Draw_Button(F(0), F(1), F(2), F(3), B(4)))
PRIMITIVE(draw_healthbar, GR_Draw_Healthbar(F(0), F(1), F(2), F(3), F(4), C(5), C(6), Color_Merge(C(6), C(7), 0.5f),
                                            C(7), Nearest32(argc, arg, 8), B(9), B(10)))
PRIMITIVE(draw_point_colour, GR_Draw_Point_Colour(F(0), F(1), C(2)))
PRIMITIVE(draw_line_colour, GR_Draw_Line_Colour(F(0), F(1), F(2), F(3), C(4), C(5)))
PRIMITIVE(draw_line_width_colour, GR_Draw_Line_Width_Colour(F(0), F(1), F(2), F(3), F(4), C(5), C(6)))
PRIMITIVE(draw_rectangle_colour, GR_Draw_Rectangle_Colour(F(0), F(1), F(2), F(3), C(4), C(5), C(6), C(7), B(8)))
PRIMITIVE(draw_roundrect_colour, GR_Draw_RoundRect_Colour(F(0), F(1), F(2), F(3), 10, 10, C(4), C(5), B(6)))
PRIMITIVE(draw_triangle_colour,
          GR_Draw_Triangle_Colour(F(0), F(1), F(2), F(3), F(4), F(5), C(6), C(7), C(8), B(9)))
PRIMITIVE(draw_circle_colour, GR_Draw_Circle_Colour(F(0), F(1), F(2), C(3), C(4), B(5)))
PRIMITIVE(draw_ellipse_colour, GR_Draw_Ellipse_Colour(F(0), F(1), F(2), F(3), C(4), C(5), B(6)))
PRIMITIVE(draw_set_circle_precision, GR_Draw_Set_Circle_Precision(Nearest32(argc, arg, 0)))
PRIMITIVE(draw_primitive_begin, GR_Draw_Primitive_Begin(Nearest32(argc, arg, 0), -1))
PRIMITIVE(draw_primitive_begin_texture, GR_Draw_Primitive_Begin(Nearest(argc, arg, 0), Nearest(argc, arg, 1)))
PRIMITIVE(draw_primitive_end, GR_Draw_Primitive_End())
PRIMITIVE(draw_vertex, GR_Draw_Primitive_Vertex(F(0), F(1)))
PRIMITIVE(draw_vertex_colour, GR_Draw_Primitive_Vertex_Colour(F(0), F(1), C(2), F(3)))
PRIMITIVE(draw_vertex_texture, GR_Draw_Primitive_Vertex_Texture(F(0), F(1), F(2), F(3)))
PRIMITIVE(draw_vertex_texture_color, GR_Draw_Primitive_Vertex_Texture_Colour(F(0), F(1), F(2), F(3), C(4), F(5)))

const BuiltinSpec kDrawStateBuiltins[] = {
    {"draw_set_color", F_draw_set_colour, 1},
    {"draw_set_colour", F_draw_set_colour, 1},
    {"draw_set_alpha", F_draw_set_alpha, 1},
    {"draw_get_color", F_draw_get_colour, 0},
    {"draw_get_colour", F_draw_get_colour, 0},
    {"draw_get_alpha", F_draw_get_alpha, 0},
    {"make_color", F_make_colour_rgb, 3},
    {"make_colour", F_make_colour_rgb, 3},
    {"make_color_rgb", F_make_colour_rgb, 3},
    {"make_colour_rgb", F_make_colour_rgb, 3},
    {"make_color_hsv", F_make_colour_hsv, 3},
    {"make_colour_hsv", F_make_colour_hsv, 3},
    {"color_get_red", F_colour_get_red, 1},
    {"colour_get_red", F_colour_get_red, 1},
    {"color_get_green", F_colour_get_green, 1},
    {"colour_get_green", F_colour_get_green, 1},
    {"color_get_blue", F_colour_get_blue, 1},
    {"colour_get_blue", F_colour_get_blue, 1},
    {"color_get_hue", F_colour_get_hue, 1},
    {"colour_get_hue", F_colour_get_hue, 1},
    {"color_get_saturation", F_colour_get_saturation, 1},
    {"colour_get_saturation", F_colour_get_saturation, 1},
    {"color_get_value", F_colour_get_value, 1},
    {"colour_get_value", F_colour_get_value, 1},
    {"merge_color", F_merge_colour, 3},
    {"merge_colour", F_merge_colour, 3},
    {"draw_set_blend_mode", F_draw_set_blend_mode, 1},
    {"draw_set_blend_mode_ext", F_draw_set_blend_mode_ext, 2},
    {"draw_set_color_write_enable", F_draw_set_color_write_enable, 4},
    {"draw_set_alpha_test", F_draw_set_alpha_test, 1},
    {"draw_get_alpha_test", F_draw_get_alpha_test, 0},
    {"draw_set_alpha_test_ref_value", F_draw_set_alpha_test_ref_value, 1},
    {"draw_get_alpha_test_ref_value", F_draw_get_alpha_test_ref_value, 0},
    {"draw_clear", F_draw_clear, 1},
    {"draw_clear_alpha", F_draw_clear_alpha, 2},
    {"draw_point", F_draw_point, 2},
    {"draw_line", F_draw_line, 4},
    {"draw_line_width", F_draw_line_width, 5},
    {"draw_rectangle", F_draw_rectangle, 5},
    {"draw_roundrect", F_draw_roundrect, 5},
    {"draw_triangle", F_draw_triangle, 7},
    {"draw_circle", F_draw_circle, 4},
    {"draw_ellipse", F_draw_ellipse, 5},
    {"draw_arrow", F_draw_arrow, 5},
    {"draw_button", F_draw_button, 5},
    {"draw_healthbar", F_draw_healthbar, 11},
    {"draw_point_color", F_draw_point_colour, 3},
    {"draw_point_colour", F_draw_point_colour, 3},
    {"draw_line_color", F_draw_line_colour, 6},
    {"draw_line_colour", F_draw_line_colour, 6},
    {"draw_line_width_color", F_draw_line_width_colour, 7},
    {"draw_line_width_colour", F_draw_line_width_colour, 7},
    {"draw_rectangle_color", F_draw_rectangle_colour, 9},
    {"draw_rectangle_colour", F_draw_rectangle_colour, 9},
    {"draw_roundrect_color", F_draw_roundrect_colour, 7},
    {"draw_roundrect_colour", F_draw_roundrect_colour, 7},
    {"draw_triangle_color", F_draw_triangle_colour, 10},
    {"draw_triangle_colour", F_draw_triangle_colour, 10},
    {"draw_circle_color", F_draw_circle_colour, 6},
    {"draw_circle_colour", F_draw_circle_colour, 6},
    {"draw_ellipse_color", F_draw_ellipse_colour, 7},
    {"draw_ellipse_colour", F_draw_ellipse_colour, 7},
    {"draw_set_circle_precision", F_draw_set_circle_precision, 1},
    {"draw_primitive_begin", F_draw_primitive_begin, 1},
    {"draw_primitive_begin_texture", F_draw_primitive_begin_texture, 2},
    {"draw_primitive_end", F_draw_primitive_end, 0},
    {"draw_vertex", F_draw_vertex, 2},
    {"draw_vertex_color", F_draw_vertex_colour, 4},
    {"draw_vertex_colour", F_draw_vertex_colour, 4},
    {"draw_vertex_texture", F_draw_vertex_texture, 4},
    {"draw_vertex_texture_color", F_draw_vertex_texture_color, 6},
};

}  // namespace

// Hands the whole table over in one call, so a new built-in here needs only a table row to be
// registered. Where a name has both the color and the colour spelling, both rows point to the same
// function, and make_color and make_colour are further names for the RGB version.
// draw_set_color_write_enable and draw_vertex_texture_color are listed in the one spelling only.
void GfxDraw_RegisterState() { Function_AddAll(kDrawStateBuiltins); }
