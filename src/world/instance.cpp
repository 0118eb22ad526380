// Construction, object binding and clean-up of an instance.
#include "world/instance.h"

#include <cmath>

#include "script/variables/variable_list.h"
#include "physics/physics_object.h"
#include "world/object.h"
#include "world/resource_query.h"
#include "world/run_state.h"

uint64_t g_DispatchStamp = 0;

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool linkToObject)
    : i_fixedslots(nullptr),
      i_bboxdirty(1),
      i_visible(0),
      i_solid(0),
      i_persistent(0),
      i_destroyperformed(0),
      i_carriedover(0),
      i_createperformed(0),
      i_createstamp(g_DispatchStamp),
      i_objindex(0),
      i_object(nullptr),
      i_physics(nullptr),
      i_spriteindex(-1),
      i_imageindex(0),
      i_imagespeed(1),
      i_imagescalex(1),
      i_imagescaley(1),
      i_imageangle(0),
      i_imagealpha(1),
      i_imageblend(INSTANCE_BLEND_WHITE),
      i_maskindex(-1),
      i_precise(0),
      i_x(0),
      i_y(0),
      i_xstart(0),
      i_ystart(0),
      i_xprevious(0),
      i_yprevious(0),
      i_direction(0),
      i_speed(0),
      i_friction(0),
      i_gravitydir(270),
      i_gravity(0),
      i_hspeed(0),
      i_vspeed(0),
      i_bbox{0, 0, 0, 0},
      i_timer{},
      i_pathindex(-1),
      i_pathposition(0),
      i_pathpositionprevious(0),
      i_pathspeed(0),
      i_pathscale(1),
      i_pathorientation(0),
      i_pathend(0),
      i_pathxstart(0),
      i_pathystart(0),
      i_timelineindex(-1),
      i_timelineposition(0),
      i_timelinespeed(1),
      i_timelinerunning(0),
      i_timelineloop(0),
      i_outside(0),
      i_creationcode(nullptr),
      i_previousobject(nullptr),
      i_next(nullptr),
      i_prev(nullptr),
      i_depth(0),
      i_fileddepth(0) {
  SetObject(objectIndex, linkToObject);
  i_x = x;
  i_y = y;
  i_id = id;
  i_imageindex = 0;
  i_imagespeed = 1;
  i_imagescalex = 1;
  i_imagescaley = 1;
  i_imageangle = 0;
  i_imagealpha = 1;
  i_imageblend = INSTANCE_BLEND_WHITE;
  i_xstart = i_xprevious = x;
  i_ystart = i_yprevious = y;
  for (int32_t& t : i_timer) t = -1;
  i_variables = new CVariableList();
  i_bboxdirty = 1;
}

CInstance::~CInstance() { Cleanup(); }

void CInstance::Cleanup() {
  if (i_object != nullptr) {
    i_object->RemoveInstanceAll(this);
    i_object = nullptr;
  }
  if (i_physics != nullptr) {
    i_physics->Destroy();  // in the body's own world
    i_physics = nullptr;
  }
  delete i_variables;
  i_variables = nullptr;
  // A freed instance must never be flushed later: it leaves every pending list here.
  PointerArray_Remove(&g_ObjectChanged, this);
  PointerArray_Remove(&g_DepthChanged, this);
  PointerArray_Remove(&g_ActivationChanged, this);
}

void CInstance::SetObject(int32_t objectIndex, bool linkToObject) {
  i_objindex = objectIndex == -1 ? 0 : objectIndex;
  if (i_object != nullptr) {
    i_object->RemoveInstanceAll(this);
    i_object = nullptr;
  }
  CObjectQX* object = Object_Data(objectIndex);
  i_object = object;
  if (object == nullptr) return;
  if (linkToObject) object->AddInstance(this);
  TakeObjectDefaults(object);
  i_bboxdirty = 1;
}

void CInstance::TakeObjectDefaults(const CObjectQX* object) {
  i_maskindex = object->m_MaskIndex;
  i_depth = static_cast<float>(object->m_Depth);
  i_solid = object->IsSolid() ? 1 : 0;
  i_visible = object->IsVisible() ? 1 : 0;
  i_persistent = object->IsPersistent() ? 1 : 0;
  i_spriteindex = object->m_SpriteIndex;
  int images = GetImageNumber();
  // Written as "not below" so that a NaN index also goes back to 0.
  if (!(std::trunc(static_cast<double>(i_imageindex)) < images)) i_imageindex = 0;
}
