// SPRT: the game's sprites, from image strips of the folder. Manifest lines:
//
//   sprite = <name> <image file> [frames=1] [xorigin=0] [yorigin=0] [precise=0] [transparent=1]
//            [smooth=0] [preload=1] [bbox_mode=0] [bbox=<left>,<top>,<right>,<bottom>]
//
// The image holds the frames side by side. Frames are packed onto texture pages, trimmed of
// transparent borders (texture_pack.cpp). A precise sprite gets one collision mask per frame
// from its alpha. Sprites take their indexes in manifest order; their names become constants of
// the game's code.
#include <map>
#include <sstream>

#include "gamepack.h"
#include "texture_pack.h"

namespace {

// The automatic box: the union of the frames' opaque pixels (the full frame without any).
void AutoBox(const PackedImage& image, int32_t box[4]) {
  int32_t l = image.width, t = image.height, r = -1, b = -1;
  for (const PackedFrame& f : image.frames) {
    if (f.opaqueRight < 0) continue;
    l = std::min(l, f.opaqueLeft);
    t = std::min(t, f.opaqueTop);
    r = std::max(r, f.opaqueRight);
    b = std::max(b, f.opaqueBottom);
  }
  if (r < 0) l = t = 0, r = image.width - 1, b = image.height - 1;
  box[0] = l, box[1] = t, box[2] = r, box[3] = b;
}

// One sprite record after its name.
bool WriteSprite(PackContext& ctx, PackWriter& w, const PackedImage& image,
                 const std::map<std::string, std::string>& o) {
  int64_t mode = PackOption_Int(o, "bbox_mode", 0);
  bool transparent = PackOption_Int(o, "transparent", 1) != 0, precise = PackOption_Int(o, "precise", 0) != 0;
  int32_t box[4] = {0, 0, image.width - 1, image.height - 1};
  if (mode == 0 && transparent) AutoBox(image, box);
  if (mode == 2 && o.count("bbox")) {
    std::istringstream in(o.at("bbox"));
    int given = 0;
    int64_t v = 0;
    for (std::string part; std::getline(in, part, ',');) {
      if (given == 4 || !PackNumber_Int(part, &v)) return ctx.Fail("sprite " + image.name + ": bbox needs left,top,right,bottom");
      box[given++] = static_cast<int32_t>(v);
    }
    if (given != 4 || o.at("bbox").back() == ',')
      return ctx.Fail("sprite " + image.name + ": bbox needs left,top,right,bottom");
  }
  w.I32(image.width);
  w.I32(image.height);
  w.I32(box[0]);  // left, right, bottom, top: the record's order
  w.I32(box[2]);
  w.I32(box[3]);
  w.I32(box[1]);
  w.U32(transparent ? 1 : 0);
  w.U32(static_cast<uint32_t>(PackOption_Int(o, "smooth", 0) != 0));
  w.U32(static_cast<uint32_t>(PackOption_Int(o, "preload", 1) != 0));
  w.I32(static_cast<int32_t>(mode));
  w.U32(precise ? 1 : 0);
  w.I32(static_cast<int32_t>(PackOption_Int(o, "xorigin", 0)));
  w.I32(static_cast<int32_t>(PackOption_Int(o, "yorigin", 0)));
  w.U32(static_cast<uint32_t>(image.frames.size()));
  for (const PackedFrame& f : image.frames) w.Ref("tpag:" + f.entry);
  w.U32(precise ? static_cast<uint32_t>(image.frames.size()) : 0);
  if (!precise) return true;
  uint32_t rowBytes = (static_cast<uint32_t>(image.width) + 7) / 8;
  for (const PackedFrame& f : image.frames)
    for (int32_t y = 0; y < image.height; ++y)
      for (uint32_t byte = 0; byte < rowBytes; ++byte) {
        uint8_t bits = 0;
        for (uint32_t bit = 0; bit < 8; ++bit) {
          uint32_t x = byte * 8 + bit;
          if (x < static_cast<uint32_t>(image.width) && f.mask[static_cast<size_t>(y) * image.width + x])
            bits |= static_cast<uint8_t>(0x80 >> bit);
        }
        w.U8(bits);
      }
  w.Align(4);
  return true;
}

bool WriteSprites(PackContext& ctx, PackWriter& w) {
  return PackImages_WriteList(ctx, w, "sprite", &PackedImages::sprites,
                              [&](const PackedImage& image, const std::map<std::string, std::string>& o) {
                                return WriteSprite(ctx, w, image, o);
                              });
}

}  // namespace

GAMEPACK_CHUNK("SPRT", WriteSprites);
