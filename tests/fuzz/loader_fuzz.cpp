// Fuzz target: any byte string as a game data file, through both passes of the loader, and as a
// debug side file. The loader must answer with success or a named error, never crash or read
// outside the image.
#include <cstdint>
#include <cstring>

#include "graphics/texture_table.h"
#include "base/game_file.h"
#include "app/game_loader.h"
#include "base/memory_manager.h"
#include "script/variables/variable_names.h"
#include "script/vm/string_constants.h"
#include "world/run_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  const uint32_t n = static_cast<uint32_t>(size);
  GameLoader_Reset();
  uint8_t* image = static_cast<uint8_t*>(QX_ALLOC(n > 0 ? n : 1, false));
  if (n > 0) std::memcpy(image, data, n);
  GameFile_SetImage(image, n);
  if (LoadGameHeader()) ProcessChunks();
  GameFile_Free();

  uint8_t* side = static_cast<uint8_t*>(QX_ALLOC(n > 0 ? n : 1, false));
  if (n > 0) std::memcpy(side, data, n);
  if (!ProcessDebugChunks(side, n)) QX_FREE(side);
  GameLoader_Reset();  // frees an accepted side file
  // The name and constant tables live for a whole run; start each input with empty ones so the
  // fuzzer's memory stays flat.
  VM_StringConstant_Clear();
  Code_Variable_Free();
  GR_TPE_Clear();
  GR_Texture_FreeAll();
  // The object and room tables (and what hangs off them) go too: a leak report at exit must
  // belong to the input that made it, not to whatever the last input left in the tables.
  World_FreeAll();
  return 0;
}
