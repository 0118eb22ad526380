// The one list of built-in families. Each family lives in the lowest layer that holds what it
// touches and registers its static table of {name, function, argument count}; this list calls
// them in start-up order. Built-in function ids are registration order and compiled code stores
// them: a new family goes where its group's order puts it, and the recorded list of the tests
// (tests/app/builtin_ids.txt) shows every id that moves.
#include "app/builtin_families.h"

#include "audio/audio_builtins.h"
#include "extension/platform_services.h"
#include "extension/steam.h"
#include "graphics/graphics_builtins.h"
#include "input/input_builtins.h"
#include "library/library_builtins.h"
#include "net/mplay_builtins.h"
#include "net/net_builtins.h"
#include "particles/particle_builtins.h"
#include "script/buffer/buffer.h"
#include "script/ds/ds.h"
#include "world/physics_builtins.h"
#include "world/world_builtins.h"

namespace {

struct BuiltinFamily {
  const char* name;
  void (*registerFunctions)();
};

const BuiltinFamily kFamilies[] = {
    // script
    {"buffer", Buffer_Register},
    {"ds", DS_Register},
    // library
    {"debug", Debug_Builtins_Register},
    {"game control", GameControl_Builtins_Register},
    {"math", Math_RegisterMath},
    {"random", Math_RegisterRandom},
    {"string", Math_RegisterStrings},
    {"string edit", String_RegisterEdits},
    // particles
    {"particle", Particle_RegisterBuiltins},
    // library
    {"date", Misc_RegisterDates},
    {"variable", Misc_RegisterVariables},
    {"external", Misc_RegisterExternal},
    {"program", Misc_RegisterProgram},
    {"win8", Misc_RegisterWin8},
    // audio: the older layer's sound, the audio layer's and the CD built-ins
    {"sound", Sound_RegisterBuiltins},
    // library
    {"event", Events_Register},
    {"room control", GameRoom_Register},
    // graphics and the world's drawing
    {"display", World_RegisterDisplay},
    {"draw state", GfxDraw_RegisterState},
    {"view pixel", World_RegisterViewPixels},
    {"sprite drawing", World_RegisterSpriteDrawing},
    {"sprite texture", World_RegisterSpriteTextures},
    {"texture", GfxDraw_RegisterTextures},
    {"surface", World_RegisterSurfaces},
    {"tile", World_RegisterTiles},
    // graphics: the 3-D group
    {"3D", Gfx3D_RegisterBuiltins},
    // graphics: shaders and texture stages, then script vertex formats and vertex buffers
    {"shader", Gfx_RegisterShaders},
    {"vertex", Vertex_RegisterBuiltins},
    // interaction: keyboard, mouse, io and joysticks
    {"input", Input_RegisterBuiltins},
    // interaction: dialogs, splash screens, the highscore display
    {"interaction", Interaction_RegisterBuiltins},
    // physics: the world, fixtures, bodies and joints
    {"physics", Physics_RegisterBuiltins},
    // game pads (after the physics group)
    {"gamepad", Gamepad_RegisterBuiltins},
    // library: files, ini and registry, JSON, HTTP
    {"file", File_RegisterBuiltins},
    // resources
    {"time line", World_RegisterTimeLines},
    {"path drawing", World_RegisterPathDrawing},
    // the world's instances, motion and planning; the resource tables
    {"instance", World_RegisterInstances},
    {"motion", World_RegisterMotion},
    {"activation", World_RegisterActivation},
    {"path", World_RegisterPaths},
    {"text", Text_Register},
    {"font resource", Font_RegisterResources},
    {"object and script resource", World_RegisterResources},
    {"room resource", World_RegisterRooms},
    {"sprite resource", World_RegisterSpriteResources},
    {"background resource", Background_RegisterResources},
    {"sound resource", Sound_RegisterResources},
    // actions
    {"action", Action_RegisterBuiltins},
    // extension: the store client's services (after the shaders and vertex formats)
    {"steam", RegisterSteamFunctions},
    // extension: the platform services, encodings, digests and system queries ("Brindle..")
    {"brindle", RegisterBrindleFunctions},
    // net: the older multiplayer functions and the network functions
    {"dplay", MPlay_Register},
    {"network", Net_Register},
};

}  // namespace

void Builtins_RegisterAll() {
  for (const BuiltinFamily& family : kFamilies) family.registerFunctions();
}

int Builtins_FamilyCount() { return static_cast<int>(sizeof(kFamilies) / sizeof(kFamilies[0])); }

const char* Builtins_FamilyName(int index) {
  return index >= 0 && index < Builtins_FamilyCount() ? kFamilies[index].name : "";
}

void Builtins_RegisterFamily(int index) {
  if (index >= 0 && index < Builtins_FamilyCount()) kFamilies[index].registerFunctions();
}
