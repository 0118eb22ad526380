// The network layer's hooks into the world (see net_hooks.h).
#include "app/net_hooks.h"

#include "base/game_config.h"
#include "net/debugger.h"
#include "net/net_events.h"
#include "os/window/message_pump.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/run_loop.h"
#include "world/run_state.h"

namespace {

// The instance watches run with: at (0, 0), of no object, in no room; made on first use.
ScriptInstance* WatchInstance() {
  static CInstance* instance = nullptr;
  if (instance == nullptr) instance = new CInstance(0, 0, 0, -1, false);
  return instance;
}

bool ObjectInfo(int index, DebugObjectInfo* out) {
  CObjectQX* o = Object_Data(index);
  if (o == nullptr) return false;
  out->index = o->m_Index;
  out->flags = o->m_Flags & 7u;
  out->sprite = o->m_SpriteIndex;
  out->mask = o->m_MaskIndex;
  out->depth = o->m_Depth;
  out->parent = o->m_ParentIndex;
  out->name = o->m_pName != nullptr ? o->m_pName : "";
  for (int type = 0; type < 11; ++type) {
    const ObjectEventTable& table = o->m_Events[type];
    for (int32_t sub = 0; sub < table.count; ++sub) {
      CEvent* e = table.events != nullptr ? table.events[sub] : nullptr;
      if (e != nullptr) out->events[type].push_back(DebugEventInfo{sub, e->m_pCode});
    }
  }
  return true;
}

}  // namespace

void App_InstallNetHooks() {
  NetHooks net;
  net.performNetworkEvent = Run_PerformNetworkingEvent;
  Net_SetHooks(net);

  DebuggerHooks d;
  d.isPaused = [] { return g_RunState.paused != 0; };
  d.setPaused = [](bool paused) { g_RunState.paused = paused ? 1 : 0; };
  d.gameRunning = [] { return g_RunningFlag != 0; };
  d.objectCount = Object_Count;
  d.objectInfo = ObjectInfo;
  d.findInstance = [](int32_t id) -> ScriptInstance* { return Instance_Find(id); };
  d.watchInstance = WatchInstance;
  d.pumpMessages = ProcessMessages;
  Debug_SetHooks(d);
}
