// The room block of a saved game: settings, slots, tiles and both instance lists.
#include "script/error.h"
#include "base/memory_manager.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/room.h"
#include "script/buffer/save_io.h"

namespace {

// Counts in a saved block above this are damage, not a room.
constexpr int32_t SAVE_COUNT_LIMIT = 10000000;

}  // namespace

void CRoom::GameSave(IBuffer* buffer) {
  if (m_pPhysicsWorld != nullptr)
    Error_Show("ERROR: game_save unavailable for rooms using physics", true);
  SaveWriter w(buffer);
  w.Text(m_pCaption);
  w.S32(m_Width);
  w.S32(m_Height);
  w.S32(m_Speed);
  w.Flag(m_Persistent);
  w.U32(m_Colour);
  w.Flag(m_ShowColour);
  w.Text(m_CreationCodeText.c_str());
  for (RoomBackground* b : m_Backgrounds) {
    w.Flag(b->visible);
    w.Flag(b->foreground);
    w.S32(b->index);
    w.F32(b->x);
    w.F32(b->y);
    w.Flag(b->htiled);
    w.Flag(b->vtiled);
    w.F32(b->hspeed);
    w.F32(b->vspeed);
    w.F32(b->xscale);
    w.F32(b->yscale);
    w.S32(static_cast<int32_t>(b->blend));
    w.F32(b->alpha);
  }
  w.Flag(m_EnableViews);
  for (RoomView* v : m_Views) {
    w.Flag(v->visible);
    for (int32_t f : {v->xview, v->yview, v->wview, v->hview, v->xport, v->yport, v->wport, v->hport})
      w.S32(f);
    w.F32(v->angle);
    for (int32_t f : {v->hborder, v->vborder, v->hspeed, v->vspeed, v->object, v->surface}) w.S32(f);
  }
  w.S32(static_cast<int32_t>(m_Tiles.size()));
  for (const RoomTile& t : m_Tiles) {
    w.F32(t.x);
    w.F32(t.y);
    for (int32_t f : {t.index, t.xo, t.yo, t.w, t.h}) w.S32(f);
    w.F32(t.depth);
    w.S32(t.id);
    w.F32(t.xscale);
    w.F32(t.yscale);
    w.S32(static_cast<int32_t>(t.blend));
    w.F32(t.alpha);
    w.Flag(t.visible);
  }
  w.S32(m_Active.count);
  for (CInstance* i = m_Active.first; i != nullptr; i = i->i_next) i->GameSave(buffer);
  w.S32(m_Inactive.count);
  for (CInstance* i = m_Inactive.first; i != nullptr; i = i->i_next) i->GameSave(buffer);
}

bool CRoom::GameLoad(IBuffer* buffer, bool current) {
  SaveReader r(buffer);
  char* caption = r.Text();
  SetCaption(caption);
  QX_FREE(caption);
  m_Width = r.S32();
  m_Height = r.S32();
  m_Speed = r.S32();
  m_Persistent = r.Flag();
  m_Colour = r.U32Rounded();
  m_ShowColour = r.Flag();
  char* code = r.Text();
  m_CreationCodeText = code != nullptr ? code : "";
  QX_FREE(code);
  for (RoomBackground* b : m_Backgrounds) {
    b->visible = r.Flag();
    b->foreground = r.Flag();
    b->index = r.S32();
    b->x = r.F32();
    b->y = r.F32();
    b->htiled = r.Flag();
    b->vtiled = r.Flag();
    b->hspeed = r.F32();
    b->vspeed = r.F32();
    b->xscale = r.F32();
    b->yscale = r.F32();
    b->blend = static_cast<uint32_t>(r.S32());
    b->alpha = r.F32();
  }
  m_EnableViews = r.Flag();
  for (RoomView* v : m_Views) {
    v->visible = r.Flag();
    for (int32_t* f : {&v->xview, &v->yview, &v->wview, &v->hview, &v->xport, &v->yport, &v->wport, &v->hport})
      *f = r.S32();
    v->angle = r.F32();
    for (int32_t* f : {&v->hborder, &v->vborder, &v->hspeed, &v->vspeed, &v->object, &v->surface})
      *f = r.S32();
  }
  int32_t tiles = r.S32();
  if (!r.ok() || tiles < 0 || tiles > SAVE_COUNT_LIMIT) return false;
  for (int32_t k = 0; k < tiles && r.ok(); ++k) {
    RoomTile t;
    t.x = r.F32();
    t.y = r.F32();
    for (int32_t* f : {&t.index, &t.xo, &t.yo, &t.w, &t.h}) *f = r.S32();
    t.depth = r.F32();
    t.id = r.S32();
    t.xscale = r.F32();
    t.yscale = r.F32();
    t.blend = static_cast<uint32_t>(r.S32());
    t.alpha = r.F32();
    t.visible = r.Flag();
    // The tiles come back under their saved ids; the id counter is the rooms block's.
    AppendTile(t);
  }
  // The active list, then the inactive one (whose instances join no object list yet): each a
  // count and the instances.
  auto loadInstances = [&](bool inactiveList) {
    int32_t count = r.S32();
    if (!r.ok() || count < 0 || count > SAVE_COUNT_LIMIT) return false;
    for (int32_t k = 0; k < count; ++k) {
      auto* inst = new CInstance(0, 0, 0, -1, false);
      if (!inst->GameLoad(buffer, current && !inactiveList)) {
        delete inst;
        return false;
      }
      if (inactiveList)
        m_Inactive.Append(inst);
      else
        m_Active.Insert(inst);
      if (current) Instance_Hash_Add(inst);
    }
    return true;
  };
  if (!loadInstances(false) || !loadInstances(true)) return false;
  // An instance (de)activated in the step of the save keeps the flag it was given but is still
  // in its old list, as the step's flush had not run yet: move it now, as that flush would have.
  // Only the current room's instances are in their objects' lists; the others join them when
  // the room's instances are linked.
  FileByActivation(current);
  return true;
}
