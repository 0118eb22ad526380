// The JPEG and GIF decoders and the format dispatch. PNG is in png_codec.cpp.
#include "graphics/image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>

#include "base/memory_manager.h"

namespace {

// ---- JPEG -----------------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr base;
  jmp_buf jump;
  bool dataEnded;  // the entropy-coded data ended before the image did
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  std::longjmp(e->jump, 1);
}
void JpegSilent(j_common_ptr) {}
// Warnings are not shown; the two that say the data ran short are remembered.
void JpegMessage(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  if (level < 0 && (e->base.msg_code == JWRN_HIT_MARKER || e->base.msg_code == JWRN_JPEG_EOF)) e->dataEnded = true;
}

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// The memory source: the whole file is the one buffer, so the decoder asks for more only when
// the data are cut short.
struct JpegSource {
  jpeg_source_mgr base;
  bool ranOut;
};

void SrcInit(j_decompress_ptr) {}
// Out of data: supply an end-of-image marker, so truncated files end instead of hanging.
boolean SrcFill(j_decompress_ptr cinfo) {
  reinterpret_cast<JpegSource*>(cinfo->src)->ranOut = true;
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}
void SrcSkip(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  while (n > static_cast<long>(cinfo->src->bytes_in_buffer)) {
    n -= static_cast<long>(cinfo->src->bytes_in_buffer);
    SrcFill(cinfo);
  }
  cinfo->src->next_input_byte += n;
  cinfo->src->bytes_in_buffer -= static_cast<size_t>(n);
}
void SrcTerm(j_decompress_ptr) {}

}  // namespace

uint32_t* JPEG_Decode(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, int32_t) {
  if (!data || size < 4) return nullptr;
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = JpegErrorExit;
  err.base.output_message = JpegSilent;
  err.base.emit_message = JpegMessage;
  err.dataEnded = false;
  uint32_t* volatile pixels = nullptr;
  uint8_t* volatile row = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    QX_FREE(row);
    QX_FREE(pixels);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  JpegSource src{};
  src.base.next_input_byte = data;
  src.base.bytes_in_buffer = size;
  src.base.init_source = SrcInit;
  src.base.fill_input_buffer = SrcFill;
  src.base.skip_input_data = SrcSkip;
  src.base.resync_to_restart = jpeg_resync_to_restart;
  src.base.term_source = SrcTerm;
  cinfo.src = &src.base;
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  // The library's own output: three components for colour, one for grey, four (CMYK) for the
  // four-component files.
  jpeg_start_decompress(&cinfo);
  int32_t w = static_cast<int32_t>(cinfo.output_width), h = static_cast<int32_t>(cinfo.output_height);
  int comps = cinfo.output_components;
  if (!Image_SizeAllowed(w, h)) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  row = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(w * comps), true));
  pixels = static_cast<uint32_t*>(QX_ALLOC(static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4, true));
  // Data that end while rows are being decoded (cut short, or an early end-of-image marker) end
  // the decoding once the band of rows being decoded is out: the rows never reached stay
  // transparent, so a file whose header claims a huge image costs no more than its data. (A
  // progressive file reads all its data before the first row and is decoded whole.)
  src.ranOut = false;
  err.dataEnded = false;
  bool complete = true;
  uint32_t stopAt = 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    uint32_t y = cinfo.output_scanline;
    if (stopAt != 0 && y >= stopAt) {
      complete = false;
      break;
    }
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) {
      complete = false;
      break;
    }
    if ((src.ranOut || err.dataEnded) && stopAt == 0) stopAt = y + static_cast<uint32_t>(cinfo.max_v_samp_factor) * DCTSIZE;
    // Three components are opaque colour; four give red, green and blue from the first three
    // and alpha from the fourth; any other count (grey) leaves the row transparent black.
    if (comps != 3 && comps != 4) continue;
    uint32_t* out = pixels + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + x * comps;
      const uint32_t alpha = comps == 4 ? p[3] : 0xFFu;
      out[x] = alpha << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  if (complete) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  QX_FREE(row);
  *width = w;
  *height = h;
  return pixels;
}

// ---- GIF ------------------------------------------------------------------------------------

namespace {

struct GifCursor {
  const uint8_t* data;
  uint32_t size;
  uint32_t pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* c = static_cast<GifCursor*>(gif->UserData);
  if (n <= 0) return 0;
  uint32_t left = c->size - c->pos;
  uint32_t take = static_cast<uint32_t>(n) < left ? static_cast<uint32_t>(n) : left;
  std::memcpy(out, c->data + c->pos, take);
  c->pos += take;
  return static_cast<int>(take);
}

}  // namespace

uint32_t* GIF_Decode(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, int32_t) {
  if (!data || size < 6) return nullptr;
  GifCursor cursor{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&cursor, GifRead, &error);
  if (!gif) return nullptr;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    DGifCloseFile(gif, &error);
    return nullptr;
  }
  int32_t w = gif->SWidth, h = gif->SHeight;
  if (!Image_SizeAllowed(w, h)) {
    DGifCloseFile(gif, &error);
    return nullptr;
  }
  const SavedImage& image = gif->SavedImages[0];
  int transparent = -1;
  for (int i = 0; i < image.ExtensionBlockCount; ++i) {
    const ExtensionBlock& e = image.ExtensionBlocks[i];
    if (e.Function == 0xF9 && e.ByteCount == 4 && (e.Bytes[0] & 1)) transparent = e.Bytes[3];
  }
  // The global map, or the image's own when the file has none.
  const ColorMapObject* map = gif->SColorMap ? gif->SColorMap : image.ImageDesc.ColorMap;
  auto* pixels = static_cast<uint32_t*>(QX_ALLOC(static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4, true));
  const GifImageDesc& d = image.ImageDesc;
  // The first image may be smaller than the screen and placed inside it; pixels outside it stay
  // transparent black, and nothing is read beyond its raster or the colour map.
  for (int32_t y = 0; y < d.Height; ++y) {
    int32_t sy = d.Top + y;
    if (sy < 0 || sy >= h) continue;
    for (int32_t x = 0; x < d.Width; ++x) {
      int32_t sx = d.Left + x;
      if (sx < 0 || sx >= w) continue;
      int index = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
      uint32_t out = 0;
      if (map && index < map->ColorCount) {
        const GifColorType& c = map->Colors[index];
        out = static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
      }
      if (index != transparent) out |= 0xFF000000u;
      pixels[static_cast<size_t>(sy) * w + sx] = out;
    }
  }
  DGifCloseFile(gif, &error);
  *width = w;
  *height = h;
  return pixels;
}

uint32_t* Image_Decode(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
  if (!data || size < 8) return nullptr;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(data, kPng, 8) == 0) {
    int32_t w = 0, h = 0;
    uint32_t* held = PNG_Load(data, size, &w, &h, false);
    uint32_t* copy = nullptr;
    if (held && w > 0 && h > 0) {
      copy = static_cast<uint32_t*>(QX_ALLOC(static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4, false));
      std::memcpy(copy, held, static_cast<size_t>(w) * h * 4);
      *width = w;
      *height = h;
    }
    PNG_Free();
    return copy;
  }
  if (data[0] == 0xFF && data[1] == 0xD8) return JPEG_Decode(data, size, width, height, 0);
  if (std::memcmp(data, "GIF8", 4) == 0) return GIF_Decode(data, size, width, height, 0);
  return nullptr;
}
