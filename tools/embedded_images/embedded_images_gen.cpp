// Draws the player's own images and writes them as generated source: the table of embedded image
// files (image 0 unused, 1-14 the particle shapes, 15 the debug-font sheet, 16 the start-up
// splash) and the 105-entry glyph table of the debug font over image 15.
//
//   embedded_images_gen <output .cpp> [<bold sans font file>]
//
// Images 0-15 are DDS files (DXT5, no mipmaps); 16 is an RGB PNG padded with a text chunk to its
// fixed size. Glyphs and the splash title are drawn with FreeType from a free font (DejaVu Sans
// Bold by default), in monochrome so that the sheet holds only clear and opaque white pixels.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kImageCount = 17;
constexpr uint32_t kShapeBytes = 4224, kSheetBytes = 32896, kSplashBytes = 42210;

// An RGBA image, bytes red, green, blue, alpha.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 4, 0) {}
  uint8_t* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
  void SetWhiteAlpha(int x, int y, double a) {
    uint8_t* p = at(x, y);
    p[0] = p[1] = p[2] = 255;
    p[3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255.0));
  }
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// ---- DXT5 ---------------------------------------------------------------------------------------

uint16_t To565(const uint8_t* c) {
  return static_cast<uint16_t>(((c[0] * 31 + 127) / 255) << 11 | ((c[1] * 63 + 127) / 255) << 5 | ((c[2] * 31 + 127) / 255));
}
void From565(uint16_t v, int* rgb) {
  rgb[0] = ((v >> 11) & 31) * 255 / 31;
  rgb[1] = ((v >> 5) & 63) * 255 / 63;
  rgb[2] = (v & 31) * 255 / 31;
}

void EncodeBlock(Image& img, int bx, int by, std::vector<uint8_t>& out) {
  const uint8_t* p[16];
  for (int i = 0; i < 16; ++i) p[i] = img.at(bx + i % 4, by + i / 4);
  // Alpha: the two extremes as endpoints, eight interpolated levels.
  int a0 = 0, a1 = 255;
  for (auto* q : p) {
    a0 = std::max<int>(a0, q[3]);
    a1 = std::min<int>(a1, q[3]);
  }
  out.push_back(static_cast<uint8_t>(a0));
  out.push_back(static_cast<uint8_t>(a1));
  int levels[8] = {a0, a1};
  for (int i = 1; i < 7; ++i) levels[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0;
    if (a0 != a1)
      for (int k = 1; k < 8; ++k)
        if (std::abs(levels[k] - p[i][3]) < std::abs(levels[best] - p[i][3])) best = k;
    bits |= static_cast<uint64_t>(best) << (3 * i);
  }
  for (int i = 0; i < 6; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  // Colour: the block's brightest and darkest colours as endpoints, four levels.
  const uint8_t *hi = p[0], *lo = p[0];
  for (auto* q : p) {
    if (q[0] + q[1] + q[2] > hi[0] + hi[1] + hi[2]) hi = q;
    if (q[0] + q[1] + q[2] < lo[0] + lo[1] + lo[2]) lo = q;
  }
  uint16_t c0 = To565(hi), c1 = To565(lo);
  if (c0 < c1) std::swap(c0, c1);
  Put16(out, c0);
  Put16(out, c1);
  int e0[3], e1[3], pal[4][3];
  From565(c0, e0);
  From565(c1, e1);
  for (int k = 0; k < 3; ++k) {
    pal[0][k] = e0[k];
    pal[1][k] = e1[k];
    pal[2][k] = (2 * e0[k] + e1[k]) / 3;
    pal[3][k] = (e0[k] + 2 * e1[k]) / 3;
  }
  uint32_t idx = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0, bestD = 1 << 30;
    for (int k = 0; k < (c0 == c1 ? 1 : 4); ++k) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d += (pal[k][c] - p[i][c]) * (pal[k][c] - p[i][c]);
      if (d < bestD) bestD = d, best = k;
    }
    idx |= static_cast<uint32_t>(best) << (2 * i);
  }
  Put32(out, idx);
}

std::vector<uint8_t> MakeDds(Image& img) {
  std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
  Put32(out, 124);
  Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
  Put32(out, static_cast<uint32_t>(img.h));
  Put32(out, static_cast<uint32_t>(img.w));
  Put32(out, static_cast<uint32_t>(img.w / 4 * img.h / 4 * 16));
  Put32(out, 0);  // depth
  Put32(out, 0);  // mipmap count: none
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, 32);   // pixel format size
  Put32(out, 0x4);  // four-character code
  out.insert(out.end(), {'D', 'X', 'T', '5'});
  for (int i = 0; i < 5; ++i) Put32(out, 0);
  Put32(out, 0x1000);  // a texture
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int by = 0; by < img.h; by += 4)
    for (int bx = 0; bx < img.w; bx += 4) EncodeBlock(img, bx, by, out);
  return out;
}

// ---- PNG ------------------------------------------------------------------------------------------

void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBE32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBE32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// An RGB PNG of exactly `size` bytes: a text chunk takes up what the compressed image leaves.
std::vector<uint8_t> MakePng(Image& img, size_t size) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < img.h; ++y) {
    raw.push_back(y == 0 ? 0 : 2);  // filter: none on the first row, "up" on the others
    for (int x = 0; x < img.w; ++x)
      for (int c = 0; c < 3; ++c) raw.push_back(static_cast<uint8_t>(img.at(x, y)[c] - (y ? img.at(x, y - 1)[c] : 0)));
  }
  uLongf packed = compressBound(raw.size());
  std::vector<uint8_t> z(packed);
  compress2(z.data(), &packed, raw.data(), raw.size(), 9);
  z.resize(packed);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> ihdr;
  PutBE32(ihdr, static_cast<uint32_t>(img.w));
  PutBE32(ihdr, static_cast<uint32_t>(img.h));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  PngChunk(out, "IHDR", ihdr);
  PngChunk(out, "IDAT", z);
  size_t rest = size - out.size() - 12;  // the IEND chunk
  const char kKey[] = "Comment";
  if (out.size() + 12 + 12 + sizeof kKey > size) {
    std::fprintf(stderr, "splash image too large: %zu bytes\n", out.size());
    std::exit(1);
  }
  std::string padding(kKey, sizeof kKey);
  padding.append(rest - 12 - padding.size(), ' ');
  PngChunk(out, "tEXt", std::vector<uint8_t>(padding.begin(), padding.end()));
  PngChunk(out, "IEND", {});
  return out;
}

// ---- Drawing --------------------------------------------------------------------------------------

FT_Library g_ft;
FT_Face g_face;

// Draws one character's bitmap with its left column at x and the baseline at `baseline`, clipped
// to the box [bx0, bx1) x [by0, by1), into the pixels as white.
void DrawChar(Image& img, uint32_t code, int x, int baseline, int bx0, int by0, int bx1, int by1, bool mono) {
  if (FT_Load_Char(g_face, code, mono ? FT_LOAD_RENDER | FT_LOAD_TARGET_MONO : FT_LOAD_RENDER)) return;
  const FT_Bitmap& b = g_face->glyph->bitmap;
  for (unsigned r = 0; r < b.rows; ++r)
    for (unsigned c = 0; c < b.width; ++c) {
      int px = x + static_cast<int>(c), py = baseline - g_face->glyph->bitmap_top + static_cast<int>(r);
      if (px < bx0 || px >= bx1 || py < by0 || py >= by1) continue;
      const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
      double a = mono ? ((row[c / 8] >> (7 - c % 8)) & 1) : row[c] / 255.0;
      uint8_t* p = img.at(px, py);
      double old = p[3] / 255.0;
      img.SetWhiteAlpha(px, py, std::max(old, a));
    }
}

int InkWidth(uint32_t code, int* left) {
  *left = 0;
  if (FT_Load_Char(g_face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return 0;
  *left = g_face->glyph->bitmap_left;
  return static_cast<int>(g_face->glyph->bitmap.width);
}

struct Glyph {
  int x, y, w, h;
};

// The debug-font sheet (256 x 128) and its table. Rows of characters, two clear pixels between
// boxes; a box's width is its advance. Fixed boxes: the space {255, 2, 7, 13} (never drawn; its
// box runs past the right edge, so columns 255 and 0-6 of its rows stay clear), "!" {7, 2, 7,
// 13}, the double quote {16, 2, 7, 13}, "0" {0, 17, 11, 13}, "@" 12 wide so that "A" is {14, 32,
// 11, 13}, "`" 9 wide so that "a" is {11, 65, 9, 14}.
std::vector<Glyph> DrawSheet(Image& sheet) {
  // The characters after "~": a house, a euro sign, four arrows, and four squares and circles.
  static const uint32_t kHigh[10] = {0x2302, 0x20AC, 0x2190, 0x2191, 0x2192, 0x2193, 0x25A0, 0x25A1, 0x25CF, 0x25CB};
  struct Row {
    int first, last, y, h;
  };
  static const Row kRows[] = {{32, 47, 2, 13},  {48, 63, 17, 13},  {64, 79, 32, 13},  {80, 95, 47, 16},
                              {96, 111, 65, 14}, {112, 126, 81, 14}, {127, 136, 97, 14}};
  std::vector<Glyph> table(105);
  FT_Set_Pixel_Sizes(g_face, 0, 12);
  for (const Row& row : kRows) {
    int x = 0;
    for (int code = row.first; code <= row.last; ++code) {
      uint32_t ch = code < 127 ? static_cast<uint32_t>(code) : kHigh[code - 127];
      int left = 0, ink = InkWidth(ch, &left);
      (void)left;
      int advance = static_cast<int>((g_face->glyph->advance.x + 63) >> 6);
      int w = std::max(advance + 1, ink + 2);
      if (code == 32 || code == 33 || code == 34) w = 7;
      if (code == 48 || code == 65) w = 11;
      if (code == 64) w = 12;
      if (code == 96 || code == 97) w = 9;
      if (code == 32) {
        table[0] = {255, row.y, w, row.h};
        x = 7;
        continue;
      }
      int h = code == 97 ? 14 : row.h;
      if (x + w > 256) {
        std::fprintf(stderr, "row of %d does not fit the sheet\n", row.first);
        std::exit(1);
      }
      table[static_cast<size_t>(code - 32)] = {x, row.y, w, h};
      DrawChar(sheet, ch, x + (w - ink) / 2, row.y + 10, x, row.y, x + w, row.y + h, true);
      x += w + 2;
    }
  }
  return table;
}

// The fourteen particle shapes (shape k is image k + 1) as white with alpha, 64 x 64.
double ShapeAlpha(int shape, double x, double y) {
  double cx = x - 31.5, cy = y - 31.5, r = std::sqrt(cx * cx + cy * cy), a = std::atan2(cy, cx);
  auto noise = [](double u, double v) {
    double s = std::sin(u * 0.31 + std::sin(v * 0.23) * 2.0) * std::cos(v * 0.27 + std::sin(u * 0.19) * 2.0);
    return 0.5 + 0.5 * s;
  };
  switch (shape) {
    case 0: return r < 2.5 ? 1 : 0;                                             // pixel
    case 1: return std::clamp(30.5 - r, 0.0, 1.0);                              // disk
    case 2: return std::fabs(cx) < 28 && std::fabs(cy) < 28 ? 1 : 0;           // square
    case 3: return std::fabs(cy) < 2 && std::fabs(cx) < 31 ? 1 : 0;            // line
    case 4: return r < 12 + 18 * std::pow(std::fabs(std::cos(a * 2.5)), 3) ? 1 : 0;  // star
    case 5: return std::fabs(r - 27) < 2.5 ? 1 : 0;                             // circle
    case 6: return std::exp(-std::pow((r - 22) / 5.0, 2));                      // ring
    case 7: return std::clamp(1 - r / 31.0, 0.0, 1.0);                          // sphere
    case 8: return std::clamp(std::pow(std::max(0.0, 1 - r / 31.0), 2) + (std::fabs(cx) < 1.5 || std::fabs(cy) < 1.5 ? 0.6 * (1 - r / 31) : 0), 0.0, 1.0);  // flare
    case 9: return (std::fabs(cx) < 1.5 || std::fabs(cy) < 1.5) ? std::clamp(1 - r / 31.0, 0.0, 1.0) : 0;  // spark
    case 10: return std::clamp((1 - r / 30.0) * (0.6 + 0.8 * noise(x * 1.7, y * 1.7)), 0.0, 1.0);  // explosion
    case 11: return std::clamp((1 - r / 31.0) * 1.6 * noise(x, y), 0.0, 1.0);  // cloud
    case 12: return std::clamp((1 - r / 31.0) * 0.8 * noise(x * 0.7, y * 0.7), 0.0, 1.0);  // smoke
    default: {                                                                  // snow: six arms
      double arm = std::fabs(std::sin(a * 3)) * r;
      return r < 28 && (arm < 1.6 || r < 4) ? 1 : 0;
    }
  }
}

Image DrawShape(int shape) {
  Image img(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) img.SetWhiteAlpha(x, y, ShapeAlpha(shape, x, y));
  return img;
}

// The splash: a dark blue gradient with the program's name.
Image DrawSplash() {
  Image img(512, 384);
  for (int y = 0; y < 384; ++y)
    for (int x = 0; x < 512; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = static_cast<uint8_t>(8 + y / 24);
      p[1] = static_cast<uint8_t>(16 + y / 12);
      p[2] = static_cast<uint8_t>(48 + y / 4);
      p[3] = 255;
    }
  FT_Set_Pixel_Sizes(g_face, 0, 64);
  const char* title = "Velmor";
  int width = 0;
  for (const char* c = title; *c; ++c)
    if (!FT_Load_Char(g_face, static_cast<uint8_t>(*c), FT_LOAD_DEFAULT)) width += static_cast<int>(g_face->glyph->advance.x >> 6);
  Image text(512, 384);
  int x = (512 - width) / 2;
  for (const char* c = title; *c; ++c) {
    if (FT_Load_Char(g_face, static_cast<uint8_t>(*c), FT_LOAD_DEFAULT)) continue;
    int advance = static_cast<int>(g_face->glyph->advance.x >> 6);
    int left = g_face->glyph->bitmap_left;
    DrawChar(text, static_cast<uint8_t>(*c), x + left, 210, 0, 0, 512, 384, false);
    x += advance;
  }
  for (int y = 0; y < 384; ++y)
    for (int x2 = 0; x2 < 512; ++x2) {
      double a = text.at(x2, y)[3] / 255.0;
      uint8_t* p = img.at(x2, y);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(p[c] * (1 - a) + 240 * a));
    }
  return img;
}

void WriteSource(const char* path, const std::vector<uint8_t>& table, const std::vector<Glyph>& glyphs) {
  FILE* f = std::fopen(path, "w");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path);
    std::exit(1);
  }
  std::fprintf(f,
               "// Generated by tools/embedded_images (embedded_images_gen); do not edit. The table of the\n"
               "// program's own image files and the glyph table of the debug font on image 15.\n"
               "#include \"graphics/embedded_images.h\"\n\n"
               "const DebugGlyph kDebugGlyphs[kDebugGlyphCount] = {\n");
  for (size_t i = 0; i < glyphs.size(); ++i)
    std::fprintf(f, "%s{%d, %d, %d, %d},%s", i % 4 == 0 ? "    " : " ", glyphs[i].x, glyphs[i].y, glyphs[i].w,
                 glyphs[i].h, i % 4 == 3 ? "\n" : "");
  std::fprintf(f, "\n};\n\nconst uint32_t kEmbeddedTableSize = %zu;\n", table.size());
  std::fprintf(f, "alignas(4) const uint8_t kEmbeddedTable[%zu] = {\n", table.size());
  for (size_t i = 0; i < table.size(); ++i) std::fprintf(f, "%u,%s", table[i], i % 96 == 95 ? "\n" : "");
  std::fprintf(f, "\n};\n");
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: embedded_images_gen <output .cpp> [<bold sans font file>]\n");
    return 2;
  }
  const char* fontPath = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  if (FT_Init_FreeType(&g_ft) || FT_New_Face(g_ft, fontPath, 0, &g_face)) {
    std::fprintf(stderr, "cannot open the font %s\n", fontPath);
    return 1;
  }
  std::vector<std::vector<uint8_t>> images;
  Image unused = DrawShape(0);
  images.push_back(MakeDds(unused));
  for (int k = 0; k < 14; ++k) {
    Image shape = DrawShape(k);
    images.push_back(MakeDds(shape));
  }
  Image sheet(256, 128);
  std::vector<Glyph> glyphs = DrawSheet(sheet);
  images.push_back(MakeDds(sheet));
  Image splash = DrawSplash();
  images.push_back(MakePng(splash, kSplashBytes));
  const uint32_t kSizes[kImageCount] = {kShapeBytes, kShapeBytes, kShapeBytes, kShapeBytes, kShapeBytes, kShapeBytes,
                                        kShapeBytes, kShapeBytes, kShapeBytes, kShapeBytes, kShapeBytes, kShapeBytes,
                                        kShapeBytes, kShapeBytes, kShapeBytes, kSheetBytes, kSplashBytes};
  std::vector<uint8_t> table;
  Put32(table, kImageCount);
  uint32_t offset = 4 + 8 * kImageCount;
  for (uint32_t i = 0; i < kImageCount; ++i) {
    if (images[i].size() != kSizes[i]) {
      std::fprintf(stderr, "image %u has %zu bytes, not %u\n", i, images[i].size(), kSizes[i]);
      return 1;
    }
    Put32(table, kSizes[i]);
    Put32(table, offset);
    offset += kSizes[i];
  }
  for (const auto& image : images) table.insert(table.end(), image.begin(), image.end());
  WriteSource(argv[1], table, glyphs);
  return 0;
}
