// Fuzz target: any byte string as the text that the data-structure readers and the ini parser
// take from scripts and files. Each reader must accept it or refuse it, never crash or read
// outside the text.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/ini_file.h"
#include "base/memory_manager.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_grid.h"
#include "script/ds/ds_map_class.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // The readers take a terminated text, as the scripts hand it over.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* t = text.c_str();
  {
    CDS_Stack stack;
    stack.ReadFromString(t);
    CDS_Queue queue;
    queue.ReadFromString(t);
    CDS_List list;
    list.ReadFromString(t);
    CDS_Priority priority;
    priority.ReadFromString(t);
    CDS_Grid grid(1, 1);
    grid.ReadFromString(t);
    CDS_Map map(16);
    if (map.ReadFromString(t)) {
      char* again = map.WriteToString();
      QX_FREE(again);
    }
  }
  IniFile ini;
  if (ini.SetText(t)) {
    for (IniSection* s = ini.FirstSection(); s != nullptr; s = s->next)
      if (s->name != nullptr) ini.ReadString(s->name, "key", "");
  }
  return 0;
}
