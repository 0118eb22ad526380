// Text drawing: the current font and alignment, splitting a UTF-8 text into lines (at line
// breaks and, when a width is given, at word boundaries), measuring them and drawing each line
// through the font. The draw_text built-ins, string_width/height and the highscore table are
// thin wrappers over these operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFontQX;

// A split text: the decoded 16-bit codes with a 0 written at the end of every line, and where
// each line starts.
struct TextLines {
  std::vector<uint16_t> codes;
  std::vector<int32_t> starts;
  int32_t Count() const { return static_cast<int32_t>(starts.size()); }
  const uint16_t* Line(int32_t i) const { return codes.data() + starts[static_cast<size_t>(i)]; }
  int32_t LineLength(int32_t i) const;
};

// The index when Font_Exists holds for it, else -1 (the default font, made when missing).
void GR_Text_Set_Font(int32_t index);
int32_t GR_Text_Get_Font();
// 0, 1 and 2 are kept; anything else becomes 0.
void GR_Text_Set_HAlign(int32_t value);
void GR_Text_Set_VAlign(int32_t value);
int32_t GR_Text_Get_HAlign();
int32_t GR_Text_Get_VAlign();
// The font text operations use: the current font when it exists, else the default font.
CFontQX* GR_Text_Font();
// The built-in "debug" font over the debug-font sheet (made on first use), and its end at shutdown.
CFontQX* GR_Text_DefaultFont();
void GR_Text_FreeDefaultFont();
// The player's own forms draw their texts with a face of the system (fontconfig's sans-serif,
// through FreeType), so that every character a person can type shows; made on first use and
// freed with the default font. The default font stands in when the system has no face.
CFontQX* GR_Text_FormFont();
// While on, GR_Text_Font gives the form font whatever font the game chose.
void GR_Text_UseFormFont(bool on);

// Decodes UTF-8 into 16-bit codes; code points beyond 0xFFFF become 0xFFFD.
void GR_Text_Decode(const char* text, std::vector<uint16_t>* codes);
// Splits with the font's advances; width < 0: no width limit. A null text gives no lines.
void GR_Text_Split(const CFontQX* font, const char* text, int32_t width, TextLines* lines);
int32_t GR_Text_Width(const char* text, int32_t separation, int32_t width);
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width);
void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width);
void GR_Text_Draw_Transformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                              float yscale, float angle);
void GR_Text_Draw_Colour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1,
                         uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Text_Draw_Colour_Transformed(float x, float y, const char* text, int32_t separation, int32_t width,
                                     float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                     uint32_t c4, float alpha);
