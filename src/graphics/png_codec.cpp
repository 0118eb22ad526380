// PNG reading (the one global image holder) and writing, the box-filter halving, and the
// screen saved as a PNG file.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

#include "graphics/image_decode.h"
#include "graphics/bitmap32.h"
#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"
#include "graphics/graphics_core.h"
#include "graphics/screen_save.h"
#include "os/window/message_pump.h"
#include "script/builtin_args.h"

namespace {

struct PngHolder {
  uint8_t error;
  const uint8_t* data;
  uint32_t size;
  int32_t width, height;
  uint8_t* rows;  // width * height * 4 bytes, blue, green, red, alpha
  int lastPass;  // the pass and image row of the image data's last row
  png_uint_32 lastRow;
  bool whole;  // that row has been read
};
PngHolder* g_png = nullptr;
const uint32_t kTextureScale = 1;
// The most the library may allocate for one chunk it holds whole or inflates: the library's usual
// default, stated here so that a library built without it does not lift it. The reader below
// holds and inflates none (it skips every such chunk), so no chunk's length is bounded by it:
// skipped chunks are passed over and image data is inflated as it streams.
constexpr png_alloc_size_t kPngMaxChunkBytes = 8000000;

void WarnFn(png_structp, png_const_charp) {}
void ErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The last row of image data a w x h image holds: its image row and its pass (that of the last
// of the seven passes that has pixels, when interlaced).
void PngLastRow(png_uint_32 w, png_uint_32 h, bool interlaced, int* pass, png_uint_32* row) {
  *pass = 0;
  *row = h - 1;
  if (!interlaced) return;
  for (int p = 6; p >= 0; --p)
    if (PNG_PASS_COLS(w, p) > 0 && PNG_PASS_ROWS(h, p) > 0) {
      *pass = p;
      *row = PNG_ROW_FROM_PASS_ROW(PNG_PASS_ROWS(h, p) - 1, p);
      return;
    }
}

// The image's header has been read: size checked, transformations set, the pixel block made.
void PngHeaderRead(png_structp png, png_infop info) {
  auto* h = static_cast<PngHolder*>(png_get_progressive_ptr(png));
  png_uint_32 w = 0, hh = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &hh, &depth, &colourType, &interlace, nullptr, nullptr);
  if (!Image_SizeAllowed(w, hh)) png_error(png, "bad size");
  bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Palette, grey below 8 bits and transparency chunks all become 8-bit channels; 16-bit
  // channels are cut to 8; every image gets an alpha channel (opaque unless the file has one).
  png_set_expand(png);
  png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) png_error(png, "unexpected layout");
  // The block is not cleared: an image is taken only once its last row has come, and by then
  // every pixel has been written (each by its own pass when interlaced), so clearing would only
  // cost the time and memory of the header's size for a file whose data end early.
  h->rows = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(w * hh * 4), false));
  h->width = static_cast<int32_t>(w);
  h->height = static_cast<int32_t>(hh);
  PngLastRow(w, hh, interlace != PNG_INTERLACE_NONE, &h->lastPass, &h->lastRow);
}

// One row of a pass (or, for a row the pass does not hold, no data): merged into the image.
// The image is whole once the last row of its last pass has come. A stop request of the player
// (a stop signal, the window's close button) ends the reading.
void PngRowRead(png_structp png, png_bytep row, png_uint_32 y, int pass) {
  auto* h = static_cast<PngHolder*>(png_get_progressive_ptr(png));
  if (Window_StopPolled()) png_error(png, "stopped");
  if (row == nullptr || h->rows == nullptr || y >= static_cast<png_uint_32>(h->height)) return;
  png_progressive_combine_row(png, h->rows + static_cast<size_t>(y) * static_cast<size_t>(h->width) * 4, row);
  if (pass == h->lastPass && y >= h->lastRow) h->whole = true;
}

// The file is handed to the library's incremental reader, which stops inflating once the
// image's last row is out: compressed data past it (however much it would inflate to) is
// passed over uninflated, as are the chunks after the image.
bool ReadPNG(PngHolder* h) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (h->size < 8 || std::memcmp(h->data, kSig, 8) != 0) {
    g_pDebugConsole->Output("Not a PNG");
    g_pDebugConsole->Output("ReadPNG :: a PNG error occured");
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarnFn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = png_create_info_struct(png);
  if (!info || !endInfo || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    QX_FREE(h->rows);
    h->rows = nullptr;
    h->error = 1;
    g_pDebugConsole->Output("ReadPNG :: a PNG error occured");
    return false;
  }
  png_set_progressive_read_fn(png, h, PngHeaderRead, PngRowRead, nullptr);
  // Only the header, palette, transparency and image data are read: every other chunk (texts,
  // colour profiles, unknown chunks) is skipped unread, never inflated or kept, so compressed
  // texts cost nothing.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, kPngMaxChunkBytes);
  png_set_user_limits(png, static_cast<png_uint_32>(kImageMaxSide), static_cast<png_uint_32>(kImageMaxSide));
  png_process_data(png, info, const_cast<png_bytep>(h->data), h->size);
  // Data that end before the image's last row: not a readable image.
  if (!h->whole) png_error(png, "image data cut short");
  png_destroy_read_struct(&png, &info, &endInfo);
  return true;
}

}  // namespace

uint32_t* PNG_Load(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, bool halve) {
  uint32_t s = halve ? kTextureScale : 1;
  if (!g_png) {
    g_png = static_cast<PngHolder*>(QX_ALLOC(sizeof(PngHolder), true));
    g_png->data = data;
    g_png->size = data ? size : 0;
    if (!data || !ReadPNG(g_png)) {
      PNG_Free();
      *width = -1;
      *height = -1;
      return nullptr;
    }
    if (s > 1) {
      auto* p = reinterpret_cast<uint32_t*>(g_png->rows);
      HalfTexture(g_png->width / 2, g_png->height / 2, p, g_png->width, g_png->height, p);
    }
  }
  *width = g_png->width / static_cast<int32_t>(s);
  *height = g_png->height / static_cast<int32_t>(s);
  return reinterpret_cast<uint32_t*>(g_png->rows);
}

void PNG_Free() {
  if (!g_png) return;
  QX_FREE(g_png->rows);
  QX_FREE(g_png);
  g_png = nullptr;
}

void HalfTexture(int32_t w, int32_t h, uint32_t* dst, int32_t sw, int32_t sh, const uint32_t* src) {
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  uint32_t sx = (static_cast<uint32_t>(sw) << 16) / static_cast<uint32_t>(w);
  uint32_t sy = (static_cast<uint32_t>(sh) << 16) / static_cast<uint32_t>(h);
  for (int32_t j = 0; j < h; ++j) {
    int32_t r = static_cast<int32_t>((static_cast<uint64_t>(j) * sy) >> 16);
    int32_t r1 = r + 1 < sh ? r + 1 : r;  // the last row and column pair with themselves
    for (int32_t i = 0; i < w; ++i) {
      int32_t c = static_cast<int32_t>((static_cast<uint64_t>(i) * sx) >> 16);
      int32_t c1 = c + 1 < sw ? c + 1 : c;
      uint32_t p[4] = {src[r * sw + c], src[r * sw + c1], src[r1 * sw + c], src[r1 * sw + c1]};
      uint32_t out = 0;
      for (int sh8 = 0; sh8 < 32; sh8 += 8) {
        uint32_t sum = 0;
        for (uint32_t v : p) sum += (v >> sh8) & 0xFF;
        out |= (sum / 4) << sh8;
      }
      dst[j * w + i] = out;
    }
  }
}

bool GR_SavePNG_Path(const char* path, const void* pixels, int32_t width, int32_t height) {
  if (!path || !pixels || width <= 0 || height <= 0) return false;
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarnFn);
  if (!png) {
    g_pDebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
    std::fclose(f);
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    g_pDebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return false;
  }
  png_bytep* volatile rows = nullptr;  // set after setjmp, freed on the longjmp path
  volatile int stage = 0;  // read on the longjmp path
  static const char* kStages[] = {"[write_png_file] Error during init_io\n",
                                  "[write_png_file] Error during writing header\n",
                                  "[write_png_file] Error during writing bytes", "[write_png_file] Error during end of write"};
  if (setjmp(png_jmpbuf(png))) {
    g_pDebugConsole->Output("%s", kStages[stage]);
    png_destroy_write_struct(&png, &info);
    QX_FREE(rows);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  stage = 1;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  stage = 2;
  rows = static_cast<png_bytep*>(QX_ALLOC(static_cast<uint32_t>(sizeof(png_bytep) * height), false));
  for (int32_t k = 0; k < height; ++k)
    rows[k] = const_cast<png_bytep>(static_cast<const uint8_t*>(pixels) + static_cast<size_t>(k) * width * 4);
  png_write_image(png, rows);
  stage = 3;
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  QX_FREE(rows);
  std::fclose(f);
  return true;
}

void Image_SwapRB(void* pixels, int32_t width, int32_t height) {
  if (!pixels || width <= 0 || height <= 0) return;
  auto* bytes = static_cast<uint8_t*>(pixels);
  for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height) * 4; i < n; i += 4)
    std::swap(bytes[i], bytes[i + 2]);
}

bool GR_SavePNG(const char* fileName, const void* pixels, int32_t width, int32_t height) {
  char path[2048];
  LoadSave_SavePath(path, sizeof path, fileName);
  File_CreatePathDirectory(path);
  return GR_SavePNG_Path(path, pixels, width, height);
}

bool GR_SaveBitmapPNG(const char* fileName, const CBitmap32& bitmap, bool keepAlpha) {
  uint8_t* bytes = bitmap.ToBitmap32();
  if (bytes == nullptr) return false;
  if (!keepAlpha)
    for (size_t k = 3, n = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) * 4; k < n; k += 4)
      bytes[k] = 0xFF;
  bool ok = GR_SavePNG(fileName, bytes, bitmap.width, bitmap.height);
  delete[] bytes;
  return ok;
}

bool Command_ScreenSave(const char* file) {
  if (file == nullptr || *file == '\0') {
    Builtin_ReportRuntime("Trying to save screen to empty image file name.", false);
    return false;
  }
  // The whole drawing area: the read clips the requested size to it.
  int32_t w = INT32_MAX, h = INT32_MAX;
  uint32_t* pixels = GR_Screen_To_Pixels(0, 0, &w, &h);
  if (pixels == nullptr) return false;
  // The device reads 0xAARRGGBB words; the PNG writer takes red in the low byte.
  size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t k = 0; k < n; ++k) {
    uint32_t v = pixels[k];
    pixels[k] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
  }
  bool ok = GR_SavePNG(file, pixels, w, h);
  QX_FREE(pixels);
  return ok;
}
