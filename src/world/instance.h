// One instance of an object in the running game: what scripts call self and other, what events
// are dispatched to, what moves, collides and is drawn. The fields keep the names of the
// instance record; the game world builds its lists, events, saving and collisions on them.
#pragma once

#include <cstdint>

#include "script/rvalue.h"
#include "script/script_instance.h"

class CVariableList;
class CObjectQX;
class CPhysicsObject;
class CRoom;
class CCode;
class CRoom;
class IBuffer;
struct tagIConsole;

constexpr int INSTANCE_ALARM_COUNT = 12;
constexpr int32_t INSTANCE_BLEND_WHITE = 0xffffff;

// Bounding box in room pixels, right and bottom inclusive.
struct InstanceBBox {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

class CInstance : public ScriptInstance {
 public:
  // A new instance at (x, y) with the given id, bound to objectIndex (linked into the object's
  // instance lists when linkToObject is set).
  CInstance(float x, float y, int32_t id, int32_t objectIndex, bool linkToObject);
  ~CInstance();
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;

  // Releases what the instance owns (object lists, physics body, variables).
  void Cleanup();
  // Binds the instance to an object and takes the object's defaults.
  void SetObject(int32_t objectIndex, bool linkToObject);
  // instance_change: takes the new object's defaults now; the instance lists follow at the
  // next flush (RelinkObject).
  void ChangeObject(int32_t objectIndex);
  // Moves the instance from its previous object's lists to its object's and re-files it in
  // the current room's active list.
  void RelinkObject();
  // Takes mask, depth, solid, visible, persistent and sprite from the object; the image index
  // goes back to 0 when its whole part is not below the new sprite's image count.
  void TakeObjectDefaults(const CObjectQX* object);
  // Copies another instance's state (not its stamp, physics, list links or path start).
  void Assign(CInstance* other, bool linkToObject);
  // Changes the id; with rehash the instance-id table entry moves too.
  void SetId(int32_t id, bool rehash);
  // The instance block of a saved game.
  void GameSave(IBuffer* buffer);
  // link: join the object's lists (instances of the current room only).
  bool GameLoad(IBuffer* buffer, bool link = true);
  // Prints every field, one line each, then the variables.
  void Dump(tagIConsole* console);

  // Geometry and motion (the bounding box is marked for recomputation where it can change).
  void SetPosition(float x, float y);
  void SetSprite(int32_t index);
  void SetMaskIndex(int32_t index);
  void SetImageScaleX(float value);
  void SetImageScaleY(float value);
  void SetImageAngle(float value);
  int GetImageNumber() const;
  void SetDirection(float d);
  void SetSpeed(float s);
  void SetHspeed(float v);
  void SetVspeed(float v);
  void Compute_SpeedDirection();
  void Compute_HVSpeed();
  void Compute_BoundingBox();
  int32_t GetTimer(int i) const;
  void SetTimer(int i, int32_t value);
  void SetPathPosition(float p);
  void SetPathPositionPrevious(float p);
  void SetPathSpeed(float s);
  // motion_add: adds the vector (direction in degrees, speed) to the motion.
  void AddMotion(float direction, float speed);
  // The step's friction (towards speed 0, never past it), then gravity.
  void ApplyFrictionAndGravity();
  // Starts following a path (a path below 0 ends the path). A missing or empty path, or a scale
  // not above 0, leaves the instance off any path.
  void StartPath(int32_t path, float speed, float scale, float orientation, bool relative, int32_t endAction);
  // One step along the path; true when an end of the path was passed with a non-zero speed.
  bool AdvancePath();

  // Collision tests (instance_collision.cpp): the bounding box first, then, when precise is
  // asked and the collision mask is precise, the mask's pixels. A marked instance never
  // collides.
  bool Collision_Point(float x, float y, bool precise);
  bool Collision_Rectangle(float x1, float y1, float x2, float y2, bool precise);
  // The ellipse inside the rectangle (x1, y1)-(x2, y2).
  bool Collision_Ellipse(float x1, float y1, float x2, float y2, bool precise);
  bool Collision_Line(float x1, float y1, float x2, float y2, bool precise);
  bool Collision_Instance(CInstance* other, bool precise);

  // The physics body (instance_physics.cpp): built from the object's physics settings when the
  // room has a physics world; RefreshPhysics destroys the body first.
  void CreatePhysicsShape(CRoom* room);
  void RefreshPhysics(CRoom* room);

  // Small accessors.
  int32_t GetObjectIndex() const { return i_objindex; }
  CInstance* GetNext() const { return i_next; }
  CInstance* GetPrev() const { return i_prev; }

  // The fields the step's walks read for every instance come first, so that one walk costs
  // one or two cache lines an instance: the list links, position and motion (the motion pass
  // and the removal of destroyed instances read only the first line), then animation, path
  // and time line state, the flags and the dispatch stamp. The saved game writes the fields
  // one by one in its own order; nothing depends on this layout.
  CInstance* i_next = nullptr;
  CInstance* i_prev = nullptr;
  float i_x = 0;
  float i_y = 0;
  float i_hspeed = 0;
  float i_vspeed = 0;
  float i_friction = 0;
  float i_gravity = 0;
  int32_t i_pathindex = -1;
  float i_imageindex = 0;
  float i_imagespeed = 1;
  int32_t i_spriteindex = -1;
  float i_xprevious = 0;
  float i_yprevious = 0;
  float i_pathposition = 0;
  float i_pathpositionprevious = 0;
  int32_t i_timelineindex = -1;
  uint8_t i_timelinerunning = 0;
  uint8_t i_bboxdirty = 1;
  uint8_t i_visible = 0;
  uint8_t i_solid = 0;
  uint8_t i_persistent = 0;
  uint8_t i_destroyperformed = 0;
  uint8_t i_carriedover = 0;
  uint8_t i_createperformed = 0;
  uint64_t i_createstamp;
  int32_t i_objindex = 0;
  CObjectQX* i_object = nullptr;

  RValue* i_fixedslots = nullptr;  // never used: every instance keeps its variables in i_variables
  CPhysicsObject* i_physics = nullptr;
  float i_imagescalex = 1;
  float i_imagescaley = 1;
  float i_imageangle = 0;
  float i_imagealpha = 1;
  uint32_t i_imageblend = INSTANCE_BLEND_WHITE;
  int32_t i_maskindex = -1;
  uint8_t i_precise = 0;
  float i_xstart = 0;
  float i_ystart = 0;
  float i_direction = 0;
  float i_speed = 0;
  float i_gravitydir = 270;
  InstanceBBox i_bbox{0, 0, 0, 0};
  int32_t i_timer[INSTANCE_ALARM_COUNT] = {};
  float i_pathspeed = 0;
  float i_pathscale = 1;
  float i_pathorientation = 0;
  int32_t i_pathend = 0;
  float i_pathxstart = 0;
  float i_pathystart = 0;
  float i_timelineposition = 0;
  float i_timelinespeed = 1;
  uint8_t i_timelineloop = 0;
  uint8_t i_outside = 0;
  CCode* i_creationcode = nullptr;
  CObjectQX* i_previousobject = nullptr;
  float i_depth = 0;
  float i_fileddepth = 0;
};

// The 64-bit dispatch stamp that new instances record (raised by every dispatch loop).
extern uint64_t g_DispatchStamp;

// Raised by every change to a room's instance list or an object's own instance list: a walk
// over a snapshot of a list sees through it that an event changed the list under it.
extern uint64_t g_InstanceListEdits;

// Set whenever an instance may have been marked for destruction (or a marked one may have
// joined a room's active list); the step's sweep walks the room only when it is set.
extern bool g_InstancesMarked;

// Marks an instance for destruction; the sweep after the step's events removes it.
inline void Instance_Mark(CInstance* inst) {
  inst->i_marked = 1;
  g_InstancesMarked = true;
}

// The game instance behind the script engine's view of one (self, other, with targets, built-in
// variable rows): every ScriptInstance the script engine holds is a CInstance. Null stays null.
inline CInstance* Instance_From(ScriptInstance* inst) { return static_cast<CInstance*>(inst); }
