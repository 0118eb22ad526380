// The network layer's hooks into the world (see net_hooks.h).
#include "app/net_hooks.h"

#include "base/game_config.h"
#include "graphics/batcher.h"
#include "graphics/d3d_texture.h"
#include "graphics/sprite.h"
#include "net/debug_form.h"
#include "script/error.h"
#include "net/debugger.h"
#include "net/http_requests.h"
#include "net/net_events.h"
#include "os/window/message_pump.h"
#include "script/ds/ds_map.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_loop.h"
#include "world/run_state.h"

namespace {

// The instance watches run with: at (0, 0), of no object, in no room; made on first use.
ScriptInstance* WatchInstance() {
  // Created once and kept for the rest of the run, so every caller gets the same pointer and
  // whatever one watch leaves in the instance is still there for the next.
  static CInstance* instance = nullptr;
  if (instance == nullptr) instance = new CInstance(0, 0, 0, -1, false);
  return instance;
}

// Returns false with *out untouched when the index has no object. Events are appended and not
// cleared first, so the caller must pass a fresh record.
bool ObjectInfo(int index, DebugObjectInfo* out) {
  CObjectQX* o = Object_Data(index);
  if (o == nullptr) return false;
  out->index = o->m_Index;
  // Keeps the low three bits only: flags of 13 are reported as 5.
  out->flags = o->m_Flags & 7u;
  out->sprite = o->m_SpriteIndex;
  out->mask = o->m_MaskIndex;
  out->depth = o->m_Depth;
  out->parent = o->m_ParentIndex;
  out->name = o->m_pName != nullptr ? o->m_pName : "";
  for (int type = 0; type < 11; ++type) {
    const ObjectEventTable& table = o->m_Events[type];
    // Empty slots are skipped but sub stays the slot number: with slots 0 and 3 filled, the list
    // holds two entries numbered 0 and 3.
    for (int32_t sub = 0; sub < table.count; ++sub) {
      CEvent* e = table.events != nullptr ? table.events[sub] : nullptr;
      if (e != nullptr) out->events[type].push_back(DebugEventInfo{sub, e->m_pCode});
    }
  }
  return true;
}

// Appends to *out without clearing it, and adds nothing when there is no room. The pointers still
// belong to the room, so they must not be kept past the life of the instances.
void RoomInstances(std::vector<ScriptInstance*>* out) {
  const CRoom* room = g_RunState.room;
  if (room == nullptr) return;
  for (CInstance* i = room->m_Active.first; i != nullptr; i = i->GetNext())
    if (i->IsLive()) out->push_back(i);
}

// Images from web addresses: a GET of the request list whose reply fills the sprite or
// background on the main thread and raises the image event with its map.
int ImageReply(HTTP_REQ_CONTEXT* reply, void* argument, int32_t* asyncLoad) {
  // This is the heap copy made by StartImageRequest. It is not deleted here because the deleter
  // passed with the request does that.
  const auto* request = static_cast<const ImageRequest*>(argument);
  *asyncLoad = DS_Map_CreateEmpty();
  // A received count of zero or below must become 0 before the cast, since -1 would turn into
  // 4294967295 bytes.
  uint32_t size = reply->buffer != nullptr && reply->received > 0 ? static_cast<uint32_t>(reply->received) : 0;
  int event = ImageRequest_Complete(*request, reply->url, reply->httpStatus, reply->buffer, size, *asyncLoad);
  // Instances showing the sprite measure their boxes afresh.
  if (request->kind == ImageRequest::kSprite) Command_MarkSpriteBoxesStale(request->index);
  return event;
}

// The request is copied to the heap because the caller's reference may be gone by the time the
// reply arrives.
void StartImageRequest(const char* url, const ImageRequest& request) {
  Http_Get(url, ImageReply, [](void* argument) { delete static_cast<ImageRequest*>(argument); },
           new ImageRequest(request));
}

void InstallDebugFormHooks() {
  DebugFormHooks f;
  // The lambdas capture nothing and read the run state at each call, so a room change needs no new
  // installation. Without a room the numbers come back as 0.
  f.roomExists = [] { return g_RunState.room != nullptr; };
  f.roomSpeed = [] { return g_RunState.room != nullptr ? static_cast<int>(g_RunState.room->m_Speed) : 0; };
  f.fps = [] { return static_cast<int>(g_RunState.fps); };
  f.textureSwaps = [] { return static_cast<int>(g_TextureSwaps); };
  f.vertexBatches = [] { return static_cast<int>(GR_D3D_Batch_Stats().drawCalls); };
  f.instanceCount = [] { return g_RunState.room != nullptr ? static_cast<int>(g_RunState.room->m_Active.count) : 0; };
  f.instances = RoomInstances;
  // Null when the object index has no object, and also when the object has no name.
  f.objectName = [](ScriptInstance* inst) -> const char* {
    CObjectQX* o = Object_Data(Instance_From(inst)->GetObjectIndex());
    return o != nullptr ? o->m_pName : nullptr;
  };
  f.paused = [] { return g_RunningFlag != 0 && g_RunState.paused != 0; };
  // Pause acts only on a running game that is not paused, and run only on one that is, so repeated
  // presses do nothing.
  f.pause = [] {
    if (g_RunningFlag && !g_RunState.paused) Run_Pause();
  };
  f.run = [] {
    if (g_RunningFlag && g_RunState.paused) Run_StartOnce();
  };
  f.step = Run_DebugStep;
  f.restart = Command_GameRestart;
  f.stop = Run_Stop;
  Debug_Form_SetHooks(f);
  // An error shown refreshes the debug window first, so that it shows the state of the error.
  g_ErrorHooks.refreshDebugWindow = [] {
    if (g_RunState.debugForm != nullptr) Debug_Form_Update(g_RunState.debugForm);
  };
}

}  // namespace

void App_InstallNetHooks() {
  InstallDebugFormHooks();
  NetHooks net;
  net.performNetworkEvent = Run_PerformNetworkingEvent;
  Net_SetHooks(net);
  ImageRequest_SetStarter(StartImageRequest);

  DebuggerHooks d;
  d.isPaused = [] { return g_RunState.paused != 0; };
  // Sets the flag directly, whereas the debug form's pause and run go through Run_Pause and
  // Run_StartOnce.
  d.setPaused = [](bool paused) { g_RunState.paused = paused ? 1 : 0; };
  d.gameRunning = [] { return g_RunningFlag != 0; };
  d.objectCount = Object_Count;
  d.objectInfo = ObjectInfo;
  d.findInstance = [](int32_t id) -> ScriptInstance* { return Instance_Find(id); };
  d.watchInstance = WatchInstance;
  d.pumpMessages = ProcessMessages;
  Debug_SetHooks(d);
}
