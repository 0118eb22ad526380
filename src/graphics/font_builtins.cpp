// The font resource built-ins: existence, names and properties, adding fonts from font files and
// sprites, replacing and deleting them. Indices are rounded to the nearest integer and flags are
// true at 0.5 or more; numeric getters answer -1 for a font that does not exist.
#include "graphics/font.h"
#include "graphics/font_table.h"
#include "graphics/graphics_builtins.h"
#include "graphics/sprite.h"

using namespace builtin_args;

namespace {

constexpr const char* kMissingFontToDelete = "Trying to delete non-existing font.";
constexpr const char* kMissingFontToReplace = "Trying to replace non-existing font.";
constexpr const char* kMissingSpriteForFont = "Trying to create font from non-existing sprite.";
constexpr const char* kMissingSpriteToReplace = "Trying to replace font from non-existing sprite.";

// Callers test the result for null before using it; that test is what gives a missing font its
// fallback answer.
CFontQX* FontArg(int argc, const RValue* arg) { return Font_Data(Nearest(argc, arg, 0)); }

BUILTIN(font_exists) { SetReal(Result, Font_Exists(Nearest(argc, arg, 0)) ? 1 : 0); }
BUILTIN(font_get_name) { SetString(Result, Font_Name(Nearest(argc, arg, 0))); }
// Answers the face name kept in the font object, while font_get_name asks the font table by index.
// A missing font gives an empty string.
BUILTIN(font_get_fontname) {
  CFontQX* f = FontArg(argc, arg);
  SetString(Result, f != nullptr ? f->GetName() : "");
}

// Stores -1 first and overwrites it only when the font is found. The expression is pasted inside
// the if, so it must refer to the font as f.
#define FONT_GETTER(name, expr)                  \
  BUILTIN(name) {                                \
    SetReal(Result, -1);                         \
    if (CFontQX* f = FontArg(argc, arg)) SetReal(Result, expr); \
  }
FONT_GETTER(font_get_size, f->GetSize())
FONT_GETTER(font_get_bold, f->GetBold() ? 1 : 0)
FONT_GETTER(font_get_italic, f->GetItalic() ? 1 : 0)
FONT_GETTER(font_get_first, f->GetFirst())
FONT_GETTER(font_get_last, f->GetLast())
#undef FONT_GETTER

BUILTIN(font_delete) {
  // Set before the check, so the early return after the report still leaves a defined result.
  SetReal(Result, 0);
  int index = Nearest(argc, arg, 0);
  if (!Font_Exists(index)) {
    Builtin_ReportRuntime(kMissingFontToDelete, false);
    return;
  }
  SetReal(Result, Font_Delete(index) ? 1 : 0);
}

BUILTIN(font_add) {
  // The text is read only when the argument is there; a call without arguments passes an empty
  // file name on.
  SetReal(Result, Font_Add(argc > 0 ? Text(arg[0]) : "", Nearest(argc, arg, 1), Bool(argc, arg, 2), Bool(argc, arg, 3),
                           Nearest(argc, arg, 4), Nearest(argc, arg, 5)));
}

// The sprite of argument 0, or -1 after the report when there is none.
int SpriteForFont(int argc, const RValue* arg) {
  int sprite = Nearest(argc, arg, 0);
  if (Sprite_Exists(sprite)) return sprite;
  Builtin_ReportRuntime(kMissingSpriteForFont, false);
  return -1;
}

BUILTIN(font_add_sprite) {
  SetReal(Result, 0);
  int sprite = SpriteForFont(argc, arg);
  // SpriteForFont has already reported a missing sprite and returned -1, so this only has to skip
  // the call and leave the 0. Argument 1 is a number here, whereas the _ext form takes the
  // characters as text.
  if (sprite >= 0) SetReal(Result, Font_AddSprite(sprite, Nearest(argc, arg, 1), Bool(argc, arg, 2), Nearest(argc, arg, 3)));
}

BUILTIN(font_add_sprite_ext) {
  SetReal(Result, 0);
  int sprite = SpriteForFont(argc, arg);
  if (sprite >= 0)
    SetReal(Result, Font_AddSpriteExt(sprite, argc > 1 ? Text(arg[1]) : "", Bool(argc, arg, 2), Nearest(argc, arg, 3)));
}

BUILTIN(font_replace) {
  SetReal(Result, 0);
  int index = Nearest(argc, arg, 0);
  // Checked before any other argument is read, so a missing font is reported and nothing is
  // replaced.
  if (!Font_Exists(index)) {
    Builtin_ReportRuntime(kMissingFontToReplace, false);
    return;
  }
  bool ok = Font_Replace(index, argc > 1 ? Text(arg[1]) : "", Nearest(argc, arg, 2), Bool(argc, arg, 3),
                         Bool(argc, arg, 4), Nearest(argc, arg, 5), Nearest(argc, arg, 6));
  SetReal(Result, ok ? 1 : 0);
}

// The checks of the sprite replacements: the font, then the sprite.
bool ReplaceSpriteArgs(int argc, const RValue* arg) {
  // The font is checked first, so when both font and sprite are missing only the font's message
  // appears. Callers have stored 0 as the result by then and just return on false.
  if (!Font_Exists(Nearest(argc, arg, 0))) {
    Builtin_ReportRuntime(kMissingFontToReplace, false);
    return false;
  }
  if (!Sprite_Exists(Nearest(argc, arg, 1))) {
    Builtin_ReportRuntime(kMissingSpriteToReplace, false);
    return false;
  }
  return true;
}

BUILTIN(font_replace_sprite) {
  SetReal(Result, 0);
  if (!ReplaceSpriteArgs(argc, arg)) return;
  // The result stays 0 even after a replacement; only the _ext form answers 1 for success.
  Font_ReplaceSprite(Nearest(argc, arg, 0), Nearest(argc, arg, 1), Nearest(argc, arg, 2), Bool(argc, arg, 3),
                     Nearest(argc, arg, 4));
}

BUILTIN(font_replace_sprite_ext) {
  SetReal(Result, 0);
  if (!ReplaceSpriteArgs(argc, arg)) return;
  bool ok = Font_ReplaceSpriteExt(Nearest(argc, arg, 0), Nearest(argc, arg, 1), argc > 2 ? Text(arg[2]) : "",
                                  Bool(argc, arg, 3), Nearest(argc, arg, 4));
  SetReal(Result, ok ? 1 : 0);
}

// Ignores its arguments and answers 0; the size of a font's glyph sheet does not change.
BUILTIN(font_set_cache_size) { SetReal(Result, 0); }

// Each row ties a script name to its function, and font_name is a second name for font_get_name.
// The number matches the arguments a function reads, as with font_replace, which reads 0 to 6 and
// has 7; keep the two in step when adding an argument.
const BuiltinSpec kFontBuiltins[] = {
    {"font_exists", F_font_exists, 1},
    {"font_get_name", F_font_get_name, 1},
    {"font_name", F_font_get_name, 1},
    {"font_delete", F_font_delete, 1},
    {"font_get_fontname", F_font_get_fontname, 1},
    {"font_get_size", F_font_get_size, 1},
    {"font_get_bold", F_font_get_bold, 1},
    {"font_get_italic", F_font_get_italic, 1},
    {"font_get_first", F_font_get_first, 1},
    {"font_get_last", F_font_get_last, 1},
    {"font_add", F_font_add, 6},
    {"font_add_sprite", F_font_add_sprite, 4},
    {"font_add_sprite_ext", F_font_add_sprite_ext, 4},
    {"font_replace", F_font_replace, 7},
    {"font_replace_sprite", F_font_replace_sprite, 5},
    {"font_replace_sprite_ext", F_font_replace_sprite_ext, 5},
    {"font_set_cache_size", F_font_set_cache_size, 2},
};

}  // namespace

// The table and its functions are local to this file, so they reach scripts only through this
// call.
void Font_RegisterResources() { Function_AddAll(kFontBuiltins); }
