// The debug window's monospaced face and the advances of its characters.
#include "os/debugform/sdl2/debugform_font.h"

namespace {

FT_Library g_Ft = nullptr;
FT_Face g_Face = nullptr;
int g_Advance[256];
bool g_Known[256];

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMono.ttf",
};

}  // namespace

bool DebugFormFont_Open() {
  if (g_Face != nullptr) return true;
  // Widths asked for while no face was open were stored as the fallback 8, so they are forgotten
  // here and measured anew.
  for (bool& known : g_Known) known = false;
  if (g_Ft == nullptr && FT_Init_FreeType(&g_Ft) != 0) {
    g_Ft = nullptr;
    return false;
  }
  for (const char* path : kFonts) {
    if (FT_New_Face(g_Ft, path, 0, &g_Face) == 0) {
      FT_Set_Pixel_Sizes(g_Face, 0, 12);
      return true;
    }
    g_Face = nullptr;
  }
  return false;
}

void DebugFormFont_Close() {
  // The face goes before its library, which frees the faces still open in it.
  if (g_Face != nullptr) FT_Done_Face(g_Face);
  if (g_Ft != nullptr) FT_Done_FreeType(g_Ft);
  g_Face = nullptr;
  g_Ft = nullptr;
  for (bool& known : g_Known) known = false;
}

FT_Face DebugFormFont_Face() { return g_Face; }

int DebugFormFont_Advance(unsigned char c) {
  // The same substitution as in DebugCanvas_Text, so that measured and drawn widths agree.
  if (c < 32) c = '?';
  if (!g_Known[c]) {
    g_Advance[c] = 8;
    // FreeType gives the advance in 1/64 pixel: 448 >> 6 is 7 pixels. A failed load keeps the 8,
    // which is then stored as known too.
    if (g_Face != nullptr && FT_Load_Char(g_Face, c, FT_LOAD_DEFAULT) == 0)
      g_Advance[c] = static_cast<int>(g_Face->glyph->advance.x >> 6);
    g_Known[c] = true;
  }
  return g_Advance[c];
}

int DebugFormFont_TextWidth(const std::string& text) {
  int width = 0;
  for (unsigned char c : text) width += DebugFormFont_Advance(c);
  return width;
}
