// TXTR: the texture pages, PNG files of the folder ("texture = <file> [flags]").
#include <sstream>

#include "gamepack.h"

namespace {

// Two passes keep the 8-byte records {flags; data offset} together, ahead of all the image bytes;
// dataWords carries each offset word's position from the first to the second.
bool WriteTextures(PackContext& ctx, PackWriter& w) {
  std::vector<ManifestLine> pages = ctx.manifest.Lines("texture");
  if (pages.empty()) return true;
  uint32_t list = w.List(static_cast<uint32_t>(pages.size()));
  std::vector<uint32_t> dataWords;
  for (size_t i = 0; i < pages.size(); ++i) {
    w.Patch32(list + static_cast<uint32_t>(i) * 4, w.Here());
    std::istringstream in(pages[i].value);
    std::string file, flags;
    in >> file >> flags;
    // A line without flags gives 0 here, as an empty word is not a number.
    w.U32(static_cast<uint32_t>(PackWord_Int(flags)));
    dataWords.push_back(w.Here());
    w.U32(0);
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    AtLine at(ctx, pages[i].line);
    std::istringstream in(pages[i].value);
    std::string file, bytes;
    in >> file;
    if (!ctx.ReadFile(file, &bytes)) return ctx.Fail("texture: " + ctx.CannotRead(file));
    // Padding must precede Here() below, or the record would point at the padding instead of the
    // image.
    w.Align(8);
    w.Patch32(dataWords[i], w.Here());
    w.Bytes(bytes.data(), bytes.size());
  }
  return true;
}

}  // namespace

GAMEPACK_CHUNK("TXTR", WriteTextures);
