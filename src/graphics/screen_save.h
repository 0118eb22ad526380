// Saving the drawing area as a PNG file in the save area: the one routine behind screen_save
// and the snapshot action.
#pragma once

// Reports "Trying to save screen to empty image file name." for a null or empty name; false
// when nothing was written.
bool Command_ScreenSave(const char* file);
