// Window to application-surface mapping.
#pragma once

#include <cstdint>

void GR_Window_To_Surface(int32_t x, int32_t y, int32_t* outX, int32_t* outY);
void GR_Window_InitViews();
