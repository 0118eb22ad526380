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
  g_D3D.manualClears = true;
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

namespace {

using ScriptVertexBufferTest = RecordingFixture;

TEST_F(ScriptVertexBufferTest, DynamicBuffersLiveInSystemMemoryAndOthersInTheResourcePool) {
  VertexBufferRec dynamic{}, fixed{}, fallback{};
  ASSERT_TRUE(VertexBuffer_Create(&dynamic, kFvfPCT, 10, 2));
  ASSERT_TRUE(VertexBuffer_Create(&fixed, kFvfPC, 10, 0));
  device->failNextVertexBuffer = true;  // the first try fails: write-only in the default pool
  ASSERT_TRUE(VertexBuffer_Create(&fallback, kFvfPC, 10, 2));
  auto made = Calls("CreateVertexBuffer");
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[0]->a, 240u);
  EXPECT_EQ(made[0]->b, uint32_t{gpu::USAGE_DYNAMIC});
  EXPECT_EQ(made[0]->d, uint32_t{gpu::POOL_SYSTEMMEM});
  EXPECT_EQ(made[1]->b, uint32_t{gpu::USAGE_WRITEONLY});
  EXPECT_EQ(made[1]->d, g_D3D.resourcePool);
  EXPECT_EQ(made[3]->b, uint32_t{gpu::USAGE_WRITEONLY});
  EXPECT_EQ(made[3]->d, uint32_t{gpu::POOL_DEFAULT});
  EXPECT_NE(dynamic.flags & kVBDynamic, 0u);
  EXPECT_EQ(fixed.flags & kVBDynamic, 0u);
  EXPECT_EQ(fallback.flags & kVBDynamic, 0u);  // dynamic only when the first try made it
  for (VertexBufferRec* r : {&dynamic, &fixed, &fallback}) VertexBuffer_Release(r);
}

TEST_F(ScriptVertexBufferTest, DataIsCutToTheCapacityAndSubmittedAfterTheOpenBatch) {
  VertexBufferRec r{};
  ASSERT_TRUE(VertexBuffer_Create(&r, kFvfPCT, 4, 2));
  std::vector<VertexPCT> v(6);
  for (size_t i = 0; i < v.size(); ++i) v[i] = {static_cast<float>(i), 0, 0, 0xFFFFFFFFu, 0, 0};
  device->ClearCalls();
  VertexBuffer_SetData(&r, v.data(), static_cast<uint32_t>(v.size() * sizeof(VertexPCT)));
  auto locks = Calls("LockVertexBuffer");
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0]->b, 4u * 24u);  // four vertices fit
  EXPECT_EQ(locks[0]->c, uint32_t{gpu::LOCK_DISCARD});
  GR_D3D_Texture* t = MakeTexture();
  GR_D3D_Batch_NewFrame();  // statistics from here
  device->ClearCalls();
  Quad(t);  // an open batch: drawn before the buffer
  VertexBuffer_Submit(4, 3, 0, t, &r);
  VertexBuffer_Submit(4, 0, 0, t, &r);  // no vertices: nothing
  auto draws = Calls("DrawPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->c, 2u);  // the quad's two triangles first
  EXPECT_EQ(draws[1]->c, 1u);
  ASSERT_EQ(device->drawnVertices.size(), 2u);
  ASSERT_EQ(device->drawnVertices[1].size(), 3u * 24u);
  VertexPCT third;
  std::memcpy(&third, device->drawnVertices[1].data() + 2 * 24, 24);
  EXPECT_EQ(third.x, 2.0f);  // the buffer's own data
  EXPECT_EQ(GR_D3D_Batch_Stats().drawCalls, 2u);
  EXPECT_EQ(GR_D3D_Batch_Stats().triangles, 3u);  // 2 of the quad, 1 of the buffer
  VertexBuffer_Release(&r);
}

TEST_F(ScriptVertexBufferTest, DeclarationsMapTypesAndUsagesAndCountUsageIndices) {
  const VertexFormatElementDesc elements[] = {
      {3, 1, 0}, {5, 2, 12}, {2, 4, 16}, {2, 4, 24}, {6, 7, 32}, {9, 99, 36},
  };
  gpu::VertexDeclaration* d = VertexFormat_BuildDeclaration(elements, 6);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(device->declarations.size(), 1u);
  const auto& e = device->declarations[0];
  ASSERT_EQ(e.size(), 7u);
  const uint8_t types[6] = {gpu::DECLTYPE_FLOAT3, gpu::DECLTYPE_D3DCOLOR, gpu::DECLTYPE_FLOAT2,
                            gpu::DECLTYPE_FLOAT2, gpu::DECLTYPE_UBYTE4, gpu::DECLTYPE_FLOAT1};
  const uint8_t usages[6] = {gpu::DECLUSAGE_POSITION, gpu::DECLUSAGE_COLOR, gpu::DECLUSAGE_TEXCOORD,
                             gpu::DECLUSAGE_TEXCOORD, gpu::DECLUSAGE_TANGENT, gpu::DECLUSAGE_POSITION};
  const uint8_t indices[6] = {0, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(e[i].offset, elements[i].offset) << i;
    EXPECT_EQ(e[i].type, types[i]) << i;
    EXPECT_EQ(e[i].usage, usages[i]) << i;
    EXPECT_EQ(e[i].usageIndex, indices[i]) << i;
  }
  EXPECT_EQ(e[6].stream, 0xFFu);
  EXPECT_EQ(e[6].type, gpu::DECLTYPE_UNUSED);
  d->Release();
}

}  // namespace
