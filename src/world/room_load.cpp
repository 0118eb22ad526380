// Reading a room definition from its ROOM record, and compiling the creation code of rooms and
// of their instance records. Every word goes through the bounds-checked image reader; a record
// that lists more than eight backgrounds or views is refused.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "script/code_chunks.h"
#include "base/game_config.h"
#include "base/number.h"
#include "script/code.h"
#include "script/error.h"
#include "physics/physics_world.h"
#include "world/room.h"
#include "world/resource_query.h"
#include "world/room_table.h"

namespace {

// Highest count of instance or tile records one room may hold, and all rooms of a file
// together (rooms may share their lists, so the file's size does not bound the sum).
constexpr uint32_t ROOM_RECORD_LIMIT = 1000000;
constexpr uint64_t ROOM_RECORD_BUDGET = 4000000;

// Runs on over all rooms until Room_ResetRecordBudget; without that call the rooms of another file
// would count on top.
uint64_t g_RecordsRead = 0;

// Stops at the first word out of reach; the words before it are then already written, so w is
// usable only after true.
bool Words(const GameFileReader& img, uint32_t at, uint32_t* w, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!img.ReadU32(at + 4 * i, &w[i])) return false;
  return true;
}

// Takes the bits as they are instead of converting the number: 0x3F800000 gives 1.0.
float AsFloat(uint32_t w) {
  float f;
  memcpy(&f, &w, 4);
  return f;
}

// The creation code of a code word: a code index with bytecode, else a source text offset.
bool CodeOf(const GameFileReader& img, uint32_t word, std::shared_ptr<CCode>* out,
            std::string* text) {
  out->reset();
  if (GameCode_HasBytecode()) {
    if (text != nullptr) text->clear();
    // All ones means no code, which is a success with out left null; callers have to allow for
    // that.
    if (word == 0xFFFFFFFFu) return true;
    if (word >= GameCode_Count()) return false;
    *out = std::make_shared<CCode>(static_cast<int>(word), 0);
    return true;
  }
  const char* src = nullptr;
  if (!img.ReadText(word, &src)) return false;
  if (src == nullptr) src = "";
  // The code keeps its text by reference: the file image's copy lives for the whole run, while
  // a room's own copy goes with the room (copies of the room share the code).
  if (text != nullptr) *text = src;
  if (src[0] != 0) *out = std::make_shared<CCode>(src, 0);
  return true;
}

}  // namespace

// Fills the room from 22 header words and four lists. Settings, backgrounds and views go straight
// into the room, instances and tiles into m_pRecord. A failure before Reset leaves the room as it
// was; a later one leaves it partly filled, so after false its contents cannot be relied on.
bool CRoom::LoadFromChunk(const GameChunk& chunk, uint32_t rec) {
  const GameFileReader& img = chunk.image;
  uint32_t w[22];
  if (!Words(img, rec, w, 22)) return GameFile_Error(chunk, "room record at %u cut off", rec);
  const char* name = nullptr;
  const char* caption = nullptr;
  if (!img.ReadText(w[0], &name) || !img.ReadText(w[1], &caption))
    return GameFile_Error(chunk, "room record at %u: bad name or caption", rec);
  Reset();
  m_pRecord = std::make_shared<RoomRecord>();
  m_pRecord->name = name != nullptr ? name : "";
  SetName(m_pRecord->name.c_str());
  SetCaption(caption != nullptr ? caption : "");
  m_Width = static_cast<int32_t>(w[2]);
  m_Height = static_cast<int32_t>(w[3]);
  m_Speed = static_cast<int32_t>(w[4]);
  m_Persistent = w[5] != 0;
  m_Colour = w[6];
  m_ShowColour = w[7] != 0;
  if (!CodeOf(img, w[8], &m_pCreationCode, &m_CreationCodeText))
    return GameFile_Error(chunk, "room %s: bad creation code", m_Name.c_str());
  m_EnableViews = (w[9] & 1) != 0;
  m_ClearDisplayBuffer = (w[9] & 2) != 0;
  // All 22 words are read for any version, but the physics words count only from version 6 on.
  if (g_GeneralHeader.version >= 6) {
    m_Physics = w[14] != 0;
    m_GravityX = Real_ToInt32(AsFloat(w[19]));
    m_GravityY = Real_ToInt32(AsFloat(w[20]));
    m_PixelsToMeters = AsFloat(w[21]);
    if (m_Physics) {
      delete m_pPhysicsWorld;
      // m_PixelsToMeters and m_Speed must be set by now, as the world is built from them.
      m_pPhysicsWorld = new CPhysicsWorld(m_PixelsToMeters, m_Speed);
      m_pPhysicsWorld->SetGravity(static_cast<float>(m_GravityX), static_cast<float>(m_GravityY));
    }
  }

  GameFileList bgs, views, insts, tiles;
  if (!img.ReadList(w[10], &bgs) || !img.ReadList(w[11], &views) || !img.ReadList(w[12], &insts) ||
      !img.ReadList(w[13], &tiles))
    return GameFile_Error(chunk, "room %s: bad list", m_Name.c_str());
  // The slots are fixed arrays indexed by the list position below, so the counts are checked
  // before the loops.
  if (bgs.count > ROOM_BACKGROUND_COUNT || views.count > ROOM_VIEW_COUNT)
    return GameFile_Error(chunk, "room %s: %u backgrounds and %u views (at most 8 each)",
                          m_Name.c_str(), bgs.count, views.count);
  // Added in 64 bits, so two large counts cannot wrap, and tested before the reserves below, so a
  // damaged count cannot ask for that much memory. 600000 instances and 600000 tiles each pass the
  // limit for one list and together use 1200000 of the budget.
  g_RecordsRead += static_cast<uint64_t>(insts.count) + tiles.count;
  if (insts.count > ROOM_RECORD_LIMIT || tiles.count > ROOM_RECORD_LIMIT || g_RecordsRead > ROOM_RECORD_BUDGET)
    return GameFile_Error(chunk, "room %s: too many records", m_Name.c_str());
  for (uint32_t i = 0; i < bgs.count; ++i) {
    uint32_t at = 0, b[10];
    if (!img.ReadListEntry(bgs, i, &at) || !Words(img, at, b, 10))
      return GameFile_Error(chunk, "room %s: bad background %u", m_Name.c_str(), i);
    RoomBackground& s = *m_Backgrounds[i];
    // Fields the record lacks, such as blend and alpha, go back to their defaults.
    s = RoomBackground{};
    s.visible = b[0] != 0;
    s.foreground = b[1] != 0;
    s.index = static_cast<int32_t>(b[2]);
    // The cast to signed comes first: 0xFFFFFFFF has to become -1, not about 4.29 billion.
    s.x = static_cast<float>(static_cast<int32_t>(b[3]));
    s.y = static_cast<float>(static_cast<int32_t>(b[4]));
    s.htiled = b[5] != 0;
    s.vtiled = b[6] != 0;
    s.hspeed = static_cast<float>(static_cast<int32_t>(b[7]));
    s.vspeed = static_cast<float>(static_cast<int32_t>(b[8]));
    int32_t bw = 0, bh = 0;
    if (b[9] != 0 && World_GetBackgroundSize(s.index, &bw, &bh)) {
      // Stretches to the room: width 640 over a background 320 wide gives 2. A size of 0 keeps the
      // default scale and avoids the division.
      if (bw > 0) s.xscale = static_cast<float>(m_Width) / static_cast<float>(bw);
      if (bh > 0) s.yscale = static_cast<float>(m_Height) / static_cast<float>(bh);
    }
  }
  for (uint32_t i = 0; i < views.count; ++i) {
    uint32_t at = 0, v[14];
    if (!img.ReadListEntry(views, i, &at) || !Words(img, at, v, 14))
      return GameFile_Error(chunk, "room %s: bad view %u", m_Name.c_str(), i);
    RoomView& s = *m_Views[i];
    // The record has no surface, so the one set on the view is carried over the reset.
    int32_t surface = s.surface;
    s = RoomView{};
    s.surface = surface;
    s.visible = v[0] != 0;
    // The order here is the order of words 1 to 13 in the record; moving an entry would load it
    // from the wrong word.
    int32_t* fields[] = {&s.xview, &s.yview, &s.wview, &s.hview, &s.xport, &s.yport, &s.wport,
                         &s.hport, &s.hborder, &s.vborder, &s.hspeed, &s.vspeed, &s.object};
    for (int k = 0; k < 13; ++k) *fields[k] = static_cast<int32_t>(v[k + 1]);
    s.angle = 0;
  }
  m_pRecord->instances.reserve(insts.count);
  for (uint32_t i = 0; i < insts.count; ++i) {
    uint32_t at = 0, r[9];
    if (!img.ReadListEntry(insts, i, &at) || !Words(img, at, r, 9))
      return GameFile_Error(chunk, "room %s: bad instance %u", m_Name.c_str(), i);
    RoomInstanceRecord ir;
    ir.x = static_cast<int32_t>(r[0]);
    ir.y = static_cast<int32_t>(r[1]);
    ir.object = static_cast<int32_t>(r[2]);
    ir.id = static_cast<int32_t>(r[3]);
    // An instance's text is not kept, so null is passed; ir.code stays null when there is no code.
    if (!CodeOf(img, r[4], &ir.code, nullptr))
      return GameFile_Error(chunk, "room %s: bad creation code of instance %u", m_Name.c_str(), i);
    ir.xscale = AsFloat(r[5]);
    ir.yscale = AsFloat(r[6]);
    ir.colour = r[7];
    ir.angle = AsFloat(r[8]);
    m_pRecord->instances.push_back(ir);
  }
  m_pRecord->tiles.reserve(tiles.count);
  for (uint32_t i = 0; i < tiles.count; ++i) {
    uint32_t at = 0, t[12];
    if (!img.ReadListEntry(tiles, i, &at) || !Words(img, at, t, 12))
      return GameFile_Error(chunk, "room %s: bad tile %u", m_Name.c_str(), i);
    RoomTileRecord tr;
    int32_t* ints[] = {&tr.x, &tr.y, &tr.background, &tr.left, &tr.top, &tr.width, &tr.height, &tr.depth, &tr.id};
    for (int k = 0; k < 9; ++k) *ints[k] = static_cast<int32_t>(t[k]);
    tr.xscale = AsFloat(t[9]);
    tr.yscale = AsFloat(t[10]);
    tr.colour = t[11];
    m_pRecord->tiles.push_back(tr);
  }
  m_TileCount = static_cast<int32_t>(tiles.count);
  return true;
}

void Room_ResetRecordBudget() { g_RecordsRead = 0; }

// Compiles source text only; with bytecode there is nothing to do. A failing room script ends the
// run at once, while a failing instance script skips the rest of that room's records and goes on
// with the next room. Either way the result is false.
bool Room_Prepare() {
  if (GameCode_HasBytecode()) return true;
  bool ok = true;
  for (int i = 0; i < Room_Count(); ++i) {
    CRoom* room = Room_Data(i);
    if (room == nullptr) continue;
    char name[512];
    char message[2048];
    if (!room->m_CreationCodeText.empty() && room->m_pCreationCode != nullptr) {
      snprintf(name, sizeof name, "Room.%s", room->m_Name.c_str());
      if (!room->m_pCreationCode->Compile(name)) {
        snprintf(message, sizeof message, "COMPILATION ERROR in room script\n%s", Code_Error_LastText());
        Error_Show(message, false);
        return false;
      }
    }
    if (room->m_pRecord == nullptr) continue;
    int j = 0;
    for (RoomInstanceRecord& r : room->m_pRecord->instances) {
      // Copies of a room share code objects, so one may already be compiled.
      if (r.code != nullptr && !r.code->IsCompiled()) {
        snprintf(name, sizeof name, "Instance.%s.%d", room->m_Name.c_str(), j);
        if (!r.code->Compile(name)) {
          snprintf(message, sizeof message, "COMPILATION ERROR in room script\n%s", Code_Error_LastText());
          Error_Show(message, false);
          ok = false;
          break;
        }
      }
      // Counts records without code too, so the number in the name is the record's position in the
      // room.
      ++j;
    }
  }
  return ok;
}
