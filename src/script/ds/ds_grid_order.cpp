// Reordering grids: sorting rows by one column and shuffling cells.
#include <cmath>
#include <cstring>

#include "base/memory_manager.h"
#include "script/ds/ds_grid.h"
#include "base/random.h"
#include "script/ds/ds_values.h"

namespace {

// Sort rank of a cell's kind: texts, then other kinds, then reals. Reals sort after texts in
// ascending order; other kinds (arrays, marked values) get one consistent place between.
int Rank(const RValue& v) {
  if (v.kind == VALUE_STRING) return 0;
  if (v.kind == 0) return 2;
  return 1;
}

// A total order on cells: -1, 0 or 1. NaN sorts after every other real; a string value
// without text sorts before every text.
int CompareCells(const RValue& a, const RValue& b) {
  int ra = Rank(a), rb = Rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 2) {
    bool na = std::isnan(a.val), nb = std::isnan(b.val);
    if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
    if (a.val == b.val) return 0;
    return a.val < b.val ? -1 : 1;
  }
  if (ra == 0) {
    if (a.str == nullptr || b.str == nullptr) {
      if (a.str == b.str) return 0;
      return a.str == nullptr ? -1 : 1;
    }
    int c = std::strcmp(a.str, b.str);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return 0;
}

}  // namespace

void CDS_Grid::Sort(int column, int factor) {
  if (column < 0 || column >= m_Width || m_Height < 2) return;
  int n = m_Height;
  auto* order = static_cast<int32_t*>(QX_ALLOC(static_cast<uint32_t>(n) * sizeof(int32_t), false));
  for (int i = 0; i < n; ++i) order[i] = i;
  const RValue* key = m_pColumns[column];
  int f = factor < 0 ? -1 : 1;
  // Stable: rows with equal keys keep their order in both directions.
  DS_MergeSort(order, n, [&](int32_t a, int32_t b) { return CompareCells(key[a], key[b]) * f > 0; });

  // Move whole rows as raw records: every cell ends in exactly one place.
  auto* moved = static_cast<RValue*>(QX_ALLOC(static_cast<uint32_t>(n) * sizeof(RValue), false));
  for (int x = 0; x < m_Width; ++x) {
    RValue* col = m_pColumns[x];
    for (int r = 0; r < n; ++r) moved[r] = col[order[r]];
    std::memcpy(static_cast<void*>(col), moved, static_cast<size_t>(n) * sizeof(RValue));
  }
  QX_FREE(moved);
  QX_FREE(order);
}

void CDS_Grid::Shuffle() {
  if (m_Width <= 0 || m_Height <= 0) return;
  int64_t rounds = static_cast<int64_t>(m_Width) * m_Height * 8;
  for (int64_t k = 0; k < rounds; ++k) {
    int x1 = static_cast<int>(Random_IntMod(m_Width));
    int x2 = static_cast<int>(Random_IntMod(m_Width));
    int y1 = static_cast<int>(Random_IntMod(m_Height));
    int y2 = static_cast<int>(Random_IntMod(m_Height));
    RValue t = m_pColumns[x1][y1];
    m_pColumns[x1][y1] = m_pColumns[x2][y2];
    m_pColumns[x2][y2] = t;
  }
}
