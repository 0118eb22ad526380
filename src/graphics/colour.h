// Colour helpers: engine colours (0x00BBGGRR), ARGB words, HSV triples and blending.
#pragma once

#include <cstdint>

struct ColourTriple {
  uint8_t b0, b1, b2;  // HSV: hue, saturation, value
};

// A = trunc(alpha x 255) clamped to 0..255, then R, G, B from the engine colour.
uint32_t ColourAlphaToARGB(uint32_t colour, float alpha);
void Color_SetBGR(ColourTriple* t, uint8_t a, uint8_t b, uint8_t c);
void Color_SetRGB(ColourTriple* t, uint8_t a, uint8_t b, uint8_t c);
uint32_t Color_FromBGR(const ColourTriple& t);
ColourTriple Color_RGBToHSV(uint32_t colour);
uint32_t Color_HSVToRGB(const ColourTriple& hsv);
uint32_t Color_Merge(uint32_t c1, uint32_t c2, float amount);
