// Packs the game's sprite frames, background images and font glyph images onto texture pages (shelf packing,
// tallest first, one pixel of clear space around every image so that filtering never bleeds a
// neighbour in) and hands the pages to the TXTR writer as generated PNG files.
#include "texture_pack.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "gamepack.h"
#include "graphics/image_decode.h"
#include "pack_code.h"
#include "base/memory_manager.h"

namespace {

constexpr int32_t kPageSide = 2048;
// Each image takes a cell two pixels wider and higher than itself, so the largest that fits a page
// is 2046 by 2046.
constexpr int32_t kPadding = 1;

struct Pixels {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, rows top first
};

// One image to place: a trimmed rectangle of a decoded picture.
struct Piece {
  // Points into g_pictures, so that vector must not be resized while pieces are in use.
  const Pixels* source;
  int32_t sx, sy, w, h;                 // the trimmed rectangle in the source
  // Where the trimmed rectangle sits inside the untrimmed frame, and that frame's size.
  int32_t targetX, targetY, fullW, fullH;
  std::string entry;
  // The page counts from 0 among the packed pages only; px and py are the image's own corner, past
  // the padding.
  int32_t page = -1, px = 0, py = 0;
  int line = 0;  // the game.txt line of its image
};

// `what` names the resource in messages ("sprite spr_coin").
bool Decode(PackContext& ctx, const std::string& what, const std::string& file, Pixels* out) {
  std::string bytes;
  if (!ctx.ReadFile(file, &bytes)) return ctx.Fail(what + ": " + ctx.CannotRead(file));
  int32_t w = 0, h = 0;
  uint32_t* px = Image_Decode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &w, &h);
  if (px == nullptr || w <= 0 || h <= 0) {
    if (px != nullptr) QX_FREE(px);
    return ctx.Fail(what + ": cannot decode " + file + ": not a PNG, JPEG or GIF image, or a damaged one");
  }
  out->width = w;
  out->height = h;
  // The width is widened to size_t before the multiplication so that a large picture does not
  // overflow 32 bits. The pixels are copied, which lets the decoder's buffer be freed at once.
  out->argb.assign(px, px + static_cast<size_t>(w) * h);
  QX_FREE(px);
  return true;
}

// Trims a frame (x0, y0, w, h of the source) to its opaque pixels; keeps one pixel when the frame
// is wholly clear so that every frame still has an entry to draw (drawn clear).
void Trim(const Pixels& p, int32_t x0, int32_t y0, int32_t w, int32_t h, bool trim, Piece* piece, PackedFrame* frame) {
  // The bounds start inside out, so the first opaque pixel sets all four and a wholly clear frame
  // leaves right at -1. In a 4x4 frame with opaque pixels at (1,2) and (2,2) they end as 1, 2, 2,
  // 2, giving a 2x1 piece with target (1,2).
  int32_t left = w, top = h, right = -1, bottom = -1;
  frame->mask.assign(static_cast<size_t>(w) * h, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (p.argb[static_cast<size_t>(y0 + y) * p.width + x0 + x] >> 24) {
        frame->mask[static_cast<size_t>(y) * w + x] = 1;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  // Recorded before the two adjustments below, so untrimmed images also report their real opaque
  // bounds.
  frame->opaqueLeft = left;
  frame->opaqueTop = top;
  frame->opaqueRight = right;
  frame->opaqueBottom = bottom;
  if (!trim) left = 0, top = 0, right = w - 1, bottom = h - 1;
  // Reached with right at -1 only by a trimmed, wholly clear frame, which becomes the single pixel
  // at its top left corner.
  if (right < 0) left = top = right = bottom = 0;
  piece->sx = x0 + left;
  piece->sy = y0 + top;
  piece->w = right - left + 1;
  piece->h = bottom - top + 1;
  piece->targetX = left;
  piece->targetY = top;
  piece->fullW = w;
  piece->fullH = h;
}

bool Place(PackContext& ctx, std::vector<Piece*>& pieces, int32_t* pageCount) {
  // Only the pointers are sorted, so the caller's pieces keep their manifest order; the stable
  // sort keeps equal heights in that order too, which makes the layout repeatable.
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece* a, const Piece* b) { return a->h > b->h; });
  int32_t page = 0, x = 0, y = 0, shelf = 0;
  for (Piece* p : pieces) {
    int32_t w = p->w + 2 * kPadding, h = p->h + 2 * kPadding;
    if (w > kPageSide || h > kPageSide)
      return ctx.FailAt(p->line, "image " + p->entry + " is larger than a texture page (" + std::to_string(kPageSide) + ")");
    // Starts a new shelf below the current one. Three images 1000 wide and 100, 80 and 50 high
    // have cells 1002 wide: two fill x up to 2004, and the third goes to x 0, y 102, so its px is
    // 1 and its py 103.
    if (x + w > kPageSide) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    // Heights never grow along the order, so only the first image of a shelf can overrun the page.
    // Earlier pages are not revisited, even if a smaller image would fit there.
    if (y + h > kPageSide) {
      ++page;
      x = y = shelf = 0;
    }
    p->page = page;
    p->px = x + kPadding;
    p->py = y + kPadding;
    x += w;
    shelf = std::max(shelf, h);
  }
  *pageCount = pieces.empty() ? 0 : page + 1;
  return true;
}

// The page as PNG bytes, written through the engine's PNG writer into a temporary file.
bool EncodePage(PackContext& ctx, const std::vector<uint32_t>& argb, int32_t w, int32_t h, std::string* out) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < argb.size(); ++i) {
    uint32_t v = argb[i];
    // Reorders each pixel to R, G, B, A bytes: 0x80FF2010 becomes FF 20 10 80.
    rgba[4 * i] = static_cast<uint8_t>(v >> 16);
    rgba[4 * i + 1] = static_cast<uint8_t>(v >> 8);
    rgba[4 * i + 2] = static_cast<uint8_t>(v);
    rgba[4 * i + 3] = static_cast<uint8_t>(v >> 24);
  }
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/gamepack_page_XXXXXX";
  // mkstemp overwrites the X characters in place, so it needs a writable, zero-terminated copy of
  // the path.
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) return ctx.Fail("cannot make a temporary file for a texture page");
  close(fd);
  bool ok = GR_SavePNG_Path(name.data(), rgba.data(), w, h);
  if (ok) {
    std::ifstream in(name.data(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    ok = !out->empty();
  }
  // Runs whether or not the encoding worked, so no temporary file is left behind.
  std::remove(name.data());
  return ok ? true : ctx.Fail("cannot encode a texture page");
}

const PackContext* g_packedFor = nullptr;
PackedImages g_packed;
std::vector<Pixels> g_pictures;

}  // namespace

bool PackImages(PackContext& ctx, const PackedImages** out) {
  *out = &g_packed;
  if (g_packedFor == &ctx) return ctx.error.empty();
  // Set before the work starts, so a failed packing is not tried again and no generated line is
  // added twice.
  g_packedFor = &ctx;
  g_packed = PackedImages();
  g_pictures.clear();
  static const char* const kKeys[3] = {"sprite", "bgnd", "font"};
  static const char* const kPrefixes[3] = {"spr:", "bg:", "font:"};
  std::vector<ManifestLine> kindLines[3];
  for (int kind = 0; kind < 3; ++kind) kindLines[kind] = ctx.manifest.Lines(kKeys[kind]);
  // Sized once for all three kinds: growing the vector later would move the pictures that the
  // pieces point to.
  g_pictures.resize(kindLines[0].size() + kindLines[1].size() + kindLines[2].size());
  std::vector<Piece> pieces;
  size_t picture = 0;
  for (int kind = 0; kind < 3; ++kind) {
    for (const auto& [line, number] : kindLines[kind]) {
      AtLine at(ctx, number);
      std::vector<std::string> words;
      std::map<std::string, std::string> o;
      if (!PackWorld_Split(line, &words, &o) || words.size() < 2)
        return ctx.Fail(std::string(kKeys[kind]) + ": expected <name> <image>, not '" + line + "'");
      Pixels& p = g_pictures[picture++];
      if (!Decode(ctx, std::string(kKeys[kind]) + " " + words[0], words[1], &p)) return false;
      PackedImage image;
      image.name = words[0];
      int64_t frames = kind == 0 ? PackOption_Int(o, "frames", 1) : 1;
      // Also keeps the narrowing cast below in range. A strip 96 wide with frames=4 gives frames
      // 24 wide; frames=5 leaves a remainder of 1 and fails.
      if (frames < 1 || frames > p.width || p.width % frames != 0)
        return ctx.Fail("sprite " + words[0] + ": frames=" + std::to_string(frames) +
                        " does not divide the image's width " + std::to_string(p.width));
      image.width = p.width / static_cast<int32_t>(frames);
      image.height = p.height;
      for (int64_t f = 0; f < frames; ++f) {
        Piece piece{};
        piece.source = &p;
        piece.entry = kPrefixes[kind] + words[0] + ":" + std::to_string(f);
        piece.line = number;
        PackedFrame frame;
        frame.entry = piece.entry;
        // Backgrounds are cut into tiles and fonts into glyphs by source rectangles: they stay
        // untrimmed.
        Trim(p, static_cast<int32_t>(f) * image.width, 0, image.width, image.height, kind == 0, &piece, &frame);
        pieces.push_back(piece);
        image.frames.push_back(std::move(frame));
      }
      (kind == 0 ? g_packed.sprites : kind == 1 ? g_packed.backgrounds : g_packed.fonts).push_back(std::move(image));
    }
  }
  std::vector<Piece*> order;
  // Pointers are taken only now that the vector has stopped growing.
  for (Piece& p : pieces) order.push_back(&p);
  int32_t pageCount = 0;
  if (!Place(ctx, order, &pageCount)) return false;
  // Counted before the loop adds its own lines: with two texture lines already present, packed
  // page 0 is texture 2.
  int32_t firstPage = static_cast<int32_t>(ctx.manifest.GetAll("texture").size());
  for (int32_t page = 0; page < pageCount; ++page) {
    // The page is cropped to its contents plus the padding, so a lone 30x20 image gives a 32x22
    // page.
    int32_t w = 1, h = 1;
    for (const Piece& p : pieces)
      if (p.page == page) {
        w = std::max(w, p.px + p.w + kPadding);
        h = std::max(h, p.py + p.h + kPadding);
      }
    std::vector<uint32_t> argb(static_cast<size_t>(w) * h, 0);
    for (const Piece& p : pieces) {
      if (p.page != page) continue;
      for (int32_t y = 0; y < p.h; ++y)
        for (int32_t x = 0; x < p.w; ++x)
          argb[static_cast<size_t>(p.py + y) * w + p.px + x] =
              p.source->argb[static_cast<size_t>(p.sy + y) * p.source->width + p.sx + x];
    }
    std::string png;
    if (!EncodePage(ctx, argb, w, h, &png)) return false;
    std::string file = "@packed/page" + std::to_string(page) + ".png";
    ctx.generated[file] = png;
    ctx.manifest.entries.push_back({"texture", file});
  }
  for (const Piece& p : pieces) {
    std::ostringstream line;
    // The size is written twice, as source and as target size, because images are placed unscaled.
    line << p.entry << ' ' << firstPage + p.page << ' ' << p.px << ' ' << p.py << ' ' << p.w << ' ' << p.h << ' '
         << p.targetX << ' ' << p.targetY << ' ' << p.w << ' ' << p.h << ' ' << p.fullW << ' ' << p.fullH;
    ctx.manifest.entries.push_back({"tpag", line.str()});
  }
  return true;
}

bool PackImages_WriteList(PackContext& ctx, PackWriter& w, const char* key,
                          std::vector<PackedImage> PackedImages::*images, const PackImageBody& body) {
  const PackedImages* packed = nullptr;
  if (!PackImages(ctx, &packed)) return false;
  std::vector<ManifestLine> lines = ctx.manifest.Lines(key);
  // Without lines nothing is written, not even an empty list.
  if (lines.empty()) return true;
  uint32_t list = w.List(static_cast<uint32_t>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    AtLine at(ctx, lines[i].line);
    std::vector<std::string> words;
    std::map<std::string, std::string> o;
    PackWorld_Split(lines[i].value, &words, &o);
    // Indexing by line number in the list works because PackImages adds one image per line in the
    // same order; `key` and `images` must name the same kind.
    const PackedImage& image = (packed->*images)[i];
    PackCode_AddConstant(image.name, static_cast<double>(i));
    w.Patch32(list + 4 * static_cast<uint32_t>(i), w.Here());
    w.StringRef(image.name);
    if (!body(image, o)) return false;
  }
  return true;
}
