// Fuzz target: any byte string as a 3-D model file (d3d_model_load), read into a model and written
// back as text. The reader must take the file or refuse it, never crash or read outside it; what
// it took must read again the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/model_3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static const int32_t model = GR_3D_Model_Create();
  static const int32_t again = GR_3D_Model_Create();
  if (!GR_3D_Model_LoadText(model, reinterpret_cast<const char*>(data), static_cast<uint32_t>(size))) return 0;
  std::string text, second;
  if (!GR_3D_Model_Text(model, &text)) std::abort();
  if (!GR_3D_Model_LoadText(again, text.data(), static_cast<uint32_t>(text.size()))) std::abort();
  if (GR_3D_Model_CommandCount(again) != GR_3D_Model_CommandCount(model)) std::abort();
  if (!GR_3D_Model_Text(again, &second) || second != text) std::abort();
  return 0;
}
