// Reads the drawing area back from the device and writes it as a PNG file.
#include "graphics/screen_save.h"

#include <cstdint>

#include "base/memory_manager.h"
#include "graphics/graphics_core.h"
#include "graphics/image_decode.h"
#include "script/builtin_args.h"

bool Command_ScreenSave(const char* file) {
  if (file == nullptr || *file == '\0') {
    Builtin_ReportRuntime("Trying to save screen to empty image file name.", false);
    return false;
  }
  // The whole drawing area: the read clips the requested size to it.
  int32_t w = INT32_MAX, h = INT32_MAX;
  uint32_t* pixels = GR_Screen_To_Pixels(0, 0, &w, &h);
  if (pixels == nullptr) return false;
  // The device reads 0xAARRGGBB words; the PNG writer takes red in the low byte.
  size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t k = 0; k < n; ++k) {
    uint32_t v = pixels[k];
    pixels[k] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
  }
  bool ok = GR_SavePNG(file, pixels, w, h);
  QX_FREE(pixels);
  return ok;
}
