// The actions of sounds, the CD, videos, saved games, replaced resources, scripts and inherited
// events, the window (full screen, cursor, captions), snapshots, effects, the mouse, and the
// drawing actions of sprites, backgrounds, text, arrows, fonts, lives and the highscore table.
// Every coordinate counts from self while the relative flag is on.
#include <cmath>

#include "audio/audio.h"
#include "audio/cd_audio.h"
#include "audio/sound.h"
#include "base/files.h"
#include "base/game_config.h"
#include "graphics/background.h"
#include "graphics/graphics_core.h"
#include "graphics/primitives_2d.h"
#include "graphics/screen_save.h"
#include "graphics/sprite.h"
#include "graphics/text_draw.h"
#include "input/input_state.h"
#include "library/action_builtins.h"
#include "library/library_builtins.h"
#include "os/window/main_window.h"
#include "particles/particle_effects.h"
#include "script/builtin_args.h"
#include "script/error.h"
#include "script/script.h"
#include "script/text_copy.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/run_state.h"
#include "world/saved_game.h"
#include "world/world_builtins.h"

using namespace builtin_args;

void Direct_ActionFullscreen(int32_t mode) {
  if (mode == 1) GR_Window_Set_FullScreen(false);
  else if (mode == 2) GR_Window_Set_FullScreen(true);
  else GR_Window_Set_FullScreen(!GR_Window_Get_FullScreen());
}

namespace {

CInstance* Self(ScriptInstance* self) { return Instance_From(self); }
float X(ScriptInstance* self, double x) { return Action_X(Self(self), x); }
float Y(ScriptInstance* self, double y) { return Action_Y(Self(self), y); }

// ---- sounds and the CD ----
// The older sound layer plays unless the audio layer is on or sound is switched off.
bool OlderSoundLayer() { return !Audio_System() && g_CommandLineFlags.audio; }

// The older layer's sound of argument 0, or null after the report.
CSound* OlderSound(int argc, RValue* arg, const char* missing) {
  CSound* s = Sound_Data(Nearest(argc, arg, 0));
  if (s == nullptr) Builtin_ReportRuntime(missing, false);
  return s;
}

BUILTIN(action_sound) {
  if (Audio_System()) {
    Audio_PlaySoundSimple(Nearest(argc, arg, 0), 0, Bool(argc, arg, 1) ? 1 : 0);
    return;
  }
  if (!OlderSoundLayer()) return;
  CSound* s = OlderSound(argc, arg, "Trying to play non-existing sound.");
  if (s == nullptr) return;
  int32_t id = s->GetSoundID();
  Sound_Play(s->fileName.c_str(), id, Bool(argc, arg, 1));
  Sound_SetVolume(id, s->volume, 1);
}

BUILTIN(action_end_sound) {
  if (Audio_System()) {
    Audio_StopSound(Nearest(argc, arg, 0));
    return;
  }
  if (!OlderSoundLayer()) return;
  if (CSound* s = OlderSound(argc, arg, "Trying to stop non-existing sound."))
    Sound_Stop(s->fileName.c_str(), s->hardwareId);
}

BUILTIN(action_if_sound) {
  bool playing = false;
  if (Audio_System()) {
    playing = Audio_IsPlaying(Nearest(argc, arg, 0));
  } else if (OlderSoundLayer()) {
    CSound* s = Sound_Data(Nearest(argc, arg, 0));
    playing = s != nullptr && Sound_IsPlaying(s->fileName.c_str(), s->hardwareId);
  }
  SetReal(Result, playing ? 1 : 0);
}

BUILTIN(action_cd_play) { CD_Play(Nearest(argc, arg, 0), Nearest(argc, arg, 1)); }
BUILTIN(action_cd_stop) { CD_Stop(); }
BUILTIN(action_cd_pause) { CD_Pause(); }
BUILTIN(action_cd_resume) { CD_Resume(); }
BUILTIN(action_cd_present) { SetReal(Result, CD_Present() ? 1 : 0); }
BUILTIN(action_cd_playing) { SetReal(Result, CD_Playing() ? 1 : 0); }

// ---- files: videos, saved games, replaced resources ----
// Whether a file by that name is in the save area or beside the game.
bool GameFileExists(const char* name) {
  return name != nullptr && name[0] != '\0' && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name));
}

// The player shows no videos: a video that is there counts as shown.
BUILTIN(action_show_video) {
  if (!GameFileExists(TextArg(argc, arg, 0))) Builtin_ReportRuntime("Video file not found (or name too long).", false);
}

BUILTIN(action_save_game) {
  if (const char* name = TextArg(argc, arg, 0)) Run_SaveGameFile(name);
}
BUILTIN(action_load_game) {
  if (const char* name = TextArg(argc, arg, 0)) Run_LoadGameFile(name);
}

// The file of a replace action, or null after the report when the resource or the file is missing.
const char* ReplacementFile(int argc, RValue* arg, bool exists) {
  if (!exists) {
    Builtin_ReportRuntime("Trying to replace non-existing resource.", false);
    return nullptr;
  }
  const char* file = TextArg(argc, arg, 1);
  if (!GameFileExists(file)) {
    Builtin_ReportRuntime("File does not exist.", false);
    return nullptr;
  }
  return file;
}

// The sprite is loaded again from the file with its own flags and origin.
BUILTIN(action_replace_sprite) {
  int32_t index = Nearest(argc, arg, 0);
  CSprite* s = Sprite_Data(index);
  const char* file = ReplacementFile(argc, arg, s != nullptr);
  if (file == nullptr) return;
  Sprite_Replace(index, file, Nearest(argc, arg, 2), s->m_precise != 0, s->m_transparent != 0, s->m_smooth != 0,
                 s->m_preload != 0, s->m_xorigin, s->m_yorigin);
  Command_MarkSpriteBoxesStale(index);
}

BUILTIN(action_replace_sound) {
  int32_t index = Nearest(argc, arg, 0);
  CSound* s = Sound_Data(index);
  const char* file = ReplacementFile(argc, arg, s != nullptr);
  if (file != nullptr) Sound_Replace(index, file, s->kind, s->preload != 0);
}

BUILTIN(action_replace_background) {
  int32_t index = Nearest(argc, arg, 0);
  CBackground* b = Background_Data(index);
  const char* file = ReplacementFile(argc, arg, b != nullptr);
  if (file != nullptr) Background_Replace(index, file, b->m_transparent != 0, b->m_smooth != 0, b->m_preload != 0);
}

// ---- scripts and events ----
BUILTIN(action_execute_script) {
  int32_t index = Nearest(argc, arg, 0);
  if (argc < 1 || !Script_Exists(index)) {
    Builtin_ReportRuntime("Trying to execute non-existing script.", false);
    return;
  }
  if (!Script_Perform(index, self, other, argc - 1, &Result, arg + 1))
    Builtin_ReportRuntime(Code_Error_LastText(), false);
}

BUILTIN(action_inherited) { Event_PerformInherited(self, other); }

// ---- the window, the screen, effects and the mouse ----
BUILTIN(action_fullscreen) { Direct_ActionFullscreen(Nearest(argc, arg, 0)); }

BUILTIN(action_snapshot) { Command_ScreenSave(TextArg(argc, arg, 0)); }

BUILTIN(action_effect) {
  Effect_Create(Real(argc, arg, 5) < 0.5, Nearest(argc, arg, 0), X(self, Real(argc, arg, 1)),
                Y(self, Real(argc, arg, 2)), Nearest(argc, arg, 3), static_cast<uint32_t>(Nearest(argc, arg, 4)));
}

BUILTIN(action_set_cursor) {
  g_RunState.cursorSprite = Nearest(argc, arg, 0);
  bool show = Bool(argc, arg, 1);
  GR_Window_Set_Cursor(show ? 0 : -1);
  g_GameOptions.showCursor = show ? 1 : 0;
}

// A caption of the window caption: a copy of the argument's text.
void StoreCaption(char** slot, int argc, RValue* arg, int i) {
  const char* text = TextArg(argc, arg, i);
  if (*slot != nullptr) QX_FREE(*slot);
  *slot = Text_Copy(text != nullptr ? text : "");
}

BUILTIN(action_set_caption) {
  g_RunState.showScore = Real(argc, arg, 0) == 1 ? 1 : 0;
  StoreCaption(&g_RunState.captionScore, argc, arg, 1);
  g_RunState.showLives = Real(argc, arg, 2) == 1 ? 1 : 0;
  StoreCaption(&g_RunState.captionLives, argc, arg, 3);
  g_RunState.showHealth = Real(argc, arg, 4) == 1 ? 1 : 0;
  StoreCaption(&g_RunState.captionHealth, argc, arg, 5);
}

// Buttons 1 to 3: held or released this step; any other value: no button held.
BUILTIN(action_if_mouse) {
  int button = Nearest(argc, arg, 0);
  bool result;
  if (button >= 1 && button <= 3) {
    result = IO_Mouse_Button_Down(button, 0) || IO_Mouse_Button_Released(button, 0);
  } else {
    result = !IO_Mouse_Button_Down(1, 0) && !IO_Mouse_Button_Down(2, 0) && !IO_Mouse_Button_Down(3, 0);
  }
  SetReal(Result, result ? 1 : 0);
}

// ---- drawing ----
BUILTIN(action_draw_sprite) {
  CSprite* s = Sprite_Data(Nearest(argc, arg, 0));
  if (s == nullptr) {
    Builtin_ReportRuntime("Trying to draw a non-existing sprite.", false);
    return;
  }
  double sub = Real(argc, arg, 3);
  if (sub < 0) sub = Self(self) != nullptr ? Self(self)->i_imageindex : 0;
  s->DrawSimple(Real_ToInt32(std::floor(sub)), X(self, Real(argc, arg, 1)), Y(self, Real(argc, arg, 2)));
}

BUILTIN(action_draw_background) {
  CBackground* b = Background_Data(Nearest(argc, arg, 0));
  if (b == nullptr) {
    Builtin_ReportRuntime("Trying to draw a non-existing background.", false);
    return;
  }
  bool tiled = Bool(argc, arg, 3);
  float right, bottom;
  World_RoomArea(&right, &bottom);
  b->DrawTiled(X(self, Real(argc, arg, 1)), Y(self, Real(argc, arg, 2)), 1, 1, tiled, tiled, 0, 0, right, bottom,
               0xFFFFFF, GR_Draw_GetAlpha());
}

BUILTIN(action_draw_text_transformed) {
  const char* text = TextArg(argc, arg, 0);
  GR_Text_Draw_Transformed(X(self, Real(argc, arg, 1)), Y(self, Real(argc, arg, 2)), text != nullptr ? text : "", -1,
                           -1, Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5));
}

BUILTIN(action_draw_arrow) {
  GR_Draw_Arrow(X(self, Real(argc, arg, 0)), Y(self, Real(argc, arg, 1)), X(self, Real(argc, arg, 2)),
                Y(self, Real(argc, arg, 3)), Float(argc, arg, 4));
}

BUILTIN(action_font) {
  GR_Text_Set_Font(Nearest(argc, arg, 0));
  GR_Text_Set_HAlign(Nearest(argc, arg, 1));
}

// Frame 0 of the sprite once per life, each the sprite's width further right.
BUILTIN(action_draw_life_images) {
  CSprite* s = Sprite_Data(Nearest(argc, arg, 2));
  if (s == nullptr) return;
  float x = X(self, Real(argc, arg, 0)), y = Y(self, Real(argc, arg, 1));
  for (int32_t k = 0; k < g_RunState.lives; ++k) s->DrawSimple(0, x + static_cast<float>(k) * s->m_width, y);
}

// The table in a 200 x 200 box at the room's centre; the arguments are not used.
BUILTIN(action_highscore_show) {
  double cx = 0, cy = 0;
  if (CRoom* room = g_RunState.room) {
    cx = room->m_Width / 2.0;
    cy = room->m_Height / 2.0;
  }
  Highscore_DrawTable(cx - 100, cy - 100, cx + 100, cy + 100);
}

const BuiltinSpec kActionGameBuiltins[] = {
    {"action_sound", F_action_sound, 2},
    {"action_end_sound", F_action_end_sound, 1},
    {"action_if_sound", F_action_if_sound, 1},
    {"action_cd_play", F_action_cd_play, 2},
    {"action_cd_stop", F_action_cd_stop, 0},
    {"action_cd_pause", F_action_cd_pause, 0},
    {"action_cd_resume", F_action_cd_resume, 0},
    {"action_cd_present", F_action_cd_present, 0},
    {"action_cd_playing", F_action_cd_playing, 0},
    {"action_show_video", F_action_show_video, 3},
    {"action_save_game", F_action_save_game, 1},
    {"action_load_game", F_action_load_game, 1},
    {"action_replace_sprite", F_action_replace_sprite, 3},
    {"action_replace_sound", F_action_replace_sound, 2},
    {"action_replace_background", F_action_replace_background, 2},
    {"action_execute_script", F_action_execute_script, 6},
    {"action_inherited", F_action_inherited, 0},
    {"action_fullscreen", F_action_fullscreen, 1},
    {"action_snapshot", F_action_snapshot, 1},
    {"action_effect", F_action_effect, 6},
    {"action_set_cursor", F_action_set_cursor, 2},
    {"action_set_caption", F_action_set_caption, 6},
    {"action_if_mouse", F_action_if_mouse, 1},
    {"action_draw_sprite", F_action_draw_sprite, 4},
    {"action_draw_background", F_action_draw_background, 4},
    {"action_draw_text_transformed", F_action_draw_text_transformed, 6},
    {"action_draw_arrow", F_action_draw_arrow, 5},
    {"action_font", F_action_font, 2},
    {"action_draw_life_images", F_action_draw_life_images, 3},
    {"action_highscore_show", F_action_highscore_show, 11},
};

}  // namespace

void Action_RegisterGame() { Function_AddAll(kActionGameBuiltins); }
