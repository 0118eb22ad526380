// What the forms' layout and their drawing share: the form font, the panel's padding, a button
// label's width, the measure the line finder uses and a click's point.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/text_draw.h"
#include "os/dialog/dialog_form.h"
#include "os/window/window.h"

namespace dialog_window_parts {

constexpr float kPad = 8;
constexpr float kLabelPad = 6;

// The forms' texts are measured and drawn in the form font while one lives.
struct FormFontScope {
  FormFontScope() { GR_Text_UseFormFont(true); }
  ~FormFontScope() { GR_Text_UseFormFont(false); }
};

// The width of a button's label in the form font; 0 without a device to make the font with.
float LabelWidth(const std::string& label);
// The measure of the form font for lines `width` pixels wide; a stop request ends the finding.
DialogFormMeasure FormMeasure(float width);
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b);
// A mouse message's point (signed client pixels in lParam) on the screen the forms are laid out on.
void ClickPoint(const oswin::WindowMessage& m, float* x, float* y);

}  // namespace dialog_window_parts
