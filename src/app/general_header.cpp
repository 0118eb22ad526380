#include "app/general_header.h"

#include <cstdint>
#include <utility>

#include "world/run_state.h"
#include "app/command_line.h"
#include "base/console.h"
#include "app/startup.h"
#include "world/room.h"


void GeneralHeader_RoomOrderWords(int version, int* countWord, int* listWord) {
  int c = 25;
  if (version <= 7) c = 9;
  else if (version == 10) c = 26;
  else if (version == 11) c = 28;
  else if (version == 12) c = 30;
  else if (version == 13) c = 31;
  *countWord = c;
  *listWord = c + 1;
}

namespace {

// Reads the words of one record, knowing which words the room order occupies.
struct HeaderWords {
  const GameChunk& chunk;
  uint32_t base;
  int orderFirst, orderEnd;  // words [orderFirst, orderEnd) belong to the room order

  bool Has(int word) const { return chunk.payload.Contains(base + word * 4u, 4); }
  // A field is absent when the room order sits on its words.
  bool Free(int first, int count = 1) const { return first + count <= orderFirst || first >= orderEnd; }
  uint32_t U32(int word) const {
    uint32_t v = 0;
    chunk.payload.ReadU32(base + word * 4u, &v);
    return v;
  }
  uint64_t U64(int word) const { return U32(word) | static_cast<uint64_t>(U32(word + 1)) << 32; }
  bool Text(int word, const char** out) const {
    uint32_t off = U32(word);
    if (chunk.image.ReadText(off, out)) return true;
    return GameFile_Error(chunk, "word %d: text offset %u outside the file", word, off);
  }
};

}  // namespace

bool GeneralHeader_Read(const GameChunk& chunk, GeneralHeader* out) {
  GeneralHeader h;
  h.present = true;
  h.offset = chunk.offset;
  uint32_t word0 = 0;
  if (!chunk.payload.ReadU32(chunk.offset, &word0))
    return GameFile_Error(chunk, "general header too short (%u bytes)", chunk.length);
  h.debugOff = static_cast<uint8_t>(word0 & 0xff);
  h.version = static_cast<uint8_t>((word0 >> 8) & 0xff);
  // Versions 0 and 255 mark no layout this loader knows: refuse them rather than guess.
  if (h.version == 0 || h.version == 255)
    return GameFile_Error(chunk, "format version %d is not supported", h.version);

  int countWord = 0, listWord = 0;
  GeneralHeader_RoomOrderWords(h.version, &countWord, &listWord);
  HeaderWords w{chunk, chunk.offset, countWord, countWord};
  if (!w.Has(countWord))
    return GameFile_Error(chunk, "general header too short for its room order (version %d)", h.version);
  uint32_t count = w.U32(countWord);
  if (!chunk.payload.Contains(chunk.offset + listWord * 4u, static_cast<uint64_t>(count) * 4))
    return GameFile_Error(chunk, "room order of %u rooms runs past the chunk", count);
  w.orderEnd = listWord + static_cast<int>(count > 1000000 ? 1000000 : count);
  // The always-read words 0 to 23 must be there (the room order may cover some of them).
  if (!w.Has(23)) return GameFile_Error(chunk, "general header too short (%u bytes)", chunk.length);

  h.roomOrder.reserve(count);
  for (uint32_t i = 0; i < count; ++i) h.roomOrder.push_back(static_cast<int32_t>(w.U32(listWord + i)));

  if (w.Free(1) && !w.Text(1, &h.name1)) return false;
  if (w.Free(2) && !w.Text(2, &h.name2)) return false;
  if (w.Free(3)) h.firstInstanceId = w.U32(3);
  if (w.Free(4)) h.firstTileId = w.U32(4);
  // Each counter names the last id handed out and the next is one more: at 2147483647 or
  // above (negative as the signed id) no new id is left.
  for (auto [counter, what] : {std::pair{h.firstInstanceId, "instance"}, std::pair{h.firstTileId, "tile"}})
    if (counter >= static_cast<uint32_t>(INT32_MAX))
      return GameFile_Error(chunk, "%s id counter %u leaves no id for new %ss", what, counter, what);
  if (w.Free(5)) h.currentRoom = static_cast<int32_t>(w.U32(5));
  for (int i = 0; i < 4; ++i)
    if (w.Free(6 + i)) h.kept6to9[i] = w.U32(6 + i);
  if (w.Free(10) && !w.Text(10, &h.gameName)) return false;
  if (h.version >= 8) {
    if (w.Free(15)) h.width = static_cast<int32_t>(w.U32(15));
    if (w.Free(16)) h.height = static_cast<int32_t>(w.U32(16));
    if (w.Free(17)) h.flags = w.U32(17);
    // A window needs a positive size; a file that asks for none cannot be shown.
    if ((w.Free(15) && h.width <= 0) || (w.Free(16) && h.height <= 0))
      return GameFile_Error(chunk, "window size %d x %d is not positive", h.width, h.height);
  }
  if (w.Free(18)) h.kept18 = w.U32(18);
  if (w.Free(19, 2)) h.kept19 = w.U64(19);
  if (w.Free(21, 2)) h.kept21 = w.U64(21);
  if (w.Free(23)) h.kept23 = static_cast<int32_t>(w.U32(23));
  if (h.version >= 10 && w.Free(25)) {
    if (!w.Has(25)) return GameFile_Error(chunk, "general header too short for version %d", h.version);
    if (!w.Text(25, &h.splashText)) return false;
  }
  if (h.version >= 11 && w.Free(26, 2)) {
    if (!w.Has(27)) return GameFile_Error(chunk, "general header too short for version %d", h.version);
    h.kept26 = w.U64(26);
  }
  if (h.version >= 12 && w.Free(28, 2)) {
    if (!w.Has(29)) return GameFile_Error(chunk, "general header too short for version %d", h.version);
    h.functionUse = w.U64(28);
  }
  if (h.version >= 13 && w.Free(30)) {
    if (!w.Has(30)) return GameFile_Error(chunk, "general header too short for version %d", h.version);
    h.steamAppId = static_cast<int32_t>(w.U32(30));
  }
  if (h.flags & HEADER_FLAG_SPLASH1) h.splashMode = 1;
  if (h.flags & HEADER_FLAG_SPLASH2) h.splashMode = 2;
  if (h.flags & HEADER_FLAG_SPLASH3) h.splashMode = 3;
  *out = std::move(h);
  return true;
}

bool GeneralHeader_LoadHeaderPass(const GameChunk& chunk) {
  g_pDebugConsole->Output("Get Header Information\n");
  GeneralHeader h;
  if (!GeneralHeader_Read(chunk, &h)) return false;
  h.headerFormat = 800;
  if (h.flags & HEADER_FLAG_STEAM) g_CommandLineFlags.steam = 1;
  g_GeneralHeader = std::move(h);
  g_pDebugConsole->Output("InitQXLFunctions\n");
  RegisterAllFunctions();
  return true;
}

bool GEN8_Load(const GameChunk& chunk) {
  GeneralHeader h;
  if (!GeneralHeader_Read(chunk, &h)) return false;
  // GEN7 and GENL are the older layout's tags: they set format 700; GEN8 keeps the 800 of the
  // header pass.
  h.headerFormat = chunk.tag == GameFile_Tag("GEN8") ? 800 : 700;
  Room_SetCurrentIndex(h.currentRoom);
  Room_SetLastInstanceId(static_cast<int32_t>(h.firstInstanceId));
  Room_SetLastTileId(static_cast<int32_t>(h.firstTileId));
  Room_SetOrder(h.roomOrder.data(), static_cast<int>(h.roomOrder.size()));
  g_GeneralHeader = std::move(h);
  return true;
}

