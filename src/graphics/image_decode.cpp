// The JPEG and GIF decoders and the format dispatch. PNG is in png_codec.cpp.
#include "graphics/image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>

#include "base/files.h"
#include "base/memory_manager.h"
#include "os/window/message_pump.h"

namespace {

// ---- JPEG -----------------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr base;
  jmp_buf jump;
  bool dataEnded;  // the entropy-coded data ended before the image did
  int scansSeen;
  uint64_t blocksWalked;  // the blocks of every scan begun so far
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

// Called by the library before each band of rows it reads or puts out, so also once a scan's
// header is read and before its data. Every scan of a progressive or multi-scan file walks all
// the blocks of its components, however few bytes it holds, so a small file of thousands of
// scans over a large image would cost minutes: a file of more scans than the bound, or whose
// scans walk more blocks in all than the bound, is given up before the scan that passes it. A
// well-formed file never reaches these bounds, so its decoding is not limited in time; it ends
// early only when the player is asked to stop (a stop signal or the window's close button).
void JpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  if (d->input_scan_number != e->scansSeen) {
    e->scansSeen = d->input_scan_number;
    for (int i = 0; i < d->comps_in_scan; ++i)
      e->blocksWalked += uint64_t{d->cur_comp_info[i]->width_in_blocks} * d->cur_comp_info[i]->height_in_blocks;
    if (e->scansSeen > kJpegMaxScans || e->blocksWalked > kJpegMaxScanBlocks) JpegErrorExit(cinfo);
  }
  if (Window_StopPolled()) JpegErrorExit(cinfo);
}

// The decoder's working memory that the frame header's size calls for: the whole-image
// coefficient arrays a progressive or multi-scan file is read into (each component's blocks,
// rounded up to whole sampling units as the decoder rounds them), plus row buffers of a few
// hundred rows of the image's width and a fixed allowance for tables.
long JpegWorkingMemory(const jpeg_decompress_struct& cinfo) {
  uint64_t bytes = uint64_t{32} << 20;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    const uint64_t h = static_cast<uint64_t>(c.h_samp_factor), v = static_cast<uint64_t>(c.v_samp_factor);
    bytes += (c.width_in_blocks + h - 1) / h * h * ((c.height_in_blocks + v - 1) / v * v) * sizeof(JBLOCK);
    bytes += uint64_t{256} * (c.width_in_blocks + h) * DCTSIZE;
  }
  return static_cast<long>(bytes);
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
  err.scansSeen = 0;
  err.blocksWalked = 0;
  uint32_t* volatile pixels = nullptr;
  uint8_t* volatile row = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    QX_FREE(row);
    QX_FREE(pixels);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = JpegProgress;
  cinfo.progress = &progress;
  JpegSource src{};
  src.base.next_input_byte = data;
  src.base.bytes_in_buffer = size;
  src.base.init_source = SrcInit;
  src.base.fill_input_buffer = SrcFill;
  src.base.skip_input_data = SrcSkip;
  src.base.resync_to_restart = jpeg_resync_to_restart;
  src.base.term_source = SrcTerm;
  cinfo.src = &src.base;
  // The size of the frame header is checked before anything is decoded: a progressive file
  // reads all its scans into a whole-image buffer inside jpeg_start_decompress.
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || !Image_SizeAllowed(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  // The library's working memory stays within what an image of the header's size needs; asking
  // for more is an error, not a swap to disk.
  cinfo.mem->max_memory_to_use = JpegWorkingMemory(cinfo);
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
  // The block is not cleared: every row is written below, decoded or (when the data end early,
  // or the component count gives no colour) transparent black.
  pixels = static_cast<uint32_t*>(QX_ALLOC(static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4, false));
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
    uint32_t* out = pixels + static_cast<size_t>(y) * w;
    if (comps != 3 && comps != 4) {
      std::memset(out, 0, static_cast<size_t>(w) * 4);
      continue;
    }
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + x * comps;
      const uint32_t alpha = comps == 4 ? p[3] : 0xFFu;
      out[x] = alpha << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  if (cinfo.output_scanline < cinfo.output_height)
    std::memset(pixels + static_cast<size_t>(cinfo.output_scanline) * w, 0,
                static_cast<size_t>(cinfo.output_height - cinfo.output_scanline) * w * 4);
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

// Reads the records up to the first image, then that image's colour indices row by row (an
// interlaced image in its four passes). Its descriptor's size is checked before any of its data
// is read, and the records after it are never read. The graphics control extensions before it
// give the transparent index. A stop request of the player ends the reading.
bool GifReadFirstImage(GifFileType* gif, uint8_t** raster, int* transparent) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4 && (block[1] & 1)) *transparent = block[4];
      while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
      continue;
    }
    // The end of the file before any image, or a record of no known kind.
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& d = gif->Image;
    if (!Image_SizeAllowed(d.Width, d.Height)) return false;
    *raster = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(d.Width) * static_cast<uint32_t>(d.Height), false));
    static const int kFirst[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = d.Interlace ? 0 : 3; pass < 4; ++pass) {
      const int first = d.Interlace ? kFirst[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
      for (int32_t y = first; y < d.Height; y += step) {
        if (DGifGetLine(gif, *raster + static_cast<size_t>(y) * d.Width, d.Width) != GIF_OK) return false;
        if (Window_StopPolled()) return false;
      }
    }
    return true;
  }
}

}  // namespace

uint32_t* GIF_Decode(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, int32_t) {
  if (!data || size < 6) return nullptr;
  GifCursor cursor{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&cursor, GifRead, &error);
  if (!gif) return nullptr;
  int32_t w = gif->SWidth, h = gif->SHeight;
  uint8_t* raster = nullptr;
  int transparent = -1;
  if (!Image_SizeAllowed(w, h) || !GifReadFirstImage(gif, &raster, &transparent)) {
    QX_FREE(raster);
    DGifCloseFile(gif, &error);
    return nullptr;
  }
  // The global map, or the image's own when the file has none.
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = gif->SColorMap ? gif->SColorMap : d.ColorMap;
  auto* pixels = static_cast<uint32_t*>(QX_ALLOC(static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4, true));
  // The first image may be smaller than the screen and placed inside it; pixels outside it stay
  // transparent black, and nothing is read beyond its raster or the colour map.
  for (int32_t y = 0; y < d.Height; ++y) {
    int32_t sy = d.Top + y;
    if (sy < 0 || sy >= h) continue;
    for (int32_t x = 0; x < d.Width; ++x) {
      int32_t sx = d.Left + x;
      if (sx < 0 || sx >= w) continue;
      int index = raster[static_cast<size_t>(y) * d.Width + x];
      uint32_t out = 0;
      if (map && index < map->ColorCount) {
        const GifColorType& c = map->Colors[index];
        out = static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
      }
      if (index != transparent) out |= 0xFF000000u;
      pixels[static_cast<size_t>(sy) * w + sx] = out;
    }
  }
  QX_FREE(raster);
  DGifCloseFile(gif, &error);
  *width = w;
  *height = h;
  return pixels;
}

uint32_t* Image_DecodePNG(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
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

uint8_t* Image_ReadFile(const char* path, uint32_t* size) { return LoadSave_ReadFileWhole(path, size, Window_StopPolled); }

uint32_t* Image_Decode(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
  if (!data || size < 8) return nullptr;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(data, kPng, 8) == 0) return Image_DecodePNG(data, size, width, height);
  if (data[0] == 0xFF && data[1] == 0xD8) return JPEG_Decode(data, size, width, height, 0);
  if (std::memcmp(data, "GIF8", 4) == 0) return GIF_Decode(data, size, width, height, 0);
  return nullptr;
}
