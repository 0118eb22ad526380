// Line layout and text drawing. See text_draw.h.
#include "graphics/text_draw.h"

#include <cmath>

#include "graphics/embedded_images.h"
#include "graphics/font.h"
#include "graphics/font_table.h"
#include "graphics/graphics_core.h"
#include "graphics/profiler.h"
#include "graphics/system_font.h"
#include "base/utf8_codec.h"

namespace {

// Upper bound for a line width. It keeps the running sum in GR_Text_Split well inside 32 bits,
// since the sum stops at most one glyph past the width.
constexpr int32_t kNoLimit = 10000000;
constexpr uint16_t kSpace = 32, kReturn = 13, kLineFeed = 10;

int32_t g_font = -1;
int32_t g_halign = 0, g_valign = 0;
CFontQX* g_default = nullptr;
CFontQX* g_formFont = nullptr;
// Remembers a failed attempt, so that the system font search is not repeated on each call; freeing
// the fonts clears it.
bool g_formFontTried = false;
bool g_useFormFont = false;
constexpr int32_t kFormFontPixels = 13;

// Lines and the vertical step between them, for the font in use.
struct Layout {
  // Borrowed from the font table or from the fonts kept here; a layout must not outlive the call
  // that made it.
  CFontQX* font;
  TextLines lines;
  int32_t step;
};

// Picks the font, splits the text and settles the line step. False means there is nothing to
// measure or draw: no text or no lines.
bool MakeLayout(const char* text, int32_t separation, int32_t width, Layout* out) {
  out->font = GR_Text_Font();
  if (out->font == nullptr || text == nullptr) return false;
  GR_Text_Split(out->font, text, width, &out->lines);
  // Only a negative separation selects the font's line height; 0 is taken as asked and puts the
  // lines on top of each other.
  out->step = separation < 0 ? out->font->GetLineHeight() : separation;
  return out->lines.Count() > 0;
}

// Keeps the "Text" profiler mark open for a draw.
struct TextMark {
  // Tied to the object's lifetime, so the mark is also closed when a draw returns early for lack
  // of lines.
  TextMark() { Profiler_Begin(0xFFFF00u, "Text"); }
  ~TextMark() { Profiler_End(); }
};

int32_t HOffset(int32_t lineWidth) {
  if (g_halign == 1) return -(lineWidth / 2);
  if (g_halign == 2) return -lineWidth;
  return 0;
}

// Untransformed layout: the top of each line and its x offset.
template <typename DrawLine>
void DrawLines(float x, float y, const char* text, int32_t separation, int32_t width, DrawLine draw) {
  TextMark mark;
  Layout l;
  if (!MakeLayout(text, separation, width, &l)) return;
  int32_t n = l.lines.Count();
  // The block's height counts one step per line and is halved as an integer: three lines with step
  // 15 move up 22 pixels.
  if (g_valign == 1) y -= static_cast<float>((n * l.step) / 2);
  if (g_valign == 2) y -= static_cast<float>(n * l.step);
  // The step sits in the loop header so that the continue for an empty line still moves y down and
  // blank lines keep their room.
  for (int32_t i = 0; i < n; ++i, y += static_cast<float>(l.step)) {
    int32_t len = l.lines.LineLength(i);
    if (len == 0) continue;
    int32_t w = l.font->TextWidth(l.lines.Line(i), len);
    draw(l.font, x + static_cast<float>(HOffset(w)), y, l.lines.Line(i), len);
  }
}

// Transformed layout: lines advance along the rotated down direction.
template <typename DrawLine>
void DrawLinesTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float sx, float sy,
                          float angle, DrawLine draw) {
  TextMark mark;
  Layout l;
  if (!MakeLayout(text, separation, width, &l)) return;
  float a = angle * 3.14159265358979f / 180.0f, s = std::sin(a), c = std::cos(a);
  float L = static_cast<float>(l.step);
  int32_t n = l.lines.Count();
  // The offset from one line to the next. At angle 0 it is (0, sy * L), straight down; at 90
  // degrees it is (sy * L, 0), so following lines stand to the right of text that runs upwards.
  float ax = s * sy * L, ay = c * sy * L;
  // Vertical alignment moves the start back along the line-to-line direction, by half the block
  // here and by all of it below, so it turns with the text.
  if (g_valign == 1) x -= 0.5f * n * ax, y -= 0.5f * n * ay;
  if (g_valign == 2) x -= n * ax, y -= n * ay;
  for (int32_t i = 0; i < n; ++i) {
    int32_t len = l.lines.LineLength(i);
    if (len == 0) continue;
    float w = static_cast<float>(l.font->TextWidth(l.lines.Line(i), len));
    float off = g_halign == 1 ? -w * sx * 0.5f : g_halign == 2 ? -w * sx : 0.0f;
    // The alignment offset runs along the text direction (c, -s), and the line number along the
    // down direction. Each position is computed from i rather than summed, so skipped empty lines
    // still count.
    float lx = x + off * c + static_cast<float>(i) * L * sy * s;
    float ly = y - off * s + static_cast<float>(i) * L * sy * c;
    draw(l.font, lx, ly, l.lines.Line(i), len);
  }
}

}  // namespace

// Counts up to the zero that GR_Text_Split writes over the break or appends after the last code;
// without it the loop would run into the next line.
int32_t TextLines::LineLength(int32_t i) const {
  const uint16_t* p = Line(i);
  int32_t n = 0;
  while (p[n] != 0) ++n;
  return n;
}

void GR_Text_Set_Font(int32_t index) {
  // Stores -1 for a missing font and has the default font made at once, instead of at the first
  // draw.
  g_font = Font_Exists(index) ? index : -1;
  if (g_font < 0) GR_Text_DefaultFont();
}

int32_t GR_Text_Get_Font() { return g_font; }

void GR_Text_Set_HAlign(int32_t value) { g_halign = value >= 0 && value <= 2 ? value : 0; }
void GR_Text_Set_VAlign(int32_t value) { g_valign = value >= 0 && value <= 2 ? value : 0; }
int32_t GR_Text_Get_HAlign() { return g_halign; }
int32_t GR_Text_Get_VAlign() { return g_valign; }

CFontQX* GR_Text_DefaultFont() {
  // Made on first use and kept until GR_Text_FreeDefaultFont; the next call after that builds it
  // anew.
  if (g_default == nullptr)
    g_default = new CFontQX(kDebugGlyphs, kDebugGlyphFirst, kDebugGlyphFirst + kDebugGlyphCount - 1,
                            CreateEmbeddedTexture(kEmbeddedDebugFontImage));
  return g_default;
}

void GR_Text_FreeDefaultFont() {
  delete g_default;
  g_default = nullptr;
  delete g_formFont;
  // Both pointers are cleared and the tried flag reset, so a later call starts over. Font pointers
  // obtained earlier are dead from here on.
  g_formFont = nullptr;
  g_formFontTried = false;
}

CFontQX* GR_Text_FormFont() {
  if (g_formFont == nullptr && !g_formFontTried) {
    g_formFontTried = true;
    // The handle serves just to find the font file; it is deleted after the path has been used. If
    // either step fails, the default font is returned below.
    if (SystemFontHandle* face = SystemFont_Create(kFormFontPixels, 400, false, false, false, "sans-serif")) {
      g_formFont = CFontQX::FromSystemFile(face->file.c_str(), kFormFontPixels);
      SystemFont_Delete(face);
    }
  }
  return g_formFont != nullptr ? g_formFont : GR_Text_DefaultFont();
}

void GR_Text_UseFormFont(bool on) { g_useFormFont = on; }

CFontQX* GR_Text_Font() {
  // The form font takes precedence over the font chosen with GR_Text_Set_Font, which stays stored
  // and returns when the switch goes off.
  if (g_useFormFont) return GR_Text_FormFont();
  // A font deleted since it was chosen is noticed here: the default font stands in.
  CFontQX* f = Font_Data(g_font);
  return f != nullptr ? f : GR_Text_DefaultFont();
}

void GR_Text_Decode(const char* text, std::vector<uint16_t>* codes) {
  codes->clear();
  if (text == nullptr) return;
  while (*text != 0) {
    uint32_t c = UTF8_DecodeChar(&text);
    // Codes are 16 bits wide, so anything beyond becomes the replacement character: U+1F600 turns
    // into 0xFFFD instead of being cut to 0xF600.
    codes->push_back(c > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(c));
  }
}

void GR_Text_Split(const CFontQX* font, const char* text, int32_t W, TextLines* out) {
  out->codes.clear();
  out->starts.clear();
  if (text == nullptr || font == nullptr) return;
  GR_Text_Decode(text, &out->codes);
  std::vector<uint16_t>& c = out->codes;
  const int32_t n = static_cast<int32_t>(c.size());
  // The extra zero makes c[n] a valid place, so the last line can be ended like the others. n was
  // taken before it and counts the text alone.
  c.push_back(0);
  int32_t s = 0;
  if (W < 0) {
    // No width: lines end at carriage returns and line feeds.
    while (s < n) {
      int32_t i = s;
      while (i < n && c[i] != kReturn && c[i] != kLineFeed) ++i;
      // The break code itself becomes the terminator, so lines stay in one buffer and starts needs
      // only indexes. "a", line feed, "b" becomes a, 0, b, 0 with starts 0 and 2.
      c[i] = 0;
      out->starts.push_back(s);
      s = i + 1;
    }
    return;
  }
  if (W > kNoLimit) W = kNoLimit;
  while (s < n) {
    int32_t i = s;
    while (i < n && c[i] == kSpace) ++i;  // leading spaces are not measured
    int32_t w = 0;
    while (i < n && c[i] != kReturn && w < W) w += font->GlyphShift(c[i++]);
    // With glyphs 10 wide and W = 35, the loop stops after four at w = 40 and i steps back to 3.
    // An exact fit, w equal to W, keeps its last glyph.
    if (w > W) --i;  // the code that overflowed starts the next line
    // Comes before the i == s test, since a return at the very start of a line is a blank line to
    // keep, not a sign that nothing fits.
    if (i < n && c[i] == kReturn) {
      c[i] = 0;
      out->starts.push_back(s);
      s = i + 1;
      continue;
    }
    if (i == s) break;  // not even the first code fits: the rest is not laid out
    if (i < n && c[i] != kSpace) {
      // Inside a word: back to the last space after the line's start.
      int32_t j = i - 1;
      while (j > s && c[j] != kSpace) --j;
      // For "ab cd" with glyphs 10 wide and W = 35, i is 3, at the c, and j finds the space at 2:
      // the line is "ab" and the next starts at 3. With W = 15 there is no earlier space, and "ab"
      // is kept whole.
      if (j > s) {
        i = j;
      } else {
        // A word longer than the line: kept whole, the line wider than the width.
        while (i < n && c[i] != kSpace && c[i] != kReturn) ++i;
        c[i] = 0;
        out->starts.push_back(s);
        s = i + 1;
        continue;
      }
    }
    // At the end or at a space: the spaces before it are dropped.
    while (i > s && c[i - 1] == kSpace) --i;
    // A stretch of spaces alone shrinks to nothing and gives no line.
    if (i > s) {
      c[i] = 0;
      out->starts.push_back(s);
    }
    // Moves on by at least one code even when no line was stored, so the loop ends.
    s = i + 1;
  }
}

// The widest line counts; separation has no effect on the result.
int32_t GR_Text_Width(const char* text, int32_t separation, int32_t width) {
  Layout l;
  if (!MakeLayout(text, separation, width, &l)) return 0;
  int32_t widest = 0;
  for (int32_t i = 0; i < l.lines.Count(); ++i) {
    int32_t w = l.font->TextWidth(l.lines.Line(i), l.lines.LineLength(i));
    if (w > widest) widest = w;
  }
  return widest;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width) {
  Layout l;
  if (!MakeLayout(text, separation, width, &l)) return 0;
  // The last line counts with its full height, not with the step: three lines of a font 16 high
  // with separation 20 give 16 + 2 * 20 = 56.
  return l.font->GetLineHeight() + (l.lines.Count() - 1) * l.step;
}

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width) {
  // Colour and alpha are read once, so all lines of a call share them.
  uint32_t colour = GR_Draw_GetColour();
  float alpha = GR_Draw_GetAlpha();
  DrawLines(x, y, text, separation, width, [&](CFontQX* f, float lx, float ly, const uint16_t* line, int32_t len) {
    f->Draw(lx, ly, line, len, colour, alpha);
  });
}

void GR_Text_Draw_Transformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                              float yscale, float angle) {
  uint32_t colour = GR_Draw_GetColour();
  float alpha = GR_Draw_GetAlpha();
  DrawLinesTransformed(x, y, text, separation, width, xscale, yscale, angle,
                       [&](CFontQX* f, float lx, float ly, const uint16_t* line, int32_t len) {
                         // The line's start already includes rotation and alignment; the font gets
                         // the same scales and angle to lay its glyphs out from there.
                         f->DrawTransformed(lx, ly, line, len, xscale, yscale, angle, colour, alpha);
                       });
}

void GR_Text_Draw_Colour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1,
                         uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  // The four colours go to the font with each line, so they apply line by line and not across the
  // whole block.
  DrawLines(x, y, text, separation, width, [&](CFontQX* f, float lx, float ly, const uint16_t* line, int32_t len) {
    f->DrawColour(lx, ly, line, len, c1, c2, c3, c4, alpha);
  });
}

void GR_Text_Draw_Colour_Transformed(float x, float y, const char* text, int32_t separation, int32_t width,
                                     float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                     uint32_t c4, float alpha) {
  DrawLinesTransformed(x, y, text, separation, width, xscale, yscale, angle,
                       [&](CFontQX* f, float lx, float ly, const uint16_t* line, int32_t len) {
                         f->DrawColourTransformed(lx, ly, line, len, xscale, yscale, angle, c1, c2, c3, c4, alpha);
                       });
}
