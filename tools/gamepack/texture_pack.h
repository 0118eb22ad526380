// Texture-page packing for the SPRT and BGND writers: the images that the manifest's `sprite`
// and `bgnd` lines name are decoded, sprite frames are cut from their strips and trimmed of
// transparent borders, and all of them are placed on texture pages. The pages become generated
// `texture` lines and each image a `tpag` line, so the TXTR and TPAG writers write them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackContext;

struct PackedFrame {
  std::string entry;              // the tpag name (label "tpag:<entry>")
  std::vector<uint8_t> mask;      // width x height, 1 where alpha > 0
  int32_t opaqueLeft = 0, opaqueTop = 0, opaqueRight = -1, opaqueBottom = -1;  // -1: none
};

struct PackedImage {
  std::string name;
  int32_t width = 0, height = 0;  // of one frame
  std::vector<PackedFrame> frames;
};

struct PackedImages {
  std::vector<PackedImage> sprites;      // in `sprite` line order
  std::vector<PackedImage> backgrounds;  // in `bgnd` line order
};

// Packs once per context (the first caller does the work); false after ctx.Fail.
bool PackImages(PackContext& ctx, const PackedImages** out);
