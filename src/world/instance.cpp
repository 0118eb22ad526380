// Construction, object binding and clean-up of an instance.
#include "world/instance.h"

#include <cmath>

#include "script/variables/variable_list.h"
#include "physics/physics_object.h"
#include "world/object.h"
#include "world/resource_query.h"
#include "world/run_state.h"

// Builds an instance, binds it to its object and takes it apart again. The constructor binds first
// and then fills in place, id and image state; Cleanup leaves the object's lists and the pending
// lists and frees the variables. The globals here are shared with the code that dispatches events
// and walks instance lists.
uint64_t g_DispatchStamp = 0;
bool g_InstancesMarked = false;
uint64_t g_InstanceListEdits = 0;

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool linkToObject)
    : i_createstamp(g_DispatchStamp) {
  // Relies on the field initialisers in the class: i_object must already be null and i_imageindex
  // 0. The object's lists receive the instance before its id and position are set.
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

// Pointers are nulled as they are released, so the destructor can follow an explicit Cleanup.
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
  // Without an object the index stays stored and the old depth, sprite and flags remain, so test
  // i_object, not i_objindex.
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
  // Needs the new sprite index set above. With 4 images an index of 3.7 stays; with 3 it returns
  // to 0.
  int images = GetImageNumber();
  // Written as "not below" so that a NaN index also goes back to 0.
  if (!(std::trunc(static_cast<double>(i_imageindex)) < images)) i_imageindex = 0;
}
