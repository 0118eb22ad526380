// The game's code table as the loader hands it over: one record per CODE entry, pointing into
// the game data image. Code objects made from the table read their bytecode, name, source text
// and line information from here.
#include <cstddef>
#include <vector>

#include "script/code.h"

namespace {

std::vector<CodeTableEntry> g_CodeTable;
bool g_CodeTablePresent = false;

}  // namespace

void CodeTable_Set(const CodeTableEntry* entries, int count) {
  g_CodeTable.clear();
  g_CodeTablePresent = false;
  if (entries == nullptr || count <= 0) return;
  g_CodeTable.assign(entries, entries + count);
  g_CodeTablePresent = true;
}

void CodeTable_Clear() {
  g_CodeTable.clear();
  g_CodeTablePresent = false;
}

int CodeTable_Count() { return static_cast<int>(g_CodeTable.size()); }

bool CodeTable_Present() { return g_CodeTablePresent; }

const CodeTableEntry* CodeTable_Get(int index) {
  if (index < 0 || index >= static_cast<int>(g_CodeTable.size())) return nullptr;
  return &g_CodeTable[static_cast<size_t>(index)];
}
