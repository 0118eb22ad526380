// Texture-page packing for the SPRT, BGND and FONT writers: the images that the manifest's
// `sprite`, `bgnd` and `font` lines name are decoded, sprite frames are cut from their strips and trimmed of
// transparent borders, and all of them are placed on texture pages. The pages become generated
// `texture` lines and each image a `tpag` line, so the TXTR and TPAG writers write them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct PackContext;
class PackWriter;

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
  std::vector<PackedImage> fonts;        // glyph images, in `font` line order
};

// Packs once per context (the first caller does the work); false after ctx.Fail.
bool PackImages(PackContext& ctx, const PackedImages** out);

// Writes the record list of the SPRT or BGND chunk: one record per manifest line `key` (the
// matching `images` of PackImages, in line order). Each image's name becomes a constant of the
// game's code holding its index; each record starts with a reference to the name, and `body`
// writes the rest from the image and its line's options. False after ctx.Fail (from the packing
// or from `body`).
using PackImageBody = std::function<bool(const PackedImage& image, const std::map<std::string, std::string>& options)>;
bool PackImages_WriteList(PackContext& ctx, PackWriter& w, const char* key,
                          std::vector<PackedImage> PackedImages::*images, const PackImageBody& body);
