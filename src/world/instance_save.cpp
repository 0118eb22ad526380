// The instance block of a saved game and the instance dump.
#include <cmath>

#include "graphics/sprite.h"
#include "base/console.h"
#include "script/variables/variable_list.h"
#include "world/instance.h"
#include "world/object.h"
#include "script/buffer/save_io.h"

// Writes an instance to a saved game as one run of fields, reads it back, and prints it to a
// console. GameSave and GameLoad must name the same fields in the same order and with matching
// types, since a value is known only by its position; a field added, removed or moved in one needs
// the same change in the other. The script variables come last, written and read by the variable
// list itself on the same buffer. Dump only prints, and its order has no bearing on the saved
// layout.
void CInstance::GameSave(IBuffer* buffer) {
  // The box is saved as it stands and GameLoad takes it as current, so a stale one must be
  // recomputed first.
  if (i_bboxdirty) Compute_BoundingBox();
  SaveWriter w(buffer);
  w.S32(i_id);
  w.Flag(i_deactivated);
  w.S32(i_objindex);
  w.S32(i_spriteindex);
  for (float v : {i_imageindex, i_imagespeed, i_imagescalex, i_imagescaley, i_imageangle, i_imagealpha})
    w.F32(v);
  w.U32(i_imageblend);
  w.S32(i_maskindex);
  w.F32(i_depth);
  w.Flag(i_precise);
  for (float v : {i_x, i_y, i_xstart, i_ystart, i_xprevious, i_yprevious, i_direction, i_speed,
                  i_friction, i_gravitydir, i_gravity, i_hspeed, i_vspeed})
    w.F32(v);
  w.S32(i_bbox.left);
  w.S32(i_bbox.right);
  w.S32(i_bbox.top);
  w.S32(i_bbox.bottom);
  w.Flag(i_visible);
  w.Flag(i_solid);
  w.Flag(i_persistent);
  // The timers are written without a count, so changing the size of i_timer changes the layout of
  // the block.
  for (int32_t t : i_timer) w.S32(t);
  w.Flag(i_marked);
  w.S32(i_pathindex);
  for (float v : {i_pathposition, i_pathpositionprevious, i_pathspeed, i_pathscale, i_pathorientation})
    w.F32(v);
  w.S32(i_pathend);
  w.F32(i_pathxstart);
  w.F32(i_pathystart);
  w.S32(i_timelineindex);
  w.F32(i_timelineposition);
  w.F32(i_timelinespeed);
  w.Flag(i_timelinerunning);
  w.Flag(i_timelineloop);
  w.Flag(i_outside);
  if (i_variables != nullptr) {
    i_variables->Serialise(buffer);
  } else {
    // An instance without a variable list still writes an empty one, because GameLoad reads a list
    // unconditionally after i_outside.
    CVariableList empty;
    empty.Serialise(buffer);
  }
}

// Returns false when a read fails, the object is unknown or the variables do not load. Fields are
// assigned as they are read, so after false the instance is partly overwritten and must not be
// used as a loaded one.
bool CInstance::GameLoad(IBuffer* buffer, bool link) {
  SaveReader r(buffer);
  i_id = r.S32();
  i_deactivated = r.Flag();
  int32_t object = r.S32();
  // Checked before the lookup, so that a failed read is not taken for an object index.
  if (!r.ok()) return false;
  // Every instance belongs to an object of the running game.
  if (Object_Data(object) == nullptr) {
    SaveRead_Refuse("instance %d names object %d, which the game does not have", i_id, object);
    return false;
  }
  // Comes before the remaining fields, so that the saved values replace whatever SetObject gives
  // them. A deactivated instance passes false here even when link is true.
  SetObject(object, link && !i_deactivated);
  i_spriteindex = r.S32();
  float* images[] = {&i_imageindex, &i_imagespeed, &i_imagescalex, &i_imagescaley, &i_imageangle, &i_imagealpha};
  for (float* p : images) *p = r.F32();
  i_imageblend = r.U32Rounded();
  i_maskindex = r.S32();
  i_depth = r.F32();
  i_precise = r.Flag();
  float* motion[] = {&i_x, &i_y, &i_xstart, &i_ystart, &i_xprevious, &i_yprevious, &i_direction,
                     &i_speed, &i_friction, &i_gravitydir, &i_gravity, &i_hspeed, &i_vspeed};
  for (float* p : motion) *p = r.F32();
  i_bbox.left = r.S32();
  i_bbox.right = r.S32();
  i_bbox.top = r.S32();
  i_bbox.bottom = r.S32();
  // The box just read was current when it was saved, so the position and scales loaded above call
  // for no recompute.
  i_bboxdirty = 0;
  i_visible = r.Flag();
  i_solid = r.Flag();
  i_persistent = r.Flag();
  for (int32_t& t : i_timer) t = r.S32();
  i_marked = r.Flag();
  // Only raised here: loading an unmarked instance must not clear a flag that another, marked one
  // needs.
  if (i_marked) g_InstancesMarked = true;
  i_pathindex = r.S32();
  float* path[] = {&i_pathposition, &i_pathpositionprevious, &i_pathspeed, &i_pathscale, &i_pathorientation};
  for (float* p : path) *p = r.F32();
  i_pathend = r.S32();
  i_pathxstart = r.F32();
  i_pathystart = r.F32();
  i_timelineindex = r.S32();
  i_timelineposition = r.F32();
  i_timelinespeed = r.F32();
  i_timelinerunning = r.Flag();
  i_timelineloop = r.Flag();
  i_outside = r.Flag();
  // The reads since the object index are not checked one by one; a failure among them is caught
  // here, before the variable list reads on from the same buffer.
  if (!r.ok()) return false;
  if (i_variables == nullptr) i_variables = new CVariableList();
  return i_variables->DeSerialise(buffer);
}

// Prints the stored fields as they are. The bounding box is not recomputed, so it can be out of
// date while i_bboxdirty is set.
void CInstance::Dump(tagIConsole* c) {
  c->Output("i_id                   = %d\n", i_id);
  c->Output("i_spriteindex          = %d(%s)\n", i_spriteindex, Sprite_Name(i_spriteindex));
  c->Output("i_imageindex           = %f\n", i_imageindex);
  c->Output("i_imagespeed           = %f\n", i_imagespeed);
  c->Output("i_imagescalex          = %f\n", i_imagescalex);
  c->Output("i_imagescaley          = %f\n", i_imagescaley);
  c->Output("i_imageangle           = %f\n", i_imageangle);
  c->Output("i_imagealpha           = %f\n", i_imagealpha);
  // Shown as a signed number, so a blend with the top bit set prints as negative: 4294967295
  // appears as -1.
  c->Output("i_imageblend           = %d\n", static_cast<int>(i_imageblend));
  c->Output("i_maskindex            = %d\n", i_maskindex);
  c->Output("i_depth                = %f\n", i_depth);
  c->Output("i_precise              = %d\n", i_precise);
  c->Output("i_x                    = %f\n", i_x);
  c->Output("i_y                    = %f\n", i_y);
  c->Output("i_xstart               = %f\n", i_xstart);
  c->Output("i_ystart               = %f\n", i_ystart);
  c->Output("i_xprevious            = %f\n", i_xprevious);
  c->Output("i_yprevious            = %f\n", i_yprevious);
  c->Output("i_direction            = %f\n", i_direction);
  c->Output("i_speed                = %f\n", i_speed);
  c->Output("i_friction             = %f\n", i_friction);
  c->Output("i_gravitydir           = %f\n", i_gravitydir);
  c->Output("i_gravity              = %f\n", i_gravity);
  c->Output("i_hspeed               = %f\n", i_hspeed);
  c->Output("i_vspeed               = %f\n", i_vspeed);
  c->Output("i_bbox.left            = %d\n", i_bbox.left);
  c->Output("i_bbox.right           = %d\n", i_bbox.right);
  c->Output("i_bbox.top             = %d\n", i_bbox.top);
  c->Output("i_bbox.bottom          = %d\n", i_bbox.bottom);
  c->Output("i_visible              = %d\n", i_visible);
  c->Output("i_solid                = %d\n", i_solid);
  c->Output("i_persistent           = %d\n", i_persistent);
  c->Output("i_objindex             = %d\n", i_objindex);
  for (int i = 0; i < INSTANCE_ALARM_COUNT; ++i)
    c->Output("i_timer[%d]           = %d\n", i, i_timer[i]);
  c->Output("i_marked               = %d\n", i_marked);
  c->Output("i_deactivated          = %d\n", i_deactivated);
  c->Output("i_pathindex            = %d\n", i_pathindex);
  c->Output("i_pathposition         = %f\n", i_pathposition);
  c->Output("i_pathpositionprevious = %f\n", i_pathpositionprevious);
  c->Output("i_pathspeed            = %f\n", i_pathspeed);
  c->Output("i_pathscale            = %f\n", i_pathscale);
  c->Output("i_pathorientation      = %f\n", i_pathorientation);
  c->Output("i_pathend              = %d\n", i_pathend);
  c->Output("i_pathxstart           = %f\n", i_pathxstart);
  c->Output("i_pathystart           = %f\n", i_pathystart);
  c->Output("i_timelineindex        = %d\n", i_timelineindex);
  c->Output("i_timelineposition     = %f\n", i_timelineposition);
  c->Output("i_timelinespeed        = %f\n", i_timelinespeed);
  c->Output("i_timelinerunning\t     = %d\n", i_timelinerunning);
  c->Output("i_timelineloop         = %d\n", i_timelineloop);
  if (i_variables != nullptr) i_variables->Dump(c);
}
