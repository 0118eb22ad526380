// Motion grids: forbidding cells, the breadth-first route search over the free cells (with the
// one search queue all grids share), drawing, and the grid table.
#include "world/motion_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/primitives_2d.h"
#include "script/builtin_args.h"
#include "world/instance.h"
#include "world/path.h"

namespace {

// The search queue: a ring buffer of cell indices whose capacity is a power of two, made on
// first use with 4096 entries and doubled (keeping the queue order) when full.
class SearchQueue {
 public:
  void Clear() { head_ = tail_ = count_ = 0; }
  bool Empty() const { return count_ == 0; }
  // Growing has to come before the write: before first use both the count and the storage size are
  // 0, so the same test that detects a full ring also makes the first allocation.
  void Push(int32_t cell) {
    if (count_ == items_.size()) Grow();
    items_[tail_] = cell;
    // The mask replaces a modulo and is right only while the capacity is a power of two: with 4096
    // entries, 4095 + 1 masked with 4095 gives 0.
    tail_ = (tail_ + 1) & (items_.size() - 1);
    ++count_;
  }
  // The caller must check Empty() first; nothing here guards against taking from an empty queue.
  int32_t Pop() {
    int32_t cell = items_[head_];
    head_ = (head_ + 1) & (items_.size() - 1);
    --count_;
    return cell;
  }

 private:
  void Grow() {
    std::vector<int32_t> bigger(items_.empty() ? 4096 : items_.size() * 2);
    // Entries are copied starting from the oldest one, which undoes any wrap-around, so the new
    // ring begins at 0 and its tail is simply the count.
    for (size_t k = 0; k < count_; ++k) bigger[k] = items_[(head_ + k) & (items_.size() - 1)];
    items_.swap(bigger);
    head_ = 0;
    tail_ = count_;
  }

  std::vector<int32_t> items_;
  size_t head_ = 0, tail_ = 0, count_ = 0;
};

SearchQueue& Queue() {
  static SearchQueue queue;
  return queue;
}

std::vector<CGrid*>& Grids() {
  static std::vector<CGrid*> grids;
  return grids;
}

constexpr uint32_t kFreeColour = 0x008000;
constexpr uint32_t kForbiddenColour = 0x0000FF;

}  // namespace

// Dimensions below 1, a cell count beyond 32 bits or a failed allocation leave m_cellCount at 0,
// the mark by which the other methods recognise a grid without storage. The product is formed in
// 64 bits so that it cannot overflow before it is tested.
CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
    : m_left(left), m_top(top), m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_hcells(hcells), m_vcells(vcells) {
  int64_t n = static_cast<int64_t>(hcells) * vcells;
  if (hcells < 1 || vcells < 1 || n > INT32_MAX) return;
  // calloc: the pages of a large grid are only taken when the game writes to them.
  m_cells.reset(static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t))));
  if (m_cells != nullptr) m_cellCount = n;
}

int32_t CGrid::Cell(int32_t h, int32_t v) const { return Inside(h, v) ? m_cells[Index(h, v)] : kForbidden; }

void CGrid::ClearAll() {
  if (m_cellCount > 0) std::memset(m_cells.get(), 0, static_cast<size_t>(m_cellCount) * sizeof(int32_t));
}

void CGrid::ClearCell(int32_t h, int32_t v) {
  if (Inside(h, v)) m_cells[Index(h, v)] = kFree;
}

void CGrid::AddCell(int32_t h, int32_t v) {
  if (Inside(h, v)) m_cells[Index(h, v)] = kForbidden;
}

// The result is clamped while still a double, because converting a huge value to an integer would
// be undefined. The clamps, -1 and m_hcells, are the columns just outside the grid. Floor matters
// left of the grid: with left 0 and width 32, x = -5 gives column -1, where truncation would give
// 0.
int64_t CGrid::CellX(double x) const {
  double c = std::floor((x - m_left) / m_cellWidth);
  return c < -1 ? -1 : (c > m_hcells ? m_hcells : static_cast<int64_t>(c));
}

int64_t CGrid::CellY(double y) const {
  double c = std::floor((y - m_top) / m_cellHeight);
  return c < -1 ? -1 : (c > m_vcells ? m_vcells : static_cast<int64_t>(c));
}

void CGrid::SetRectangle(float x1, float y1, float x2, float y2, int32_t value) {
  // A NaN would pass both clamp comparisons in CellX and CellY and reach the integer conversion,
  // so it is turned away here.
  if (m_cellCount == 0 || std::isnan(x1) || std::isnan(x2) || std::isnan(y1) || std::isnan(y2)) return;
  // The ranges are inclusive and cut to the grid. A rectangle entirely to the left gives h1 = 0
  // and h2 = -1, one entirely to the right gives h1 = m_hcells and h2 = m_hcells - 1, and in both
  // cases the loop does not run. With left 0 and width 32, x from 10 to 32 covers columns 0 and 1.
  int64_t h1 = std::max<int64_t>(0, CellX(std::min(x1, x2))), h2 = std::min<int64_t>(m_hcells - 1, CellX(std::max(x1, x2)));
  int64_t v1 = std::max<int64_t>(0, CellY(std::min(y1, y2))), v2 = std::min<int64_t>(m_vcells - 1, CellY(std::max(y1, y2)));
  for (int64_t h = h1; h <= h2; ++h)
    for (int64_t v = v1; v <= v2; ++v) m_cells[h * m_vcells + v] = value;
}

void CGrid::ClearRectangle(float x1, float y1, float x2, float y2) { SetRectangle(x1, y1, x2, y2, kFree); }

void CGrid::AddRectangle(float x1, float y1, float x2, float y2) { SetRectangle(x1, y1, x2, y2, kForbidden); }

void CGrid::AddInstance(CInstance* inst, bool precise) {
  if (inst == nullptr || m_cellCount == 0) return;
  // The cell range below comes from the stored box, so a stale one must be recomputed first.
  if (inst->i_bboxdirty) inst->Compute_BoundingBox();
  const InstanceBBox& b = inst->i_bbox;
  int64_t h1 = std::max<int64_t>(0, CellX(b.left)), h2 = std::min<int64_t>(m_hcells - 1, CellX(b.right));
  int64_t v1 = std::max<int64_t>(0, CellY(b.top)), v2 = std::min<int64_t>(m_vcells - 1, CellY(b.bottom));
  for (int64_t h = h1; h <= h2; ++h)
    for (int64_t v = v1; v <= v2; ++v) {
      int32_t& cell = m_cells[h * m_vcells + v];
      if (!precise) {
        cell = kForbidden;
        continue;
      }
      // A cell that is already forbidden cannot change, which saves the costlier collision test.
      if (cell == kForbidden) continue;
      double x1 = m_left + static_cast<double>(h) * m_cellWidth, y1 = m_top + static_cast<double>(v) * m_cellHeight;
      // The tested rectangle ends one unit before the next cell: a cell of width 32 starting at 64
      // is tested from 64 to 95.
      if (inst->Collision_Rectangle(static_cast<float>(x1), static_cast<float>(y1),
                                    static_cast<float>(x1 + m_cellWidth - 1), static_cast<float>(y1 + m_cellHeight - 1),
                                    true))
        cell = kForbidden;
    }
}

bool CGrid::CellOf(float x, float y, int32_t* h, int32_t* v) const {
  double right = m_left + static_cast<double>(m_hcells) * m_cellWidth;
  double bottom = m_top + static_cast<double>(m_vcells) * m_cellHeight;
  // The right and bottom edges belong to no cell. The test is written as a negation so that a NaN
  // coordinate, which fails every comparison, also counts as outside; h and v are then left
  // unwritten.
  if (!(x >= m_left && x < right && y >= m_top && y < bottom)) return false;
  *h = static_cast<int32_t>(std::min<int64_t>(CellX(x), m_hcells - 1));
  *v = static_cast<int32_t>(std::min<int64_t>(CellY(y), m_vcells - 1));
  return true;
}

// The cells themselves hold the wave numbers during the search: 1 at the start, 2 for its
// neighbours and so on. The route is then read backwards from the goal along falling numbers.
// Every return after the start is marked must pass the clean-up loop at the end, or the leftover
// numbers would block later searches.
bool CGrid::FindPath(CPath* path, float xstart, float ystart, float xgoal, float ygoal, bool allowDiagonal) {
  if (path == nullptr || m_cellCount == 0) return false;
  SearchQueue& queue = Queue();
  // A search that stops at its goal leaves entries behind in the shared queue.
  queue.Clear();
  int32_t hs, vs, hg, vg;
  if (!CellOf(xstart, ystart, &hs, &vs) || !CellOf(xgoal, ygoal, &hg, &vg)) return false;
  int32_t* cells = m_cells.get();
  int32_t start = static_cast<int32_t>(Index(hs, vs)), goal = static_cast<int32_t>(Index(hg, vg));
  if (cells[start] == kForbidden || cells[goal] == kForbidden) return false;
  // The wave starts at 1 because 0 means free; a start marked 0 would be visited again.
  cells[start] = 1;
  queue.Push(start);
  bool reached = false;
  auto isFree = [&](int32_t h, int32_t v) { return Inside(h, v) && cells[Index(h, v)] == kFree; };
  // Marking a cell at the moment it is queued stops it from being free, so no cell is queued twice
  // and the queue never holds more entries than the grid has cells.
  auto mark = [&](int32_t h, int32_t v, int32_t d) {
    int32_t at = static_cast<int32_t>(Index(h, v));
    cells[at] = d;
    queue.Push(at);
  };
  while (!queue.Empty()) {
    int32_t at = queue.Pop();
    if (at == goal) {
      reached = true;
      break;
    }
    // This reverses Index(): with 10 rows, cell 37 is column 3, row 7.
    int32_t h = at / m_vcells, v = at % m_vcells, d = cells[at] + 1;
    // The neighbours' state before any of them is marked decides the diagonal steps.
    bool left = isFree(h - 1, v), right = isFree(h + 1, v), up = isFree(h, v - 1), down = isFree(h, v + 1);
    bool downLeft = isFree(h - 1, v + 1), upLeft = isFree(h - 1, v - 1);
    bool downRight = isFree(h + 1, v + 1), upRight = isFree(h + 1, v - 1);
    if (left) mark(h - 1, v, d);
    if (right) mark(h + 1, v, d);
    if (up) mark(h, v - 1, d);
    if (down) mark(h, v + 1, d);
    if (!allowDiagonal) continue;
    // Free here also means not yet numbered, so a diagonal is taken only when the target and both
    // cells beside it were untouched as this cell was expanded.
    if (downLeft && left && down) mark(h - 1, v + 1, d);
    if (upLeft && left && up) mark(h - 1, v - 1, d);
    if (downRight && right && down) mark(h + 1, v + 1, d);
    if (upRight && right && up) mark(h + 1, v - 1, d);
  }
  // The path is first touched here, so a failed search leaves its contents alone.
  if (reached) {
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(xgoal, ygoal, 100);
    int32_t h = hg, v = vg;
    auto value = [&](int32_t ch, int32_t cv) { return Inside(ch, cv) ? cells[Index(ch, cv)] : kForbidden; };
    // Each step goes to a neighbour one wave nearer the start; a diagonal step never passes a
    // forbidden cell beside it. The wave guarantees such a neighbour; the bound is a guard.
    for (int64_t guard = 0; Index(h, v) != start && guard < m_cellCount; ++guard) {
      // A goal numbered 4 looks for 3, then 2, then 1, which only the start carries. Cells the
      // wave never reached hold 0 and are never wanted.
      int32_t want = value(h, v) - 1;
      // Straight neighbours come first, so they win over a diagonal with the same number; without
      // diagonals only the first four entries are tried.
      static const int kOrder[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
      int tries = allowDiagonal ? 8 : 4, k = 0;
      for (; k < tries; ++k) {
        int32_t nh = h + kOrder[k][0], nv = v + kOrder[k][1];
        if (value(nh, nv) != want) continue;
        if (k >= 4 && (value(nh, v) == kForbidden || value(h, nv) == kForbidden)) continue;
        h = nh;
        v = nv;
        break;
      }
      if (k == tries) break;
      // The centre of the start cell is left out because the exact start point is added after the
      // loop. The goal cell's centre is absent too, since each pass moves before it adds a point.
      // When both points share a cell, the path is just those two points.
      if (Index(h, v) != start)
        path->AddPoint(static_cast<float>(m_left + static_cast<double>(h) * m_cellWidth + m_cellWidth / 2),
                       static_cast<float>(m_top + static_cast<double>(v) * m_cellHeight + m_cellHeight / 2), 100);
    }
    path->AddPoint(xstart, ystart, 100);
    path->Reverse();
  }
  // Only the positive wave numbers are reset; forbidden cells are negative and stay. This runs
  // whether or not the goal was reached.
  for (int64_t k = 0; k < m_cellCount; ++k)
    if (cells[k] > 0) cells[k] = kFree;
  return reached;
}

void CGrid::Draw() const {
  for (int32_t h = 0; h < m_hcells && m_cellCount > 0; ++h)
    for (int32_t v = 0; v < m_vcells; ++v) {
      float x1 = static_cast<float>(m_left + static_cast<double>(h) * m_cellWidth);
      float y1 = static_cast<float>(m_top + static_cast<double>(v) * m_cellHeight);
      uint32_t c = m_cells[Index(h, v)] == kForbidden ? kForbiddenColour : kFreeColour;
      GR_Draw_Rectangle_Colour(x1, y1, x1 + static_cast<float>(m_cellWidth), y1 + static_cast<float>(m_cellHeight), c,
                               c, c, c, false);
    }
}

// ---- the grid table ----

int Motion_Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                       int32_t cellHeight) {
  if (hcells < 1 || vcells < 1 || cellWidth < 1 || cellHeight < 1) {
    Builtin_ReportRuntime("mp_grid_create: the cell sizes and counts must be at least 1.", false);
    return -1;
  }
  // The search queue and FindPath keep cell indices in 32 bits, which sets this limit.
  if (static_cast<int64_t>(hcells) * vcells > INT32_MAX) {
    Builtin_ReportRuntime("mp_grid_create: too many cells.", false);
    return -1;
  }
  auto* grid = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
  // The sizes have been checked above, so a count of 0 can only mean that the allocation failed.
  if (grid->CellCount() == 0) {
    delete grid;
    Builtin_ReportRuntime("mp_grid_create: out of memory for the cells.", false);
    return -1;
  }
  // The index of a destroyed grid is handed out again, so a script that keeps an old index may
  // come to address a different grid.
  std::vector<CGrid*>& grids = Grids();
  for (size_t k = 0; k < grids.size(); ++k)
    if (grids[k] == nullptr) {
      grids[k] = grid;
      return static_cast<int>(k);
    }
  grids.push_back(grid);
  return static_cast<int>(grids.size()) - 1;
}

CGrid* Motion_Grid_Data(int index) {
  std::vector<CGrid*>& grids = Grids();
  return index >= 0 && static_cast<size_t>(index) < grids.size() ? grids[static_cast<size_t>(index)] : nullptr;
}

// The slot is emptied but not erased, so the indexes of the other grids stay valid; destroying the
// same index twice does nothing.
void Motion_Grid_Destroy(int index) {
  if (CGrid* grid = Motion_Grid_Data(index)) {
    delete grid;
    Grids()[static_cast<size_t>(index)] = nullptr;
  }
}

// The table itself is emptied as well, so the next grid created gets index 0 again.
void Motion_Grid_DestroyAll() {
  for (CGrid* grid : Grids()) delete grid;
  Grids().clear();
  Grids().shrink_to_fit();
}

void Motion_Grid_ClearAll(int index) {
  if (CGrid* g = Motion_Grid_Data(index)) g->ClearAll();
}
void Motion_Grid_ClearCell(int index, int32_t h, int32_t v) {
  if (CGrid* g = Motion_Grid_Data(index)) g->ClearCell(h, v);
}
void Motion_Grid_ClearRectangle(int index, float x1, float y1, float x2, float y2) {
  if (CGrid* g = Motion_Grid_Data(index)) g->ClearRectangle(x1, y1, x2, y2);
}
void Motion_Grid_AddCell(int index, int32_t h, int32_t v) {
  if (CGrid* g = Motion_Grid_Data(index)) g->AddCell(h, v);
}
void Motion_Grid_AddRectangle(int index, float x1, float y1, float x2, float y2) {
  if (CGrid* g = Motion_Grid_Data(index)) g->AddRectangle(x1, y1, x2, y2);
}
void Motion_Grid_AddInstance(int index, CInstance* inst, bool precise) {
  if (CGrid* g = Motion_Grid_Data(index)) g->AddInstance(inst, precise);
}
bool Motion_Grid_Path(int index, CPath* path, float xstart, float ystart, float xgoal, float ygoal,
                      bool allowDiagonal) {
  CGrid* g = Motion_Grid_Data(index);
  return g != nullptr && g->FindPath(path, xstart, ystart, xgoal, ygoal, allowDiagonal);
}
void Motion_Grid_Draw(int index) {
  if (const CGrid* g = Motion_Grid_Data(index)) g->Draw();
}
