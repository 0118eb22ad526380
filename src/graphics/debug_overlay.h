// The debug overlay drawn over every frame after the game's own drawing: the profiler bars and
// the frame-rate line, a memory bar, the version banner, and a small fixed-width text facility on
// the debug-font sheet. Overlay coordinates are pixels of the rendering surface from its top-left
// corner. The flags are g_CommandLineFlags.debugOverlayFlags: bit 0 the banner, bit 1 the
// frame-rate line and the profiler bars, bit 3 the frame-rate switch offered on the banner.
#pragma once

#include <cstdint>

constexpr uint32_t kOverlayBanner = 1u << 0;
constexpr uint32_t kOverlayFps = 1u << 1;
constexpr uint32_t kOverlayFpsSwitch = 1u << 3;
// Debug_PrintWrapped centres each line when given this x.
constexpr int32_t kDebugCentreX = static_cast<int32_t>(0x81234567u);

// The end-of-frame work, installed as the device's frame-overlay hook: closes the profiling
// frame, counts its rate, reads the overlay's input and draws what the flags ask for.
void Debug_EndFrame();
// Whether the left mouse button was released in this step (the input layer's answer). App
// installs it; none: the overlay gets no input.
using OverlayReleaseHook = bool (*)();
void Debug_SetOverlayReleaseHook(OverlayReleaseHook hook);
// Feeds one release at overlay position (x, y) to the banner's input (tests call it directly).
void Debug_OverlayInput(float x, float y);
// Puts both tap-sequence detectors back to their first step.
void Debug_ResetTapSequences();

void Debug_BeginOverlay();
void Debug_EndOverlay();
// Size of the overlay's drawing area (the rendering surface).
void Debug_OverlaySize(int32_t* width, int32_t* height);

// Text on the debug-font sheet, colour 0xAARRGGBB: a tab moves to the next multiple of 64, a space
// (and a byte with no glyph) advances without drawing. At most maxChars bytes.
void Debug_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int32_t maxChars);
float Debug_TextWidth(const char* text);
void Debug_Print(float x, float y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
// The text in the outline colour a pixel left, right and above and two below, then in the colour
// on top; the outline copies take the text's tab stops, so that they lie around it.
void Debug_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void Debug_PrintCentredLine(float y, uint32_t outline, uint32_t colour, const char* text);
void Debug_PrintCentred(float y, float width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void Debug_PrintWrapped(int32_t x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

void Debug_DrawFPS(int32_t fps);
void Debug_DrawFrameBar();
void Debug_DrawVersionInfo();
