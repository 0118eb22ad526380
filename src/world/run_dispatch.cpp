// The dispatchers of the step's phases. Most walk the per-event object list of (type, sub) and
// each listed object's own instances; a fresh dispatch stamp keeps instances created while a
// phase runs from receiving that phase's events. The next node is always read before an event
// runs, so an instance may destroy itself in its own event.
#include "graphics/window_mapping.h"
#include "net/http_requests.h"
#include "os/window/main_window.h"
#include "script/ds/ds_map.h"
#include "input/input_state.h"
#include "input/joystick.h"
#include "world/physics_glue.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/extension_hooks.h"
#include "world/instance.h"
#include "world/instance_walk.h"
#include "world/object.h"
#include "world/resource_query.h"
#include "world/room.h"
#include "world/run_loop.h"
#include "world/run_state.h"

namespace {

int32_t g_MouseX = 0, g_MouseY = 0, g_MouseXPrevious = 0, g_MouseYPrevious = 0;

// Every live instance of the listed objects not newer than the stamp; `filter` may refuse one.
template <typename Filter>
void DispatchList(int type, int sub, uint64_t stamp, Filter filter) {
  const EventObjectList& list = Object_EventList(type, sub);
  for (int32_t k = 0; k < list.count; ++k) {
    int32_t index = list.objects[k];
    CObjectQX* o = Object_Data(index);
    if (o == nullptr) continue;
    // One lookup per object: its instances share the event (an instance whose object changed
    // during the phase is still in this list and looks its own event up).
    int defining = index;
    CEvent* event = Event_FindInHierarchy(index, type, sub, &defining);
    ObjectInstances_ForEach<2>(o, [&](CInstance* inst) {
      if (inst->IsLive() && inst->i_createstamp <= stamp && filter(inst)) {
        if (inst->i_objindex == index)
          PerformFoundEvent(inst, inst, event, defining, type, sub);
        else
          PerformInstanceEvent(inst, inst, type, sub);
      }
    });
  }
}

void DispatchAll(int type, int sub) {
  uint64_t stamp = Run_NextStamp();
  DispatchList(type, sub, stamp, [](CInstance*) { return true; });
}

bool HasShape(CInstance* inst) {
  SpriteGeometry s;
  return World_GetSprite(inst->i_spriteindex, &s) || World_GetSprite(inst->i_maskindex, &s);
}

}  // namespace

void Run_DoStepEvents(int kind) { DispatchAll(EVENT_STEP, kind); }

void Run_DoAlarmEvents() {
  uint64_t stamp = Run_NextStamp();
  for (int a = 0; a < INSTANCE_ALARM_COUNT; ++a) {
    const EventObjectList& list = Object_EventList(EVENT_ALARM, a);
    for (int32_t k = 0; k < list.count; ++k) {
      CObjectQX* o = Object_Data(list.objects[k]);
      if (o == nullptr) continue;
      ObjectInstances_ForEach<4>(o, [&](CInstance* inst) {
        if (inst->IsLive() && inst->i_createstamp <= stamp && inst->i_timer[a] >= 0) {
          --inst->i_timer[a];
          if (inst->i_timer[a] == 0) PerformInstanceEvent(inst, inst, EVENT_ALARM, a);
        }
      });
    }
  }
}

void Run_PerformKeyboardEvent(int key) { DispatchAll(EVENT_KEYBOARD, key); }
void Run_PerformKeyPressEvent(int key) { DispatchAll(EVENT_KEYPRESS, key); }
void Run_PerformKeyReleaseEvent(int key) { DispatchAll(EVENT_KEYRELEASE, key); }

void Run_DoKeyboardEvents() {
  bool anyHeld = false, anyPressed = false, anyReleased = false;
  for (int k = 8; k <= 255; ++k) {
    bool pressed = IO_Key_Pressed(k);
    if (IO_Key_Down(k) || pressed) {
      anyHeld = true;
      Run_PerformKeyboardEvent(k);
      if (pressed) {
        anyPressed = true;
        Run_PerformKeyPressEvent(k);
      }
    }
    if (IO_Key_Released(k)) {
      anyReleased = true;
      Run_PerformKeyReleaseEvent(k);
    }
  }
  Run_PerformKeyboardEvent(anyHeld ? 1 : 0);
  Run_PerformKeyPressEvent(anyPressed ? 1 : 0);
  Run_PerformKeyReleaseEvent(anyReleased ? 1 : 0);
}

namespace {

// Mouse (and joystick) event `sub` for the live instances of the listed objects that `filter`
// accepts. Each object takes a new stamp, unlike DispatchList.
template <typename Filter>
void DispatchMouse(int sub, Filter filter) {
  const EventObjectList& list = Object_EventList(EVENT_MOUSE, sub);
  for (int32_t k = 0; k < list.count; ++k) {
    uint64_t stamp = Run_NextStamp();
    CObjectQX* o = Object_Data(list.objects[k]);
    if (o == nullptr) continue;
    ObjectInstances_ForEach<2>(o, [&](CInstance* inst) {
      if (inst->IsLive() && inst->i_createstamp <= stamp && filter(inst))
        PerformInstanceEvent(inst, inst, EVENT_MOUSE, sub);
    });
  }
}

}  // namespace

void Run_PerformMouseEvent(int sub) {
  DispatchMouse(sub, [](CInstance*) { return true; });
}

void Run_PerformMouseEventAt(int sub) {
  float mx = static_cast<float>(g_MouseX), my = static_cast<float>(g_MouseY);
  DispatchMouse(sub, [&](CInstance* inst) { return inst->Collision_Point(mx, my, true); });
}

void Run_PerformJoystickEvent(int sub) { Run_PerformMouseEvent(sub); }

void IO_PollJoystick() {
  // Joystick 1 raises the mouse sub-events from 16, joystick 2 those from 31.
  constexpr int kBase[2] = {15, 30};
  for (int j = 0; j < 2; ++j) {
    JoystickPosition pos;
    if (!IO_Joystick_GetPos(j, &pos)) continue;
    int base = kBase[j];
    if (pos.x < 20000) Run_PerformJoystickEvent(base + 1);
    if (pos.x > 44000) Run_PerformJoystickEvent(base + 2);
    if (pos.y < 20000) Run_PerformJoystickEvent(base + 3);
    if (pos.y > 44000) Run_PerformJoystickEvent(base + 4);
    for (int k = 1; k <= 8; ++k)
      if ((pos.buttons & (1u << (k - 1))) != 0) Run_PerformJoystickEvent(base + 5 + k);
  }
}

void Run_DoMouseEnterLeave() {
  float x = static_cast<float>(g_MouseX), y = static_cast<float>(g_MouseY);
  float px = static_cast<float>(g_MouseXPrevious), py = static_cast<float>(g_MouseYPrevious);
  uint64_t stamp = Run_NextStamp();
  DispatchList(EVENT_MOUSE, 10, stamp, [&](CInstance* i) {
    return i->Collision_Point(x, y, true) && !i->Collision_Point(px, py, true);
  });
  stamp = Run_NextStamp();
  DispatchList(EVENT_MOUSE, 11, stamp, [&](CInstance* i) {
    return i->Collision_Point(px, py, true) && !i->Collision_Point(x, y, true);
  });
}

void Run_DoMouseEvents() {
  if (!GameWindow_Exists()) return;
  g_MouseXPrevious = g_MouseX;
  g_MouseYPrevious = g_MouseY;
  g_MouseX = GR_Window_Views_Mouse_Get_X(0);
  g_MouseY = GR_Window_Views_Mouse_Get_Y(0);
  bool anyButton = false;
  for (int b = 1; b <= 3; ++b) {
    if (IO_Mouse_Button_Down(b, 0) || IO_Mouse_Button_Pressed(b, 0)) {
      anyButton = true;
      Run_PerformMouseEventAt(b - 1);
      Run_PerformMouseEvent(49 + b);
    }
  }
  if (!anyButton) Run_PerformMouseEventAt(3);
  for (int b = 1; b <= 3; ++b) {
    if (!IO_Mouse_Button_Pressed(b, 0)) continue;
    Run_PerformMouseEventAt(b + 3);
    Run_PerformMouseEvent(12);
    Run_PerformMouseEvent(b + 52);
  }
  for (int b = 1; b <= 3; ++b) {
    if (!IO_Mouse_Button_Released(b, 0)) continue;
    Run_PerformMouseEventAt(b + 6);
    Run_PerformMouseEvent(13);
    Run_PerformMouseEvent(b + 55);
  }
  Run_DoMouseEnterLeave();
  if (IO_Wheel_Up(0)) Run_PerformMouseEvent(60);
  if (IO_Wheel_Down(0)) Run_PerformMouseEvent(61);
}

bool Run_UpdateMotion(bool anyOnPath) {
  CRoom* room = g_RunState.room;
  if (room == nullptr) return false;
  // The bodies of a physics world move their instances, and its contacts raise the collisions.
  if (room->m_pPhysicsWorld != nullptr) {
    Physics_StepRoom(room, anyOnPath);
    return true;
  }
  uint64_t stamp = Run_NextStamp();
  ActiveList_ForEach<8>(room->m_Active, [&](CInstance* inst) {
    // Most instances have no friction, gravity or path: skip the calls that would do nothing.
    if (inst->i_friction != 0 || inst->i_gravity != 0) inst->ApplyFrictionAndGravity();
    if (inst->i_pathindex >= 0 && inst->AdvancePath() && inst->i_createstamp <= stamp)
      PerformInstanceEvent(inst, inst, EVENT_OTHER, 8);
    if (inst->i_hspeed != 0 || inst->i_vspeed != 0)
      inst->SetPosition(inst->i_x + inst->i_hspeed, inst->i_y + inst->i_vspeed);
  });
  return false;
}

void Run_DoOtherEvents() {
  CRoom* room = g_RunState.room;
  if (room == nullptr) return;
  float w = static_cast<float>(room->m_Width), h = static_cast<float>(room->m_Height);
  auto outsideRect = [](CInstance* i, float l, float t, float r, float b) {
    if (HasShape(i)) {
      if (i->i_bboxdirty) i->Compute_BoundingBox();
      return !(i->i_bbox.right >= l && i->i_bbox.left <= r && i->i_bbox.bottom >= t && i->i_bbox.top <= b);
    }
    return !(i->i_x >= l && i->i_x <= r && i->i_y >= t && i->i_y <= b);
  };
  auto crossesRect = [&](CInstance* i, float l, float t, float r, float b) {
    if (HasShape(i)) {
      if (i->i_bboxdirty) i->Compute_BoundingBox();
      return !(i->i_bbox.left >= l && i->i_bbox.right <= r && i->i_bbox.top >= t && i->i_bbox.bottom <= b);
    }
    return outsideRect(i, l, t, r, b);
  };
  // Outside room fires once per exit: i_outside remembers that the instance is out.
  uint64_t stamp = Run_NextStamp();
  DispatchList(EVENT_OTHER, 0, stamp, [&](CInstance* i) {
    if (!outsideRect(i, 0, 0, w, h)) {
      i->i_outside = 0;
      return false;
    }
    if (i->i_outside) return false;
    i->i_outside = 1;
    return true;
  });
  stamp = Run_NextStamp();
  DispatchList(EVENT_OTHER, 1, stamp, [&](CInstance* i) { return crossesRect(i, 0, 0, w, h); });
  if (!room->m_EnableViews) return;
  // Outside view v is event 40 + v, boundary of view v is 50 + v; each set has its own stamp.
  auto dispatchPerView = [&](int firstSub, auto test) {
    uint64_t viewStamp = Run_NextStamp();
    for (int v = 0; v < ROOM_VIEW_COUNT; ++v) {
      RoomView* view = room->m_Views[v];
      if (!view->visible) continue;
      float l = static_cast<float>(view->xview), t = static_cast<float>(view->yview);
      float r = l + static_cast<float>(view->wview), b = t + static_cast<float>(view->hview);
      DispatchList(EVENT_OTHER, firstSub + v, viewStamp, [&](CInstance* i) { return test(i, l, t, r, b); });
    }
  };
  dispatchPerView(40, outsideRect);
  dispatchPerView(50, crossesRect);
}

void Run_PerformAsyncEvent(int sub) {
  bool dispatched = (sub >= 60 && sub <= 64) || sub == 67 || sub == 69 || sub == 70 || sub == 71;
  if (dispatched) DispatchAll(EVENT_OTHER, sub);
}

void Run_PerformOtherEventAll(int sub) { DispatchAll(EVENT_OTHER, sub); }

void Run_PerformNetworkingEvent(int32_t mapIndex) {
  int32_t outer = g_RunState.asyncLoad;
  g_RunState.asyncLoad = mapIndex;
  DispatchAll(EVENT_OTHER, 68);
  g_RunState.asyncLoad = outer;
}

void Run_DoAsyncEvents() {
  g_WorldExtensionHooks.dispatchPurchaseEvents();
  g_WorldExtensionHooks.runQueuedScriptCallbacks();
  Http_Poll();
  Http_DispatchDone(
      [](HTTP_REQ_CONTEXT*, int event, int32_t asyncLoad, void*) {
        // The event reads its map through async_load.
        g_RunState.asyncLoad = asyncLoad;
        if (event >= 60) Run_PerformAsyncEvent(event);
        g_RunState.asyncLoad = -1;
      },
      nullptr);
}

void Run_DoCollisionEvents() {
  // An event may change a parent and so rebuild the pair list: read it afresh for each pair.
  for (int p = 0; p < Object_CollisionPairCount(); ++p) {
    CollisionPair pair = Object_CollisionPairs()[p];
    CObjectQX* a = Object_Data(pair.first);
    CObjectQX* b = Object_Data(pair.second);
    if (a == nullptr || b == nullptr) continue;
    uint64_t stamp = Run_NextStamp();
    bool same = a == b;
    for (InstanceListNode* ni = a->m_Instances.First(); ni != nullptr;) {
      InstanceListNode* nextI = ni->next;
      CInstance* i = ni->item;
      if (i->IsLive() && i->i_createstamp <= stamp) {
        // With one object on both sides each pair of instances meets once, not twice.
        InstanceListNode* nj = same ? ni->next : b->m_Instances.First();
        while (nj != nullptr) {
          InstanceListNode* nextJ = nj->next;
          CInstance* j = nj->item;
          if (j != i && j->IsLive() && i->IsLive() && j->i_createstamp <= stamp &&
              i->Collision_Instance(j, true)) {
            bool solid = i->i_solid || j->i_solid;
            if (solid) {
              for (CInstance* s : {i, j}) {
                s->SetPosition(s->i_xprevious, s->i_yprevious);
                s->i_pathposition = s->i_pathpositionprevious;
              }
            }
            PerformInstanceEvent(i, j, EVENT_COLLISION, j->i_objindex);
            PerformInstanceEvent(j, i, EVENT_COLLISION, i->i_objindex);
            // The events may have made either instance solid or not: ask again.
            if (i->i_solid || j->i_solid) {
              for (CInstance* s : {i, j}) {
                s->AdvancePath();
                s->SetPosition(s->i_x + s->i_hspeed, s->i_y + s->i_vspeed);
              }
              if (i->Collision_Instance(j, true)) {
                for (CInstance* s : {i, j}) {
                  s->SetPosition(s->i_xprevious, s->i_yprevious);
                  s->i_pathposition = s->i_pathpositionprevious;
                }
              }
            }
          }
          nj = nextJ;
        }
      }
      ni = nextI;
    }
  }
}
