// Text: 20,000 characters a frame through draw_text's operation (GR_Text_Draw) with a glyph-table
// font, to set beside the batcher's cost per quad (quads_bench.cpp, same program and run); and a
// file font whose glyphs outnumber its cache's cells, so that every glyph is rendered and its cell
// uploaded, beside a plain FreeType load-and-render loop over the same glyphs.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "base/files.h"
#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/font.h"
#include "graphics/font_table.h"
#include "graphics/graphics_core.h"
#include "graphics/text_draw.h"
#include "graphics/texture_table.h"
#include "graphics/font_fixture.h"  // tests/: fonts built byte by byte

namespace {

constexpr int kSize = 256;
constexpr int kLines = 200, kLineLength = 100;  // 20,000 characters a frame
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool Device() {
  if (g_D3D.pDevice != nullptr) return true;  // made by an earlier benchmark of this program
  if (!oswin::Window_SelectBackend("sdl2") || !CreateMainWindow(kSize, kSize)) return false;
  return GR_D3D_Init(nullptr, kSize, kSize, 0);
}

// A glyph-table font of the letters, each a 4 x 4 image advancing 2 pixels, as the current font.
bool TableFont(FontImage* image) {
  FreeType_Init();
  FontSpec f;
  for (int c = 'a'; c <= 'z'; ++c)
    f.glyphs.push_back({static_cast<int16_t>(c), static_cast<int16_t>((c - 'a') * 5), 0, 4, 4, 2, 0});
  *image = BuildFontImage({f});
  if (!Font_Load(image->Chunk()) || !TPAG_Load(image->TpagChunk())) return false;
  std::vector<uint32_t> px(256 * 8, 0xFFFFFFFFu);
  Font_Data(0)->PageEntry()->texture = static_cast<int16_t>(GR_Texture_CreateFromPixels(256, 8, px.data(), 256 * 8 * 4));
  GR_Text_Set_Font(0);
  return true;
}

void BM_TextGlyphTable(benchmark::State& state) {
  FontImage image;
  if (!Device() || !TableFont(&image)) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  std::vector<std::string> lines(kLines);
  for (int l = 0; l < kLines; ++l)
    for (int i = 0; i < kLineLength; ++i) lines[static_cast<size_t>(l)] += static_cast<char>('a' + (l * 7 + i * 3) % 26);
  uint32_t calls = 0;
  for (auto _ : state) {
    GR_Frame_Begin();
    for (int l = 0; l < kLines; ++l)
      GR_Text_Draw(1, static_cast<float>((l * 13) % (kSize - 6) + 1), lines[static_cast<size_t>(l)].c_str(), -1, -1);
    calls = GR_D3D_Batch_Stats().drawCalls;
    GR_Frame_End(false);
    glFinish();
  }
  state.counters["chars_per_frame"] = kLines * kLineLength;
  state.counters["batches"] = calls;
  GR_Text_Set_Font(-1);
  Font_FreeAll();
  GR_TPE_Clear();
}
BENCHMARK(BM_TextGlyphTable)->Unit(benchmark::kMillisecond);

// A frame with nothing drawn: the fixed cost of a frame (clear, the screen's blit, the finish),
// which the per-character and per-quad figures leave out.
void BM_EmptyFrame(benchmark::State& state) {
  if (!Device()) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  for (auto _ : state) {
    GR_Frame_Begin();
    GR_Frame_End(false);
    glFinish();
  }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

// The first `n` characters after the space that the face has a glyph for.
std::vector<uint16_t> Characters(FT_Face face, size_t n) {
  std::vector<uint16_t> out;
  for (uint32_t c = 33; c < 0xFFFF && out.size() < n; ++c)
    if (FT_Get_Char_Index(face, c) != 0) out.push_back(static_cast<uint16_t>(c));
  return out;
}

constexpr int kFontSize = 24;
constexpr size_t kChurnGlyphs = 2000;

void BM_FileFontChurn(benchmark::State& state) {
  if (!Device()) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  File_AddChosenForReading(kFontFile);
  CFontQX font(kFontFile, kFontSize, false, false, 32, 127);
  FT_Face face = nullptr;
  if (!font.IsFileFont() || FT_New_Face(FreeType_Library(), kFontFile, 0, &face) != 0) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  std::vector<uint16_t> codes = Characters(face, kChurnGlyphs);
  FreeType_DoneFace(face);
  if (codes.size() <= static_cast<size_t>(font.Cache().CellCount())) {
    state.SkipWithError("fewer glyphs than cells");
    return;
  }
  GR_Frame_Begin();
  for (auto _ : state)
    for (uint16_t c : codes) benchmark::DoNotOptimize(font.GetGlyph(c));
  glFinish();
  GR_Frame_End(false);
  state.counters["cells"] = font.Cache().CellCount();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(codes.size()));
}
BENCHMARK(BM_FileFontChurn)->Unit(benchmark::kMillisecond);

void BM_FreeTypeRenderLoop(benchmark::State& state) {
  FT_Face face = nullptr;
  if (!FreeType_Start() || FT_New_Face(FreeType_Library(), kFontFile, 0, &face) != 0) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  FT_Set_Char_Size(face, 0, kFontSize * 64, 0, 0);
  std::vector<uint16_t> codes = Characters(face, kChurnGlyphs);
  for (auto _ : state)
    for (uint16_t c : codes) {
      FT_Load_Glyph(face, FT_Get_Char_Index(face, c), 0);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  FreeType_DoneFace(face);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(codes.size()));
}
BENCHMARK(BM_FreeTypeRenderLoop)->Unit(benchmark::kMillisecond);

}  // namespace
