// Room construction, reset, copies, records made at run time, window size and scrolling.
#include "world/room.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/d3d_device.h"
#include "graphics/graphics_core.h"
#include "base/memory_manager.h"
#include "base/number.h"
#include "script/code.h"
#include "script/error.h"
#include "script/text_copy.h"
#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/room_draw.h"

namespace {

// Both counters are shared by all rooms. Each is raised before it is returned, so from 0 the first
// id is 1.
int32_t g_LastInstanceId = 0;
int32_t g_LastTileId = 0;

// Blend in the low 24 bits, alpha x 255 in the high byte.
void SplitColour(uint32_t colour, uint32_t* blend, float* alpha) {
  *blend = colour & 0xFFFFFFu;
  *alpha = static_cast<float>((colour >> 24) & 0xFFu) / 255.0f;
}

}  // namespace

// Takes the last id in use, not the next free one: after 100000 the next instance gets 100001.
void Room_SetLastInstanceId(int id) { g_LastInstanceId = id; }
void Room_SetLastTileId(int id) { g_LastTileId = id; }
int32_t Room_LastInstanceId() { return g_LastInstanceId; }
int32_t Room_LastTileId() { return g_LastTileId; }
// A counter at INT32_MAX has handed out the last id there is: it stays there rather than wrap
// to negative numbers, which name scopes (all, noone) and not instances or tiles.
int32_t Room_NextInstanceId() { return g_LastInstanceId < INT32_MAX ? ++g_LastInstanceId : ROOM_NO_ID; }
int32_t Room_NextTileId() { return g_LastTileId < INT32_MAX ? ++g_LastTileId : ROOM_NO_ID; }
// The sign test comes first because INT32_MAX minus a negative counter would overflow. A counter
// at 2147483640 leaves 7 ids, so a count of 7 passes and 8 does not.
bool Room_InstanceIdsLeft(size_t count) {
  return g_LastInstanceId >= 0 && static_cast<uint64_t>(INT32_MAX - g_LastInstanceId) >= count;
}

CRoom::CRoom() {
  // The slot pointers have no initial value and Reset writes through them, so the slots must exist
  // before it runs.
  for (RoomBackground*& b : m_Backgrounds) b = new RoomBackground();
  for (RoomView*& v : m_Views) v = new RoomView();
  m_ClearDisplayBuffer = 1;
  Reset();
  // Reset has just turned this off. A new room starts with it on, while a room reset later is left
  // with it off.
  m_ClearDisplayBuffer = 1;
}

CRoom::~CRoom() {
  // The instances first: their bodies are destroyed in the world that still exists.
  Reset();
  // Reset leaves the physics world alone and still writes to the slots, so these are freed only
  // after it.
  delete m_pPhysicsWorld;
  m_pPhysicsWorld = nullptr;
  SetCaption(nullptr);
  for (RoomBackground*& b : m_Backgrounds) {
    delete b;
    b = nullptr;
  }
  for (RoomView*& v : m_Views) {
    delete v;
    v = nullptr;
  }
}

void CRoom::Reset() {
  m_LastTile = -1;
  SetCaption(nullptr);
  m_Speed = 30;
  m_Width = 640;
  m_Height = 480;
  m_Persistent = 0;
  m_Colour = 0xC0C0C0;
  m_ShowColour = 1;
  for (RoomBackground* b : m_Backgrounds) *b = RoomBackground{};
  m_EnableViews = 0;
  m_ClearDisplayBuffer = 0;
  for (RoomView* v : m_Views) {
    // The surface is the one view field that outlives a reset.
    int32_t surface = v->surface;
    *v = RoomView{};
    v->surface = surface;
  }
  m_CreationCodeText.clear();
  m_Physics = 0;
  DeleteActiveInstances();
  DeleteInactiveInstances();
  m_CreatedIds.clear();
  // Instances hold bare pointers to creation code that the record owns, so the record is let go
  // only after they are deleted.
  m_pRecord.reset();
  m_Tiles.clear();
  m_Tiles.shrink_to_fit();
  m_TileCount = 0;
}

void CRoom::SetCaption(const char* text) {
  // The old copy is freed before text is read, so text must not point into this room's own
  // caption.
  if (m_pCaption != nullptr) QX_FREE(m_pCaption);
  m_pCaption = Text_Copy(text);
}

void CRoom::SetName(const char* text) { m_Name = text != nullptr ? text : ""; }

void CRoom::Assign(CRoom* source, bool fromRecords) {
  Reset();
  // A null source leaves the room empty at its reset values. Run_StartRoom passes on what
  // Room_Data returns without testing it.
  if (source == nullptr) return;
  SetCaption(source->m_pCaption);
  m_Width = source->m_Width;
  m_Height = source->m_Height;
  m_Speed = source->m_Speed;
  m_Persistent = source->m_Persistent;
  m_Colour = source->m_Colour;
  m_ShowColour = source->m_ShowColour;
  m_CreationCodeText = source->m_CreationCodeText;
  m_pCreationCode = source->m_pCreationCode;
  m_Physics = source->m_Physics;
  m_GravityX = source->m_GravityX;
  m_GravityY = source->m_GravityY;
  m_PixelsToMeters = source->m_PixelsToMeters;
  if (source->m_pPhysicsWorld != nullptr) {
    // Reset has already deleted the instances, so none has a body left in the old world. A source
    // without a world leaves this room's own in place.
    delete m_pPhysicsWorld;
    m_pPhysicsWorld = new CPhysicsWorld(*source->m_pPhysicsWorld);
    m_pPhysicsWorld->SetGravity(static_cast<float>(m_GravityX), static_cast<float>(m_GravityY));
  }
  for (int i = 0; i < ROOM_BACKGROUND_COUNT; ++i) *m_Backgrounds[i] = *source->m_Backgrounds[i];
  for (int i = 0; i < ROOM_VIEW_COUNT; ++i) *m_Views[i] = *source->m_Views[i];
  m_EnableViews = source->m_EnableViews;
  m_ClearDisplayBuffer = source->m_ClearDisplayBuffer;
  // Shared, not copied: an entry added through one room is seen by the others that hold the same
  // record.
  m_pRecord = source->m_pRecord;
  // Counted from the record even when the tiles below come from the live list, so it can differ
  // from the size of m_Tiles.
  m_TileCount = m_pRecord != nullptr ? static_cast<int32_t>(m_pRecord->tiles.size()) : 0;
  if (fromRecords && m_pRecord != nullptr) {
    for (const RoomInstanceRecord& r : m_pRecord->instances) {
      if (r.object < 0) continue;
      auto* inst = new CInstance(static_cast<float>(r.x), static_cast<float>(r.y), r.id, r.object, true);
      inst->i_creationcode = r.code.get();
      inst->i_imagescalex = r.xscale;
      inst->i_imagescaley = r.yscale;
      // A colour of 0x80FF0000 gives blend 0xFF0000 and alpha 128 / 255, about 0.5.
      SplitColour(r.colour, &inst->i_imageblend, &inst->i_imagealpha);
      inst->i_imageangle = r.angle;
      inst->CreatePhysicsShape(this);
      m_Active.Insert(inst);
      Instance_Hash_Add(inst);
      // Run_StartRoom performs the create events from this list, so they follow the record's order
      // and not the depth order of m_Active.
      m_CreatedIds.push_back(r.id);
    }
    m_Tiles.reserve(m_pRecord->tiles.size());
    for (const RoomTileRecord& r : m_pRecord->tiles) {
      RoomTile t;
      t.x = static_cast<float>(r.x);
      t.y = static_cast<float>(r.y);
      t.index = r.background;
      t.xo = r.left;
      t.yo = r.top;
      t.w = r.width;
      t.h = r.height;
      t.depth = static_cast<float>(r.depth);
      t.id = r.id;
      t.xscale = r.xscale;
      t.yscale = r.yscale;
      SplitColour(r.colour, &t.blend, &t.alpha);
      t.visible = 1;
      m_Tiles.push_back(t);
    }
  } else {
    m_Tiles = source->m_Tiles;
  }
  // Runs in both modes. The copies keep their ids but are not added to m_CreatedIds, so
  // Run_StartRoom performs no create event for them.
  for (CInstance* s = source->m_Active.first; s != nullptr; s = s->i_next) {
    auto* inst = new CInstance(s->i_x, s->i_y, s->i_id, s->i_objindex, false);
    inst->Assign(s, true);
    m_Active.Insert(inst);
    Instance_Hash_Add(inst);
  }
  for (CInstance* s = source->m_Inactive.first; s != nullptr; s = s->i_next) {
    auto* inst = new CInstance(s->i_x, s->i_y, s->i_id, s->i_objindex, false);
    inst->Assign(s, false);
    m_Inactive.Append(inst);
    Instance_Hash_Add(inst);
  }
}

void CRoom::CreateRecord() {
  m_pRecord = std::make_shared<RoomRecord>();
  m_pRecord->name = "NewRoom";
  SetCaption("");
  m_Speed = 30;
}

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t object) {
  if (m_pRecord == nullptr) CreateRecord();
  RoomInstanceRecord r;
  // Records hold whole numbers, so a fraction in x or y is lost here.
  r.x = Real_ToInt32(x);
  r.y = Real_ToInt32(y);
  r.object = object;
  r.id = Room_NextInstanceId();
  if (r.id == ROOM_NO_ID) return ROOM_NO_ID;
  m_pRecord->instances.push_back(r);
  return r.id;
}

void CRoom::ClearInstanceRecords() {
  // The id counter is not wound back, so instances added later do not reuse the cleared ids.
  if (m_pRecord != nullptr) m_pRecord->instances.clear();
}

int32_t CRoom::AddTileRecord(int32_t background, int32_t left, int32_t top, int32_t width,
                             int32_t height, int32_t x, int32_t y, int32_t depth, float xscale,
                             float yscale, uint32_t colour) {
  if (m_pRecord == nullptr) CreateRecord();
  // The values are matched by position to the fields of RoomTileRecord, whose order differs from
  // the parameters. Most are int32_t, so a swapped pair would still compile.
  RoomTileRecord r{x, y, background, left, top, width, height, depth, Room_NextTileId(), xscale, yscale, colour};
  if (r.id == ROOM_NO_ID) return ROOM_NO_ID;
  m_pRecord->tiles.push_back(r);
  m_TileCount = static_cast<int32_t>(m_pRecord->tiles.size());
  return r.id;
}

void CRoom::ResizeWindow() {
  int32_t w = m_Width, h = m_Height;
  if (m_EnableViews) {
    w = 8;
    h = 8;
    for (RoomView* v : m_Views) {
      // Hidden views do not count. Shown ports of 640x480 at (0, 0) and 320x240 at (640, 0) give
      // 960x480; with none shown the size stays 8x8.
      if (!v->visible) continue;
      // Summed in 64 bits: script-set fields near 2^31 must not wrap.
      w = std::max(w, Int32_AddSaturate(v->xport, v->wport));
      h = std::max(h, Int32_AddSaturate(v->yport, v->hport));
    }
  }
  int32_t dw = Display_GetWidth(), dh = Display_GetHeight();
  // A display size of 0 or less sets no limit.
  if (dw > 0 && w > dw) w = dw;
  if (dh > 0 && h > dh) h = dh;
  int32_t cw = 0, ch = 0;
  GR_Get_Screen_Size(&cw, &ch);
  if (w != cw || h != ch) GR_Set_Screen_Size(w, h);
  // Needed even when the size is unchanged, since this room's views may differ from the last
  // room's.
  Room_MapViews(this);
}

void CRoom::ScrollBackgrounds() {
  for (RoomBackground* b : m_Backgrounds) {
    b->x += b->hspeed;
    b->y += b->vspeed;
  }
}

void InstanceActiveList::Insert(CInstance* inst) {
  orderStale = true;
  ++g_InstanceListEdits;
  ++count;
  // The list is sorted by this stored depth, so a later change of i_depth cannot break the order.
  // To move an instance, remove it and insert it again, as PlaceCarried does.
  inst->i_fileddepth = inst->i_depth;
  if (first == nullptr) {
    first = last = inst;
    inst->i_next = inst->i_prev = nullptr;
    return;
  }
  // The list is ordered by filed depth: when the last one is not deeper, nothing is, and the
  // instance goes at the end (rooms place most instances at one depth).
  if (last->i_fileddepth <= inst->i_depth) {
    Append(inst);
    // Append counts the instance as well, so one of the two counts is taken back.
    --count;
    return;
  }
  // Behind every instance of equal depth: ties keep insertion order.
  for (CInstance* n = first; n != nullptr; n = n->i_next) {
    // Strictly greater, so a new depth of 10 in a list of 0, 10, 20 goes between 10 and 20.
    if (n->i_fileddepth > inst->i_depth) {
      inst->i_next = n;
      inst->i_prev = n->i_prev;
      if (n->i_prev != nullptr) n->i_prev->i_next = inst; else first = inst;
      n->i_prev = inst;
      return;
    }
  }
  Append(inst);
  --count;
}

void InstanceActiveList::Append(CInstance* inst) {
  orderStale = true;
  ++g_InstanceListEdits;
  ++count;
  inst->i_prev = last;
  inst->i_next = nullptr;
  if (last != nullptr) last->i_next = inst; else first = inst;
  last = inst;
}

// The instance must be in this list: count drops without a check.
void InstanceActiveList::Remove(CInstance* inst) {
  orderStale = true;
  ++g_InstanceListEdits;
  if (inst->i_prev != nullptr) inst->i_prev->i_next = inst->i_next; else if (first == inst) first = inst->i_next;
  if (inst->i_next != nullptr) inst->i_next->i_prev = inst->i_prev; else if (last == inst) last = inst->i_prev;
  // The links are cleared, so a walk that removes instances must read i_next beforehand.
  inst->i_next = inst->i_prev = nullptr;
  --count;
}

void InstanceActiveList::Reset() {
  first = last = nullptr;
  count = 0;
  order.clear();
  orderStale = true;
  ++g_InstanceListEdits;
}

bool CRoom::SetCode(const char* text) {
  // Dropped first, so a failed compile leaves no code to run. Live copies keep the old code
  // through their own pointers.
  m_pCreationCode.reset();
  m_CreationCodeText = text != nullptr ? text : "";
  if (m_CreationCodeText.empty()) return true;
  // The code reads its text where it lies: the copy it is made from lives as long as the code
  // (which copies of this room share), whatever becomes of the room's own text.
  auto source = std::make_shared<const std::string>(m_CreationCodeText);
  // The deleter holds source, so the text is freed only once the code that reads it has been
  // deleted.
  std::shared_ptr<CCode> code(new CCode(source->c_str(), 0), [source](CCode* c) { delete c; });
  std::string name = "Room." + m_Name;
  if (!code->Compile(name.c_str())) {
    std::string message = std::string("COMPILATION ERROR in room script\n") + Code_Error_LastText();
    Error_Show(message.c_str(), false);
    return false;
  }
  m_pCreationCode = std::move(code);
  return true;
}
