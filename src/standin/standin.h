// Stand-ins: the least of each subsystem that start-up and the loader call, under the names the
// real subsystems use. Each is defined weak in src/standin/<subsystem>_standin.cpp, so a real
// definition elsewhere takes its place at link time; the engineer who builds the real one deletes
// the stand-in (definition here and in the .cpp) and includes the real header instead.
#pragma once

#include <cstdint>

#include "base/game_file.h"
// The request list (HTTP_REQ_CONTEXT, Http_Poll, Http_RequestList).
#include "net/http_requests.h"
// The real sprite, background and 2-D drawing start-up entries.
#include "graphics/background.h"
#include "graphics/primitives_2d.h"
#include "graphics/sprite.h"

// --- Game world (world_standin.cpp) -------------------------------------------------------------
void Run_Frame();              // one frame; the stand-in ends the game after it
void Run_StartOnce();          // sets the running flag and starts the first room
void Run_EndGame();
void Score_Init();             // ten "<nobody>" entries
void Score_LoadFile();         // "hiscore.dat"
void Score_SaveFile();
void Path_Init();
void TimeLine_Init();
void Object_Init();
void Room_Init();
bool Path_Load(const GameChunk& chunk);
bool TimeLine_Load(const GameChunk& chunk);
bool Object_Load(const GameChunk& chunk);
bool Room_Load(const GameChunk& chunk);
bool TimeLine_Prepare();
bool Object_Prepare();
bool Room_Prepare();
void Room_SetCurrentIndex(int index);
void Room_SetLastInstanceId(int id);
void Room_SetLastTileId(int id);
void World_FreeAll();          // grids, rooms, instances, objects (shutdown)

// --- Graphics (graphics_standin.cpp) ------------------------------------------------------------
void Font_Init();
bool Font_Load(const GameChunk& chunk);
bool Shader_CompileAll(const GameChunk& chunk);
void Font_InitTextures();
void Graphics_FreeAll();       // sprites, backgrounds, textures, fonts, device (shutdown)
void IO_Init();                // input (after the window)
// A texture made from image `index` of the program's embedded images (no mipmaps); the texture
// id, or -1. The stand-in has no embedded images and makes none.
int32_t CreateEmbeddedTexture(int32_t index);
// The vertex builder's fast-path switch: true puts back the writers, vertex_submit and
// vertex_freeze that check their arguments, false the release forms. The stand-in has no vertex
// builder to switch.
void VertexBuilder_SetChecked(bool checked);

// --- Built-in function library (library_standin.cpp) -------------------------------------------
void File_CloseAll();

// --- Audio (audio_standin.cpp) ------------------------------------------------------------------
void Sound_Clear();
bool Sound_Init(const GameChunk& chunk);   // legacy SOND
bool Audio_Load(const GameChunk& chunk);   // new audio layer SOND
bool Wave_Init(const GameChunk& chunk);    // legacy AUDO
bool Audio_WAVs(const GameChunk& chunk);   // new audio layer AUDO
void Sound_InitHardware();
bool Sound_Prepare();
void Audio_Prepare();
void Sound_Quit();
void Sound_FreeAll();

// --- Networking and remote debugging (net_standin.cpp) ------------------------------------------
void Debug_InitRemoteInterface();
bool Debug_StartServer();      // the debug server on TCP port 6502
void Net_Shutdown();

// --- Particles (particle_standin.cpp) -----------------------------------------------------------
void Particle_Init();
void Particle_CreateTextures();
void Particle_Shutdown();

// --- Physics (physics_standin.cpp) --------------------------------------------------------------
void InstallPhysicsAssertHandler();

// --- Extensions and platform services (extension_standin.cpp) -----------------------------------
bool Extension_Load(const GameChunk& chunk);
bool Extension_Prepare();
void Platform_SetAllowedOrientations(bool landscape, bool portrait, bool landscapeFlipped,
                                     bool portraitFlipped);
void AchievementCache_SaveAtExit();
void Steam_Shutdown();


// --- Services the game world's frame and step call ------------------------------------------
// Audio (audio_standin.cpp)
void Sound_Tick();                         // the per-frame audio update
// Networking and remote debugging (net_standin.cpp)
void Debug_Poll();                         // polls the debugger connection once per frame
// Extensions and platform services (extension_standin.cpp)
bool Extension_CallInitFunctions();        // false when an initialisation function is missing
bool Extension_CallFinalFunctions();
void Functions_Tick();                     // achievements queue, platform tick
void Steam_Update();
void IAP_DispatchEvent();
void RunQueuedScriptCallbacks();
// Particles (particle_standin.cpp)
void ParticleSystem_UpdateAll();
void Effect_ClearAll();
// Platform input and HTTP (platform_standin.cpp)
void IO_Update();                          // start of a step: new input frame
void IO_Shutdown();                        // end of the run: record/playback file closed
void IO_Clear();                           // keys, buttons and typed text cleared
bool IO_Key_Down(int key);
bool IO_Key_Pressed(int key);
bool IO_Key_Released(int key);
bool IO_Mouse_Button_Down(int button, int device);
bool IO_Mouse_Button_Pressed(int button, int device);
bool IO_Mouse_Button_Released(int button, int device);
bool IO_Wheel_Up(int device);
bool IO_Wheel_Down(int device);
void IO_VirtualKeys_Draw();
void IO_VirtualKey_ClearAll();
// Joysticks 1 and 2 (system ids 0 and 1): axes 0..65535 (centre 32767) and the button bits;
// false when the joystick is not connected (the stand-in: none is).
struct JoystickPosition {
  uint32_t x = 32767, y = 32767;
  uint32_t buttons = 0;
};
bool IO_Joystick_GetPos(int id, JoystickPosition* out);
// The profiler overlay's nested timing marks (no effect on the game; the stand-in records none).
void Profiler_Begin(uint32_t colour, const char* name);
void Profiler_End();


// Networking and remote debugging: the in-game debug window of debug mode (the stand-in makes
// none: Create answers null and the others ignore a null form).
struct DebugForm;
void Debug_Form_Init();
DebugForm* Debug_Form_Create();
void Debug_Form_Update(DebugForm* form);
void Debug_Form_Show(DebugForm* form, bool show);
void Debug_Form_SaveAndClose(DebugForm* form);  // saves its settings, closes and deletes it

// Physics: the room's physics world and the instances' bodies. The stand-in makes no world, so a
// room that asks for physics moves and collides its instances as any other room.
class CPhysicsWorld;
class CPhysicsObject;
CPhysicsWorld* PhysicsWorld_Create(float pixelsToMetres, int roomSpeed);
CPhysicsWorld* PhysicsWorld_Copy(const CPhysicsWorld* other);  // same scale, gravity, iterations
void PhysicsWorld_SetGravity(CPhysicsWorld* world, float x, float y);
// Advances the world one step of the room speed, moving the bodies' instances; contacts raise
// the collision events.
void PhysicsWorld_Step(CPhysicsWorld* world, int roomSpeed, bool anyOnPath);
void PhysicsWorld_Delete(CPhysicsWorld* world);
// Destroys an instance's body (and the joints on it) in the current room's world, then frees it.
void PhysicsObject_Delete(CPhysicsObject* object);
