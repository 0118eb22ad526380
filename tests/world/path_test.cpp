// Paths: lengths and positions, smooth points per precision, transforms, reverse and append;
// the path table and its PATH reader (damaged records refused); an instance following a path
// with each end action in both directions, rotated and scaled.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "script/builtin_args.h"
#include "support/captured_messages.h"
#include "support/chunk_image.h"
#include "world/instance.h"
#include "world/path.h"

namespace {

// The defaults build an open path of kind 0, whose legs are straight; kind 1 gives the smooth
// curve. Points are added in list order, so index i of the list is index i of the path.
CPath Make(const std::vector<PathPoint>& points, int kind = 0, bool closed = false, int precision = 4) {
  CPath p;
  p.SetKind(kind);
  p.SetClosed(closed);
  p.SetPrecision(precision);
  for (const PathPoint& q : points) p.AddPoint(q.x, q.y, q.speed);
  return p;
}

// Two legs of 100 pixels at a right angle, 200 in all, inside a box whose middle is (50, 50). Many
// expected numbers below rest on these figures.
const std::vector<PathPoint> kCorner = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}};

TEST(Path, StraightLengthsAndPositions) {
  CPath open = Make(kCorner);
  EXPECT_FLOAT_EQ(open.GetLength(), 200);
  // A position is a fraction of the length: 0.75 of 200 is 150 pixels, the whole first leg and 50
  // of the second.
  PathPoint p = open.GetPosition(0.75f);
  EXPECT_FLOAT_EQ(p.x, 100);
  EXPECT_FLOAT_EQ(p.y, 50);
  // Positions outside 0 to 1 are held at the ends: the first point for -1, the last for 2.
  EXPECT_FLOAT_EQ(open.GetPosition(-1).x, 0);
  EXPECT_FLOAT_EQ(open.GetPosition(2).y, 100);
  CPath closed = Make(kCorner, 0, true);
  // Closing repeats the first point as a fourth computed one, which adds the diagonal sqrt(100 *
  // 100 + 100 * 100), about 141.4.
  EXPECT_EQ(closed.GetComputedCount(), 4);
  EXPECT_NEAR(closed.GetLength(), 200 + std::sqrt(20000.0), 1e-3);
  // A point added to a closed path goes before the closing segment.
  closed.AddPoint(0, 100, 50);
  EXPECT_EQ(closed.GetComputedCount(), 5);
  EXPECT_FLOAT_EQ(closed.GetLength(), 400);
  // 0.625 of 400 is 250 pixels, two sides and half of the third, so the speed lies midway between
  // 100 and 50.
  EXPECT_FLOAT_EQ(closed.GetPosition(0.625f).speed, 75);  // halfway from (100, 100) to (0, 100)
  // A single point has length 0, so there is nothing to interpolate along; the point itself comes
  // back.
  CPath one = Make({{7, 8, 30}});
  EXPECT_FLOAT_EQ(one.GetPosition(0.5f).x, 7);
  PathPoint none = CPath().GetPosition(0.5f);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.speed, 100);
}

TEST(Path, SmoothPointsPerPrecision) {
  // The single corner gives one curve, and each further level halves its pieces: 2 to the power of
  // the precision, plus 1. Precision 3 gives 8 + 1 = 9.
  struct Case {
    int precision;
    int computed;
  } cases[] = {{0, 2}, {1, 3}, {2, 5}, {3, 9}};
  for (const Case& c : cases) {
    CPath p = Make(kCorner, 1, false, c.precision);
    EXPECT_EQ(p.GetComputedCount(), c.computed) << "precision " << c.precision;
  }
  // Legs of 4 pixels or less end the subdivision: at most a bounded number of points however
  // deep the precision.
  CPath deep = Make(kCorner, 1, false, 8);
  // Without the limit on short legs precision 8 would give 256 + 1 = 257 points. The lower bound
  // shows that it still goes deeper than precision 3.
  EXPECT_LT(deep.GetComputedCount(), 40);
  EXPECT_GT(deep.GetComputedCount(), 9);
  CPath tiny = Make({{0, 0, 100}, {4, 0, 100}, {4, 4, 100}}, 1, false, 8);
  EXPECT_EQ(tiny.GetComputedCount(), 3);  // the ends and the curve's midpoint
  // The curve runs between the midpoints of the legs, (2, 0) and (4, 2), with the corner (4, 0) as
  // its control point: x = (2 + 2 * 4 + 4) / 4 = 3.5 and y = (0 + 0 + 2) / 4 = 0.5.
  EXPECT_FLOAT_EQ(tiny.GetComputed(1).x, 3.5f);
  EXPECT_FLOAT_EQ(tiny.GetComputed(1).y, 0.5f);
  // Two points have no corner to round, so the smooth kind gives the plain line.
  CPath two = Make({{0, 0, 100}, {10, 0, 100}}, 1, false);
  EXPECT_FLOAT_EQ(two.GetLength(), 10);
  // A closed smooth path without subdivision runs through the midpoints of its sides.
  CPath square = Make({{0, 0, 100}, {10, 0, 100}, {10, 10, 100}, {0, 10, 100}}, 1, true, 0);
  // Four midpoints and the first one again. Neighbours lie 5 across and 5 down from each other,
  // sqrt(50) apart.
  EXPECT_EQ(square.GetComputedCount(), 5);
  EXPECT_NEAR(square.GetLength(), 4 * std::sqrt(50.0), 1e-4);
}

TEST(Path, SettingsAreClampedAndPointsChecked) {
  CPath p = Make(kCorner);
  // The setter does not take an unknown kind, unlike the PATH reader below, which stores 7 as it
  // stands.
  p.SetKind(5);
  EXPECT_EQ(p.GetKind(), 0);
  p.SetPrecision(12);
  EXPECT_EQ(p.GetPrecision(), 8);
  p.SetPrecision(-3);
  EXPECT_EQ(p.GetPrecision(), 0);
  // An insert may name an index up to the count, a change or delete only an existing point. Calls
  // outside that range do nothing.
  p.InsertPoint(4, 1, 1, 1);  // beyond count
  p.ChangePoint(3, 1, 1, 1);
  p.DeletePoint(-1);
  EXPECT_EQ(p.GetCount(), 3);
  PathPoint outside = p.GetPoint(3);
  EXPECT_EQ(outside.x, 0);
  EXPECT_EQ(outside.speed, 1);
  // Index 3 equals the count, so this appends. With the first point gone, (100, 0), (100, 100) and
  // (0, 100) remain: again two legs of 100.
  p.InsertPoint(3, 0, 100, 100);
  p.DeletePoint(0);
  EXPECT_EQ(p.GetPoint(0).x, 100);
  EXPECT_FLOAT_EQ(p.GetLength(), 200);
}

TEST(Path, TransformsAboutTheCentre) {
  // The centre is the middle of the path's extents, (50, 50), not the mean of its points.
  // Rescaling (0, 0) by 2 and 0.5 gives 50 - 100 = -50 and 50 - 25 = 25; a turn of 90 is
  // anticlockwise on screen. Shift and reverse need no centre.
  struct Case {
    const char* what;
    void (*apply)(CPath*);
    std::vector<PathPoint> want;
  } cases[] = {
      {"mirror", [](CPath* p) { p->Mirror(); }, {{100, 0, 100}, {0, 0, 100}, {0, 100, 100}}},
      {"flip", [](CPath* p) { p->Flip(); }, {{0, 100, 100}, {100, 100, 100}, {100, 0, 100}}},
      {"rotate 90", [](CPath* p) { p->Rotate(90); }, {{0, 100, 100}, {0, 0, 100}, {100, 0, 100}}},
      {"rescale", [](CPath* p) { p->Rescale(2, 0.5f); }, {{-50, 25, 100}, {150, 25, 100}, {150, 75, 100}}},
      {"shift", [](CPath* p) { p->Shift(5, -5); }, {{5, -5, 100}, {105, -5, 100}, {105, 95, 100}}},
      {"reverse", [](CPath* p) { p->Reverse(); }, {{100, 100, 100}, {100, 0, 100}, {0, 0, 100}}},
  };
  for (const Case& c : cases) {
    CPath p = Make(kCorner);
    c.apply(&p);
    ASSERT_EQ(p.GetCount(), 3) << c.what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(p.GetPoint(i).x, c.want[i].x, 1e-3) << c.what << " point " << i;
      EXPECT_NEAR(p.GetPoint(i).y, c.want[i].y, 1e-3) << c.what << " point " << i;
    }
    // GetPoint reads the stored points, GetPosition the computed ones; a transform that left the
    // computed ones stale would pass the loop above and fail here.
    EXPECT_NEAR(p.GetPosition(0).x, c.want[0].x, 1e-3) << c.what << ": computed again";
  }
}

TEST(Path, AppendCopiesPointsAndAssignCopiesEverything) {
  CPath a = Make(kCorner);
  CPath b = Make({{100, 200, 50}}, 1, true, 2);
  // Only the point of b comes over: a stays open and straight, and the new leg from (100, 100) to
  // (100, 200) adds 100.
  a.Append(&b);
  EXPECT_EQ(a.GetCount(), 4);
  EXPECT_FLOAT_EQ(a.GetLength(), 300);
  a.Append(&a);  // itself: doubled, not looping
  EXPECT_EQ(a.GetCount(), 8);
  a.Append(nullptr);
  CPath empty;
  a.Append(&empty);
  EXPECT_EQ(a.GetCount(), 8);
  a.Assign(b);
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(a.GetKind(), 1);
  EXPECT_EQ(a.GetPrecision(), 2);
  EXPECT_TRUE(a.GetClosed());
}

struct RecordSpec {
  const char* name;
  uint32_t kind, closed, precision;
  std::vector<PathPoint> points;
  uint32_t declaredCount = UINT32_MAX;  // the point count word, when not the real count
};

// Writes the names first, then the count word, the list of record offsets and the records. The
// returned chunk begins at the count word.
GameChunk WritePaths(ChunkImage& img, const std::vector<RecordSpec>& specs, bool withEmptySlot) {
  std::vector<uint32_t> names;
  for (const RecordSpec& s : specs) names.push_back(img.Text(s.name));
  uint32_t begin = img.U32(static_cast<uint32_t>(specs.size() + (withEmptySlot ? 1 : 0)));
  uint32_t list = img.Here();
  // The entries start as 0 because a record's offset is known only when it is written; the loop
  // below patches them. The extra slot keeps its 0 and so stands for no path.
  for (size_t i = 0; i < specs.size() + (withEmptySlot ? 1 : 0); ++i) img.U32(0);
  for (size_t i = 0; i < specs.size(); ++i) {
    const RecordSpec& s = specs[i];
    img.Patch(list + 4 * static_cast<uint32_t>(i), img.Here());
    img.U32(names[i]);
    img.U32(s.kind);
    img.U32(s.closed);
    img.U32(s.precision);
    img.U32(s.declaredCount != UINT32_MAX ? s.declaredCount : static_cast<uint32_t>(s.points.size()));
    for (const PathPoint& p : s.points) {
      img.F32(p.x);
      img.F32(p.y);
      img.F32(p.speed);
    }
  }
  return img.Chunk(begin, "PATH");
}

// The path table and the error sink outlive a single test, so both are set up and put back around
// each one.
class PathTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Path_Init();
    testvalues::StartCapture(Builtin_SetErrorSink);
  }
  void TearDown() override {
    testvalues::StopCapture(Builtin_SetErrorSink);
    Path_Clear();
  }
};

TEST_F(PathTableTest, LoadAddAssignFindAndDelete) {
  ChunkImage img;
  GameChunk chunk = WritePaths(img,
                               {{"pth_a", 0, 0, 4, kCorner},
                                {"pth_b", 7, 1, 100, {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}}},
                                {"pth_c", 1, 0, 2, {}}},
                               false);
  ASSERT_TRUE(Path_Load(chunk)) << GameFile_LastError();
  EXPECT_EQ(Path_Count(), 3);
  EXPECT_FLOAT_EQ(Path_Data(0)->GetLength(), 200);
  EXPECT_EQ(Path_Data(1)->GetKind(), 7);  // stored as it stands, straight all the same
  EXPECT_EQ(Path_Data(1)->GetComputedCount(), 4);
  EXPECT_EQ(Path_Data(1)->GetPrecision(), 8);  // clamped on load
  // A new path goes after the three loaded ones, and its index forms its name.
  EXPECT_EQ(Path_Add(), 3);
  EXPECT_STREQ(Path_Name(3), "__newpath3");
  EXPECT_FALSE(Path_Assign(1, 1));
  ASSERT_EQ(testvalues::CapturedReports().size(), 1u);
  EXPECT_EQ(testvalues::CapturedReports()[0], "ERROR: Can not assign a path to itself!");
  // Deleting empties the slot without moving the others: pth_b is still index 1, and a second
  // delete finds nothing.
  EXPECT_TRUE(Path_Delete(0));
  EXPECT_FALSE(Path_Delete(0));
  EXPECT_STREQ(Path_Name(0), "<undefined>");
  EXPECT_EQ(Path_Find("pth_a"), -1);
  EXPECT_EQ(Path_Find("PTH_B"), -1);
  EXPECT_EQ(Path_Find("pth_b"), 1);
  EXPECT_TRUE(Path_Assign(0, 1));  // onto the deleted slot
  EXPECT_EQ(Path_Data(0)->GetCount(), 3);
  // The copy is appended after indexes 0 to 3. A missing source gives -1, and assigning to an
  // index outside the table fails.
  EXPECT_EQ(Path_Duplicate(1), 4);
  EXPECT_EQ(Path_Duplicate(9), -1);
  EXPECT_FALSE(Path_Assign(99, 1));
}

TEST_F(PathTableTest, DamagedRecordsEndTheLoadNamingTheChunk) {
  // kCorner has 3 points, so a count of 4 reads past the record. 0x40000000 points of 12 bytes are
  // 3 * 2^32 bytes, which is 0 in 32 bits and would slip through a check made in that width.
  struct Case {
    const char* what;
    RecordSpec spec;
  } cases[] = {
      {"point count beyond the chunk", {"p", 0, 0, 4, kCorner, 4}},
      {"a count that would wrap", {"p", 0, 0, 4, kCorner, 0x40000000u}},
  };
  for (const Case& c : cases) {
    GameFile_ClearError();
    ChunkImage img;
    GameChunk chunk = WritePaths(img, {c.spec}, false);
    EXPECT_FALSE(Path_Load(chunk)) << c.what;
    EXPECT_NE(std::string(GameFile_LastError()).find("PATH"), std::string::npos) << c.what;
  }
  GameFile_ClearError();
  ChunkImage img;
  GameChunk chunk = WritePaths(img, {{"p", 0, 0, 4, kCorner}}, true);
  ASSERT_TRUE(Path_Load(chunk));
  EXPECT_FALSE(Path_Exists(1));  // offset 0: an empty slot
  // A record offset beyond the chunk.
  img.Patch(chunk.offset + 4, static_cast<uint32_t>(img.bytes.size()) - 8);
  EXPECT_FALSE(Path_Load(img.Chunk(chunk.offset, "PATH")));
  GameFile_ClearError();
}

// ---- following a path ----

class FollowTest : public PathTableTest {
 protected:
  // A level line of 100 pixels at point speed 100, so a step of 30 moves the position by 0.3. A
  // closing leg would double the length and change each result below.
  void SetUp() override {
    PathTableTest::SetUp();
    line = Path_Add();
    Path_Data(line)->SetClosed(false);
    Path_Data(line)->AddPoint(0, 0, 100);
    Path_Data(line)->AddPoint(100, 0, 100);
  }
  int line = -1;
};

TEST_F(FollowTest, EachEndActionInBothDirections) {
  // Four steps of 30 make 120, 20 past the end. End 0 stops at the end, 1 starts over at 20, 2
  // carries on from there to 120, and 3 turns back to 80 with the speed negated. The unknown 7
  // stops at position 1 in both directions. An index of 0 here means still on the path.
  struct Case {
    float speed;
    int end;
    float x;  // after the fourth step, the first to pass an end
    int index;
    float position, pathSpeed;
  } cases[] = {
      {30, 0, 100, -1, 1, 30},   {30, 1, 20, 0, 0.2f, 30},   {30, 2, 120, 0, 0.2f, 30},
      {30, 3, 80, 0, 0.8f, -30}, {30, 7, 100, -1, 1, 30},    {-30, 0, 0, -1, 0, -30},
      {-30, 1, 80, 0, 0.8f, -30}, {-30, 2, -20, 0, 0.8f, -30}, {-30, 3, 20, 0, 0.2f, 30},
      {-30, 7, 100, -1, 1, -30},
  };
  for (const Case& c : cases) {
    CInstance inst(50, 50, 100001, -1, false);
    inst.StartPath(line, c.speed, 1, 0, false, c.end);
    // An absolute start ignores the instance's own (50, 50); a negative speed begins at the last
    // point.
    EXPECT_FLOAT_EQ(inst.i_x, c.speed > 0 ? 0 : 100);
    bool ended[4];
    for (bool& e : ended) e = inst.AdvancePath();
    std::string label = "speed " + std::to_string(c.speed) + " end " + std::to_string(c.end);
    EXPECT_FALSE(ended[2]) << label;
    EXPECT_TRUE(ended[3]) << label;
    EXPECT_NEAR(inst.i_x, c.x, 1e-3) << label;
    EXPECT_EQ(inst.i_pathindex, c.index == 0 ? line : -1) << label;
    EXPECT_NEAR(inst.i_pathposition, c.position, 1e-5) << label;
    EXPECT_FLOAT_EQ(inst.i_pathspeed, c.pathSpeed) << label;
    EXPECT_EQ(inst.i_speed, 0) << label;
  }
}

TEST_F(FollowTest, OrientationScaleAndPointSpeeds) {
  CInstance inst(50, 200, 100001, -1, false);
  inst.StartPath(line, 30, 1, 90, true, 0);
  inst.AdvancePath();
  EXPECT_NEAR(inst.i_x, 50, 1e-4);
  // Turned by 90 the line points up the screen from the instance, so 30 pixels take y from 200 to
  // 170.
  EXPECT_NEAR(inst.i_y, 170, 1e-4);
  EXPECT_FLOAT_EQ(inst.i_direction, 90);  // shows the direction of travel
  EXPECT_EQ(inst.i_speed, 0);
  inst.StartPath(line, 30, 2, 0, true, 0);
  inst.AdvancePath();
  EXPECT_NEAR(inst.i_x, 80, 1e-4);  // the same pixels per step at twice the size
  // At scale 2 the path is 200 pixels long, and 30 / 200 = 0.15.
  EXPECT_NEAR(inst.i_pathposition, 0.15f, 1e-6);
  Path_Data(line)->ChangePoint(0, 0, 0, 50);
  inst.StartPath(line, 30, 1, 0, false, 0);
  inst.AdvancePath();
  EXPECT_NEAR(inst.i_x, 15, 1e-4);  // the point's speed of 50 halves the step
}

TEST_F(FollowTest, AScaleNotAboveZeroOrAnEmptyPathIsRefused) {
  CInstance inst(50, 50, 100001, -1, false);
  for (float scale : {0.0f, -1.0f}) {
    inst.StartPath(line, 30, scale, 0, true, 0);
    EXPECT_EQ(inst.i_pathindex, -1) << scale;
  }
  inst.StartPath(line, 30, 1, 0, true, 1);
  // The step is divided by the scaled length, so a scale of 0 must be caught here as well as at
  // the start, or the position would stop being a number.
  inst.i_pathscale = 0;  // set by the game while walking
  EXPECT_FALSE(inst.AdvancePath());
  EXPECT_FLOAT_EQ(inst.i_x, 50);
  EXPECT_FALSE(std::isnan(inst.i_pathposition));
  int empty = Path_Add();
  // A refused start leaves the instance on no path, although it was started on line before.
  inst.StartPath(empty, 30, 1, 0, true, 0);
  EXPECT_EQ(inst.i_pathindex, -1);
  inst.StartPath(99, 30, 1, 0, true, 0);
  EXPECT_EQ(inst.i_pathindex, -1);
  inst.StartPath(line, -30, 1, 0, false, 0);  // an absolute start backwards: the last point
  EXPECT_FLOAT_EQ(inst.i_x, 100);
  EXPECT_FLOAT_EQ(inst.i_pathposition, 1);
  inst.AdvancePath();
  EXPECT_NEAR(inst.i_x, 70, 1e-4);  // on the path itself, not moved by its length
  // Relative and backwards: the path's first point stands on the instance and the walk starts
  // from its last point, the path's length away.
  inst.SetPosition(500, 0);
  inst.StartPath(line, -30, 1, 0, true, 0);
  EXPECT_FLOAT_EQ(inst.i_x, 500);
  EXPECT_FLOAT_EQ(inst.i_pathxstart, 500);
  // The position falls from 1 to 0.7, and 70 pixels from the start at 500 is 570, so the first
  // step jumps.
  inst.AdvancePath();
  EXPECT_NEAR(inst.i_x, 570, 1e-4);
}

}  // namespace
