// Grid storage, cell access, regions, disks, grid-to-grid operations and statistics.
#include "script/ds/ds_grid.h"

#include <cmath>
#include <cstring>

#include "base/console.h"
#include "base/memory_manager.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_values.h"

namespace {

// Keeps a grid as an array of column pointers, so that cell (x, y) is m_pColumns[x][y], and
// provides the operations on cells, areas and whole grids. Resize does all allocation and release
// of that storage here; construction, destruction and Copy rely on it. ForArea turns a rectangle
// or disk into a series of cell visits clipped to the grid, and the area writes, statistics and
// search each pass it a small function to run per cell. Access to a single cell outside the grid
// is reported on the console, while areas are clipped silently.
constexpr int64_t kCellBytes = sizeof(RValue);

// Converting a double outside the int range is undefined in C++, so the limits are applied first:
// 3e9 becomes 2147483647. The negated comparison is what catches NaN, for which every ordered
// comparison is false.
int ClampToInt(double d) {
  if (!(d > -2147483648.0)) return -2147483647 - 1;  // NaN too
  if (d > 2147483647.0) return 2147483647;
  return static_cast<int>(d);
}

}  // namespace

// A column within the bound is one block the value arrays can make.
static_assert(CDS_Grid::kMaxBytes / kCellBytes <= DS_MAX_VALUES);

int64_t CDS_Grid::Bytes(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // Widened to 64 bits before multiplying, since 100000 x 100000 cells already exceed an int.
  return static_cast<int64_t>(width) * (kColumnBytes + static_cast<int64_t>(height) * kCellBytes);
}

bool CDS_Grid::SizeAllowed(int width, int height) {
  // The sides are checked before Bytes multiplies them: two sides near 2^31 times 16 bytes a cell
  // would overflow even 64 bits.
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return false;
  return Bytes(width, height) <= kMaxBytes;
}

CDS_Grid::CDS_Grid(int width, int height) {
  // A refused size falls back to an empty grid, so the object is always usable. Resize reads the
  // current members, so they must have their initial values before this runs.
  if (!Resize(width, height)) Resize(0, 0);
}

CDS_Grid::~CDS_Grid() { Resize(0, 0); }

bool CDS_Grid::Resize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // A refusal comes before anything is touched, so the old size and cells survive.
  if (!SizeAllowed(width, height)) {
    g_pDebugConsole->Output("ds_grid: refusing a grid of %d x %d cells\n", width, height);
    return false;
  }
  // A grid without cells keeps no column array at all: a grid millions wide and 0 high (which
  // a short text can ask for) costs nothing.
  int oldWidth = m_pColumns != nullptr ? m_Width : 0;
  bool noCells = width == 0 || height == 0;
  // Releases the columns that fall away: going from 5 to 3 wide frees columns 3 and 4, and a size
  // without cells frees them all. m_Height must still be the old height here.
  for (int x = noCells ? 0 : width; x < oldWidth; ++x) DS_FreeValues(m_pColumns[x], m_Height);
  if (noCells) {
    if (m_pColumns != nullptr) QX_FREE(m_pColumns);
    m_pColumns = nullptr;
    m_Width = width;
    m_Height = height;
    return true;
  }
  uint32_t bytes = static_cast<uint32_t>(width) * sizeof(RValue*);
  auto** columns = static_cast<RValue**>(QX_ALLOC(bytes, true));
  int keep = width < oldWidth ? width : oldWidth;
  // Surviving columns keep their values and are only resized in height. From 4 x 3 to 6 x 5,
  // columns 0..3 grow from 3 to 5 cells and columns 4..5 are made new, with added cells set to the
  // real 0.
  for (int x = 0; x < keep; ++x) columns[x] = DS_ResizeValues(m_pColumns[x], m_Height, height);
  for (int x = keep; x < width; ++x) columns[x] = DS_ResizeValues(nullptr, 0, height);
  // Frees just the old pointer array; the columns themselves now belong to the new one.
  if (m_pColumns != nullptr) QX_FREE(m_pColumns);
  m_pColumns = columns;
  m_Width = width;
  m_Height = height;
  return true;
}

void CDS_Grid::Copy(const CDS_Grid* source) {
  if (source == this) return;
  if (source == nullptr) {
    Resize(0, 0);
    return;
  }
  // If the size is refused, this grid keeps its former contents. After success both grids have
  // equal sides, so one pair of loops indexes both.
  if (!Resize(source->m_Width, source->m_Height)) return;
  for (int x = 0; x < m_Width; ++x)
    for (int y = 0; y < m_Height; ++y) DS_StoreCopy(&m_pColumns[x][y], &source->m_pColumns[x][y]);
}

void CDS_Grid::Clear(const RValue* value) {
  for (int x = 0; x < m_Width; ++x)
    for (int y = 0; y < m_Height; ++y) DS_StoreCopy(&m_pColumns[x][y], value);
}

void CDS_Grid::SetCell(int op, int gridIndex, int x, int y, const RValue* value) {
  if (!Inside(x, y)) {
    g_pOutputConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n",
                             gridIndex, x, y, m_Width, m_Height);
    return;
  }
  DS_ValueOperate(op, &m_pColumns[x][y], value);
}

RValue* CDS_Grid::GetCell(int gridIndex, int x, int y) {
  if (!Inside(x, y)) {
    g_pOutputConsole->Output("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n",
                             gridIndex, x, y, m_Width, m_Height);
    return nullptr;
  }
  // Points into the grid's storage, so it must not be kept across a Resize.
  return &m_pColumns[x][y];
}

// Visits the cells of an area column by column, and ends early as soon as visit returns false.
template <typename F>
void CDS_Grid::ForArea(const DS_GridArea& a, F visit) {
  if (m_Width <= 0 || m_Height <= 0) return;
  if (a.disk) {
    double r = a.r;
    // Bounding box of the disk, cut to the grid below. A NaN centre or radius puts both ends at
    // the lowest int, which leaves the loops empty.
    int x0 = ClampToInt(std::floor(a.xm - r)), x1 = ClampToInt(std::ceil(a.xm + r));
    int y0 = ClampToInt(std::floor(a.ym - r)), y1 = ClampToInt(std::ceil(a.ym + r));
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > m_Width - 1) x1 = m_Width - 1;
    if (y1 > m_Height - 1) y1 = m_Height - 1;
    double rr = r * r;
    for (int x = x0; x <= x1; ++x) {
      for (int y = y0; y <= y1; ++y) {
        double dx = x - a.xm, dy = y - a.ym;
        // Compares squared distances, with the edge included. Around (2, 2) with radius 1.5 the
        // box is 0..4 each way, but only 1..3 passes: a corner gives 1 + 1 = 2 against 2.25, while
        // column 0 already gives 4.
        if (dx * dx + dy * dy <= rr) {
          if (!visit(x, y)) return;
        }
      }
    }
    return;
  }
  // Corners may come in either order. On a grid 10 wide, 12 and 7 become 7..9 after clipping; an
  // area wholly outside ends with its start past its end and visits nothing.
  int x0 = a.x1 < a.x2 ? a.x1 : a.x2, x1 = a.x1 < a.x2 ? a.x2 : a.x1;
  int y0 = a.y1 < a.y2 ? a.y1 : a.y2, y1 = a.y1 < a.y2 ? a.y2 : a.y1;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > m_Width - 1) x1 = m_Width - 1;
  if (y1 > m_Height - 1) y1 = m_Height - 1;
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y)
      if (!visit(x, y)) return;
}

void CDS_Grid::AreaOperate(int op, const DS_GridArea& area, const RValue* value) {
  ForArea(area, [&](int x, int y) {
    DS_ValueOperate(op, &m_pColumns[x][y], value);
    return true;
  });
}

void CDS_Grid::GridRegionOperate(int op, CDS_Grid* source, int x1, int y1, int x2, int y2,
                                 int xpos, int ypos) {
  if (source == nullptr) return;
  // 64-bit, because the sums and differences of caller-supplied positions below can exceed an int.
  int64_t sx0 = x1 < x2 ? x1 : x2, sx1 = x1 < x2 ? x2 : x1;
  int64_t sy0 = y1 < y2 ? y1 : y2, sy1 = y1 < y2 ? y2 : y1;
  if (sx0 < 0) sx0 = 0;
  if (sy0 < 0) sy0 = 0;
  if (sx1 > source->m_Width - 1) sx1 = source->m_Width - 1;
  if (sy1 > source->m_Height - 1) sy1 = source->m_Height - 1;
  int64_t px = xpos, py = ypos;
  // A target left of the grid drops that many source columns: with xpos -2 and source columns
  // 0..4, columns 2..4 land on 0..2. Rows follow the same rule.
  if (px < 0) {
    sx0 -= px;
    px = 0;
  }
  if (py < 0) {
    sy0 -= py;
    py = 0;
  }
  // Cuts what would pass the far edge. In a target 5 wide with px 3, source columns 0..4 shrink to
  // 0..1, landing on 3 and 4.
  if (sx1 - sx0 + px > m_Width - 1) sx1 = m_Width - px + sx0 - 1;
  if (sy1 - sy0 + py > m_Height - 1) sy1 = m_Height - py + sy0 - 1;
  if (sx0 > sx1 || sy0 > sy1) return;

  // Walk against the direction of the move so that an overlapping copy inside one grid reads
  // each source cell before it is overwritten.
  bool xDown = sx0 < px, yDown = sy0 < py;
  for (int64_t i = 0; i <= sx1 - sx0; ++i) {
    int64_t x = xDown ? sx1 - i : sx0 + i;
    for (int64_t j = 0; j <= sy1 - sy0; ++j) {
      int64_t y = yDown ? sy1 - j : sy0 + j;
      int64_t dx = px + x - sx0, dy = py + y - sy0;
      if (x < 0 || x >= source->m_Width || y < 0 || y >= source->m_Height) continue;
      if (dx < 0 || dx >= m_Width || dy < 0 || dy >= m_Height) continue;
      DS_ValueOperate(op, &m_pColumns[dx][dy], &source->m_pColumns[x][y]);
    }
  }
}

double CDS_Grid::Sum(const DS_GridArea& area) {
  double sum = 0;
  ForArea(area, [&](int x, int y) {
    const RValue& c = m_pColumns[x][y];
    // Only reals count; cells of other kinds are passed over.
    if (c.kind == 0) sum += c.val;
    return true;
  });
  return sum;
}

double CDS_Grid::Mean(const DS_GridArea& area) {
  double sum = 0;
  int64_t n = 0;
  ForArea(area, [&](int x, int y) {
    const RValue& c = m_pColumns[x][y];
    if (c.kind == 0) {
      sum += c.val;
      ++n;
    }
    return true;
  });
  // Divides by the number of reals, not of cells: 2, "a" and 4 give 6 / 2 = 3. An area without
  // reals gives 0.
  return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

// The first cell visited fixes the kind compared, and cells of other kinds are skipped: for the
// maximum, 5, "z", 7 gives 7, while "b", 5, "c" gives "c". Equal values keep the earlier cell.
void CDS_Grid::MinMax(const DS_GridArea& area, RValue* out, bool max) {
  const RValue* best = nullptr;
  ForArea(area, [&](int x, int y) {
    const RValue* c = &m_pColumns[x][y];
    if (best == nullptr) {
      best = c;
      return true;
    }
    if (c->kind != best->kind) return true;
    if (c->kind == 0) {
      if (max ? c->val > best->val : c->val < best->val) best = c;
    } else if (c->kind == VALUE_STRING && c->str != nullptr) {
      // strcmp must not receive null. A best string without text gives way to any text for the
      // maximum and is kept for the minimum.
      if (best->str == nullptr) {
        if (max) best = c;
      } else {
        int cmp = std::strcmp(c->str, best->str);
        if (max ? cmp > 0 : cmp < 0) best = c;
      }
    }
    return true;
  });
  // Cleared first, so out holds no stale value when the area has no cells or its first cell is
  // neither a real nor a string.
  DS_ClearValue(out);
  if (best != nullptr && (best->kind == 0 || best->kind == VALUE_STRING)) DS_StoreCopy(out, best);
}

void CDS_Grid::Max(const DS_GridArea& area, RValue* out) { MinMax(area, out, true); }
void CDS_Grid::Min(const DS_GridArea& area, RValue* out) { MinMax(area, out, false); }

// Finds the first match in column order, so (0, 5) comes before (1, 0). fx and fy may be null and
// are written only on a match.
bool CDS_Grid::ValueFind(const DS_GridArea& area, const RValue* value, int* fx, int* fy) {
  bool found = false;
  ForArea(area, [&](int x, int y) {
    if (DS_CompareValues(&m_pColumns[x][y], value) == 0) {
      found = true;
      if (fx) *fx = x;
      if (fy) *fy = y;
      return false;
    }
    return true;
  });
  return found;
}
