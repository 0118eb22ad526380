// Window points and surface or room points: mouse positions arrive in window pixels, drawing
// wants them in the pixels of the surface the game draws into, and the game wants them in room
// coordinates through the table of up to 32 views that room drawing keeps up to date.
//
// One mapping serves all of them. The surface's picture (the part the frame shows, see
// GR_D3D_Get_Picture_Size) is stretched over the window's client area between the letterbox
// borders; room drawing covers the drawing area in the surface's top-left
// corner (GR_Get_Screen_Size), where the ports of the active views together are stretched over
// it by the port scale, or, without an active view, the room is.
#pragma once

#include <cstdint>

void GR_Window_To_Surface(int32_t x, int32_t y, int32_t* outX, int32_t* outY);
// A window point in the coordinates of the GUI layer, which is stretched over the drawing area.
void GR_Window_To_GUI(int32_t x, int32_t y, int32_t* outX, int32_t* outY);
void GR_Window_InitViews();
// The GUI layer's size (display_set_gui_size); a negative side follows the game size's.
void GR_Window_Set_GUI_Size(int32_t w, int32_t h);
void GR_Window_Get_GUI_Size(int32_t* w, int32_t* h);

// Mouse-mapping views.
void GR_Window_Views_Set(int32_t n, float portX, float portY, float portW, float portH, float roomX, float roomY,
                         float roomW, float roomH, float angle, int32_t extra);
void GR_Window_Views_Clear(int32_t n);
void GR_Window_Views_ClearAll();
// Size of the current room, for mapping when no view is active (0: no room).
void GR_Window_Set_Room_Size(int32_t w, int32_t h);
// The port scale: how far the ports of the active views are stretched to fill the drawing area
// (its width over the span from the leftmost port edge to the rightmost, likewise down); 1 on an
// axis the ports do not span.
void GR_Window_Port_Scale(float* sx, float* sy);
void GR_Window_Mouse_To_View(int32_t n, int32_t x, int32_t y, int32_t* rx, int32_t* ry);
// A room point to the window pixel (View_To_Mouse) or the surface pixel (View_To_Surface) where
// view n draws it; without an active view, where the room stretched over the drawing area has
// it. Left unchanged when view n is not shown but others are.
void GR_Window_View_To_Mouse(int32_t n, int32_t rx, int32_t ry, int32_t* x, int32_t* y);
void GR_Window_View_To_Surface(int32_t n, int32_t rx, int32_t ry, int32_t* x, int32_t* y);
void GR_Window_Views_Mouse(int32_t x, int32_t y, int32_t* rx, int32_t* ry);
int32_t GR_Window_View_Mouse_Get_X(int32_t n);
int32_t GR_Window_View_Mouse_Get_Y(int32_t n);
int32_t GR_Window_Views_Mouse_Get_X(int32_t device);
int32_t GR_Window_Views_Mouse_Get_Y(int32_t device);
// Per-device window positions (device 0 is the mouse); the window procedure and the input code
// keep them up to date.
void GR_Window_Set_Device_Position(int32_t device, int32_t x, int32_t y);
// The window position last set for a device; false (0, 0) for a device outside 0..4.
bool GR_Window_Get_Device_Position(int32_t device, int32_t* x, int32_t* y);
