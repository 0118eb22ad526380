// BGND: the game's backgrounds, from images of the folder. Manifest lines:
//
//   bgnd = <name> <image file> [transparent=0] [smooth=0] [preload=1]
//
// (`background` lines belong to rooms.) Images are packed untrimmed onto texture pages
// (texture_pack.cpp), so that tiles cut from them keep their source rectangles. Backgrounds take
// their indexes in manifest order; their names become constants of the game's code.
#include <map>

#include "gamepack.h"
#include "pack_code.h"
#include "texture_pack.h"

namespace {

bool WriteBackgrounds(PackContext& ctx, PackWriter& w) {
  const PackedImages* packed = nullptr;
  if (!PackImages(ctx, &packed)) return false;
  std::vector<std::string> lines = ctx.manifest.GetAll("bgnd");
  if (lines.empty()) return true;
  uint32_t list = w.List(static_cast<uint32_t>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> words;
    std::map<std::string, std::string> o;
    PackWorld_Split(lines[i], &words, &o);
    const PackedImage& image = packed->backgrounds[i];
    PackCode_AddConstant(image.name, static_cast<double>(i));
    w.Patch32(list + 4 * static_cast<uint32_t>(i), w.Here());
    w.StringRef(image.name);
    w.U32(static_cast<uint32_t>(PackOption_Int(o, "transparent", 0) != 0));
    w.U32(static_cast<uint32_t>(PackOption_Int(o, "smooth", 0) != 0));
    w.U32(static_cast<uint32_t>(PackOption_Int(o, "preload", 1) != 0));
    w.Ref("tpag:" + image.frames[0].entry);
  }
  return true;
}

}  // namespace

GAMEPACK_CHUNK("BGND", WriteBackgrounds);
