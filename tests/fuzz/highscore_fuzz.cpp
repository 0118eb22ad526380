// Fuzz target: any byte string as the highscore file ("hiscore.dat"). Reading must take what fits
// and leave the rest, never read outside the bytes; a table read and written reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "world/highscore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Score_Init();
  Score_Deserialize(data, size);
  const std::string image = Score_Serialize();
  Score_Init();
  if (!Score_Deserialize(reinterpret_cast<const uint8_t*>(image.data()), image.size())) std::abort();
  if (Score_Serialize() != image) std::abort();
  for (int place = 0; place <= SCORE_PLACES + 1; ++place) {
    volatile int32_t v = Score_Value(place);
    volatile const char* name = Score_Name(place);
    (void)v;
    (void)name;
  }
  return 0;
}
