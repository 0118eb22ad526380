// The background resource built-ins: query, add, replace, copy and delete backgrounds, fill a
// new one with a colour, and take the alpha of another.
#include "base/console.h"
#include "graphics/background.h"
#include "graphics/graphics_builtins.h"
#include "script/builtin_args.h"

using namespace builtin_args;

namespace {

CBackground* BackgroundArg(int argc, RValue* arg, int i = 0) { return Background_Data(Nearest(argc, arg, i)); }

// The file name of argument i, "" when it is not a string.
const char* FileArg(int argc, RValue* arg, int i) {
  const char* text = TextArg(argc, arg, i);
  return text != nullptr ? text : "";
}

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
  SetReal(Result, Background_Add(FileArg(argc, arg, 0), f.transparent, f.smooth, f.preload));
}

BUILTIN(background_replace) {
  SetReal(Result, 0);
  int index = Nearest(argc, arg, 0);
  if (!Background_Exists(index)) {
    Builtin_ReportRuntime("Trying to replace non-existing background.", false);
    return;
  }
  BackgroundFlags f = FlagsAt(argc, arg, 2, argc >= 5);
  SetReal(Result, Background_Replace(index, FileArg(argc, arg, 1), f.transparent, f.smooth, f.preload) ? 1 : 0);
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
};

}  // namespace

void Background_RegisterResources() { Function_AddAll(kBackgroundBuiltins); }
