// The built-in instance variables: the first rows of the built-in table, each a getter and
// setter over a field of the instance accessed (or of its physics body, or of the whole run for
// the last three rows; the physics rows are in builtin_physics_vars.cpp). Registration order
// fixes the row numbers, which compiled code uses.
#include "graphics/d3d_device.h"
#include "script/variables/builtin_conversions.h"
#include "script/variables/variables.h"
#include "world/builtin_variables.h"
#include "world/instance.h"
#include "world/physics_vars.h"
#include "world/resource_query.h"
#include "world/run_state.h"

using namespace builtin_vars;

namespace {

// A getter of the real value of EXPR over `inst` (a row with only a getter is read-only).
#define READ_ONLY(NAME, EXPR)                                              \
  bool Get_##NAME(ScriptInstance* self, int, RValue* out) {                \
    CInstance* inst = Instance_From(self);                                 \
    if (inst == nullptr) return false;                                     \
    SetReal(out, static_cast<double>(EXPR));                               \
    return true;                                                           \
  }

// A setter that runs STATEMENT over `inst` and the value `v`.
#define WRITE_BY(NAME, STATEMENT)                                          \
  bool Set_##NAME(ScriptInstance* self, int, RValue* v) {                  \
    CInstance* inst = Instance_From(self);                                 \
    if (inst == nullptr) return false;                                     \
    STATEMENT;                                                             \
    return true;                                                           \
  }

// Integer or flag fields with the given conversion.
#define CONVERTED_FIELD(NAME, FIELD, CONVERT) \
  READ_ONLY(NAME, inst->FIELD)                \
  WRITE_BY(NAME, inst->FIELD = CONVERT(v))
// Plain float fields stored as is.
#define FLOAT_FIELD(NAME, FIELD) CONVERTED_FIELD(NAME, FIELD, AsFloat)

// Fields written through the instance's own setter (which keeps dependants in step), the
// value taken with the given conversion.
#define CONVERTED_SETTER(NAME, FIELD, SETTER, CONVERT) \
  READ_ONLY(NAME, inst->FIELD)                         \
  WRITE_BY(NAME, inst->SETTER(CONVERT(v)))
#define FLOAT_SETTER(NAME, FIELD, SETTER) CONVERTED_SETTER(NAME, FIELD, SETTER, AsFloat)

READ_ONLY(x, inst->i_x)
WRITE_BY(x, inst->SetPosition(AsFloat(v), inst->i_y))
READ_ONLY(y, inst->i_y)
WRITE_BY(y, inst->SetPosition(inst->i_x, AsFloat(v)))

FLOAT_FIELD(xprevious, i_xprevious)
FLOAT_FIELD(yprevious, i_yprevious)
FLOAT_FIELD(xstart, i_xstart)
FLOAT_FIELD(ystart, i_ystart)
FLOAT_SETTER(hspeed, i_hspeed, SetHspeed)
FLOAT_SETTER(vspeed, i_vspeed, SetVspeed)
FLOAT_SETTER(direction, i_direction, SetDirection)
FLOAT_SETTER(speed, i_speed, SetSpeed)
FLOAT_FIELD(friction, i_friction)
FLOAT_FIELD(gravity, i_gravity)
FLOAT_FIELD(gravity_direction, i_gravitydir)
READ_ONLY(object_index, inst->i_objindex)
READ_ONLY(id, inst->i_id)

// alarm[i]: indices outside 0..11 address alarm 0, for reading and writing alike.
int AlarmIndex(int index) { return index >= 0 && index < INSTANCE_ALARM_COUNT ? index : 0; }
bool Get_alarm(ScriptInstance* self, int index, RValue* out) {
  CInstance* inst = Instance_From(self);
  if (inst == nullptr) return false;
  SetReal(out, inst->GetTimer(AlarmIndex(index)));
  return true;
}
bool Set_alarm(ScriptInstance* self, int index, RValue* v) {
  CInstance* inst = Instance_From(self);
  if (inst == nullptr) return false;
  inst->SetTimer(AlarmIndex(index), AsFloatRounded(v));
  return true;
}

CONVERTED_FIELD(solid, i_solid, AsFlagNonZero)
CONVERTED_FIELD(visible, i_visible, AsFlagNonZero)
CONVERTED_FIELD(persistent, i_persistent, AsFlagNonZero)

// Writing depth goes through Variable_Set_depth below, which also lists the instance as moved.
READ_ONLY(depth, inst->i_depth)

// The bounding box is recomputed first when a change marked it.
int32_t BBoxEdge(CInstance* inst, int which) {
  if (inst->i_bboxdirty) inst->Compute_BoundingBox();
  switch (which) {
    case 0: return inst->i_bbox.left;
    case 1: return inst->i_bbox.right;
    case 2: return inst->i_bbox.top;
    default: return inst->i_bbox.bottom;
  }
}
READ_ONLY(bbox_left, BBoxEdge(inst, 0))
READ_ONLY(bbox_right, BBoxEdge(inst, 1))
READ_ONLY(bbox_top, BBoxEdge(inst, 2))
READ_ONLY(bbox_bottom, BBoxEdge(inst, 3))

CONVERTED_SETTER(sprite_index, i_spriteindex, SetSprite, AsFloatRounded)

FLOAT_FIELD(image_index, i_imageindex)

bool Get_image_single(ScriptInstance* self, int, RValue* out) {
  CInstance* inst = Instance_From(self);
  if (inst == nullptr) return false;
  SetReal(out, inst->i_imagespeed == 0 ? static_cast<double>(inst->i_imageindex) : -1.0);
  return true;
}
bool Set_image_single(ScriptInstance* self, int, RValue* v) {
  CInstance* inst = Instance_From(self);
  if (inst == nullptr) return false;
  double d = ValueReal(v);
  if (d < 0) {
    inst->i_imagespeed = 1;
  } else {
    inst->i_imageindex = static_cast<float>(d);
    inst->i_imagespeed = 0;
  }
  return true;
}

READ_ONLY(image_number, inst->GetImageNumber())

// Sprite size and origin scaled by the instance's image scale; 0 when the sprite is missing.
double SpriteMeasure(CInstance* inst, int which) {
  SpriteGeometry s;
  if (!World_GetSprite(inst->i_spriteindex, &s)) return 0;
  switch (which) {
    case 0: return s.width * static_cast<double>(inst->i_imagescalex);
    case 1: return s.height * static_cast<double>(inst->i_imagescaley);
    case 2: return s.xorigin * static_cast<double>(inst->i_imagescalex);
    default: return s.yorigin * static_cast<double>(inst->i_imagescaley);
  }
}
READ_ONLY(sprite_width, SpriteMeasure(inst, 0))
READ_ONLY(sprite_height, SpriteMeasure(inst, 1))
READ_ONLY(sprite_xoffset, SpriteMeasure(inst, 2))
READ_ONLY(sprite_yoffset, SpriteMeasure(inst, 3))

FLOAT_SETTER(image_xscale, i_imagescalex, SetImageScaleX)
FLOAT_SETTER(image_yscale, i_imagescaley, SetImageScaleY)
FLOAT_SETTER(image_angle, i_imageangle, SetImageAngle)
FLOAT_FIELD(image_alpha, i_imagealpha)

READ_ONLY(image_blend, inst->i_imageblend)  // unsigned: 0 to 4294967295
WRITE_BY(image_blend, inst->i_imageblend = static_cast<uint32_t>(AsFloatRounded(v)))

FLOAT_FIELD(image_speed, i_imagespeed)

CONVERTED_SETTER(mask_index, i_maskindex, SetMaskIndex, AsFloatRounded)

READ_ONLY(path_index, inst->i_pathindex)
FLOAT_SETTER(path_position, i_pathposition, SetPathPosition)
FLOAT_SETTER(path_positionprevious, i_pathpositionprevious, SetPathPositionPrevious)
FLOAT_SETTER(path_speed, i_pathspeed, SetPathSpeed)
FLOAT_FIELD(path_scale, i_pathscale)
FLOAT_FIELD(path_orientation, i_pathorientation)
CONVERTED_FIELD(path_endaction, i_pathend, AsFloatRounded)
CONVERTED_FIELD(timeline_index, i_timelineindex, AsFloatRounded)
FLOAT_FIELD(timeline_position, i_timelineposition)
FLOAT_FIELD(timeline_speed, i_timelinespeed)
CONVERTED_FIELD(timeline_running, i_timelinerunning, AsFlagHalf)
CONVERTED_FIELD(timeline_loop, i_timelineloop, AsFlagHalf)

bool Get_async_load(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.asyncLoad);
  return true;
}

bool Get_display_aa(ScriptInstance*, int, RValue* out) {
  SetReal(out, GR_D3D_AA_Levels());
  return true;
}
bool Get_delta_time(ScriptInstance*, int, RValue* out) {
  SetReal(out, static_cast<double>(g_RunState.deltaTime));
  return true;
}
bool Get_webgl_enabled(ScriptInstance*, int, RValue* out) {
  SetReal(out, 1.0);
  return true;
}

}  // namespace

bool Variable_Set_depth(ScriptInstance* self, int, RValue* value) {
  CInstance* inst = Instance_From(self);
  if (inst == nullptr) return false;
  float depth = AsFloat(value);
  if (depth == inst->i_depth) return true;
  inst->i_depth = depth;
  PointerArray_AddUnique(&g_DepthChanged, inst);
  return true;
}

void Variable_BuiltIn_AddInstanceVars() {
#define RW(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, Set_##NAME)
#define RO(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, nullptr)
  RW(x);
  RW(y);
  RW(xprevious);
  RW(yprevious);
  RW(xstart);
  RW(ystart);
  RW(hspeed);
  RW(vspeed);
  RW(direction);
  RW(speed);
  RW(friction);
  RW(gravity);
  RW(gravity_direction);
  RO(object_index);
  RO(id);
  RW(alarm);
  RW(solid);
  RW(visible);
  RW(persistent);
  Variable_BuiltIn_Add("depth", Get_depth, Variable_Set_depth);
  RO(bbox_left);
  RO(bbox_right);
  RO(bbox_top);
  RO(bbox_bottom);
  RW(sprite_index);
  RW(image_index);
  RW(image_single);
  RO(image_number);
  RO(sprite_width);
  RO(sprite_height);
  RO(sprite_xoffset);
  RO(sprite_yoffset);
  RW(image_xscale);
  RW(image_yscale);
  RW(image_angle);
  RW(image_alpha);
  RW(image_blend);
  RW(image_speed);
  RW(mask_index);
  RO(path_index);
  RW(path_position);
  RW(path_positionprevious);
  RW(path_speed);
  RW(path_scale);
  RW(path_orientation);
  RW(path_endaction);
  RW(timeline_index);
  RW(timeline_position);
  RW(timeline_speed);
  RW(timeline_running);
  RW(timeline_loop);
  RO(async_load);
  Variable_BuiltIn_AddPhysicsVars();
  RO(display_aa);
  RO(delta_time);
  RO(webgl_enabled);
#undef RW
#undef RO
}
