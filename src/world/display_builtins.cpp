// The display, window and screen built-ins: the screen mode and the screen mouse, the game window
// (caption, cursor, colour, position and size, the window and view mouse), the switch that turns
// the draw events off, and saving the screen as a PNG file. They live with the world because the
// draw switch and the graphics-restore request are the frame's state.
#include "base/game_config.h"
#include "base/memory_manager.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_transforms.h"
#include "graphics/graphics_builtins.h"
#include "graphics/graphics_core.h"
#include "graphics/image_decode.h"
#include "graphics/render_state_block.h"
#include "graphics/window_mapping.h"
#include "os/window/main_window.h"
#include "world/run_state.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

constexpr const char* kEmptyScreenFileName = "Trying to save screen to empty image file name.";

// Results of the mode changes: 1 when the display took the mode, then the graphics are restored.
void ModeResult(RValue& result, bool changed) {
  SetReal(result, changed ? 1 : 0);
  Graphics_Restore();
}

BUILTIN(display_get_width) { SetReal(Result, Display_GetWidth()); }
BUILTIN(display_get_height) { SetReal(Result, Display_GetHeight()); }
BUILTIN(display_get_colordepth) { SetReal(Result, Display_GetColourDepth()); }
BUILTIN(display_get_frequency) { SetReal(Result, Display_GetFrequency()); }
// A desktop display has one orientation: landscape.
BUILTIN(display_get_orientation) { SetReal(Result, 0); }
BUILTIN(display_set_size) { ModeResult(Result, Display_SetSize(Nearest(argc, arg, 0), Nearest(argc, arg, 1))); }
BUILTIN(display_set_colordepth) { ModeResult(Result, Display_SetColourDepth(Nearest(argc, arg, 0))); }
BUILTIN(display_set_frequency) { ModeResult(Result, Display_SetFrequency(Nearest(argc, arg, 0))); }
BUILTIN(display_set_all) {
  ModeResult(Result, Display_SetMode(Nearest(argc, arg, 0), Nearest(argc, arg, 1), Nearest(argc, arg, 2),
                                     Nearest(argc, arg, 3)));
}
BUILTIN(display_test_all) {
  SetReal(Result, Display_TestMode(Nearest(argc, arg, 0), Nearest(argc, arg, 1), Nearest(argc, arg, 2),
                                   Nearest(argc, arg, 3))
                      ? 1
                      : 0);
}
// Anti-aliasing and vertical sync take effect when the next frame restores the graphics.
BUILTIN(display_reset) {
  SetReal(Result, 0);
  GR_D3D_Set_Multisample(Trunc(argc, arg, 0) & 255);
  GR_D3D_Set_Vsync(Trunc(argc, arg, 1) >= 1);
  g_RunState.graphicsRestorePending = 1;
}
BUILTIN(display_mouse_get_x) { SetReal(Result, Display_GetMouseX()); }
BUILTIN(display_mouse_get_y) { SetReal(Result, Display_GetMouseY()); }
BUILTIN(display_mouse_set) {
  SetReal(Result, 0);
  Display_SetMouse(Nearest(argc, arg, 0), Nearest(argc, arg, 1));
}

BUILTIN(draw_enable_drawevent) {
  SetReal(Result, 0);
  if (!CheckArgs(argc, arg, "N")) return;
  g_RunState.automaticDraw = Bool(argc, arg, 0) ? 1 : 0;
}

// The window's decorations are the window layer's to choose: these setters change nothing and
// the getters answer as for a visible, plain window.
BUILTIN(window_nothing) { SetReal(Result, 0); }
BUILTIN(window_get_visible) { SetReal(Result, 1); }

BUILTIN(window_set_fullscreen) {
  SetReal(Result, 0);
  GR_Window_Set_FullScreen(Bool(argc, arg, 0));
}
BUILTIN(window_get_fullscreen) { SetReal(Result, GR_Window_Get_FullScreen() ? 1 : 0); }
BUILTIN(window_set_caption) {
  SetReal(Result, 0);
  // The game's own request: taken whether or not the window takes unforced changes yet.
  const char* caption = TextArg(argc, arg, 0);
  GR_Window_Set_Caption(caption != nullptr ? caption : "", true);
}
BUILTIN(window_get_caption) { SetString(Result, GR_Window_Get_Caption()); }
BUILTIN(window_set_cursor) {
  SetReal(Result, 0);
  int32_t cursor = Nearest(argc, arg, 0);
  GR_Window_Set_Cursor(cursor);
  g_GameOptions.showCursor = cursor != -1 ? 1 : 0;
}
BUILTIN(window_get_cursor) { SetReal(Result, GR_Window_Get_Cursor()); }
BUILTIN(window_set_colour) {
  SetReal(Result, 0);
  GR_Window_Set_Colour(Nearest(argc, arg, 0));
}
BUILTIN(window_get_colour) { SetReal(Result, GR_Window_Get_Colour()); }
BUILTIN(window_set_position) {
  SetReal(Result, 0);
  GR_Window_Set_Position(Nearest(argc, arg, 0), Nearest(argc, arg, 1));
}
BUILTIN(window_set_size) {
  SetReal(Result, 0);
  GR_Window_Set_Size(Nearest(argc, arg, 0), Nearest(argc, arg, 1));
}
BUILTIN(window_set_rectangle) {
  SetReal(Result, 0);
  GR_Window_Set_Rectangle(Nearest(argc, arg, 0), Nearest(argc, arg, 1), Nearest(argc, arg, 2), Nearest(argc, arg, 3));
}
BUILTIN(window_center) {
  SetReal(Result, 0);
  GR_Window_Center();
}
BUILTIN(window_get_x) { SetReal(Result, GR_Window_Get_X()); }
BUILTIN(window_get_y) { SetReal(Result, GR_Window_Get_Y()); }
BUILTIN(window_get_width) { SetReal(Result, GR_Window_Get_Width()); }
BUILTIN(window_get_height) { SetReal(Result, GR_Window_Get_Height()); }
BUILTIN(window_mouse_get_x) { SetReal(Result, GR_Window_Mouse_Get_X()); }
BUILTIN(window_mouse_get_y) { SetReal(Result, GR_Window_Mouse_Get_Y()); }
BUILTIN(window_mouse_set) {
  SetReal(Result, 0);
  GR_Window_Mouse_Set(Nearest(argc, arg, 0), Nearest(argc, arg, 1));
}
BUILTIN(window_view_mouse_get_x) { SetReal(Result, GR_Window_View_Mouse_Get_X(Nearest(argc, arg, 0))); }
BUILTIN(window_view_mouse_get_y) { SetReal(Result, GR_Window_View_Mouse_Get_Y(Nearest(argc, arg, 0))); }
BUILTIN(window_views_mouse_get_x) { SetReal(Result, GR_Window_Views_Mouse_Get_X(0)); }
BUILTIN(window_views_mouse_get_y) { SetReal(Result, GR_Window_Views_Mouse_Get_Y(0)); }

// The file name argument: a non-empty string, else null after the report.
const char* ScreenFileName(int argc, const RValue* arg) {
  const char* name = TextArg(argc, arg, 0);
  if (name == nullptr || name[0] == '\0') {
    Builtin_ReportRuntime(kEmptyScreenFileName, false);
    return nullptr;
  }
  return name;
}

// Saves the rectangle (x, y, w, h) of the game's image, in game-size pixels, as a PNG file;
// nothing when unread.
void SaveScreen(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  uint32_t* pixels = GR_D3D_Read_Game_Image(x, y, w, h);
  if (pixels == nullptr) return;
  Image_SwapRB(pixels, w, h);
  GR_SavePNG(name, pixels, w, h);
  QX_FREE(pixels);
}

// The screen is the game size (the size the window's pixels map to), not the drawing size that
// the display limits: a window wider than the screen is saved whole.
BUILTIN(screen_save) {
  SetReal(Result, 0);
  const char* name = ScreenFileName(argc, arg);
  if (name == nullptr) return;
  SaveScreen(name, 0, 0, g_GameWidth, g_GameHeight);
}

// The rectangle is clipped to the game size before it is read.
BUILTIN(screen_save_part) {
  SetReal(Result, 0);
  const char* name = ScreenFileName(argc, arg);
  if (name == nullptr) return;
  int32_t x = Nearest(argc, arg, 1), y = Nearest(argc, arg, 2), w = Nearest(argc, arg, 3), h = Nearest(argc, arg, 4);
  if (GR_Clip_Rect(g_GameWidth, g_GameHeight, &x, &y, &w, &h)) SaveScreen(name, x, y, w, h);
}

const BuiltinSpec kDisplayBuiltins[] = {
    {"display_get_width", F_display_get_width, 0},
    {"display_get_height", F_display_get_height, 0},
    {"display_get_colordepth", F_display_get_colordepth, 0},
    {"display_get_frequency", F_display_get_frequency, 0},
    {"display_get_orientation", F_display_get_orientation, 0},
    {"display_set_size", F_display_set_size, 2},
    {"display_set_colordepth", F_display_set_colordepth, 1},
    {"display_set_frequency", F_display_set_frequency, 1},
    {"display_set_all", F_display_set_all, 4},
    {"display_test_all", F_display_test_all, 4},
    {"display_reset", F_display_reset, 2},
    {"display_mouse_get_x", F_display_mouse_get_x, 0},
    {"display_mouse_get_y", F_display_mouse_get_y, 0},
    {"display_mouse_set", F_display_mouse_set, 2},
    {"draw_enable_drawevent", F_draw_enable_drawevent, 1},
    {"window_set_visible", F_window_nothing, 1},
    {"window_set_showborder", F_window_nothing, 1},
    {"window_set_showicons", F_window_nothing, 1},
    {"window_set_stayontop", F_window_nothing, 1},
    {"window_set_sizeable", F_window_nothing, 1},
    {"window_default", F_window_nothing, 0},
    {"window_view_mouse_set", F_window_nothing, 3},
    {"window_views_mouse_set", F_window_nothing, 2},
    {"window_get_visible", F_window_get_visible, 0},
    {"window_get_showborder", F_window_nothing, 0},
    {"window_get_showicons", F_window_nothing, 0},
    {"window_get_stayontop", F_window_nothing, 0},
    {"window_get_sizeable", F_window_nothing, 0},
    {"window_set_fullscreen", F_window_set_fullscreen, 1},
    {"window_get_fullscreen", F_window_get_fullscreen, 0},
    {"window_set_caption", F_window_set_caption, 1},
    {"window_get_caption", F_window_get_caption, 0},
    {"window_set_cursor", F_window_set_cursor, 1},
    {"window_get_cursor", F_window_get_cursor, 0},
    {"window_set_color", F_window_set_colour, 1},
    {"window_set_colour", F_window_set_colour, 1},
    {"window_get_color", F_window_get_colour, 0},
    {"window_get_colour", F_window_get_colour, 0},
    {"window_set_position", F_window_set_position, 2},
    {"window_set_size", F_window_set_size, 2},
    {"window_set_rectangle", F_window_set_rectangle, 4},
    {"window_center", F_window_center, 0},
    {"window_get_x", F_window_get_x, 0},
    {"window_get_y", F_window_get_y, 0},
    {"window_get_width", F_window_get_width, 0},
    {"window_get_height", F_window_get_height, 0},
    {"window_mouse_get_x", F_window_mouse_get_x, 0},
    {"window_mouse_get_y", F_window_mouse_get_y, 0},
    {"window_mouse_set", F_window_mouse_set, 2},
    {"window_view_mouse_get_x", F_window_view_mouse_get_x, 1},
    {"window_view_mouse_get_y", F_window_view_mouse_get_y, 1},
    {"window_views_mouse_get_x", F_window_views_mouse_get_x, 0},
    {"window_views_mouse_get_y", F_window_views_mouse_get_y, 0},
    {"screen_save", F_screen_save, 1},
    {"screen_save_part", F_screen_save_part, 5},
};

}  // namespace

void World_RegisterDisplay() { Function_AddAll(kDisplayBuiltins); }
