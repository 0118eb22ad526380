// BGND: the game's backgrounds, from images of the folder. Manifest lines:
//
//   bgnd = <name> <image file> [transparent=0] [smooth=0] [preload=1]
//
// (`background` lines belong to rooms.) Images are packed untrimmed onto texture pages
// (texture_pack.cpp), so that tiles cut from them keep their source rectangles. Backgrounds take
// their indexes in manifest order; their names become constants of the game's code.
#include <map>

#include "gamepack.h"
#include "texture_pack.h"

namespace {

bool WriteBackgrounds(PackContext& ctx, PackWriter& w) {
  return PackImages_WriteList(ctx, w, "bgnd", &PackedImages::backgrounds,
                              [&](const PackedImage& image, const std::map<std::string, std::string>& o) {
                                w.U32(static_cast<uint32_t>(PackOption_Int(o, "transparent", 0) != 0));
                                w.U32(static_cast<uint32_t>(PackOption_Int(o, "smooth", 0) != 0));
                                w.U32(static_cast<uint32_t>(PackOption_Int(o, "preload", 1) != 0));
                                w.Ref("tpag:" + image.frames[0].entry);
                                return true;
                              });
}

}  // namespace

GAMEPACK_CHUNK("BGND", WriteBackgrounds);
