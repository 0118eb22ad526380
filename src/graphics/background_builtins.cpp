// The background resource built-ins: query, add, replace, copy and delete backgrounds, fill a
// new one with a colour or a gradient or from the screen or a surface, save one as PNG, and take
// the alpha of another.
#include "base/console.h"
#include "graphics/background.h"
#include "graphics/graphics_builtins.h"
#include "graphics/graphics_core.h"
#include "graphics/image_decode.h"
#include "graphics/surface.h"
#include "script/builtin_args.h"

using namespace builtin_args;

namespace {

CBackground* BackgroundArg(int argc, RValue* arg, int i = 0) { return Background_Data(Nearest(argc, arg, i)); }

BUILTIN(background_exists) { SetReal(Result, Background_Exists(Nearest(argc, arg, 0)) ? 1 : 0); }
BUILTIN(background_get_name) { SetString(Result, Background_Name(Nearest(argc, arg, 0))); }

BUILTIN(background_delete) { DeleteResource(Result, Nearest(argc, arg, 0), Background_Exists, Background_Delete, "background"); }

BUILTIN(background_duplicate) {
  DuplicateResource(Result, Nearest(argc, arg, 0), Background_Exists, Background_Duplicate, "background");
}

BUILTIN(background_assign) {
  AssignResource(Result, Background_Assign(Nearest(argc, arg, 0), Nearest(argc, arg, 1)), "a background");
}

// A numeric getter: -1 when the background does not exist.
#define BACKGROUND_GETTER(name, expr)               \
  BUILTIN(name) {                                   \
    SetReal(Result, -1);                            \
    const CBackground* b = BackgroundArg(argc, arg); \
    if (b != nullptr) SetReal(Result, (expr));      \
  }

BACKGROUND_GETTER(background_get_width, b->GetWidth())
BACKGROUND_GETTER(background_get_height, b->GetHeight())
BACKGROUND_GETTER(background_get_transparent, b->m_transparent)
BACKGROUND_GETTER(background_get_smooth, b->m_smooth)
BACKGROUND_GETTER(background_get_preload, b->m_preload)

BUILTIN(background_set_alpha_from_background) {
  SetReal(Result, 0);
  CBackground* b = BackgroundArg(argc, arg, 0);
  const CBackground* from = BackgroundArg(argc, arg, 1);
  if (b != nullptr && from != nullptr) b->SetAlphaFrom(*from);
}

// (w, h, col [, preload]): a new background of one colour; the result is its index.
BUILTIN(background_create_color) {
  int index = Background_AddEmpty();
  SetReal(Result, index);
  CBackground* b = Background_Data(index);
  if (b != nullptr)
    b->CreateColour(Nearest(argc, arg, 0), Nearest(argc, arg, 1), static_cast<uint32_t>(Nearest(argc, arg, 2)),
                    argc >= 4 && Bool(argc, arg, 3));
}

// (w, h, col1, col2, kind [, preload]): a new background holding a gradient; the result is its index.
BUILTIN(background_create_gradient) {
  int index = Background_AddEmpty();
  SetReal(Result, index);
  CBackground* b = Background_Data(index);
  if (b != nullptr)
    b->CreateGradient(Nearest(argc, arg, 0), Nearest(argc, arg, 1), static_cast<uint32_t>(Nearest(argc, arg, 2)),
                      static_cast<uint32_t>(Nearest(argc, arg, 3)), Nearest(argc, arg, 4),
                      argc >= 6 && Bool(argc, arg, 5));
}

// The flags after the file name: (transparent, smooth, preload) in the long form, (transparent,
// smooth) in the short one, preload then false.
struct BackgroundFlags {
  bool transparent, smooth, preload;
};
BackgroundFlags FlagsAt(int argc, RValue* arg, int first, bool longForm) {
  return {Bool(argc, arg, first), Bool(argc, arg, first + 1), longForm && Bool(argc, arg, first + 2)};
}

BUILTIN(background_add) {
  BackgroundFlags f = FlagsAt(argc, arg, 1, argc >= 4);
  SetReal(Result, Background_Add(TextOrEmpty(argc, arg, 0), f.transparent, f.smooth, f.preload));
}

BUILTIN(background_replace) {
  SetReal(Result, 0);
  int index = Nearest(argc, arg, 0);
  if (!Background_Exists(index)) {
    Builtin_ReportRuntime("Trying to replace non-existing background.", false);
    return;
  }
  BackgroundFlags f = FlagsAt(argc, arg, 2, argc >= 5);
  SetReal(Result, Background_Replace(index, TextOrEmpty(argc, arg, 1), f.transparent, f.smooth, f.preload) ? 1 : 0);
}

// Fills a new background from a copied rectangle: (x, y, w, h) at argument `first`, then the
// flags (transparent, smooth [, preload]). When no bitmap can be made the new slot is deleted
// again and the result is -1, so no empty background is left behind.
void CreateFromBitmap(RValue& Result, int argc, RValue* arg, int first, bool longForm, bool fromSurface) {
  SetReal(Result, -1);
  int index = Background_AddEmpty();
  CBackground* b = Background_Data(index);
  CBitmap32* bitmap = b != nullptr ? Builtin_CopyRectToBitmap(argc, arg, first, fromSurface) : nullptr;
  BackgroundFlags f = FlagsAt(argc, arg, first + 4, longForm);
  if (bitmap == nullptr || !b->LoadFromBitmap(*bitmap, f.transparent, f.smooth, f.preload, fromSurface)) {
    Background_Delete(index);
    delete bitmap;
    return;
  }
  delete bitmap;
  SetReal(Result, index);
}

// (x, y, w, h, transparent, smooth [, preload]): the screen's pixels, opaque.
BUILTIN(background_create_from_screen) { CreateFromBitmap(Result, argc, arg, 0, argc >= 7, false); }

// (surface, x, y, w, h, transparent, smooth [, preload]): the surface's pixels with their alpha.
BUILTIN(background_create_from_surface) { CreateFromBitmap(Result, argc, arg, 1, argc >= 8, true); }

// (ind, fname): the background's colours as an opaque PNG file in the save area.
BUILTIN(background_save) {
  SetReal(Result, 0);
  const CBackground* b = BackgroundArg(argc, arg);
  if (b == nullptr) {
    Builtin_ReportRuntime("Trying to save non-existing background bitmap.", false);
    return;
  }
  const char* file = TextArg(argc, arg, 1);
  if (file == nullptr || *file == '\0') {
    Builtin_ReportRuntime("Trying to save background bitmap to empty image file name.", false);
    return;
  }
  if (b->Bitmap() == nullptr || !b->Bitmap()->valid) {
    g_pDebugConsole->Output("background_save() failed - no bitmap data available\n");
    return;
  }
  GR_SaveBitmapPNG(file, *b->Bitmap(), false);
}

// Accepted for older games; there is nothing behind it.
BUILTIN(background_unsupported) {
  SetReal(Result, -1);
  g_pDebugConsole->Output("unsupported function\n");
}

const BuiltinSpec kBackgroundBuiltins[] = {
    {"background_exists", F_background_exists, 1},
    {"background_get_name", F_background_get_name, 1},
    {"background_name", F_background_get_name, 1},
    {"background_delete", F_background_delete, 1},
    {"background_duplicate", F_background_duplicate, 1},
    {"background_assign", F_background_assign, 2},
    {"background_get_width", F_background_get_width, 1},
    {"background_get_height", F_background_get_height, 1},
    {"background_get_transparent", F_background_get_transparent, 1},
    {"background_get_smooth", F_background_get_smooth, 1},
    {"background_get_preload", F_background_get_preload, 1},
    {"background_set_alpha_from_background", F_background_set_alpha_from_background, 2},
    {"background_create_color", F_background_create_color, 3},
    {"background_add", F_background_add, 3},
    {"background_replace", F_background_replace, 4},
    {"background_add_background", F_background_unsupported, 1},
    {"background_replace_background", F_background_unsupported, 2},
    {"background_create_gradient", F_background_create_gradient, 5},
    {"background_create_from_screen", F_background_create_from_screen, 6},
    {"background_create_from_surface", F_background_create_from_surface, 7},
    {"background_save", F_background_save, 2},
};

}  // namespace

CBitmap32* Builtin_CopyRectToBitmap(int argc, const RValue* arg, int first, bool fromSurface) {
  int32_t x = Nearest(argc, arg, first), y = Nearest(argc, arg, first + 1);
  int32_t w = Nearest(argc, arg, first + 2), h = Nearest(argc, arg, first + 3);
  if (!fromSurface) return GR_Screen_To_Bitmap(x, y, w, h);
  if (w <= 0 || h <= 0) return nullptr;
  return GR_Surface_To_Bitmap(Nearest(argc, arg, 0), x, y, w, h);
}

void Background_RegisterResources() { Function_AddAll(kBackgroundBuiltins); }
