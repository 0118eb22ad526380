// The platform services: the maker-named group of built-in functions (achievements, cloud
// saving, URLs, virtual keys, advertising and social services, purchases, analytics, haptics,
// the release-mode switch, device queries, encodings, digests and system queries), the per-frame
// tick, the purchase event and the queue of script callbacks that other threads may post.
//
// On this platform almost every service has nothing behind it: its built-ins check their
// arguments and answer neutrally. The hooks below are where a platform's services would plug in.
#pragma once

#include <cstdint>

struct RValue;

// What the services need from the layers above and beside them. app installs them; every
// member may be null (nothing happens).
struct ServiceHooks {
  // The argument-checked built-ins (true) or their unchecked forms (false).
  void (*setFastFunctions)(bool checked) = nullptr;
  // Raises an "other" event on every live instance of the objects that have it.
  void (*dispatchOtherEvent)(int sub) = nullptr;
  // The platform's hooks (all empty here).
  void (*cloudSave)(const char* data, const char* description) = nullptr;
  void (*cloudSynchronise)() = nullptr;
};
extern ServiceHooks g_ServiceHooks;

// Registers the group: makes the locks, loads the pending-achievement file, switches the
// achievement queue off (no service here), then registers every name.
void RegisterBrindleFunctions();

// Once per step after the input update: the platform's tick, the achievement queue, the pause
// event check.
void Functions_Tick();
// Once per step among the asynchronous events: "other" event 66 when a purchase event is
// pending.
void IAP_DispatchEvent();
// From a platform thread: a purchase event value / a list of values (id, count, values).
void IAP_PostEvent(double value);
void IAP_PostEventList(double id, int count, const double* values);
// The purchase-event structure (a ds_queue; -1 until the first event).
int IAP_EventQueue();
// From any thread: a script to run on the main thread with arguments (reals and texts).
void Callbacks_Post(int script, int argc, const RValue* args);
// Once per step before the HTTP events: runs the posted scripts in order.
void RunQueuedScriptCallbacks();

// The map of a finished cloud request (event "other" 67): "id", "status", and "resultString" and
// "description" (status 0) or "errorString" (status negative); the response holds the result
// text, a zero byte and the description. Returns the map's index.
int Cloud_MakeResultMap(int32_t id, int32_t status, const uint8_t* response, uint32_t length);

// Whether a text may be handed to the desktop opener: it has a scheme, and the scheme is not
// "file" (any case).
bool Url_MayOpen(const char* url);

// The path of a file a game names, by the save-area rule: the save area when the file is there,
// else the game directory when it is there; false when it is in neither.
bool Services_FindFile(const char* name, char* path, int capacity);

// Screen orientations are fixed on this platform.
void Platform_SetAllowedOrientations(bool landscape, bool portrait, bool landscapeFlipped,
                                     bool portraitFlipped);
int Platform_GetDisplayOrientation();

// The window layer's pause: another application took the foreground. Functions_Tick turns it
// into os_is_paused for one frame.
void OSPause_Raise();
bool OSPause_Registered();

// The registration of the encoding, digest and system-query built-ins (part of the group).
void Brindle_RegisterDigests();
void Brindle_RegisterOSFunctions();
// The per-frame part of the system queries (the pause state).
void OSPause_Tick();
