// The surface built-ins that need no room: create, free, test and measure surfaces, direct
// drawing into them, draw them, save them as PNG files, read single pixels and copy between
// them; and shader_enable_corner_id. The world's surface family registers
// them with its tiled forms (graphics_builtins.h).
#include "graphics/batcher.h"
#include "graphics/graphics_builtins.h"
#include "graphics/graphics_core.h"
#include "graphics/image_decode.h"
#include "graphics/surface.h"
#include "graphics/texture_table.h"
#include "base/memory_manager.h"

using namespace builtin_args;

namespace {

// The stretched and part forms without a colour argument pass this colour and take their alpha
// from GR_Draw_GetAlpha; their _ext forms read both from the arguments.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr const char* kInvalidDimensions = "Invalid surface dimensions";
constexpr const char* kEmptyFileName = "Trying to save surface to empty image file name.";

// Turns an id into itself or, after one report, into -1. Callers either stop on a negative result
// or hand it to a getter that answers -1 for an invalid id, so a missing surface is reported once.
int32_t Existing(int32_t id) {
  if (GR_Surface_Exists(id)) return id;
  Builtin_ReportRuntime(kMissingSurface, false);
  return -1;
}

// The file name argument i: a non-empty string, else null after the report.
const char* FileName(int argc, const RValue* arg, int i) {
  const char* name = TextArg(argc, arg, i);
  // Null is tested before the first character is read. Both cases end in the same report and the
  // same null, so a caller needs a single test.
  if (name == nullptr || name[0] == '\0') {
    Builtin_ReportRuntime(kEmptyFileName, false);
    return nullptr;
  }
  return name;
}

// Reads the rectangle and writes it as a PNG file (nothing when the read fails).
void SaveRectangle(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The block belongs to this function from here on and is freed after the PNG is written. Its
  // size is exactly w x h, so the same w and h must go to all three calls.
  uint32_t* pixels = GR_Surface_Read(id, x, y, w, h);
  if (pixels == nullptr) return;
  // The read gives 0xAARRGGBB words; red and blue change places in the block itself before it is
  // written out, which is harmless because the block is a private copy.
  Image_SwapRB(pixels, w, h);
  GR_SavePNG(name, pixels, w, h);
  QX_FREE(pixels);
}

// The pixel at (x, y) as 0xAABBGGRR (red in the low byte, as script colours), 0 when unread.
uint32_t PixelAt(int32_t id, int32_t x, int32_t y) {
  uint32_t* p = GR_Surface_Read(id, x, y, 1, 1);
  if (p == nullptr) return 0;
  // The word is copied out first because the block is freed before the value is used.
  uint32_t v = p[0];
  QX_FREE(p);
  // Alpha and green stay in place while red and blue trade ends. For v = 0x80112233 the three
  // parts are 0x80002200, 0x00330000 and 0x00000011, together 0x80332211.
  return (v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF);
}

// A missing surface is reported and reads as 0, the same value as a clear black pixel or a failed
// read, so the number alone does not tell a script which case it met.
uint32_t PixelArg(int argc, RValue* arg) {
  int32_t id = Surface_FromArgs(argc, arg);
  return id < 0 ? 0 : PixelAt(id, Nearest32(argc, arg, 1), Nearest32(argc, arg, 2));
}

// Both surfaces of a copy: one report when either is missing.
bool BothExist(int32_t destination, int32_t source) {
  // Tests the ids directly instead of through Existing, which would report twice when both
  // surfaces are missing.
  if (GR_Surface_Exists(destination) && GR_Surface_Exists(source)) return true;
  Builtin_ReportRuntime(kMissingSurface, false);
  return false;
}

}  // namespace

// Defined outside the unnamed namespace, so that other source files can link to it. The surface id
// must be argument 0; the copy forms, which take two ids, use BothExist instead.
int32_t Surface_FromArgs(int argc, const RValue* arg) { return Existing(Nearest(argc, arg, 0)); }

BUILTIN(surface_create) {
  // Set first, so that the early return below leaves -1, the same answer GR_Surface_Create gives
  // on failure.
  SetReal(Result, -1);
  double w = Real(argc, arg, 0), h = Real(argc, arg, 1);
  // Written as a negated "greater than" so that NaN is refused too: NaN <= 0 would be false and
  // let it through. The test looks at the raw numbers; a fraction that converts to a side below 1
  // passes here and gets -1 from GR_Surface_Create.
  if (!(w > 0) || !(h > 0)) {
    Builtin_ReportRuntime(kInvalidDimensions, false);
    return;
  }
  SetReal(Result, GR_Surface_Create(Nearest(argc, arg, 0), Nearest(argc, arg, 1)));
}

// Asks the table directly, without Surface_FromArgs, because a missing surface is an ordinary
// answer here and must not raise a report.
BUILTIN(surface_exists) { SetReal(Result, GR_Surface_Exists(Nearest(argc, arg, 0)) ? 1 : 0); }

BUILTIN(surface_free) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id >= 0) GR_Surface_Free(id);
}

BUILTIN(surface_get_width) {
  int32_t id = Surface_FromArgs(argc, arg);
  // After a report the id is -1, for which the getter returns -1, so no separate test is needed.
  // The height and texture forms rely on the same rule.
  SetReal(Result, GR_Surface_Get_Width(id));
}

BUILTIN(surface_get_height) {
  int32_t id = Surface_FromArgs(argc, arg);
  SetReal(Result, GR_Surface_Get_Height(id));
}

BUILTIN(surface_get_texture) {
  int32_t id = Surface_FromArgs(argc, arg);
  SetReal(Result, GR_Surface_Get_Texture(id));
}

BUILTIN(surface_set_target) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  // The result is 1 only when the switch itself succeeded; a missing surface and a refused switch
  // both leave 0.
  if (id >= 0) SetReal(Result, GR_Surface_Set_Target_Simple(id) ? 1 : 0);
}

BUILTIN(surface_set_target_ext) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id >= 0) SetReal(Result, GR_Surface_Set_Target(Nearest(argc, arg, 1), id) ? 1 : 0);
}

BUILTIN(surface_reset_target) { SetReal(Result, GR_Surface_Reset_Target() ? 1 : 0); }

BUILTIN(draw_surface) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id >= 0) GR_Surface_Draw(id, Float(argc, arg, 1), Float(argc, arg, 2));
}

BUILTIN(draw_surface_ext) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id >= 0)
    GR_Surface_Draw_Ext(id, Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4),
                        Float(argc, arg, 5), ColourArg(argc, arg, 6), Float(argc, arg, 7));
}

BUILTIN(draw_surface_stretched) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id >= 0)
    GR_Surface_Draw_Stretched_Ext(id, Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3),
                                  Float(argc, arg, 4), kWhite, GR_Draw_GetAlpha());
}

BUILTIN(draw_surface_stretched_ext) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id >= 0)
    GR_Surface_Draw_Stretched_Ext(id, Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3),
                                  Float(argc, arg, 4), ColourArg(argc, arg, 5), Float(argc, arg, 6));
}

BUILTIN(draw_surface_part) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id >= 0)
    GR_Surface_Draw_Part_Ext(id, Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4),
                             Float(argc, arg, 5), Float(argc, arg, 6), 1, 1, kWhite, GR_Draw_GetAlpha());
}

// Arguments 1 to 4 are the source rectangle, 5 and 6 the place to draw it, 7 and 8 the scales.
BUILTIN(draw_surface_part_ext) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id >= 0)
    GR_Surface_Draw_Part_Ext(id, Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4),
                             Float(argc, arg, 5), Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8),
                             ColourArg(argc, arg, 9), Float(argc, arg, 10));
}

// Reads fifteen arguments: the rectangle, position and scales as in the part form, then the
// rotation at 9, the four corner colours at 10 to 13 and the alpha at 14.
BUILTIN(draw_surface_general) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id >= 0)
    GR_Surface_Draw_General(id, Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4),
                            Float(argc, arg, 5), Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8),
                            Float(argc, arg, 9), ColourArg(argc, arg, 10), ColourArg(argc, arg, 11),
                            ColourArg(argc, arg, 12), ColourArg(argc, arg, 13), Float(argc, arg, 14));
}

BUILTIN(surface_save) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id < 0) return;
  // The surface is checked before the name, so a call with both wrong reports just the surface.
  if (const char* name = FileName(argc, arg, 1))
    SaveRectangle(id, name, 0, 0, GR_Surface_Get_Width(id), GR_Surface_Get_Height(id));
}

// The rectangle is taken as asked, not clipped to the surface: what lies past its edges saves as
// clear black.
BUILTIN(surface_save_part) {
  SetReal(Result, 0);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id < 0) return;
  if (const char* name = FileName(argc, arg, 1))
    SaveRectangle(id, name, Nearest(argc, arg, 2), Nearest(argc, arg, 3), Nearest(argc, arg, 4),
                  Nearest(argc, arg, 5));
}

BUILTIN(surface_getpixel_ext) { SetReal(Result, PixelArg(argc, arg)); }
// The mask drops the alpha byte that the _ext form keeps: 0x80332211 becomes 0x332211.
BUILTIN(surface_getpixel) { SetReal(Result, PixelArg(argc, arg) & 0xFFFFFF); }

BUILTIN(surface_copy) {
  SetReal(Result, 0);
  // Argument 0 is the destination and argument 3 the source, with the destination position between
  // them.
  int32_t destination = Nearest(argc, arg, 0), source = Nearest(argc, arg, 3);
  if (!BothExist(destination, source)) return;
  GR_Surface_Copy(destination, Nearest(argc, arg, 1), Nearest(argc, arg, 2), source, 0, 0,
                  GR_Surface_Get_Width(source), GR_Surface_Get_Height(source));
}

BUILTIN(surface_copy_part) {
  SetReal(Result, 0);
  int32_t destination = Nearest(argc, arg, 0), source = Nearest(argc, arg, 3);
  if (!BothExist(destination, source)) return;
  GR_Surface_Copy(destination, Nearest(argc, arg, 1), Nearest(argc, arg, 2), source, Nearest(argc, arg, 4),
                  Nearest(argc, arg, 5), Nearest(argc, arg, 6), Nearest(argc, arg, 7));
}

// Reports under the name it had before shaders existed; the result is -1 once the switch is made.
BUILTIN(shader_enable_corner_id) {
  if (argc != 1) {
    Builtin_ReportRuntime("draw_enable_corner_id: Illegal argument count", false);
    return;
  }
  if (!IsReal(arg[0])) {
    Builtin_ReportRuntime("draw_enable_corner_id: Illegal argument type", false);
    return;
  }
  // Any number above 0.5 turns the ids on; 0.5 itself turns them off.
  g_CornerIds = arg[0].val > 0.5;
  SetReal(Result, -1);
}

