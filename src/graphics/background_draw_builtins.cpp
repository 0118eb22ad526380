// The draw_background built-ins that need no room: check that the background exists, fill in
// the defaults of the short forms (white, scale 1, the current draw alpha) and draw. The world's
// sprite drawing family registers them beside its tiled forms.
#include "graphics/background.h"
#include "graphics/graphics_builtins.h"
#include "graphics/graphics_core.h"

using namespace builtin_args;

namespace {

// Default blend colour of the forms that take none from the script. White leaves the image's own
// colours as they are.
constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace

// Argument 0 is the background index for every caller in this group. A missing background is
// reported with the caller's message and comes back as null, which the callers' tests turn into
// drawing nothing. The pointer still belongs to the table, so callers must not delete it.
CBackground* Background_FromArgs(int argc, const RValue* arg, const char* message) {
  CBackground* b = Background_Data(Nearest(argc, arg, 0));
  if (b == nullptr) Builtin_ReportRuntime(message, false);
  return b;
}

// The result is set to 0 before the lookup, so it is defined even when the background is missing.
// The built-ins below keep the same order.
BUILTIN(draw_background) {
  SetReal(Result, 0);
  if (CBackground* b = Background_FromArgs(argc, arg, kMissingBackgroundToDraw))
    b->Draw(Float(argc, arg, 1), Float(argc, arg, 2));
}

BUILTIN(draw_background_ext) {
  SetReal(Result, 0);
  if (CBackground* b = Background_FromArgs(argc, arg, kMissingBackgroundToDraw))
    b->DrawExt(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
               ColourArg(argc, arg, 6), Float(argc, arg, 7));
}

// Arguments 3 and 4 are the wanted width and height on the target, not scale factors.
BUILTIN(draw_background_stretched) {
  SetReal(Result, 0);
  if (CBackground* b = Background_FromArgs(argc, arg, kMissingBackgroundToDraw))
    b->DrawStretched(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), kWhite,
                     GR_Draw_GetAlpha());
}

BUILTIN(draw_background_stretched_ext) {
  SetReal(Result, 0);
  if (CBackground* b = Background_FromArgs(argc, arg, kMissingBackgroundToDraw))
    b->DrawStretched(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4),
                     ColourArg(argc, arg, 5), Float(argc, arg, 6));
}

// Arguments 1 to 4 cut left, top, width and height out of the image, and 5 and 6 place that piece.
// The scale is fixed at 1, so it is drawn at the size it was cut.
BUILTIN(draw_background_part) {
  SetReal(Result, 0);
  if (CBackground* b = Background_FromArgs(argc, arg, kMissingBackgroundToDraw))
    b->DrawPart(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                Float(argc, arg, 6), 1, 1, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(draw_background_part_ext) {
  SetReal(Result, 0);
  if (CBackground* b = Background_FromArgs(argc, arg, kMissingBackgroundToDraw))
    b->DrawPart(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8), ColourArg(argc, arg, 9),
                Float(argc, arg, 10));
}

// Takes fifteen arguments: the source area, position, scales and angle, then one colour for each
// corner in 10 to 13 and the alpha in 14.
BUILTIN(draw_background_general) {
  SetReal(Result, 0);
  if (CBackground* b = Background_FromArgs(argc, arg, kMissingBackgroundToDraw))
    b->DrawGeneral(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4),
                   Float(argc, arg, 5), Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8),
                   Float(argc, arg, 9), ColourArg(argc, arg, 10), ColourArg(argc, arg, 11), ColourArg(argc, arg, 12),
                   ColourArg(argc, arg, 13), Float(argc, arg, 14));
}
