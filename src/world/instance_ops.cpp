// Object changes, copies and id changes of an instance.
#include "script/variables/variable_list.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_state.h"

// Changing an object happens in two steps. ChangeObject switches the object pointer at once and
// queues the instance in g_ObjectChanged, while the objects' instance lists stay as they were
// until RelinkObject moves the instance over, using i_previousobject to find the old one. Assign
// overwrites an instance with another's state, id included, without touching the id hash, which
// SetId updates only on request.
void CInstance::ChangeObject(int32_t objectIndex) {
  PointerArray_AddUnique(&g_ObjectChanged, this);
  i_objindex = objectIndex;
  // Only the first change is remembered: going from A to B to C before a relink leaves A here, the
  // object whose lists still hold the instance.
  if (i_previousobject == nullptr) i_previousobject = i_object;
  i_object = Object_Data(objectIndex);
  if (i_object == nullptr) return;
  TakeObjectDefaults(i_object);
  PointerArray_AddUnique(&g_DepthChanged, this);
  i_bboxdirty = 1;
}

void CInstance::RelinkObject() {
  if (i_previousobject != nullptr) {
    i_previousobject->RemoveInstanceAll(this);
    i_previousobject = nullptr;
  }
  if (i_object != nullptr) i_object->AddInstance(this);
  CRoom* room = g_RunState.room;
  if (!i_deactivated && room != nullptr) {
    room->m_Active.Remove(this);
    room->m_Active.Insert(this);
  }
}

// The other instance must not be this one, since the unlinking below would already have cleared
// its i_object. A null other leaves this instance unlinked, with its remaining fields kept.
void CInstance::Assign(CInstance* other, bool linkToObject) {
  if (i_object != nullptr) {
    i_object->RemoveInstanceAll(this);
    i_object = nullptr;
  }
  i_carriedover = 0;
  if (other == nullptr) return;
  i_id = other->i_id;
  i_spriteindex = other->i_spriteindex;
  i_imageindex = other->i_imageindex;
  i_imagespeed = other->i_imagespeed;
  i_imagescalex = other->i_imagescalex;
  i_imagescaley = other->i_imagescaley;
  i_imageangle = other->i_imageangle;
  i_imagealpha = other->i_imagealpha;
  i_imageblend = other->i_imageblend;
  i_maskindex = other->i_maskindex;
  i_depth = other->i_depth;
  i_precise = other->i_precise;
  i_x = other->i_x;
  i_y = other->i_y;
  i_xstart = other->i_xstart;
  i_ystart = other->i_ystart;
  i_xprevious = other->i_xprevious;
  i_yprevious = other->i_yprevious;
  i_direction = other->i_direction;
  i_speed = other->i_speed;
  i_friction = other->i_friction;
  i_gravitydir = other->i_gravitydir;
  i_gravity = other->i_gravity;
  i_hspeed = other->i_hspeed;
  i_vspeed = other->i_vspeed;
  // Box, dirty flag and i_precise travel together, so a stale box is still recomputed before the
  // copy's next collision test.
  i_bboxdirty = other->i_bboxdirty;
  i_bbox = other->i_bbox;
  i_visible = other->i_visible;
  i_solid = other->i_solid;
  i_persistent = other->i_persistent;
  i_objindex = other->i_objindex;
  i_object = other->i_object;
  // Without linkToObject the instance points at its object but is not added to its lists.
  if (linkToObject && i_object != nullptr) i_object->AddInstance(this);
  for (int i = 0; i < INSTANCE_ALARM_COUNT; ++i) i_timer[i] = other->i_timer[i];
  if (i_variables == nullptr) i_variables = new CVariableList();
  if (other->i_variables != nullptr) i_variables->Assign(other->i_variables);
  i_marked = other->i_marked;
  // The flag is only raised here, as an unmarked copy says nothing about other instances.
  if (i_marked) g_InstancesMarked = true;
  i_deactivated = other->i_deactivated;
  i_pathindex = other->i_pathindex;
  i_pathposition = other->i_pathposition;
  i_pathpositionprevious = other->i_pathpositionprevious;
  i_pathspeed = other->i_pathspeed;
  i_pathscale = other->i_pathscale;
  i_pathorientation = other->i_pathorientation;
  i_pathend = other->i_pathend;
  i_timelineindex = other->i_timelineindex;
  i_timelineposition = other->i_timelineposition;
  i_timelinespeed = other->i_timelinespeed;
  i_timelinerunning = other->i_timelinerunning;
  i_timelineloop = other->i_timelineloop;
  i_creationcode = other->i_creationcode;
  i_outside = other->i_outside;
}

void CInstance::SetId(int32_t id, bool rehash) {
  if (!rehash) {
    i_id = id;
    return;
  }
  // Removal goes by the old id, so it must come before i_id is overwritten.
  Instance_Hash_Remove(i_id, 0);
  i_id = id;
  Instance_Hash_Add(this);
}
