// 3-D primitives: chunking with the strip and fan restarts, colour bits, the shapes' vertex
// counts and normals, and the recorder's list expansions.
#include <cmath>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/graphics_core.h"
#include "graphics/graphics_recorder.h"
#include "graphics/primitives_3d.h"

namespace {

// What one submission to the sink delivered. The fixture installs Sink as the receiver, the 3-D
// calls under test submit their primitives to it, and the tests then read back the order, kinds
// and vertices of the chunks.
struct Chunk {
  int32_t kind;
  std::vector<VertexPNCT> vertices;
};
// A function-local static, because the sink is a plain function without a context argument. It
// outlives each test, so SetUp empties it, and a test that draws several shapes must clear it in
// between.
std::vector<Chunk>& Chunks() {
  static std::vector<Chunk> chunks;
  return chunks;
}
// Copies the n vertices, so a test can still read them after the submitting call has returned.
void Sink(int32_t kind, int32_t n, const VertexPNCT* v) { Chunks().push_back({kind, std::vector<VertexPNCT>(v, v + n)}); }

class Primitives3DTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    Chunks().clear();
    GR_3D_SetChunkSink(Sink);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1.0f);
  }
  // Takes the sink out before the base fixture is torn down, so later drawing no longer lands in
  // this file's list.
  void TearDown() override {
    GR_3D_SetChunkSink(nullptr);
    RecordingFixture::TearDown();
  }
  static std::vector<size_t> Sizes() {
    std::vector<size_t> s;
    for (const Chunk& c : Chunks()) s.push_back(c.vertices.size());
    return s;
  }
};

// A triangle list splits at 999, the largest multiple of 3 within 1000, so no triangle straddles
// two chunks. Connected kinds fill 1000 and then repeat what the next primitive needs: a line
// strip its last vertex (999), a triangle strip its last two (998, 999), a fan its hub and last
// vertex (0, 999). Exactly 1000 points give one chunk and no empty second one.
TEST_F(Primitives3DTest, LongPrimitivesAreSplitIntoChunksThatContinueTheShape) {
  struct Case {
    int32_t kind;
    int n;
    std::vector<size_t> sizes;
    std::vector<float> secondChunkX;  // the x (= vertex number) of the second chunk's first vertices
  };
  const Case cases[] = {
      {4, 2500, {999, 999, 502}, {999, 1000}},
      {3, 1001, {1000, 2}, {999, 1000}},
      {5, 1001, {1000, 3}, {998, 999, 1000}},
      {6, 1001, {1000, 3}, {0, 999, 1000}},
      {1, 1000, {1000}, {}},
  };
  for (const Case& c : cases) {
    Chunks().clear();
    GR_3D_Primitive_Begin(c.kind, -1);
    for (int i = 0; i < c.n; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
    GR_3D_Primitive_End();
    EXPECT_EQ(Sizes(), c.sizes) << "kind " << c.kind;
    // The size check above does not stop the test when it fails, so the loop itself guards against
    // a second chunk that never came.
    for (size_t k = 0; k < c.secondChunkX.size() && Chunks().size() > 1; ++k)
      EXPECT_EQ(Chunks()[1].vertices[k].x, c.secondChunkX[k]) << "kind " << c.kind << " vertex " << k;
  }
}

// 2500 vertices are more than two full chunks of 1000, so an unknown kind that kept storing
// vertices would run past a single chunk.
TEST_F(Primitives3DTest, AKindOutsideOneToSixSubmitsNothingAndNeverOverrunsTheStaging) {
  GR_3D_Primitive_Begin(7, -1);
  for (int i = 0; i < 2500; ++i) GR_3D_Vertex(0, 0, 0);
  GR_3D_Primitive_End();
  EXPECT_TRUE(Chunks().empty());
}

// Colours go in with red in the low byte and come out as ARGB. Black given explicitly becomes
// 0xFF010000, and red 0xFE becomes 0xFF with alpha 0.5 as 0x80; the pure blue draw colour ends in
// 0xFE instead of 0xFF.
TEST_F(Primitives3DTest, ExplicitColoursSetRedsLowBitAndTheDrawColourClearsBluesLowBit) {
  GR_Draw_SetColour(0xFF0000);  // pure blue
  GR_3D_Primitive_Begin(1, -1);
  GR_3D_Vertex_Colour(0, 0, 0, 0x000000, 1.0f);
  GR_3D_Vertex_Colour(0, 0, 0, 0x0000FE, 0.5f);
  GR_3D_Vertex(0, 0, 0);
  GR_3D_Primitive_End();
  ASSERT_EQ(Sizes(), std::vector<size_t>{3});
  EXPECT_EQ(Chunks()[0].vertices[0].colour, 0xFF010000u);
  EXPECT_EQ(Chunks()[0].vertices[1].colour, 0x80FF0000u);
  EXPECT_EQ(Chunks()[0].vertices[2].colour, 0xFF0000FEu);
  // Alpha outside 0 to 1 is clamped rather than wrapped into the top byte.
  EXPECT_EQ(GR_3D_PackColour(0x123456, 2.0f) >> 24, 255u);
  EXPECT_EQ(GR_3D_PackColour(0x123456, -1.0f) >> 24, 0u);
}

// With s steps after clamping to 3 to 128, a cap has s + 2 vertices (hub and closed ring) and a
// side 2(s + 1): 5 and 8 for 3 steps, 258 for 128. An ellipsoid has half as many bands as steps,
// rounded up, so 5 steps give three bands of 12.
TEST_F(Primitives3DTest, ShapesEmitTheirPrimitivesWithClampedSteps) {
  struct Case {
    const char* name;
    void (*draw)();
    std::vector<size_t> sizes;
  };
  const Case cases[] = {
      {"block", [] { GR_3D_DrawBlock(0, 0, 0, 1, 1, 1, -1, 1, 1); }, {36}},
      {"closed cylinder, steps 1 -> 3", [] { GR_3D_DrawCylinder(0, 0, 0, 2, 2, 2, -1, 1, 1, true, 1); }, {5, 8, 5}},
      {"open cylinder, steps 500 -> 128", [] { GR_3D_DrawCylinder(0, 0, 0, 2, 2, 2, -1, 1, 1, false, 500); }, {258}},
      {"closed cone", [] { GR_3D_DrawCone(0, 0, 0, 2, 2, 2, -1, 1, 1, true, 4); }, {10, 6}},
      {"ellipsoid steps 3", [] { GR_3D_DrawEllipsoid(0, 0, 0, 2, 2, 2, -1, 1, 1, 3); }, {8, 8}},
      {"ellipsoid steps 4", [] { GR_3D_DrawEllipsoid(0, 0, 0, 2, 2, 2, -1, 1, 1, 4); }, {10, 10}},
      {"ellipsoid steps 5", [] { GR_3D_DrawEllipsoid(0, 0, 0, 2, 2, 2, -1, 1, 1, 5); }, {12, 12, 12}},
      {"wall", [] { GR_3D_DrawWall(0, 0, 0, 3, 4, 1, -1, 1, 1); }, {4}},
      {"wall of zero length", [] { GR_3D_DrawWall(1, 1, 0, 1, 1, 5, -1, 1, 1); }, {}},
      {"floor", [] { GR_3D_DrawFloor(0, 0, 0, 1, 1, 0, -1, 1, 1); }, {4}},
  };
  for (const Case& c : cases) {
    Chunks().clear();
    c.draw();
    EXPECT_EQ(Sizes(), c.sizes) << c.name;
  }
}

TEST_F(Primitives3DTest, ShapeNormalsAndTheClosedCylindersLastCapRunsBackwards) {
  GR_3D_DrawBlock(0, 0, 0, 1, 1, 1, -1, 2, 3);
  ASSERT_EQ(Sizes(), std::vector<size_t>{36});
  const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
  // Each face takes six vertices, so face f starts at vertex 6f; face 3, facing +x, starts at 18.
  for (int f = 0; f < 6; ++f) {
    const VertexPNCT& v = Chunks()[0].vertices[static_cast<size_t>(f * 6)];
    EXPECT_EQ(v.nx, normals[f][0]) << f;
    EXPECT_EQ(v.ny, normals[f][1]) << f;
    EXPECT_EQ(v.nz, normals[f][2]) << f;
  }
  EXPECT_EQ(Chunks()[0].vertices[2].u, 2.0f);
  EXPECT_EQ(Chunks()[0].vertices[2].v, 3.0f);

  Chunks().clear();
  GR_3D_DrawWall(0, 0, 0, 3, 4, 1, -1, 1, 1);
  ASSERT_EQ(Chunks().size(), 1u);
  // The wall runs along (3, 4), of length 5, so its unit normal is (4/5, -3/5).
  EXPECT_FLOAT_EQ(Chunks()[0].vertices[0].nx, 0.8f);
  EXPECT_FLOAT_EQ(Chunks()[0].vertices[0].ny, -0.6f);

  Chunks().clear();
  GR_3D_DrawCylinder(-1, -1, 0, 1, 1, 5, -1, 1, 1, true, 4);
  ASSERT_EQ(Chunks().size(), 3u);
  EXPECT_EQ(Chunks()[0].vertices[0].z, 5.0f);  // the z2 cap comes first
  EXPECT_EQ(Chunks()[0].vertices[0].nz, 1.0f);
  const std::vector<VertexPNCT>& cap = Chunks()[2].vertices;
  EXPECT_EQ(cap[0].z, 0.0f);
  EXPECT_EQ(cap[0].nz, -1.0f);
  // Ring from step 4 down to 0: the second vertex is at angle 2*pi, the third at 3*pi/2.
  EXPECT_NEAR(cap[1].x, 1.0f, 1e-5);
  EXPECT_NEAR(cap[2].y, -1.0f, 1e-5);
}

// Every second strip triangle is reversed to keep the winding: vertices 1, 2, 3 are stored as 3,
// 2, 1. Too few vertices for one primitive leave the list empty, and an unknown kind such as 9
// lands with the points.
TEST(GraphicsRecorderTest, StripsFansAndLineStripsBecomeLists) {
  std::vector<VertexPNCT> p(5);
  for (int i = 0; i < 5; ++i) p[static_cast<size_t>(i)].x = static_cast<float>(i);
  auto xs = [](const RecorderList& l) {
    std::vector<float> out;
    for (int32_t i = 0; i < l.count; ++i) out.push_back(l.data[i].x);
    return out;
  };
  struct Case {
    int32_t kind;
    int32_t n;
    // Index into the recorder's lists: 0 holds triangles, 1 lines, 2 points.
    int list;
    std::vector<float> want;
  };
  const Case cases[] = {
      {5, 5, 0, {0, 1, 2, 3, 2, 1, 2, 3, 4}},
      {6, 4, 0, {0, 1, 2, 0, 2, 3}},
      {3, 3, 1, {0, 1, 1, 2}},
      {2, 4, 1, {0, 1, 2, 3}},
      {1, 2, 2, {0, 1}},
      {9, 2, 2, {0, 1}},
      {3, 1, 1, {}},
      {5, 2, 0, {}},
      {6, 2, 0, {}},
  };
  for (const Case& c : cases) {
    GraphicsRecorder r;
    r.Record(c.kind, c.n, p.data(), nullptr);
    EXPECT_EQ(xs(r.lists[c.list]), c.want) << "kind " << c.kind << " n " << c.n;
  }
}

// A request of 5 on top of 2 needs 7, so the capacity doubles from 2 through 4 to 8. A request of
// -1 trims the capacity to the count, and 0 leaves the count alone.
TEST(GraphicsRecorderTest, GrowStartsAtTheFirstRequestAndDoubles) {
  VertexPNCT* data = nullptr;
  int32_t capacity = 0, count = 0;
  data = GraphicsRecorder::Grow(data, &capacity, &count, 1);
  EXPECT_EQ(capacity, 1);
  data = GraphicsRecorder::Grow(data, &capacity, &count, 1);
  EXPECT_EQ(capacity, 2);
  data = GraphicsRecorder::Grow(data, &capacity, &count, 5);
  EXPECT_EQ(capacity, 8);
  EXPECT_EQ(count, 7);
  data = GraphicsRecorder::Grow(data, &capacity, &count, -1);
  EXPECT_EQ(capacity, 7);
  data = GraphicsRecorder::Grow(data, &capacity, &count, 0);
  EXPECT_EQ(count, 7);
  std::free(data);
}

TEST(GraphicsRecorderTest, RecolouringChangesOnlyTheVerticesThatTookTheDrawColour) {
  std::vector<VertexPNCT> p(3);
  for (auto& v : p) v.colour = 0xFFFFFFFEu;
  const uint8_t took[3] = {1, 0, 1};
  GraphicsRecorder r;
  r.colourKey = 0xFFFFFFFEu;
  // The flags mark vertices 0 and 2 as having taken the draw colour, though all three hold the
  // same value.
  r.Record(4, 3, p.data(), took);
  r.ReplaceColour(0xFF00FF01u);
  EXPECT_EQ(r.lists[0].data[0].colour, 0xFF00FF00u);
  EXPECT_EQ(r.lists[0].data[1].colour, 0xFFFFFFFEu);  // an explicit colour equal to the old one stays
  EXPECT_EQ(r.lists[0].data[2].colour, 0xFF00FF00u);
  EXPECT_EQ(r.colourKey, 0xFF00FF00u);
  // With a key that matches no stored colour, even the flagged vertices keep theirs.
  r.colourKey = 1;
  r.ReplaceColour(0xFF0000FFu);
  EXPECT_EQ(r.lists[0].data[0].colour, 0xFF00FF00u);
}

}  // namespace
