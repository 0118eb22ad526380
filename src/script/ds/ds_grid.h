// Grids: two-dimensional arrays of script values addressed by (x, y), with cell, region, disk
// and grid-to-grid operations and statistics.
#pragma once

#include <cstdint>

#include "script/rvalue.h"

// The cells visited by a region or a disk operation, in x-major order.
struct DS_GridArea {
  bool disk;
  int x1, y1, x2, y2;       // region corners (any order)
  double xm, ym, r;         // disk centre and radius
};

class CDS_Grid {
 public:
  CDS_Grid(int width, int height);
  virtual ~CDS_Grid();

  // Bounds of a grid's size; bigger sizes are refused. Every column is a block of its own, so a
  // grid's memory counts its columns beside its cells: each cell is a value, and each column
  // takes besides its cells a pointer in the column array, the memory manager's header and the
  // heap's own bookkeeping and rounding (kColumnBytes). Making a grid takes an allocation per
  // column, so the bound on memory also keeps the time to make one small: the grid of most
  // columns within it (4,194,304 columns of one cell) is made in a few seconds.
  static constexpr int64_t kMaxBytes = int64_t(1) << 28;
  static constexpr int64_t kColumnBytes = sizeof(RValue*) + 16 + 24;  // pointer, header, heap
  // Largest width or height; a grid without cells may be this wide or high and takes nothing.
  static constexpr int64_t kMaxSide = int64_t(1) << 27;
  // The memory counted for a grid of width x height (0 when it has no cells).
  static int64_t Bytes(int width, int height);
  // Whether a grid of width x height may be made (both at least 0 and within kMaxSide, its
  // memory within kMaxBytes).
  static bool SizeAllowed(int width, int height);

  bool Resize(int width, int height);
  void Copy(const CDS_Grid* source);
  void Clear(const RValue* value);
  RValue* Cell(int x, int y) { return &m_pColumns[x][y]; }
  bool Inside(int x, int y) const { return x >= 0 && x < m_Width && y >= 0 && y < m_Height; }
  // Out-of-range cells are reported on the program-output console.
  void SetCell(int op, int gridIndex, int x, int y, const RValue* value);
  RValue* GetCell(int gridIndex, int x, int y);

  void AreaOperate(int op, const DS_GridArea& area, const RValue* value);
  void GridRegionOperate(int op, CDS_Grid* source, int x1, int y1, int x2, int y2, int xpos,
                         int ypos);
  double Sum(const DS_GridArea& area);
  double Mean(const DS_GridArea& area);
  void Max(const DS_GridArea& area, RValue* out);
  void Min(const DS_GridArea& area, RValue* out);
  bool ValueFind(const DS_GridArea& area, const RValue* value, int* x, int* y);

  void Sort(int column, int factor);
  void Shuffle();
  int Width() const { return m_Width; }
  int Height() const { return m_Height; }
  char* WriteToString() const;
  bool ReadFromString(const char* text);

  int32_t m_Width = 0;
  int32_t m_Height = 0;
  RValue** m_pColumns = nullptr;  // m_Width columns of m_Height cells; null when either is 0

 private:
  template <typename F>
  void ForArea(const DS_GridArea& area, F visit);
  void MinMax(const DS_GridArea& area, RValue* out, bool max);
};
