// Grids: regions, disks, grid-to-grid operations, statistics and out-of-range cells.
#include <cmath>
#include <string>

#include "script/ds/ds_grid.h"
#include "script/ds/ds_values.h"
#include "ds_test_util.h"

using namespace dstest;

namespace {

// Checks grid operations over areas, which are either rectangles with inclusive corners or disks
// given by centre and radius. Region and Disk build these areas, and the tests pass them to the
// operations and statistics, then inspect single cells or sums. Other tests cover overlapping
// copies, console reports for bad indices, and resizing, including grids with a zero side that
// keep no column storage.
DS_GridArea Region(int x1, int y1, int x2, int y2) {
  DS_GridArea a{};
  a.x1 = x1;
  a.y1 = y1;
  a.x2 = x2;
  a.y2 = y2;
  return a;
}

DS_GridArea Disk(double x, double y, double r) {
  DS_GridArea a{};
  a.disk = true;
  a.xm = x;
  a.ym = y;
  a.r = r;
  return a;
}


TEST(DSGrid, RegionAndDiskCellSets) {
  CDS_Grid g(4, 4);
  RValue zero = R(0), one = R(1);
  // Cells are set to 1 on a grid of zeros, so the sum counts the cells reached. Region(5, 5, 2, 2)
  // has its corners reordered to 2..5 and clipped to 2..3, giving 4. Disk(1, 1, 1) takes the
  // centre and its four direct neighbours, giving 5, while radius 0 around (1.5, 1.5) meets no
  // cell.
  struct Case {
    DS_GridArea area;
    int cells;
  } cases[] = {
      {Region(5, 5, 2, 2), 4},  {Region(-3, 0, 0, 10), 4}, {Disk(1.0, 1.0, 0), 1},
      {Disk(1.5, 1.5, 0), 0},   {Disk(1, 1, 1), 5},        {Disk(-10, -10, 1), 0},
      {Disk(1e300, 0, 1e300), 16}, {Disk(NAN, 0, 1), 0},
  };
  for (const Case& c : cases) {
    g.Clear(&zero);
    g.AreaOperate(DS_OP_SET, c.area, &one);
    EXPECT_EQ(g.Sum(Region(0, 0, 3, 3)), c.cells);
  }
  g.Clear(&zero);
  g.AreaOperate(DS_OP_SET, Region(5, 5, 2, 2), &one);
  EXPECT_EQ(g.Cell(2, 2)->val, 1);
  EXPECT_EQ(g.Cell(3, 3)->val, 1);
  EXPECT_EQ(g.Cell(1, 2)->val, 0);
}

TEST(DSGrid, GridRegionShiftsWithinItself) {
  CDS_Grid g(4, 1);
  for (int x = 0; x < 3; ++x) {
    RValue v = R(x + 1);
    DS_StoreCopy(g.Cell(x, 0), &v);
  }
  // Source and target overlap: 1,2,3,0 must become 1,1,2,3. Copying in place from left to right
  // would spread the first 1 over the whole row.
  g.GridRegionOperate(DS_OP_SET, &g, 0, 0, 2, 0, 1, 0);
  EXPECT_EQ(g.Cell(0, 0)->val, 1);
  EXPECT_EQ(g.Cell(1, 0)->val, 1);
  EXPECT_EQ(g.Cell(2, 0)->val, 2);
  EXPECT_EQ(g.Cell(3, 0)->val, 3);
  // Clipping on both sides: a negative target moves the source start; cells past the end drop.
  CDS_Grid d(2, 1);
  // Source x 0 would land on -1 and is dropped, x 1 and 2 land on 0 and 1, and x 3 falls past the
  // width of 2.
  d.GridRegionOperate(DS_OP_ADD, &g, 0, 0, 3, 0, -1, 0);
  EXPECT_EQ(d.Cell(0, 0)->val, 1);
  EXPECT_EQ(d.Cell(1, 0)->val, 2);
}

TEST(DSGrid, MaxMinMeanAndValueSearch) {
  CDS_Grid g(3, 1);
  RValue cells[] = {R(3), T("a"), R(5)};
  for (int x = 0; x < 3; ++x) DS_StoreCopy(g.Cell(x, 0), &cells[x]);
  RValue out{};
  // With a real first, the text is skipped: maximum 5, minimum 3, mean (3 + 5) / 2 = 4.
  g.Max(Region(0, 0, 2, 0), &out);
  EXPECT_EQ(out.val, 5);
  g.Min(Region(0, 0, 2, 0), &out);
  EXPECT_EQ(out.val, 3);
  EXPECT_EQ(g.Mean(Region(0, 0, 2, 0)), 4);
  RValue texts[] = {T("a"), R(3), T("b")};
  for (int x = 0; x < 3; ++x) DS_StoreCopy(g.Cell(x, 0), &texts[x]);
  // With a text first, the real 3 is skipped and the texts are compared.
  g.Max(Region(0, 0, 2, 0), &out);
  EXPECT_STREQ(out.str, "b");
  g.Min(Region(0, 0, 2, 0), &out);
  EXPECT_STREQ(out.str, "a");
  RValue_Free(&out);
  // This area holds only the text "a", so there is no real to average and the mean is 0.
  EXPECT_EQ(g.Mean(Region(0, 0, 0, 0)), 0);
  int x = -1, y = -1;
  RValue three = R(3), absent = R(42);
  EXPECT_TRUE(g.ValueFind(Region(0, 0, 2, 0), &three, &x, &y));
  EXPECT_EQ(x, 1);
  EXPECT_FALSE(g.ValueFind(Region(0, 0, 2, 0), &absent, &x, &y));
}

TEST(DSGrid, OutOfRangeCellsAreReportedOnTheOutputConsole) {
  ConsoleLines().clear();
  Console_SetCaptureSink([](const char* text) { ConsoleLines().push_back(text); });
  CDS_Grid g(4, 4);
  RValue v = R(1);
  // The 3 is just the grid number shown in the message; x -1 is below the range, and x 4 in the
  // read is one past it.
  g.SetCell(DS_OP_SET, 3, -1, 0, &v);
  EXPECT_EQ(g.GetCell(3, 4, 0), nullptr);
  Console_SetCaptureSink(nullptr);
  // The captured pieces are joined first, so the search does not depend on how a message was split
  // between writes.
  std::string all;
  for (const std::string& s : ConsoleLines()) all += s;
  EXPECT_NE(all.find("Grid 3, index out of bounds writing [-1,0] - size is [4,4]\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Grid 3, index out of bounds reading [4,0] - size is [4,4]\n"), std::string::npos) << all;
}

TEST(DSGrid, ResizeKeepsOverlapAndRefusesHugeSizes) {
  CDS_Grid g(2, 2);
  RValue t = T("keep");
  DS_StoreCopy(g.Cell(1, 1), &t);
  EXPECT_TRUE(g.Resize(3, 3));
  EXPECT_STREQ(g.Cell(1, 1)->str, "keep");
  EXPECT_EQ(g.Cell(2, 2)->val, 0);
  // This asks for 2^40 cells; refusal must leave the 3 by 3 grid in place.
  EXPECT_FALSE(g.Resize(1 << 20, 1 << 20));
  EXPECT_EQ(g.Width(), 3);
  EXPECT_TRUE(g.Resize(1, 1));
  EXPECT_EQ(g.Cell(0, 0)->val, 0);
}

TEST(DSGrid, GridsWithoutCellsHoldNoColumns) {
  // A short text may ask for a grid 100 million wide and 0 high: it holds no columns at all.
  CDS_Grid g(2, 2);
  ASSERT_TRUE(g.ReadFromString("5902000000E1F50500000000"));
  EXPECT_EQ(g.Width(), 100000000);
  EXPECT_EQ(g.Height(), 0);
  EXPECT_EQ(g.m_pColumns, nullptr);
  EXPECT_EQ(Take(g.WriteToString()), "5902000000E1F50500000000");
  RValue one = R(1);
  // These calls must cope with a null column pointer although the width is 100 million.
  g.Clear(&one);
  g.Sort(0, 1);
  g.Shuffle();
  // Growing it back gives real 0 cells.
  ASSERT_TRUE(g.Resize(2, 3));
  EXPECT_EQ(g.Cell(1, 2)->val, 0);
  DS_StoreCopy(g.Cell(1, 2), &one);
  // A zero width drops the storage just as a zero height does.
  ASSERT_TRUE(g.Resize(0, 3));
  EXPECT_EQ(g.m_pColumns, nullptr);
  ASSERT_TRUE(g.Resize(1, 1));
  EXPECT_EQ(g.Cell(0, 0)->val, 0);
}

}  // namespace
