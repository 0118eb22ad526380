// Fuzz target: any byte string as the text of json_decode. The text goes through both readers,
// the direct one (with json-c for what it leaves) and json-c's object model alone: each must
// give a map, never crash, hang or read outside the text, and both maps must be written as the
// same JSON text, so that the direct reader keeps json-c's answers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/json_text.h"
#include "script/ds/ds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  int direct = Json_DecodeText(text.c_str(), JsonReader::kDirect);
  int model = Json_DecodeText(text.c_str(), JsonReader::kJsonC);
  std::string a, b;
  if (direct < 0 || model < 0 || !Json_EncodeMap(direct, &a) || !Json_EncodeMap(model, &b)) std::abort();
  if (a != b) {
    std::fprintf(stderr, "direct: %s\njson-c: %s\n", a.c_str(), b.c_str());
    std::abort();
  }
  DS_Map_Destroy(direct);
  DS_Map_Destroy(model);
  return 0;
}
