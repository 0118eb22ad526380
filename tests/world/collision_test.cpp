// The collision tests of an instance: point, rectangle, ellipse, line and instance, at the edges
// of the bounding box, on marked instances and with precise masks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mask_sprites.h"
#include "world/instance.h"

namespace {

// An 8 x 8 ring: a one-pixel wall around a clear 6 x 6 hole.
const std::vector<std::string> kRing = {
    "########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "########",
};
// A 4 x 4 L: the left column and the bottom row.
const std::vector<std::string> kL = {"#...", "#...", "#...", "####"};
const std::vector<std::string> kDot = {"##", "##"};

class CollisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ring = AddMaskSprite(kRing, true);
    ringPlain = AddMaskSprite(kRing, false);
    l = AddMaskSprite(kL, true);
    dot = AddMaskSprite(kDot, false);
  }
  void TearDown() override { ClearMaskSprites(); }

  // An instance at (x, y) with a sprite (its box then spans x .. x + width - 1).
  CInstance* Make(float x, float y, int sprite) {
    made.emplace_back(new CInstance(x, y, 100001 + static_cast<int>(made.size()), -1, false));
    made.back()->SetSprite(sprite);
    return made.back().get();
  }

  int ring = -1, ringPlain = -1, l = -1, dot = -1;
  std::vector<std::unique_ptr<CInstance>> made;
};

TEST_F(CollisionTest, PointTestAtTheBoxEdges) {
  CInstance* a = Make(10, 20, ringPlain);  // box 10..17 x 20..27
  struct Case {
    float x, y;
    bool hit;
  } cases[] = {
      {10, 20, true}, {17.5f, 27.5f, true}, {18, 20, false}, {9.99f, 20, false}, {10, 28, false}, {10, 19.5f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(a->Collision_Point(c.x, c.y, false), c.hit) << c.x << "," << c.y;
  a->i_marked = 1;
  EXPECT_FALSE(a->Collision_Point(12, 22, false));
  CInstance* bare = Make(5, 5, -1);
  EXPECT_FALSE(bare->Collision_Point(5, 5, false));  // no sprite: no shape for a point
}

TEST_F(CollisionTest, PreciseTestsLookAtTheMask) {
  CInstance* a = Make(0, 0, ring);
  struct Case {
    const char* what;
    bool precise, imprecise;
    bool (*test)(CInstance*, bool);
  } cases[] = {
      {"point in the hole", false, true, [](CInstance* i, bool p) { return i->Collision_Point(3, 3, p); }},
      {"point on the wall", true, true, [](CInstance* i, bool p) { return i->Collision_Point(0, 4, p); }},
      {"rectangle in the hole", false, true,
       [](CInstance* i, bool p) { return i->Collision_Rectangle(2, 2, 5, 5, p); }},
      {"rectangle over the wall", true, true,
       [](CInstance* i, bool p) { return i->Collision_Rectangle(5, 5, 9, 6, p); }},
      {"ellipse in the hole", false, true, [](CInstance* i, bool p) { return i->Collision_Ellipse(2, 2, 5, 5, p); }},
      {"line through the hole", false, true,
       [](CInstance* i, bool p) { return i->Collision_Line(2, 2, 5, 5, p); }},
      {"line crossing the ring", true, true,
       [](CInstance* i, bool p) { return i->Collision_Line(-3, 3, 12, 4, p); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.test(a, true), c.precise) << c.what;
    EXPECT_EQ(c.test(a, false), c.imprecise) << c.what;
  }
}

TEST_F(CollisionTest, RectangleEllipseAndLineEdges) {
  CInstance* a = Make(10, 10, ringPlain);  // box 10..17 both ways
  EXPECT_TRUE(a->Collision_Rectangle(17.9f, 17.9f, 30, 30, false));
  EXPECT_FALSE(a->Collision_Rectangle(18, 0, 30, 30, false));
  EXPECT_TRUE(a->Collision_Rectangle(30, 30, 17, 17, false));  // corners in any order
  // Clipped to the box, a line along the top edge collides.
  EXPECT_TRUE(a->Collision_Line(0, 10, 37, 10, false));
  EXPECT_FALSE(a->Collision_Line(0, 0, 9, 30, false));    // passes left of the box
  EXPECT_FALSE(a->Collision_Line(0, 9, 30, 0, false));    // above it, over its columns
  EXPECT_TRUE(a->Collision_Line(0, 30, 30, 0, false));    // the diagonal crosses it
  // An ellipse whose corner region misses the box, and one touching it with its side.
  EXPECT_FALSE(a->Collision_Ellipse(0, 0, 11, 11, false));
  EXPECT_TRUE(a->Collision_Ellipse(0, 10, 11, 16, false));
  // A zero-wide ellipse and a one-wide one are the rectangle (no radius 0 to divide by).
  EXPECT_TRUE(a->Collision_Ellipse(12, 0, 12, 30, false));
  EXPECT_TRUE(a->Collision_Ellipse(12, 0, 13, 30, false));
  EXPECT_FALSE(a->Collision_Ellipse(5, 0, 6, 30, false));
  // One pixel wide, its centres beside the box: the corner test would divide by a radius of 0.
  EXPECT_TRUE(a->Collision_Ellipse(9, 0, 10, 12, false));
  // A shape meets the zero-size box of an instance without a sprite when no precision is asked.
  CInstance* bare = Make(50, 50, -1);
  EXPECT_TRUE(bare->Collision_Rectangle(40, 40, 60, 60, false));
  a->i_marked = 1;
  EXPECT_FALSE(a->Collision_Rectangle(0, 0, 100, 100, false));
  EXPECT_FALSE(a->Collision_Ellipse(0, 0, 100, 100, false));
  EXPECT_FALSE(a->Collision_Line(0, 0, 100, 100, false));
}

TEST_F(CollisionTest, InstancesMeetOnSharedPixelsNotOnTouchingEdges) {
  CInstance* a = Make(0, 0, ringPlain);  // 0..7
  CInstance* b = Make(7, 0, ringPlain);  // 7..14: shares column 7
  CInstance* c = Make(8, 0, ringPlain);  // 8..15: touches at right + 1
  EXPECT_TRUE(a->Collision_Instance(b, true));
  EXPECT_TRUE(b->Collision_Instance(a, true));
  EXPECT_FALSE(a->Collision_Instance(c, true));
  EXPECT_FALSE(a->Collision_Instance(a, true));
  b->i_marked = 1;
  EXPECT_FALSE(a->Collision_Instance(b, false));
  EXPECT_FALSE(b->Collision_Instance(a, false));
  CInstance* bare = Make(2, 2, -1);
  EXPECT_FALSE(a->Collision_Instance(bare, false));  // no sprite: nothing to collide with
}

TEST_F(CollisionTest, PreciseInstanceTestRunsWhenEitherSpriteIsPrecise) {
  CInstance* r = Make(0, 0, ring);
  CInstance* d = Make(3, 3, dot);  // inside the hole
  EXPECT_FALSE(r->Collision_Instance(d, true));
  EXPECT_FALSE(d->Collision_Instance(r, true));  // only the ring is precise
  EXPECT_TRUE(d->Collision_Instance(r, false));
  d->SetPosition(6, 3);  // over the right wall
  EXPECT_TRUE(d->Collision_Instance(r, true));
  // The L's clear corner does not meet a dot there.
  CInstance* lInst = Make(20, 20, l);
  CInstance* corner = Make(22, 20, dot);
  EXPECT_FALSE(corner->Collision_Instance(lInst, true));
  corner->SetPosition(22, 22);
  EXPECT_TRUE(corner->Collision_Instance(lInst, true));
}

TEST_F(CollisionTest, ScaledMasksAreMapped) {
  CInstance* r = Make(0, 0, ring);
  r->SetImageScaleX(2);
  r->SetImageScaleY(2);  // 16 x 16, the hole 2..13
  EXPECT_FALSE(r->Collision_Point(8, 8, true));
  EXPECT_TRUE(r->Collision_Point(15, 8, true));
  EXPECT_FALSE(r->Collision_Rectangle(3, 3, 12, 12, true));
  EXPECT_TRUE(r->Collision_Rectangle(3, 3, 14, 12, true));
}

}  // namespace
