// Fuzz target: any byte string as an ini text, as ini_open_from_string and the ini files hand it
// over. The parser must accept it or refuse it; then every entry is read as text and as numbers,
// one key is written and one deleted, and the text is rendered, parsed and rendered again. A
// crash, a leak or a read outside the text is a finding.
#include <cstdint>
#include <string>

#include "base/ini_file.h"
#include "base/memory_manager.h"

namespace {

// Reads every entry of every section, in all three ways the built-ins read them.
void ReadAll(IniFile* ini) {
  for (IniSection* s = ini->FirstSection(); s != nullptr; s = s->next) {
    if (s->name == nullptr) continue;
    for (IniEntry* e = s->entries; e != nullptr; e = e->next) {
      if (e->key == nullptr) continue;
      ini->ReadString(s->name, e->key, "");
      ini->ReadReal(s->name, e->key, 0);
      ini->ReadFloat(s->name, e->key, 0.0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  IniFile ini;
  if (!ini.SetText(text.c_str())) return 0;
  ReadAll(&ini);
  IniSection* first = ini.FirstSection();
  if (first != nullptr && first->name != nullptr) {
    const std::string section = first->name;
    ini.WriteString(section.c_str(), "fuzz_key", "fuzz value");
    if (first->entries != nullptr && first->entries->key != nullptr) {
      const std::string key = first->entries->key;
      ini.DeleteKey(section.c_str(), key.c_str());
    }
  }
  char* rendered = ini.ToText();
  if (rendered == nullptr) return 0;
  // The rendering is parsed again as the next ini_open of the written file would.
  IniFile again;
  if (again.SetText(rendered)) {
    ReadAll(&again);
    QX_FREE(again.ToText());
  }
  QX_FREE(rendered);
  return 0;
}
