// Window points and surface or room points: mouse positions arrive in window pixels, drawing
// wants them in the pixels of the surface the game draws into, and the game wants them in room
// coordinates through the table of up to 32 views that room drawing keeps up to date.
#pragma once

#include <cstdint>

void GR_Window_To_Surface(int32_t x, int32_t y, int32_t* outX, int32_t* outY);
void GR_Window_InitViews();

// Mouse-mapping views.
void GR_Window_Views_Set(int32_t n, float portX, float portY, float portW, float portH, float roomX, float roomY,
                         float roomW, float roomH, float angle, int32_t extra);
void GR_Window_Views_Clear(int32_t n);
void GR_Window_Views_ClearAll();
// Size of the current room, for mapping when no view is active (0: no room).
void GR_Window_Set_Room_Size(int32_t w, int32_t h);
// Display scaling of the graphics subsystem (1 when none).
void GR_Window_Set_Scale(float sx, float sy);
void GR_Window_Mouse_To_View(int32_t n, int32_t x, int32_t y, int32_t* rx, int32_t* ry);
void GR_Window_View_To_Mouse(int32_t n, int32_t rx, int32_t ry, int32_t* x, int32_t* y);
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
