// ROOM: the game's rooms with their instances, tiles, backgrounds and views. Manifest lines:
//
//   room = <name> [width=640] [height=480] [speed=30] [persistent=0] [colour=0xC0C0C0]
//          [show_colour=1] [caption=<text>] [code=<file>] [views=0] [clear=0] [physics=0]
//          [gravity_x=0] [gravity_y=10] [pixels_to_metres=0.1]
//   instance = <room> <object> <x> <y> [code=<file>] [scale=1] [xscale=1] [yscale=1] [angle=0]
//   tile = <room> <background> <x> <y> <left> <top> <width> <height> <depth>
//   background = <room> <background> [visible=1] [foreground=0] [x=0] [y=0] [htiled=1]
//                [vtiled=1] [hspeed=0] [vspeed=0] [stretch=0]
//   view = <room> <xview> <yview> <wview> <hview> <xport> <yport> <wport> <hport> [visible=1]
//          [hborder=32] [vborder=32] [hspeed=-1] [vspeed=-1] [follow=-1]
//
// Rooms take their indexes in manifest order and their names become constants of the game's
// code. Placed instances get the ids first_instance_id - n + 1 .. first_instance_id (the header
// names the last id given out, so new instances follow them); tiles likewise with first_tile_id.
// Without them, instances count up from 100001 and tiles from 10000001.
#include <map>
#include <sstream>

#include "gamepack.h"
#include "pack_code.h"

int64_t PackWorld_LastInstanceId(const PackContext& ctx) {
  return ctx.manifest.GetInt("first_instance_id",
                             100000 + static_cast<int64_t>(ctx.manifest.GetAll("instance").size()));
}

int64_t PackWorld_LastTileId(const PackContext& ctx) {
  return ctx.manifest.GetInt("first_tile_id",
                             10000000 + static_cast<int64_t>(ctx.manifest.GetAll("tile").size()));
}

namespace {

struct Line {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  int number = 0;  // the line of game.txt
};

std::vector<Line> LinesOf(const PackContext& ctx, const char* key) {
  std::vector<Line> out;
  for (const auto& [s, number] : ctx.manifest.Lines(key)) {
    Line l;
    l.number = number;
    PackWorld_Split(s, &l.words, &l.options);
    out.push_back(l);
  }
  return out;
}

// Writes a counted list of records; `one` writes record k.
template <typename F>
void RecordList(PackWriter& w, uint32_t listWord, size_t count, F one) {
  w.Patch32(listWord, w.Here());
  uint32_t entries = w.List(static_cast<uint32_t>(count));
  for (size_t k = 0; k < count; ++k) {
    w.Patch32(entries + 4 * static_cast<uint32_t>(k), w.Here());
    one(k);
  }
}

bool WriteRooms(PackContext& ctx, PackWriter& w) {
  std::vector<Line> rooms = LinesOf(ctx, "room");
  if (rooms.empty()) return true;
  std::vector<Line> instances = LinesOf(ctx, "instance"), tiles = LinesOf(ctx, "tile");
  std::vector<Line> backgrounds = LinesOf(ctx, "background"), views = LinesOf(ctx, "view");
  std::map<std::string, int> roomIndex;
  for (size_t i = 0; i < rooms.size(); ++i) {
    if (rooms[i].words.empty()) return ctx.FailAt(rooms[i].number, "room: a room needs a name");
    roomIndex[rooms[i].words[0]] = static_cast<int>(i);
    PackCode_AddConstant(rooms[i].words[0], static_cast<double>(i));
  }
  auto roomOf = [&](const Line& l, size_t minWords, const char* what, int* out) {
    if (l.words.size() < minWords)
      return ctx.FailAt(l.number, std::string(what) + ": expected " + std::to_string(minWords) + " words before the settings, not " +
                                      std::to_string(l.words.size()));
    auto it = roomIndex.find(l.words[0]);
    if (it == roomIndex.end()) return ctx.FailAt(l.number, std::string(what) + ": no room is named " + l.words[0]);
    *out = it->second;
    return true;
  };
  int64_t nextInstanceId = PackWorld_LastInstanceId(ctx) - static_cast<int64_t>(instances.size()) + 1;
  int64_t nextTileId = PackWorld_LastTileId(ctx) - static_cast<int64_t>(tiles.size()) + 1;

  uint32_t entries = w.List(static_cast<uint32_t>(rooms.size()));
  for (size_t r = 0; r < rooms.size(); ++r) {
    const Line& room = rooms[r];
    const auto& o = room.options;
    std::vector<const Line*> mine[4];
    const std::vector<Line>* all[4] = {&backgrounds, &views, &instances, &tiles};
    const size_t minWords[4] = {2, 9, 4, 9};
    const char* what[4] = {"background", "view", "instance", "tile"};
    for (int k = 0; k < 4; ++k) {
      for (const Line& l : *all[k]) {
        int index = -1;
        if (!roomOf(l, minWords[k], what[k], &index)) return false;
        if (index == static_cast<int>(r)) mine[k].push_back(&l);
      }
    }
    if (mine[0].size() > 8 || mine[1].size() > 8)
      return ctx.FailAt(room.number, "room " + room.words[0] + ": more than 8 backgrounds or views");

    w.Patch32(entries + 4 * static_cast<uint32_t>(r), w.Here());
    uint32_t rec = w.Here();
    w.StringRef(room.words[0]);
    w.StringRef(o.count("caption") ? o.at("caption") : std::string());
    w.I32(static_cast<int32_t>(PackOption_Int(o, "width", 640)));
    w.I32(static_cast<int32_t>(PackOption_Int(o, "height", 480)));
    w.I32(static_cast<int32_t>(PackOption_Int(o, "speed", 30)));
    w.U32(static_cast<uint32_t>(PackOption_Int(o, "persistent", 0)));
    w.U32(static_cast<uint32_t>(PackOption_Int(o, "colour", 0xC0C0C0)));
    w.U32(static_cast<uint32_t>(PackOption_Int(o, "show_colour", 1)));
    std::string code;
    if (o.count("code") && !ctx.ReadFile(o.at("code"), &code))
      return ctx.FailAt(room.number, "room " + room.words[0] + ": " + ctx.CannotRead(o.at("code")));
    // Registered in both forms: the source form's code is compiled too, for its errors.
    int roomCode = code.empty() ? -1 : PackCode_Add("Room." + room.words[0], code, false, o.count("code") ? o.at("code") : "");
    if (ctx.bytecode)
      w.U32(static_cast<uint32_t>(roomCode));
    else
      w.StringRef(code);
    w.U32(static_cast<uint32_t>((PackOption_Int(o, "views", 0) != 0 ? 1 : 0) | (PackOption_Int(o, "clear", 0) != 0 ? 2 : 0)));
    for (int k = 0; k < 4; ++k) w.U32(0);  // the four list offsets, patched below
    w.U32(static_cast<uint32_t>(PackOption_Int(o, "physics", 0)));
    for (int k = 0; k < 4; ++k) w.U32(0);
    w.F32(static_cast<float>(PackOption_Real(o, "gravity_x", 0)));
    w.F32(static_cast<float>(PackOption_Real(o, "gravity_y", 10)));
    w.F32(static_cast<float>(PackOption_Real(o, "pixels_to_metres", 0.1)));

    RecordList(w, rec + 40, mine[0].size(), [&](size_t k) {
      const Line& l = *mine[0][k];
      const auto& b = l.options;
      w.U32(static_cast<uint32_t>(PackOption_Int(b, "visible", 1)));
      w.U32(static_cast<uint32_t>(PackOption_Int(b, "foreground", 0)));
      w.I32(static_cast<int32_t>(PackWorld_Ref(ctx.manifest, "bgnd", l.words[1])));
      for (const char* key : {"x", "y"}) w.I32(static_cast<int32_t>(PackOption_Int(b, key, 0)));
      for (const char* key : {"htiled", "vtiled"}) w.U32(static_cast<uint32_t>(PackOption_Int(b, key, 1)));
      for (const char* key : {"hspeed", "vspeed"}) w.I32(static_cast<int32_t>(PackOption_Int(b, key, 0)));
      w.U32(static_cast<uint32_t>(PackOption_Int(b, "stretch", 0)));
    });
    RecordList(w, rec + 44, mine[1].size(), [&](size_t k) {
      const Line& l = *mine[1][k];
      w.U32(static_cast<uint32_t>(PackOption_Int(l.options, "visible", 1)));
      for (int f = 1; f <= 8; ++f) w.I32(static_cast<int32_t>(PackWord_Int(l.words[f])));
      w.I32(static_cast<int32_t>(PackOption_Int(l.options, "hborder", 32)));
      w.I32(static_cast<int32_t>(PackOption_Int(l.options, "vborder", 32)));
      w.I32(static_cast<int32_t>(PackOption_Int(l.options, "hspeed", -1)));
      w.I32(static_cast<int32_t>(PackOption_Int(l.options, "vspeed", -1)));
      w.I32(static_cast<int32_t>(l.options.count("follow") ? PackWorld_Ref(ctx.manifest, "object", l.options.at("follow")) : -1));
    });
    bool ok = true;
    RecordList(w, rec + 48, mine[2].size(), [&](size_t k) {
      const Line& l = *mine[2][k];
      int object = PackWorld_ObjectIndex(ctx, l.words[1]);
      if (object < 0) ok = ctx.FailAt(l.number, "instance: no object is named " + l.words[1]);
      w.I32(static_cast<int32_t>(PackWord_Int(l.words[2])));
      w.I32(static_cast<int32_t>(PackWord_Int(l.words[3])));
      w.I32(object);
      // Ids follow the manifest order over all rooms, so a room's ids need not be contiguous.
      int64_t id = nextInstanceId;
      for (const Line& other : instances) {
        if (&other == &l) break;
        ++id;
      }
      w.I32(static_cast<int32_t>(id));
      std::string icode;
      if (l.options.count("code") && !ctx.ReadFile(l.options.at("code"), &icode))
        ok = ctx.FailAt(l.number, "instance: " + ctx.CannotRead(l.options.at("code")));
      int instanceCode =
          icode.empty() ? -1 : PackCode_Add("Instance." + room.words[0] + "." + std::to_string(k), icode, false,
                                     l.options.count("code") ? l.options.at("code") : "");
      if (ctx.bytecode)
        w.U32(static_cast<uint32_t>(instanceCode));
      else
        w.StringRef(icode);
      double scale = PackOption_Real(l.options, "scale", 1);
      w.F32(static_cast<float>(PackOption_Real(l.options, "xscale", scale)));
      w.F32(static_cast<float>(PackOption_Real(l.options, "yscale", scale)));
      w.U32(static_cast<uint32_t>(PackOption_Int(l.options, "colour", 0xFFFFFFFF)));
      w.F32(static_cast<float>(PackOption_Real(l.options, "angle", 0)));
    });
    RecordList(w, rec + 52, mine[3].size(), [&](size_t k) {
      const Line& l = *mine[3][k];
      for (int f = 2; f <= 3; ++f) w.I32(static_cast<int32_t>(PackWord_Int(l.words[f])));
      w.I32(static_cast<int32_t>(PackWorld_Ref(ctx.manifest, "bgnd", l.words[1])));
      for (int f = 4; f <= 8; ++f) w.I32(static_cast<int32_t>(PackWord_Int(l.words[f])));
      int64_t id = nextTileId;
      for (const Line& other : tiles) {
        if (&other == &l) break;
        ++id;
      }
      w.I32(static_cast<int32_t>(id));
      w.F32(1);
      w.F32(1);
      w.U32(0xFFFFFFFFu);
    });
    if (!ok) return false;
  }
  return true;
}

}  // namespace

GAMEPACK_CHUNK("ROOM", WriteRooms);
