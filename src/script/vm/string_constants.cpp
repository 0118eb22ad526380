// The constant string table behind push.s operands.
#include "script/vm/string_constants.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

struct ConstantTable {
  // Index 0 stays empty: it names no string.
  std::vector<std::string*> texts{nullptr};
  std::unordered_map<std::string_view, uint32_t> byText;
};

// Lives until the process ends: code objects keep naming its texts.
ConstantTable& Table() {
  static auto* table = new ConstantTable();
  return *table;
}

}  // namespace

uint32_t VM_StringConstant_Add(const char* text, size_t length) {
  ConstantTable& table = Table();
  if (text == nullptr) length = 0;
  std::string_view key(text != nullptr ? text : "", length);
  auto found = table.byText.find(key);
  if (found != table.byText.end()) return found->second;
  if (table.texts.size() >= 0xffffffffu) return 0;
  auto* stored = new std::string(key);
  uint32_t index = static_cast<uint32_t>(table.texts.size());
  table.texts.push_back(stored);
  table.byText.emplace(std::string_view(*stored), index);
  return index;
}

uint32_t VM_StringConstant_Add(const char* text) {
  return VM_StringConstant_Add(text, text != nullptr ? std::strlen(text) : 0);
}

const char* VM_StringConstant_Get(uint32_t index) {
  ConstantTable& table = Table();
  if (index == 0 || index >= table.texts.size()) return nullptr;
  return table.texts[index]->c_str();
}

size_t VM_StringConstant_Length(uint32_t index) {
  ConstantTable& table = Table();
  if (index == 0 || index >= table.texts.size()) return 0;
  return table.texts[index]->size();
}

void VM_StringConstant_Clear() {
  ConstantTable& table = Table();
  table.byText.clear();
  for (std::string* text : table.texts) delete text;
  table.texts.assign(1, nullptr);
}
