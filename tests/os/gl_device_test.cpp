// The OpenGL device back end against its conventions: clears, exact texel-to-pixel coverage with
// the half-pixel-corrected projection, top-down render targets, blend factors, culling and the
// opaque white of an unbound stage. Runs headless (SDL offscreen video).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os/gpu/gpu.h"
#include "os/gpu/gpu_factory.h"
#include "os/gpu/shader_compiler.h"
#include "os/window/window.h"

namespace {

using namespace gpu;

// Vertex of the tests' own buffer, 24 bytes with no padding. Field order and size must agree with
// the format 0x142 and the stride that DrawQuad passes.
struct VertexPCT {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// Gives each test a fresh device over a 16 x 16 back buffer, while the window is kept from test to
// test. Tests draw with DrawQuad and compare the pixels from ReadBack; where video, window or
// context can't be had they are skipped, not failed.
class GLDeviceTest : public ::testing::Test {
 protected:
  static constexpr uint32_t W = 16, H = 16;
  void SetUp() override {
    if (!oswin::Window_SelectBackend("sdl2")) GTEST_SKIP() << "no SDL video";
    const auto& w = oswin::Window_Backend();
    // A window is made only when none exists, so tests after the first reuse it.
    if (!w.HasWindow() && !w.CreateWindow(0, 0, W, H, 0)) GTEST_SKIP() << "no window";
    device_ = NewDevice();
    if (!device_) GTEST_SKIP() << "no OpenGL 3.3 context";
    // Screen-space ortho projection with the half-pixel correction the engine applies.
    float proj[16] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1, 0,
                      -1.0f - 1.0f / W, 1.0f + 1.0f / H, 0, 1};
    // Vectors are rows here: x becomes 2x/16 - 1 - 1/16, so x = 0 goes to -1.0625, half a pixel
    // left of the edge, and y = 0 to 1.0625, half a pixel above the top. With pixel centres on
    // whole numbers, as in Direct3D 9, quads with whole corners then have their edges between
    // pixels.
    device_->SetTransform(TS_PROJECTION, proj);
    device_->SetRenderState(RS_LIGHTING, 0);
    device_->SetRenderState(RS_ZENABLE, 0);
    device_->SetRenderState(RS_CULLMODE, CULL_NONE);
    // Texture times diffuse for colour and alpha, as the engine sets stage 0 for textured drawing.
    device_->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device_->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    // Room for 64 vertices; DrawQuad uses six. The buffer is dynamic because it is locked with
    // LOCK_DISCARD for each draw.
    device_->CreateVertexBuffer(64 * sizeof(VertexPCT), USAGE_DYNAMIC | USAGE_WRITEONLY, 0x142,
                                POOL_SYSTEMMEM, &vb_);
  }
  // Runs after a skipped SetUp too, so either pointer may still be null. The buffer goes before
  // the device that made it.
  void TearDown() override {
    if (vb_) vb_->Release();
    if (device_) device_->Release();
  }

  // A device of W x H in the window's context (made first when there is none).
  static Device* NewDevice() {
    PresentParams p;
    p.backBufferWidth = W;
    p.backBufferHeight = H;
    // The result code is dropped; callers learn of a failure from the null pointer.
    Result r;
    return Gpu_CreateGLDevice(p, &r);
  }

  // Returns the pixels of `target`, or of the current render target when null, as ARGB values with
  // row 0 at the top, so pixel (x, y) is at y * width + x. The source is first copied to a
  // lockable surface of the same size and read from there.
  std::vector<uint32_t> ReadBack(Surface* target = nullptr) {
    // Both branches leave one reference held on src, from GetRenderTarget or from AddRef, so the
    // single Release at the end fits either and the caller's own reference survives.
    Surface* src = target;
    if (!src) device_->GetRenderTarget(0, &src);
    else src->AddRef();
    Surface* tmp = nullptr;
    EXPECT_TRUE(Succeeded(device_->CreateRenderTarget(src->Width(), src->Height(), FMT_A8R8G8B8, 0, true, &tmp)));
    EXPECT_TRUE(Succeeded(device_->StretchRect(src, nullptr, tmp, nullptr, STRETCH_POINT)));
    LockedRect lr;
    std::vector<uint32_t> out(static_cast<size_t>(src->Width()) * src->Height());
    EXPECT_TRUE(Succeeded(tmp->LockRect(&lr, nullptr, LOCK_READONLY)));
    // Row by row, because the pitch of the locked surface may be larger than width * 4 while the
    // result is tightly packed.
    for (uint32_t y = 0; y < src->Height(); ++y)
      std::memcpy(&out[y * src->Width()], static_cast<uint8_t*>(lr.bits) + y * lr.pitch, src->Width() * 4);
    tmp->UnlockRect();
    tmp->Release();
    src->Release();
    return out;
  }

  // Draws the rectangle as two triangles, both clockwise on screen, at depth 0 with texture
  // coordinates from (0, 0) to (u1, v1). Whole corners cover pixels x0 to x1 - 1 and y0 to y1 - 1.
  // The ASSERTs return from this helper only, so after a failure the calling test still runs on.
  void DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, float u1 = 1, float v1 = 1) {
    VertexPCT q[6] = {{x0, y0, 0, colour, 0, 0},  {x1, y0, 0, colour, u1, 0}, {x1, y1, 0, colour, u1, v1},
                      {x1, y1, 0, colour, u1, v1}, {x0, y1, 0, colour, 0, v1}, {x0, y0, 0, colour, 0, 0}};
    void* p = nullptr;
    // The old contents are given up, so a buffer that an earlier draw may still be using need not
    // be waited for.
    ASSERT_TRUE(Succeeded(vb_->Lock(0, 0, &p, LOCK_DISCARD)));
    std::memcpy(p, q, sizeof q);
    vb_->Unlock();
    device_->SetFVF(0x142);
    device_->SetStreamSource(0, vb_, 0, sizeof(VertexPCT));
    ASSERT_TRUE(Succeeded(device_->DrawPrimitive(PT_TRIANGLELIST, 0, 2)));
  }

  // Makes a single-level texture from w * h ARGB values, top row first. The caller owns the
  // returned reference and must release it.
  Texture* MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
    Texture* t = nullptr;
    EXPECT_TRUE(Succeeded(device_->CreateTexture(w, h, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t)));
    LockedRect lr;
    EXPECT_TRUE(Succeeded(t->LockRect(0, &lr, nullptr, 0)));
    for (uint32_t y = 0; y < h; ++y) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, &argb[y * w], w * 4);
    t->UnlockRect(0);
    return t;
  }

  // Both are owned by the fixture and released in TearDown. A test that releases one itself must
  // null or replace it.
  Device* device_ = nullptr;
  VertexBuffer* vb_ = nullptr;
};

TEST_F(GLDeviceTest, ClearFillsTheViewportOnlyWithTheExactColour) {
  device_->Clear(CLEAR_TARGET, 0xFF102030u, 1.0f, 0);
  // Covers x 4 to 6 and y 2 to 6. The checks below take the first and last pixel inside, then the
  // nearest one below and the nearest one to the right.
  device_->SetViewport({4, 2, 3, 5, 0, 1});
  device_->Clear(CLEAR_TARGET, 0x80FF8001u, 1.0f, 0);
  auto px = ReadBack();
  EXPECT_EQ(px[0], 0xFF102030u);
  EXPECT_EQ(px[2 * W + 4], 0x80FF8001u);  // top-left of the viewport: rows are top-down
  EXPECT_EQ(px[6 * W + 6], 0x80FF8001u);
  EXPECT_EQ(px[7 * W + 6], 0xFF102030u);
  EXPECT_EQ(px[2 * W + 7], 0xFF102030u);
}

// A device made in a new context (the window made again) reads back its own pixels, and its
// reads leave no error behind: the next surface it makes, and the next read, work.
TEST_F(GLDeviceTest, ADeviceInANewContextReadsBackItsOwnPixels) {
  device_->Clear(CLEAR_TARGET, 0xFF102030u, 1.0f, 0);
  EXPECT_EQ(ReadBack()[0], 0xFF102030u);  // a read in the first context
  // Everything that lives in the old context is released before the context is destroyed. vb_ is
  // nulled so that TearDown does not release it a second time.
  vb_->Release();
  vb_ = nullptr;
  device_->Release();
  oswin::Window_Backend().GL_DestroyContext();
  // The new device has none of the states set in SetUp and there is no vertex buffer, so from here
  // the test only clears and reads.
  device_ = NewDevice();
  ASSERT_NE(device_, nullptr);
  // The second round shows that the first read left the device usable; one round alone could not.
  for (uint32_t colour : {0xFF405060u, 0xFF708090u}) {
    device_->Clear(CLEAR_TARGET, colour, 1.0f, 0);
    EXPECT_EQ(ReadBack()[0], colour);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(GLDeviceTest, TexturedQuadMapsEachTexelOntoExactlyOnePixel) {
  std::vector<uint32_t> texels(16);
  // Each texel gets its own colour, so a shifted, mirrored or blended sample shows up. Texel 5,
  // for example, is 0x4B4B4B + 0x010203 = 0x4C4D4E; even texel 15 carries nothing from one channel
  // into the next.
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 0x0F0F0Fu + 0x010203u * (i & 3));
  Texture* t = MakeTexture(4, 4, texels);
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  device_->SetTexture(0, t);
  DrawQuad(0, 0, 4, 4, 0xFFFFFFFFu);
  auto px = ReadBack();
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(px[y * W + x], texels[y * 4 + x]) << x << "," << y;
  // Five steps, not four, so the corner pixel (4, 4) is checked as well.
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(px[4 * W + i], 0xFF000000u);  // the row below the quad
    EXPECT_EQ(px[i * W + 4], 0xFF000000u);  // the column right of it
  }
  // Unbound before the test gives up its reference, so the stage no longer points at the texture.
  device_->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(GLDeviceTest, UnboundStageModulatesWithOpaqueWhite) {
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  device_->SetTexture(0, nullptr);
  // Covers only pixels (1, 1) and (2, 1). White times the diffuse colour leaves 0x7F336699 as it
  // is, and with blending off the alpha is stored too instead of being used up.
  DrawQuad(1, 1, 3, 2, 0x7F336699u);
  auto px = ReadBack();
  EXPECT_EQ(px[1 * W + 1], 0x7F336699u);
  EXPECT_EQ(px[1 * W + 2], 0x7F336699u);
  EXPECT_EQ(px[1 * W + 3], 0xFF000000u);
  EXPECT_EQ(px[0 * W + 1], 0xFF000000u);
}

TEST_F(GLDeviceTest, TheCommonModulateStageAndTheGeneralOneDrawAlike) {
  // Texture times diffuse is drawn by a program of its own; with an alpha test that passes every
  // pixel the general program draws the same quad, and both must give the same pixels.
  const std::vector<uint32_t> texels = {0xFF804020u, 0x80FFFFFFu, 0x40102030u, 0xFF00FF00u};
  Texture* t = MakeTexture(2, 2, texels);
  device_->SetTexture(0, t);
  device_->SetRenderState(RS_ALPHABLENDENABLE, 1);
  device_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
  device_->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
  std::vector<uint32_t> drawn[2];
  for (int general = 0; general < 2; ++general) {
    // The first pass leaves the alpha test off and takes the special program; the second turns it
    // on and so forces the general one.
    device_->SetRenderState(RS_ALPHATESTENABLE, general);
    device_->SetRenderState(RS_ALPHAFUNC, CMP_ALWAYS);
    device_->Clear(CLEAR_TARGET, 0xFF336699u, 1.0f, 0);
    DrawQuad(0, 0, 2, 2, 0xC0C08040u);
    drawn[general] = ReadBack();
  }
  EXPECT_EQ(drawn[0], drawn[1]);
  // Equal results would also come from two draws that drew nothing, so the quad must differ from
  // the clear colour.
  EXPECT_NE(drawn[0][0], 0xFF336699u);
  device_->SetRenderState(RS_ALPHATESTENABLE, 0);
  device_->SetRenderState(RS_ALPHABLENDENABLE, 0);
  device_->SetTexture(0, nullptr);
  t->Release();
}

// One blend setup and the pixel it must give; `expected` is unused for the source-alpha case,
// which works out its own.
struct BlendCase {
  uint32_t src, dst, op;
  uint32_t expected;
};

TEST_F(GLDeviceTest, BlendFactorsKeepTheirNumbers) {
  // Source 0x80 alpha over destination 0xFF204060.
  const BlendCase cases[] = {
      {BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLENDOP_ADD, 0},  // computed below
      {BLEND_ONE, BLEND_ZERO, BLENDOP_ADD, 0x80FF8000u},
      {BLEND_ZERO, BLEND_ONE, BLENDOP_ADD, 0xFF204060u},
      {BLEND_ONE, BLEND_ONE, BLENDOP_ADD, 0xFFFFC060u},
      {BLEND_ZERO, BLEND_INVSRCCOLOR, BLENDOP_ADD, 0x7F002060u},
      {BLEND_ONE, BLEND_ONE, BLENDOP_MAX, 0xFFFF8060u},
  };
  // With source 0x80FF8000 over 0xFF204060, ONE + ONE saturates alpha and red and gives 0x80 +
  // 0x40 = 0xC0 in green. ZERO with INVSRCCOLOR scales each destination channel by one minus the
  // source: alpha 0xFF becomes 0x7F, red 0, green 0x40 about 0x20, and blue stays 0x60.
  for (const BlendCase& c : cases) {
    device_->SetRenderState(RS_ALPHABLENDENABLE, 0);
    device_->Clear(CLEAR_TARGET, 0xFF204060u, 1.0f, 0);
    device_->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(RS_SRCBLEND, c.src);
    device_->SetRenderState(RS_DESTBLEND, c.dst);
    device_->SetRenderState(RS_BLENDOP, c.op);
    DrawQuad(0, 0, 2, 2, 0x80FF8000u);
    uint32_t got = ReadBack()[0];
    uint32_t want = c.expected;
    if (c.src == BLEND_SRCALPHA) {
      // 0x80/255 of the source plus the rest of the destination, per channel, within one step.
      auto mix = [](uint32_t s, uint32_t d, uint32_t a) { return (s * a + d * (255 - a) + 127) / 255; };
      // Gives 0xBF906030; red, for example, is (255 * 128 + 32 * 127 + 127) / 255 = 144 = 0x90.
      // The added 127 rounds to the nearest value. Alpha is blended with the same factors as the
      // colours.
      want = mix(0x80, 0xFF, 0x80) << 24 | mix(0xFF, 0x20, 0x80) << 16 | mix(0x80, 0x40, 0x80) << 8 | mix(0, 0x60, 0x80);
      // Channels are compared one by one, since a rounding step in a high channel would look like
      // a huge difference in the packed value.
      for (int sh = 0; sh < 32; sh += 8) EXPECT_NEAR(static_cast<int>((got >> sh) & 0xFF), static_cast<int>((want >> sh) & 0xFF), 1);
      continue;
    }
    EXPECT_EQ(got, want) << "src " << c.src << " dst " << c.dst << " op " << c.op;
  }
  device_->SetRenderState(RS_BLENDOP, BLENDOP_ADD);
  device_->SetRenderState(RS_ALPHABLENDENABLE, 0);
}

TEST_F(GLDeviceTest, CullModesFollowScreenWinding) {
  // The quad's triangles run top-left, top-right, bottom-right: clockwise on a y-down screen.
  const struct { uint32_t cull; bool drawn; } cases[] = {{CULL_NONE, true}, {CULL_CW, false}, {CULL_CCW, true}};
  for (auto c : cases) {
    device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // The mode names the winding that is removed, so CULL_CW drops this clockwise quad and
    // CULL_CCW keeps it.
    device_->SetRenderState(RS_CULLMODE, c.cull);
    DrawQuad(0, 0, 2, 2, 0xFFFFFFFFu);
    EXPECT_EQ(ReadBack()[0] == 0xFFFFFFFFu, c.drawn) << c.cull;
  }
  device_->SetRenderState(RS_CULLMODE, CULL_NONE);
}

TEST_F(GLDeviceTest, RenderTargetTexturesAreTopDown) {
  Texture* rt = nullptr;
  ASSERT_TRUE(Succeeded(device_->CreateTexture(8, 8, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &rt)));
  Surface* level = nullptr;
  rt->GetSurfaceLevel(0, &level);
  Surface* old = nullptr;
  device_->GetRenderTarget(0, &old);
  // The test sets no viewport, so it relies on the viewport following the bound target, as in
  // Direct3D 9. The 8-pixel projection below would otherwise scale wrongly.
  device_->SetRenderTarget(0, level);
  float proj[16] = {2.0f / 8, 0, 0, 0, 0, -2.0f / 8, 0, 0, 0, 0, 1, 0, -1.0f - 1.0f / 8, 1.0f + 1.0f / 8, 0, 1};
  device_->SetTransform(TS_PROJECTION, proj);
  device_->Clear(CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
  DrawQuad(0, 0, 8, 1, 0xFFFF0000u);  // the top row red
  // The back buffer returns before the texture is sampled, because reading a texture that is still
  // being drawn to gives undefined results.
  device_->SetRenderTarget(0, old);
  float proj2[16] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1, 0, -1.0f - 1.0f / W, 1.0f + 1.0f / H, 0, 1};
  device_->SetTransform(TS_PROJECTION, proj2);
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  device_->SetTexture(0, rt);
  DrawQuad(0, 0, 8, 8, 0xFFFFFFFFu);
  device_->SetTexture(0, nullptr);
  auto px = ReadBack();
  // The red row must come back as row 0 with blue from row 1 down. A target stored bottom-up would
  // show red in row 7 instead.
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[7], 0xFFFF0000u);
  EXPECT_EQ(px[1 * W], 0xFF0000FFu);
  EXPECT_EQ(px[7 * W + 7], 0xFF0000FFu);
  // GetSurfaceLevel and GetRenderTarget each handed out a reference that has to be given back,
  // besides the texture's own.
  level->Release();
  old->Release();
  rt->Release();
}

TEST_F(GLDeviceTest, A4R4G4B4TexturesExpandEachNibble) {
  Texture* t = nullptr;
  ASSERT_TRUE(Succeeded(device_->CreateTexture(1, 1, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &t)));
  LockedRect lr;
  ASSERT_TRUE(Succeeded(t->LockRect(0, &lr, nullptr, 0)));
  // Four different nibbles, so swapped channels would show. Each is repeated to fill a byte, the
  // same as times 17: F gives FF, 1 gives 11, A gives AA and 5 gives 55.
  uint16_t v = 0xF1A5;
  std::memcpy(lr.bits, &v, 2);
  t->UnlockRect(0);
  device_->Clear(CLEAR_TARGET, 0, 1.0f, 0);
  device_->SetTexture(0, t);
  DrawQuad(0, 0, 1, 1, 0xFFFFFFFFu);
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(ReadBack()[0], 0xFF11AA55u);
  t->Release();
}

TEST_F(GLDeviceTest, Dxt1BlocksDecode) {
  Texture* t = nullptr;
  ASSERT_TRUE(Succeeded(device_->CreateTexture(4, 4, 1, 0, FMT_DXT1, POOL_MANAGED, &t)));
  LockedRect lr;
  ASSERT_TRUE(Succeeded(t->LockRect(0, &lr, nullptr, 0)));
  const uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};  // colour 0 pure red, all texels index 0
  // A 4 x 4 DXT1 texture is one block of 8 bytes, so there are no rows to step through and the
  // pitch does not matter.
  std::memcpy(lr.bits, block, 8);
  t->UnlockRect(0);
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  device_->SetTexture(0, t);
  DrawQuad(0, 0, 4, 4, 0xFFFFFFFFu);
  device_->SetTexture(0, nullptr);
  auto px = ReadBack();
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[3 * W + 3], 0xFFFF0000u);
  t->Release();
}

TEST_F(GLDeviceTest, AlphaTestComparesWithTheReferenceByte) {
  const struct { uint32_t func, alpha; bool drawn; } cases[] = {
      {CMP_GREATER, 0x81, true}, {CMP_GREATER, 0x80, false}, {CMP_LESS, 0x7F, true}, {CMP_EQUAL, 0x80, true},
      {CMP_NEVER, 0xFF, false}};
  device_->SetRenderState(RS_ALPHATESTENABLE, 1);
  // The table tries values on and beside this reference: GREATER must pass 0x81 and refuse 0x80
  // itself, which shows the comparison is strict and made on whole bytes.
  device_->SetRenderState(RS_ALPHAREF, 0x80);
  for (auto c : cases) {
    device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device_->SetRenderState(RS_ALPHAFUNC, c.func);
    DrawQuad(0, 0, 2, 2, c.alpha << 24 | 0x00FFFFFFu);
    // Alpha is masked off because it differs from case to case; the colour is white if the quad
    // passed and black if only the clear is there.
    EXPECT_EQ((ReadBack()[0] & 0xFFFFFF) == 0xFFFFFF, c.drawn) << c.func << " " << c.alpha;
  }
  device_->SetRenderState(RS_ALPHATESTENABLE, 0);
}

TEST_F(GLDeviceTest, DirectionalLightLightsFacingNormals) {
  // Like VertexPCT with a normal after the position, which lighting needs. It has another format
  // and stride, so the test makes its own buffer rather than using vb_ and DrawQuad.
  struct VertexPNCT {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
  };
  VertexBuffer* vb = nullptr;
  ASSERT_TRUE(Succeeded(device_->CreateVertexBuffer(6 * sizeof(VertexPNCT), USAGE_WRITEONLY, 0x152, POOL_MANAGED, &vb)));
  const uint32_t c = 0xFF80C0FFu;
  VertexPNCT q[6] = {{0, 0, 0, 0, 0, -1, c, 0, 0}, {4, 0, 0, 0, 0, -1, c, 0, 0}, {4, 4, 0, 0, 0, -1, c, 0, 0},
                     {4, 4, 0, 0, 0, -1, c, 0, 0}, {0, 4, 0, 0, 0, -1, c, 0, 0}, {0, 0, 0, 0, 0, -1, c, 0, 0}};
  void* p = nullptr;
  ASSERT_TRUE(Succeeded(vb->Lock(0, 0, &p, 0)));
  std::memcpy(p, q, sizeof q);
  vb->Unlock();
  Material m{};
  // White, so that the colours checked below come from the light, the vertex colour and the
  // ambient state alone.
  m.diffuse = m.ambient = {1, 1, 1, 1};
  device_->SetMaterial(m);
  Light l{};
  l.type = LIGHT_DIRECTIONAL;
  l.diffuse = {0.5f, 1.0f, 1.0f, 1.0f};
  l.direction[2] = 1;  // shining along +z, onto normals facing -z
  device_->SetLight(0, l);
  device_->LightEnable(0, true);
  device_->SetRenderState(RS_AMBIENT, 0);
  device_->SetRenderState(RS_LIGHTING, 1);
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  device_->SetFVF(0x152);
  device_->SetStreamSource(0, vb, 0, sizeof(VertexPNCT));
  ASSERT_TRUE(Succeeded(device_->DrawPrimitive(PT_TRIANGLELIST, 0, 2)));
  uint32_t got = ReadBack()[W + 1];
  // The vertex colour is scaled by the light: red 0x80 * 0.5 = 0x40, while green 0xC0 and blue
  // 0xFF meet a light of 1.0 and stay. The light falls straight onto the normals, so the angle
  // takes nothing away.
  EXPECT_NEAR(static_cast<int>((got >> 16) & 0xFF), 0x40, 1);
  EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), 0xC0, 1);
  EXPECT_NEAR(static_cast<int>(got & 0xFF), 0xFF, 1);
  l.direction[2] = -1;  // now from behind: only the (black) ambient remains
  device_->SetLight(0, l);
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  device_->DrawPrimitive(PT_TRIANGLELIST, 0, 2);
  EXPECT_EQ(ReadBack()[W + 1] & 0xFFFFFF, 0u);
  l.direction[2] = 0;  // no direction at all: no light, and no undefined colour either
  device_->SetLight(0, l);
  // A grey ambient makes the result exact: 0x202020 comes out unscaled by the vertex colour, so
  // any stray contribution from the zero-length direction would be seen.
  device_->SetRenderState(RS_AMBIENT, 0xFF202020u);
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  device_->DrawPrimitive(PT_TRIANGLELIST, 0, 2);
  EXPECT_EQ(ReadBack()[W + 1], 0xFF202020u);
  device_->SetRenderState(RS_AMBIENT, 0);
  device_->SetRenderState(RS_LIGHTING, 0);
  device_->LightEnable(0, false);
  vb->Release();
}

// Plain coloured drawing (no light, no fog, nothing on stage 0) runs a program that carries no
// texture coordinates. Each case draws the same triangles in a state that needs the general
// program: one that still gives the same pixels must give exactly them, and every one of them
// must read texture coordinates again.
TEST_F(GLDeviceTest, PlainColouredDrawingTakesItsOwnProgramAndDrawsAlike) {
  // Fractional corners, differing vertex colours and two depths make the edges and the
  // interpolation sensitive to small differences between the two programs.
  const VertexPCT tris[6] = {{0.5f, 0.25f, 0, 0xFF0000FFu, 0, 0},    {15.5f, 3.75f, 0, 0x8000FF00u, 1, 0},
                             {2.25f, 14.5f, 0, 0xC0FF0000u, 0, 1},   {9, 2, 0.5f, 0x40FFFFFFu, 0, 0},
                             {16, 16, 0.5f, 0xFF123456u, 1, 1},      {4.75f, 12.25f, 0.5f, 0x80ABCDEFu, 0, 1}};
  Texture* white = MakeTexture(1, 1, {0xFFFFFFFFu});
  // Draws the triangles and reports whether the program left current by the draw has an active
  // a_tex attribute; OpenGL gives location -1 for one that is absent. A failed ASSERT leaves only
  // the lambda, with the flag unchanged.
  auto draw = [&](bool* readsTexCoords) {
    void* p = nullptr;
    ASSERT_TRUE(Succeeded(vb_->Lock(0, 0, &p, LOCK_DISCARD)));
    std::memcpy(p, tris, sizeof tris);
    vb_->Unlock();
    device_->Clear(CLEAR_TARGET, 0xFF203040u, 1.0f, 0);
    device_->SetFVF(0x142);
    device_->SetStreamSource(0, vb_, 0, sizeof(VertexPCT));
    ASSERT_TRUE(Succeeded(device_->DrawPrimitive(PT_TRIANGLELIST, 0, 2)));
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    ASSERT_NE(program, 0);
    *readsTexCoords = glGetAttribLocation(static_cast<GLuint>(program), "a_tex") >= 0;
  };
  device_->SetRenderState(RS_ALPHABLENDENABLE, 1);
  device_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
  device_->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
  device_->SetRenderState(RS_SHADEMODE, SHADE_GOURAUD);
  // Starts as true, so a draw that stops early fails the check below rather than passing it.
  bool readsTexCoords = true;
  draw(&readsTexCoords);
  EXPECT_FALSE(readsTexCoords);
  const std::vector<uint32_t> plain = ReadBack();
  EXPECT_NE(plain[8 * W + 8], 0xFF203040u);

  struct Case {
    const char* name;
    bool texture, fog, light, samePixels;
  };
  // White times a colour changes nothing, and the fog starts far beyond the triangles, so both
  // must match the plain pixels. Lighting may change them, so there only the choice of program is
  // checked.
  const Case cases[] = {
      {"a white texture on stage 0", true, false, false, true},
      {"fog on, its colour never reached", false, true, false, true},
      {"lighting on", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->SetTexture(0, c.texture ? white : nullptr);
    // Linear vertex fog from 100 to 200 leaves depth 0 to 0.5 unfogged.
    device_->SetRenderState(RS_FOGENABLE, c.fog);
    device_->SetRenderState(RS_FOGVERTEXMODE, c.fog ? FOG_LINEAR : FOG_NONE);
    device_->SetRenderState(RS_FOGCOLOR, 0xFF000000u);
    float start = 100, end = 200;
    uint32_t bits;
    // Render states are 32-bit integers, so the float's bits are passed unchanged; a plain
    // conversion would store the number 100 instead.
    std::memcpy(&bits, &start, 4);
    device_->SetRenderState(RS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    device_->SetRenderState(RS_FOGEND, bits);
    device_->SetRenderState(RS_LIGHTING, c.light);
    draw(&readsTexCoords);
    EXPECT_TRUE(readsTexCoords);
    if (c.samePixels) {
      EXPECT_EQ(ReadBack(), plain);
    }
  }
  device_->SetTexture(0, nullptr);
  device_->SetRenderState(RS_FOGENABLE, 0);
  device_->SetRenderState(RS_FOGVERTEXMODE, FOG_NONE);
  device_->SetRenderState(RS_LIGHTING, 0);
  // With the states back, the plain program must be chosen again and give the first picture; an
  // earlier choice must not stick.
  bool again = true;
  draw(&again);
  EXPECT_FALSE(again);
  EXPECT_EQ(ReadBack(), plain);
  device_->SetRenderState(RS_ALPHABLENDENABLE, 0);
  white->Release();
}

// Programs of games: a pass-through pair, its matrix given in constant registers.
constexpr const char* kPassVertex = R"(
float4x4 transform;
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(float4 pos : POSITION, float4 col : COLOR0, float2 uv : TEXCOORD0) {
  VSOut o;
  o.pos = mul(transform, float4(pos.xyz, 1.0));
  o.col = col;
  o.uv = uv;
  return o;
}
)";
// The same product as the modulate stage from SetUp, which lets a test compare the two paths pixel
// for pixel. The sampler reads the texture bound to stage 0.
constexpr const char* kPassPixel = R"(
sampler2D base;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 { return tex2D(base, uv) * col; }
)";

// Adds the binding of compiled HLSL pairs to the device fixture. A test that binds a pair sets
// both shaders back to null at its end, which returns drawing to the fixed-function path.
class GLShaderTest : public GLDeviceTest {
 protected:
  void BindPassThrough(const float transform[16]) { BindPair(kPassVertex, kPassPixel, transform); }
  // Compiles and binds a pair, the transform in float registers 0 to 3.
  void BindPair(const char* vertex, const char* pixel, const float transform[16]) {
    CompiledShader vs, ps;
    std::string errors;
    ASSERT_TRUE(Shader_CompileHLSL(STAGE_VERTEX, vertex, std::strlen(vertex), &vs, &errors)) << errors;
    ASSERT_TRUE(Shader_CompileHLSL(STAGE_PIXEL, pixel, std::strlen(pixel), &ps, &errors)) << errors;
    VertexShader* v = nullptr;
    PixelShader* p = nullptr;
    ASSERT_TRUE(Succeeded(device_->CreateVertexShader(vs, &v)));
    ASSERT_TRUE(Succeeded(device_->CreatePixelShader(ps, &p)));
    device_->SetVertexShader(v);
    device_->SetPixelShader(p);
    // Only the creation references are dropped; the shaders live on through the device, which must
    // hold its own while they are bound.
    v->Release();
    p->Release();
    // Four registers of four floats. HLSL packs a matrix by columns unless told otherwise, so each
    // row of this row-vector matrix becomes a column in the shader, and mul(transform, v) equals v
    // times the matrix without a transpose.
    ASSERT_TRUE(Succeeded(device_->SetShaderConstantF(STAGE_VERTEX, 0, transform, 4)));
  }
  // The projection of the fixture: screen pixels to clip space, half-pixel corrected.
  static void Projection(float out[16]) {
    // Must stay the same as the matrix in SetUp, or the shader and fixed-function pictures would
    // no longer line up.
    const float proj[16] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1, 0, -1.0f - 1.0f / W, 1.0f + 1.0f / H, 0, 1};
    std::memcpy(out, proj, sizeof proj);
  }
};

TEST_F(GLShaderTest, APassThroughPairDrawsThePixelsOfTheFixedFunctionPipeline) {
  std::vector<uint32_t> texels(16);
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 0x0B0D0Fu);
  Texture* t = MakeTexture(4, 4, texels);
  device_->SetTexture(0, t);
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  DrawQuad(1, 2, 5, 6, 0xFFC0A080u);
  // Taken while no shader is bound; BindPassThrough further down replaces the fixed-function path.
  auto fixed = ReadBack();
  float proj[16];
  Projection(proj);
  BindPassThrough(proj);
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  DrawQuad(1, 2, 5, 6, 0xFFC0A080u);
  auto shaded = ReadBack();
  EXPECT_EQ(shaded, fixed);
  // Pixel (2, 3) lies inside the quad, so two equally empty pictures do not pass.
  EXPECT_NE(shaded[3 * W + 2], 0xFF000000u);
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
  device_->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(GLShaderTest, AMatrixTranslationMovesTheQuadByThatManyPixels) {
  // Row vectors: translation (3, 2) in the last row, then the projection.
  float proj[16], moved[16];
  Projection(proj);
  const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 2, 0, 1};
  // Translation first, then projection, so 3 and 2 count as pixels: the last row starts with 3 *
  // 2/16 - 1.0625 = -0.6875. In the other order they would be clip-space units and push the quad
  // off the screen.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      moved[r * 4 + c] = 0;
      for (int k = 0; k < 4; ++k) moved[r * 4 + c] += translate[r * 4 + k] * proj[k * 4 + c];
    }
  BindPassThrough(moved);
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  // No texture is bound, so the pixel shader samples opaque white and the vertex colour arrives
  // unchanged.
  DrawQuad(0, 0, 2, 2, 0xFF30C060u);
  auto px = ReadBack();
  for (uint32_t y = 0; y < 6; ++y)
    for (uint32_t x = 0; x < 7; ++x) {
      // Pixels 0 and 1 move to x 3 and 4 and to y 2 and 3. The loops also cover a border around
      // them, so a stretched quad fails too.
      bool inside = x >= 3 && x < 5 && y >= 2 && y < 4;
      EXPECT_EQ(px[y * W + x], inside ? 0xFF30C060u : 0xFF000000u) << x << "," << y;
    }
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
}

TEST_F(GLShaderTest, TheAlphaTestAppliesToProgramsToo) {
  float proj[16];
  Projection(proj);
  // The pair contains no alpha test of its own, so whatever is discarded below is discarded by the
  // render state.
  BindPassThrough(proj);
  device_->SetRenderState(RS_ALPHATESTENABLE, 1);
  device_->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
  device_->SetRenderState(RS_ALPHAREF, 0x80);
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  DrawQuad(0, 0, 2, 2, 0x40FFFFFFu);  // alpha 0x40: not greater, discarded
  DrawQuad(4, 0, 6, 2, 0xC0FFFFFFu);  // alpha 0xC0: drawn
  auto px = ReadBack();
  EXPECT_EQ(px[0], 0xFF000000u);
  EXPECT_EQ(px[4], 0xC0FFFFFFu);
  device_->SetRenderState(RS_ALPHATESTENABLE, 0);
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
}

TEST_F(GLShaderTest, PixelInputsAreFittedToTheVertexOutputsOfTheirSemantic) {
  // The vertex stage writes a float2 TEXCOORD0 and no TEXCOORD1; the pixel stage reads both as
  // float4: the first arrives as (u, v, 0, 1), the second as 0.
  const char* vertex = R"(
float4x4 transform;
struct VSOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VSOut main(float4 pos : POSITION, float2 uv : TEXCOORD0) {
  VSOut o;
  o.pos = mul(transform, float4(pos.xyz, 1.0));
  o.uv = float2(0.5, 0.25);
  return o;
}
)";
  // Each filled-in component reaches the output: green adds other.w, so a missing TEXCOORD1 that
  // arrived with w = 1 would saturate it, and blue and alpha show the 0 and 1 added to the float2.
  const char* pixel = R"(
float4 main(float4 uv : TEXCOORD0, float4 other : TEXCOORD1) : COLOR0 {
  return float4(uv.x + other.x, uv.y + other.w, uv.z, uv.w);
}
)";
  float proj[16];
  Projection(proj);
  BindPair(vertex, pixel, proj);
  device_->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  DrawQuad(0, 0, 2, 2, 0xFFFFFFFFu);
  auto px = ReadBack();
  // Red 0.5, green 0.25, blue 0, alpha 1.
  uint32_t c = px[W + 1];
  // 0.5 * 255 = 127.5 may round either way, hence the tolerance; 0.25 * 255 = 63.75 gives 64. The
  // filled-in 0 and 1 have no rounding and are compared exactly.
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 128, 1);
  EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 64, 1);
  EXPECT_EQ(c & 0xFFu, 0u);
  EXPECT_EQ(c >> 24, 0xFFu);
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
}

}  // namespace
