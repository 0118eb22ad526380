// Motion grids: a raster of equal cells laid over part of the room. Cells are marked forbidden
// (by cell, by rectangle or by the instances of an object) and a route between two points is
// found by a breadth-first wave over the free cells, optionally with diagonal steps; the route
// becomes a path through the centres of the cells. Grids live in a table addressed by index.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

class CInstance;
class CPath;

class CGrid {
 public:
  static constexpr int32_t kFree = 0;
  static constexpr int32_t kForbidden = -1;

  // A grid whose cells are all free; cellCount() is 0 when the cells could not be allocated.
  CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
  virtual ~CGrid() = default;
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;

  void ClearAll();
  // One cell free or forbidden; a cell outside the grid does nothing.
  void ClearCell(int32_t h, int32_t v);
  void AddCell(int32_t h, int32_t v);
  // The cells the rectangle (room coordinates, corners in any order) covers.
  void ClearRectangle(float x1, float y1, float x2, float y2);
  void AddRectangle(float x1, float y1, float x2, float y2);
  // Forbids the cells the instance's bounding box covers (precise: only those its mask meets).
  void AddInstance(CInstance* inst, bool precise);
  // Writes the route from the start to the goal into path; false (the path unchanged) when a
  // point lies outside the grid or in a forbidden cell, or no route exists.
  bool FindPath(CPath* path, float xstart, float ystart, float xgoal, float ygoal, bool allowDiagonal);
  // Every cell as a filled rectangle: 0x008000 free, 0x0000FF forbidden.
  void Draw() const;

  // The value of a cell (kFree, kForbidden), kForbidden outside the grid.
  int32_t Cell(int32_t h, int32_t v) const;
  int64_t CellCount() const { return m_cellCount; }
  int32_t HCells() const { return m_hcells; }
  int32_t VCells() const { return m_vcells; }

 private:
  bool Inside(int32_t h, int32_t v) const { return h >= 0 && v >= 0 && h < m_hcells && v < m_vcells; }
  int64_t Index(int32_t h, int32_t v) const { return static_cast<int64_t>(h) * m_vcells + v; }
  // The cell column or row of a room coordinate (floor division, so points left of or above the
  // grid lie in negative cells).
  int64_t CellX(double x) const;
  int64_t CellY(double y) const;
  void SetRectangle(float x1, float y1, float x2, float y2, int32_t value);
  // Whether a room point lies inside the grid; its cell then.
  bool CellOf(float x, float y, int32_t* h, int32_t* v) const;

  struct FreeCells {
    void operator()(int32_t* p) const { std::free(p); }
  };

  int32_t m_left, m_top, m_cellWidth, m_cellHeight, m_hcells, m_vcells;
  std::unique_ptr<int32_t[], FreeCells> m_cells;
  int64_t m_cellCount = 0;
};

// Makes a grid in the first empty slot of the table (or a new one); -1 after a report when a
// cell size or count is below 1, the cells do not fit 32 bits, or they cannot be allocated.
int Motion_Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                       int32_t cellHeight);
void Motion_Grid_Destroy(int index);
void Motion_Grid_DestroyAll();
// The grid of an index, or null.
CGrid* Motion_Grid_Data(int index);
// The index wrappers: nothing (or false) for an index outside the table or an empty slot.
void Motion_Grid_ClearAll(int index);
void Motion_Grid_ClearCell(int index, int32_t h, int32_t v);
void Motion_Grid_ClearRectangle(int index, float x1, float y1, float x2, float y2);
void Motion_Grid_AddCell(int index, int32_t h, int32_t v);
void Motion_Grid_AddRectangle(int index, float x1, float y1, float x2, float y2);
void Motion_Grid_AddInstance(int index, CInstance* inst, bool precise);
bool Motion_Grid_Path(int index, CPath* path, float xstart, float ystart, float xgoal, float ygoal,
                      bool allowDiagonal);
void Motion_Grid_Draw(int index);
