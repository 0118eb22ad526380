// Motion grids from text maps ('#' forbidden, '.' free, 'S' start, 'G' goal; cells of 10
// pixels at the room origin): routes, the order of the trace-back, diagonal steps that never
// cut a forbidden corner, a clean grid after every search, and the cells rectangles and
// instances forbid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mask_sprites.h"
#include "script/builtin_args.h"
#include "support/captured_messages.h"
#include "world/instance.h"
#include "world/motion_grid.h"
#include "world/path.h"

namespace {

struct Map {
  std::unique_ptr<CGrid> grid;
  float sx = 0, sy = 0, gx = 0, gy = 0;
};

Map FromText(const std::vector<std::string>& rows) {
  Map m;
  int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  m.grid = std::make_unique<CGrid>(0, 0, w, h, 10, 10);
  for (int v = 0; v < h; ++v)
    for (int c = 0; c < w; ++c) {
      char ch = rows[v][c];
      if (ch == '#') m.grid->AddCell(c, v);
      if (ch == 'S') m.sx = c * 10 + 5.0f, m.sy = v * 10 + 5.0f;
      if (ch == 'G') m.gx = c * 10 + 5.0f, m.gy = v * 10 + 5.0f;
    }
  return m;
}

// The route's cells as "h,v" steps.
std::vector<std::string> Cells(const CPath& path) {
  std::vector<std::string> out;
  for (int i = 0; i < path.GetCount(); ++i) {
    PathPoint p = path.GetPoint(i);
    out.push_back(std::to_string(static_cast<int>(p.x) / 10) + "," + std::to_string(static_cast<int>(p.y) / 10));
  }
  return out;
}

// Every step goes to a neighbouring free cell; a diagonal one passes no forbidden cell.
void ExpectSoundRoute(const CGrid& g, const CPath& path, bool diagonal) {
  for (int i = 1; i < path.GetCount(); ++i) {
    PathPoint a = path.GetPoint(i - 1), b = path.GetPoint(i);
    int ah = static_cast<int>(a.x) / 10, av = static_cast<int>(a.y) / 10;
    int bh = static_cast<int>(b.x) / 10, bv = static_cast<int>(b.y) / 10;
    int dh = std::abs(bh - ah), dv = std::abs(bv - av);
    EXPECT_LE(dh, 1) << "step " << i;
    EXPECT_LE(dv, 1) << "step " << i;
    EXPECT_EQ(g.Cell(bh, bv), CGrid::kFree) << "step " << i;
    if (dh == 1 && dv == 1) {
      EXPECT_TRUE(diagonal) << "step " << i;
      EXPECT_EQ(g.Cell(bh, av), CGrid::kFree) << "diagonal step " << i << " cuts a corner";
      EXPECT_EQ(g.Cell(ah, bv), CGrid::kFree) << "diagonal step " << i << " cuts a corner";
    }
  }
}

void ExpectClean(const CGrid& g) {
  for (int h = 0; h < g.HCells(); ++h)
    for (int v = 0; v < g.VCells(); ++v) {
      int c = g.Cell(h, v);
      EXPECT_TRUE(c == CGrid::kFree || c == CGrid::kForbidden) << h << "," << v << " holds " << c;
    }
}

TEST(MotionGrid, RoutesAroundWallsInWaveAndTraceBackOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> map;
    bool diagonal;
    std::vector<std::string> route;
  } cases[] = {
      {"straight", {"S..G"}, false, {"0,0", "1,0", "2,0", "3,0"}},
      {"around a wall", {"S#G", ".#.", "..."}, false, {"0,0", "0,1", "0,2", "1,2", "2,2", "2,1", "2,0"}},
      {"diagonal", {"S..", "...", "..G"}, true, {"0,0", "1,1", "2,2"}},
      // Routes of equal length: going back from the goal, the cell to the left is preferred.
      {"left first", {"S..", "...", "..G"}, false, {"0,0", "0,1", "0,2", "1,2", "2,2"}},
      {"diagonal beside a wall", {"S#.", "...", "..G"}, true, {"0,0", "0,1", "1,2", "2,2"}},
  };
  for (const Case& c : cases) {
    Map m = FromText(c.map);
    CPath path;
    ASSERT_TRUE(m.grid->FindPath(&path, m.sx, m.sy, m.gx, m.gy, c.diagonal)) << c.what;
    EXPECT_EQ(Cells(path), c.route) << c.what;
    EXPECT_EQ(path.GetKind(), 0);
    EXPECT_FALSE(path.GetClosed());
    ExpectSoundRoute(*m.grid, path, c.diagonal);
    ExpectClean(*m.grid);
  }
}

TEST(MotionGrid, DiagonalStepsNeverCutAForbiddenCorner) {
  // In this map the wave reaches the goal diagonally, while another diagonal neighbour one
  // wave nearer lies past a forbidden corner.
  Map m = FromText({"#...", "..#S", "G.#.", "#..."});
  CPath path;
  ASSERT_TRUE(m.grid->FindPath(&path, m.sx, m.sy, m.gx, m.gy, true));
  ExpectSoundRoute(*m.grid, path, true);
  EXPECT_EQ(Cells(path).front(), "3,1");
  EXPECT_EQ(Cells(path).back(), "0,2");
  // Without diagonals every step is orthogonal.
  ASSERT_TRUE(m.grid->FindPath(&path, m.sx, m.sy, m.gx, m.gy, false));
  ExpectSoundRoute(*m.grid, path, false);
  ExpectClean(*m.grid);
}

TEST(MotionGrid, FailedSearchesLeaveThePathAndACleanGrid) {
  Map m = FromText({"S.#.", "..#G", "###."});
  CPath path;
  path.AddPoint(1, 2, 3);
  EXPECT_FALSE(m.grid->FindPath(&path, m.sx, m.sy, m.gx, m.gy, true));
  EXPECT_EQ(path.GetCount(), 1);
  ExpectClean(*m.grid);
  EXPECT_FALSE(m.grid->FindPath(&path, -1, 5, m.sx, m.sy, true));  // start outside the grid
  EXPECT_FALSE(m.grid->FindPath(&path, m.sx, m.sy, 25, 5, true));  // goal in a forbidden cell
  EXPECT_FALSE(m.grid->FindPath(nullptr, m.sx, m.sy, m.sx, m.sy, true));
  EXPECT_EQ(path.GetCount(), 1);
  // Start and goal in one cell: the start and the goal.
  ASSERT_TRUE(m.grid->FindPath(&path, 1, 2, 8, 9, false));
  ASSERT_EQ(path.GetCount(), 2);
  EXPECT_EQ(path.GetPoint(0).x, 1);
  EXPECT_EQ(path.GetPoint(1).y, 9);
}

TEST(MotionGrid, RectanglesUseFloorDivision) {
  CGrid g(0, 0, 4, 2, 32, 32);  // more columns than rows
  g.AddRectangle(-5, -5, 10, 10);
  EXPECT_EQ(g.Cell(0, 0), CGrid::kForbidden);
  EXPECT_EQ(g.Cell(1, 0), CGrid::kFree);
  EXPECT_EQ(g.Cell(0, 1), CGrid::kFree);
  g.ClearAll();
  g.AddRectangle(-40, -40, -1, -1);  // wholly left of and above the grid
  g.AddRectangle(-40, 10, -1, 20);   // wholly left of it
  ExpectClean(g);
  for (int h = 0; h < 4; ++h)
    for (int v = 0; v < 2; ++v) EXPECT_EQ(g.Cell(h, v), CGrid::kFree) << h << "," << v;
  g.AddRectangle(100, 40, 33, 63);  // corners in any order
  EXPECT_EQ(g.Cell(1, 1), CGrid::kForbidden);
  EXPECT_EQ(g.Cell(3, 1), CGrid::kForbidden);
  EXPECT_EQ(g.Cell(1, 0), CGrid::kFree);
  g.ClearRectangle(64, 32, 64, 32);
  EXPECT_EQ(g.Cell(2, 1), CGrid::kFree);
  g.AddCell(0, 2);  // v equal to vcells: outside, nothing changes
  g.ClearCell(1, 2);
  EXPECT_EQ(g.Cell(1, 1), CGrid::kForbidden);
  EXPECT_EQ(g.Cell(0, 0), CGrid::kFree);
}

TEST(MotionGrid, PreciseInstancesForbidOnlyTheCellsTheirMaskMeets) {
  // A 20 x 20 L: the left column of 10-pixel cells and the bottom row are solid.
  std::vector<std::string> rows(20, std::string(20, '.'));
  for (int y = 0; y < 20; ++y) rows[y][0] = '#';
  rows[19] = std::string(20, '#');
  int sprite = AddMaskSprite(rows, true);
  CInstance inst(10, 10, 100001, -1, false);
  inst.SetSprite(sprite);
  CGrid g(0, 0, 4, 4, 10, 10);
  g.AddInstance(&inst, true);
  EXPECT_EQ(g.Cell(1, 1), CGrid::kForbidden);
  EXPECT_EQ(g.Cell(1, 2), CGrid::kForbidden);
  EXPECT_EQ(g.Cell(2, 2), CGrid::kForbidden);
  EXPECT_EQ(g.Cell(2, 1), CGrid::kFree);  // the mask's empty corner
  g.AddInstance(&inst, false);
  EXPECT_EQ(g.Cell(2, 1), CGrid::kForbidden);
  EXPECT_EQ(g.Cell(3, 3), CGrid::kFree);
  ClearMaskSprites();
}

TEST(MotionGrid, TheTableRefusesBadSizesAndReusesSlots) {
  testvalues::StartCapture(Builtin_SetErrorSink);
  struct Case {
    int hcells, vcells, w, h;
  } bad[] = {{0, 4, 8, 8}, {4, -1, 8, 8}, {4, 4, 0, 8}, {4, 4, 8, 0}, {70000, 70000, 1, 1}};
  for (const Case& c : bad) EXPECT_EQ(Motion_Grid_Create(0, 0, c.hcells, c.vcells, c.w, c.h), -1);
  EXPECT_EQ(testvalues::CapturedReports().size(), 5u);
  testvalues::StopCapture(Builtin_SetErrorSink);
  int a = Motion_Grid_Create(0, 0, 2, 2, 8, 8), b = Motion_Grid_Create(0, 0, 2, 2, 8, 8);
  EXPECT_EQ(b, a + 1);
  Motion_Grid_Destroy(a);
  EXPECT_EQ(Motion_Grid_Data(a), nullptr);
  EXPECT_EQ(Motion_Grid_Create(0, 0, 2, 2, 8, 8), a);
  Motion_Grid_AddCell(99, 0, 0);  // a missing grid does nothing
  CPath path;
  EXPECT_FALSE(Motion_Grid_Path(99, &path, 1, 1, 2, 2, false));
  Motion_Grid_DestroyAll();
}

}  // namespace
