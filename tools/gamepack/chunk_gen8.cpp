// GEN8: the general header.
#include <sstream>

#include "gamepack.h"

namespace {

// The room count's word index depends on the version, and the room list starts in the word after
// it. Version 12 gives count word 30 and list word 31; a version not named here keeps 25 and 26.
void RoomOrderWords(int version, int* countWord, int* listWord) {
  int c = 25;
  if (version == 10) c = 26;
  else if (version == 11) c = 28;
  else if (version == 12) c = 30;
  else if (version == 13) c = 31;
  *countWord = c;
  *listWord = c + 1;
}

bool WriteGeneral(PackContext& ctx, PackWriter& w) {
  const Manifest& m = ctx.manifest;
  std::vector<int32_t> order;
  if (m.Has("room_order")) {
    std::istringstream in(m.Get("room_order"));
    for (std::string r; in >> r;) order.push_back(static_cast<int32_t>(PackWorld_Ref(m, "room", r)));
  } else {
    int rooms = static_cast<int>(m.GetAll("room").size());
    for (int i = 0; i < rooms; ++i) order.push_back(i);
  }
  int countWord = 0, listWord = 0;
  RoomOrderWords(ctx.version, &countWord, &listWord);
  int words = listWord + static_cast<int>(order.size());
  // The record is never shorter than 31 words: three rooms at version 9 end at word 28, so words
  // 29 and 30 stay zero.
  if (words < 31) words = 31;

  const uint32_t base = w.Here();
  for (int i = 0; i < words; ++i) w.U32(0);
  auto set = [&](int word, uint32_t v) { w.Patch32(base + word * 4, v); };
  // Text words are written as references through a small trick: write them at the end of the
  // record position by position (StringRef appends, so write in place afterwards).
  std::string name = m.Get("name", "game");
  // Word 0 holds this flag in its low byte and the version from bit 8 up, so version 12 with the
  // default flag gives 0xC01.
  uint32_t debugOff = static_cast<uint32_t>(m.GetInt("debug_off", 1)) & 0xff;
  set(0, debugOff | static_cast<uint32_t>(ctx.version) << 8);
  set(3, static_cast<uint32_t>(PackWorld_LastInstanceId(ctx)));
  set(4, static_cast<uint32_t>(PackWorld_LastTileId(ctx)));
  set(5, static_cast<uint32_t>(m.Has("current_room") ? PackWorld_Ref(m, "room", m.Get("current_room")) : 0));
  set(15, static_cast<uint32_t>(m.GetInt("width", 640)));
  set(16, static_cast<uint32_t>(m.GetInt("height", 480)));
  set(17, static_cast<uint32_t>(m.GetInt("flags", 0)));
  // Versions above 13 fall back to count word 25, so without the second test words 28 and 29 would
  // overwrite room list entries.
  if (ctx.version >= 12 && countWord > 29) {
    uint64_t use = static_cast<uint64_t>(m.GetInt("function_use", 0));
    set(28, static_cast<uint32_t>(use));
    set(29, static_cast<uint32_t>(use >> 32));
  }
  if (ctx.version == 13) set(30, static_cast<uint32_t>(m.GetInt("steam_app_id", 0)));
  set(countWord, static_cast<uint32_t>(order.size()));
  for (size_t i = 0; i < order.size(); ++i) set(listWord + static_cast<int>(i), static_cast<uint32_t>(order[i]));

  // The name words hold string offsets: rewrite them as references.
  std::vector<uint8_t>& data = w.Data();
  // Copy the patched words before cutting the record off, then append them again in order, so that
  // each StringRef lands at its own word's position. Any set call must come before this.
  std::vector<uint8_t> tail(data.begin() + base, data.end());
  data.resize(base);
  for (int i = 0; i < words; ++i) {
    // Word 25 is text only in versions 10 to 13; in the others it is the room count.
    bool text = i == 1 || i == 2 || i == 10 || (ctx.version >= 10 && ctx.version <= 13 && i == 25);
    if (text && !(i >= countWord && i < listWord + static_cast<int>(order.size()))) {
      w.StringRef(i == 25 ? m.Get("splash_text", "") : i == 2 ? m.Get("display_name", name) : name);
    } else {
      w.Bytes(&tail[static_cast<size_t>(i) * 4], 4);
    }
  }
  return true;
}

}  // namespace

GAMEPACK_CHUNK("GEN8", WriteGeneral);
