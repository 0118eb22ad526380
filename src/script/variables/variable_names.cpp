// The user variable name table. Ids are 100000 + the position of the name, so a name keeps its
// id for the whole run. A hash index beside the ordered array keeps lookups fast for games with
// many names; the array alone decides the ids.
#include "script/variables/variable_names.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/memory_manager.h"
#include "script/text_copy.h"
#include "script/variables/variables.h"

namespace {

// The names live for the whole run; the table gives them back when the process ends.
struct NameTable {
  std::vector<char*> names;
  ~NameTable() {
    for (char* name : names) QX_FREE(name);
  }
};

std::vector<char*>& Names() {
  static NameTable table;
  return table.names;
}

std::unordered_map<std::string_view, int>& Index() {
  static std::unordered_map<std::string_view, int> index;
  return index;
}

}  // namespace

int Code_Variable_FindUser(const char* name) {
  if (name == nullptr) return -1;
  auto it = Index().find(std::string_view(name));
  return it == Index().end() ? -1 : VARIABLE_ID_USER_BASE + it->second;
}

int Code_Variable_Add(const char* name) {
  if (name == nullptr) name = "";
  int id = Code_Variable_FindUser(name);
  if (id >= 0) return id;
  char* copy = Text_Copy(name);
  int position = static_cast<int>(Names().size());
  Names().push_back(copy);
  Index().emplace(std::string_view(copy), position);
  return VARIABLE_ID_USER_BASE + position;
}

int Code_Variable_Find(const char* name) {
  int row = Variable_BuiltIn_Find(name);
  if (row >= 0) return row;
  return Code_Variable_Add(name);
}

const char* Code_Variable_GetName(int id) {
  if (id < VARIABLE_ID_USER_BASE) return Variable_BuiltIn_Name(id);
  size_t position = static_cast<size_t>(id - VARIABLE_ID_USER_BASE);
  if (position >= Names().size()) return "<unknown variable>";
  return Names()[position];
}

int Code_Variable_Count() { return static_cast<int>(Names().size()); }

void Code_Variable_Free() {
  Index().clear();
  for (char* name : Names()) QX_FREE(name);
  Names().clear();
}
