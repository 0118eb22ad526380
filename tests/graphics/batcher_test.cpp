// The vertex batcher over the recording device: what joins a batch, what splits it, how pool
// buffers are sized and when they are handed out again.
#include "gfx_fixture.h"

namespace {

using BatcherTest = RecordingFixture;

void Quad(GR_D3D_Texture* t, int primitive = 4, int n = 6) {
  auto* v = static_cast<VertexPCT*>(GR_D3D_Alloc_Verts(primitive, t, 24, n));
  for (int i = 0; i < n; ++i) v[i] = {static_cast<float>(i), 0, 0, 0xFFFFFFFFu, 0, 0};
}

TEST_F(BatcherTest, EqualTriangleListsShareOneDrawAndTextureChangesSplit) {
  GR_D3D_Texture* a = MakeTexture();
  GR_D3D_Texture* b = MakeTexture();
  Quad(a);
  Quad(a);
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->Count("DrawPrimitive"), 1u);
  EXPECT_EQ(Calls("DrawPrimitive")[0]->c, 4u);  // 12 vertices, 4 triangles
  device->ClearCalls();
  Quad(a);
  Quad(b);
  GR_D3D_Flush_Batch();
  auto draws = Calls("DrawPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  auto binds = Calls("SetTexture");
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[0]->object, a->texture);
  EXPECT_EQ(binds[1]->object, b->texture);
  // A change of primitive (triangle list, line list, point list) splits too, and so does the
  // vertex layout (24-byte then 16-byte vertices of the same kind and texture).
  device->ClearCalls();
  Quad(a, 4, 6);
  Quad(a, 2, 4);
  Quad(a, 1, 3);
  GR_D3D_Alloc_Verts(1, a, 16, 2);
  GR_D3D_Flush_Batch();
  draws = Calls("DrawPrimitive");
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0]->a, gpu::PT_TRIANGLELIST);
  EXPECT_EQ(draws[1]->a, gpu::PT_LINELIST);
  EXPECT_EQ(draws[1]->c, 2u);
  EXPECT_EQ(draws[2]->a, gpu::PT_POINTLIST);
  EXPECT_EQ(draws[3]->a, gpu::PT_POINTLIST);
  EXPECT_EQ(Calls("SetFVF").back()->a, kFvfPC);
}

TEST_F(BatcherTest, FreeingTheBatchTexturesLeavesTheBatchWithoutIt) {
  GR_D3D_Texture* t = Texture_Create(4, 4, 1, 0, TF_A8R8G8B8);
  Quad(t);
  Texture_Free(t);  // the open batch must not keep the freed record
  Quad(nullptr);    // nor join a later request for no texture
  GR_D3D_Flush_Batch();
  auto binds = Calls("SetTexture");
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[0]->object, nullptr);
  EXPECT_EQ(binds[1]->object, nullptr);
  EXPECT_EQ(device->Count("DrawPrimitive"), 2u);
}

TEST_F(BatcherTest, StripsFansAndLineStripsNeverJoin) {
  GR_D3D_Texture* a = MakeTexture();
  for (int primitive : {3, 5, 6}) {
    device->ClearCalls();
    Quad(a, primitive, 4);
    Quad(a, primitive, 4);
    GR_D3D_Flush_Batch();
    EXPECT_EQ(device->Count("DrawPrimitive"), 2u) << primitive;
  }
}

TEST_F(BatcherTest, PendingStateChangeSplitsAndReachesTheDeviceBetween) {
  GR_D3D_Texture* a = MakeTexture();
  Quad(a);
  GR_Set_Blend_Mode(1);  // additive: source alpha, one
  Quad(a);
  GR_D3D_Flush_Batch();
  std::vector<std::string> order;
  for (const auto& c : device->calls)
    if (c.name == "DrawPrimitive" || (c.name == "SetRenderState" && c.a == gpu::RS_DESTBLEND)) order.push_back(c.name);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], "DrawPrimitive");
  EXPECT_EQ(order[1], "SetRenderState");
  EXPECT_EQ(order[2], "DrawPrimitive");
  EXPECT_EQ(device->renderStates[gpu::RS_DESTBLEND], gpu::BLEND_ONE);
}

TEST_F(BatcherTest, StateSetBackBeforeTheFlushDoesNotSplit) {
  GR_D3D_Texture* a = MakeTexture();
  Quad(a);
  GR_Set_Blend_Mode(1);
  GR_Set_Blend_Mode(0);
  Quad(a);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->Count("DrawPrimitive"), 1u);
}

TEST_F(BatcherTest, LargeRequestsGetRecordsOfTheirOwnSize) {
  GR_D3D_Texture* a = MakeTexture();
  Quad(a, 4, 16380);
  Quad(a, 4, 6);  // does not fit the 16384-vertex record: a second record
  GR_D3D_Flush_Batch();
  auto made = Calls("CreateVertexBuffer");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->a, 16384u * 24u);
  EXPECT_EQ(device->Count("DrawPrimitive"), 2u);
  device->ClearCalls();
  Quad(a, 4, 20001);
  GR_D3D_Flush_Batch();
  made = Calls("CreateVertexBuffer");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->a, 20001u * 24u);
}

TEST_F(BatcherTest, ARecordIsReusedNoEarlierThanFourFramesLater) {
  GR_D3D_Texture* a = MakeTexture();
  std::vector<uint32_t> records;
  for (int frame = 0; frame < 6; ++frame) {
    Quad(a);
    GR_D3D_Flush_Batch();
    GR_D3D_Batch_NewFrame();
    records.push_back(GR_D3D_Batch_Stats().poolRecords);
  }
  // Frames 0..3 each need a fresh record; frame 4 takes frame 0's again.
  EXPECT_EQ(records, (std::vector<uint32_t>{1, 2, 3, 4, 4, 4}));
}

TEST_F(BatcherTest, ManualClearsRetireTheRecordAtEachFlush) {
  g_D3DManualClears = true;
  GR_D3D_Texture* a = MakeTexture();
  Quad(a);
  GR_D3D_Flush_Batch();
  Quad(a);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->Count("CreateVertexBuffer"), 2u);
  GR_D3D_Batch_NewFrame();
  device->ClearCalls();
  Quad(a, 4, 5000);  // the minimum size is now 4096: a record of exactly 5000
  GR_D3D_Flush_Batch();
  ASSERT_EQ(Calls("CreateVertexBuffer").size(), 1u);
  EXPECT_EQ(Calls("CreateVertexBuffer")[0]->a, 5000u * 24u);
}

bool Lookup(uint32_t handle, int32_t* stride, gpu::VertexDeclaration** decl) {
  *stride = 24;
  *decl = nullptr;
  return handle == (kVertexFormatHandleBit | 3);
}

TEST_F(BatcherTest, VertexFormatHandlesNeverAppendAndUseTheirDeclaration) {
  Batcher_SetVertexFormatLookup(Lookup);
  GR_D3D_Texture* a = MakeTexture();
  const int32_t handle = static_cast<int32_t>(kVertexFormatHandleBit | 3);
  GR_D3D_Alloc_Verts(4, a, handle, 3);
  GR_D3D_Alloc_Verts(4, a, handle, 3);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->Count("DrawPrimitive"), 2u);
  EXPECT_EQ(device->Count("SetVertexDeclaration"), 2u);
  for (auto* c : Calls("SetFVF")) EXPECT_EQ(c->a, 0u);
  // A plain request whose stride equals the format's (24) must not join the handle's batch.
  device->ClearCalls();
  GR_D3D_Alloc_Verts(4, a, handle, 3);
  Quad(a);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->Count("DrawPrimitive"), 2u);
  auto fvfs = Calls("SetFVF");
  ASSERT_EQ(fvfs.size(), 2u);
  EXPECT_EQ(fvfs[0]->a, 0u);
  EXPECT_EQ(fvfs[1]->a, kFvfPCT);
}

TEST_F(BatcherTest, UnallocGivesBackTheTailAndTrianglesAreCounted) {
  GR_D3D_Batch_NewFrame();  // statistics count from the frame's start
  GR_D3D_Texture* a = MakeTexture();
  Quad(a, 4, 9);
  GR_D3D_Unalloc_Verts(3);
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->Count("DrawPrimitive"), 1u);
  EXPECT_EQ(Calls("DrawPrimitive")[0]->c, 2u);
  EXPECT_EQ(GR_D3D_Batch_Stats().triangles, 2u);
}

TEST_F(BatcherTest, LockFlagsDiscardFirstThenNoOverwrite) {
  GR_D3D_Texture* a = MakeTexture();
  GR_D3D_Texture* b = MakeTexture();
  Quad(a);
  Quad(b);
  GR_D3D_Flush_Batch();
  // Both batches went into one record: the second lock appends without overwriting.
  ASSERT_EQ(device->Count("CreateVertexBuffer"), 1u);
  auto streams = Calls("SetStreamSource");
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0]->b, 0u);
  EXPECT_EQ(streams[1]->b, 6u * 24u);
}

}  // namespace
