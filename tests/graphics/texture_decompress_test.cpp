// The compressed-texture decoders: Morton addresses as a table; PVRTC from constructed blocks
// (equal colours everywhere, so that the bilinear upscale gives each block's own colours back:
// opaque and translucent colour words, both modulation modes at 4 bits, direct and interpolated
// modulation at 2 bits); ETC1 against Mesa's decoder of the same blocks (ETC2 decodes ETC1 blocks
// whose differential colours do not overflow the same way), sides below 4 included; and the
// refusals of bad sizes and short buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/texture_decompress.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

namespace {

// A refused decode: the data and output lengths and the image's sides.
struct BadSize {
  const char* what;
  size_t dataSize;
  uint32_t w, h;
  size_t outSize;
};

TEST(Morton, AddressesInterleaveXInTheEvenBitsAndAppendTheLongerSide) {
  struct Case {
    uint32_t ySize, xSize, y, x, address;
  } cases[] = {
      {4, 4, 0, 1, 1},   {4, 4, 1, 0, 2},   {4, 4, 1, 1, 3},  {4, 4, 0, 2, 4},   {4, 4, 3, 3, 15},
      {4, 4, 2, 1, 9},   {2, 8, 1, 5, 11},  {2, 8, 0, 7, 13}, {8, 2, 5, 1, 11}, {8, 2, 7, 0, 14},
      {1, 4, 0, 3, 3},   {16, 16, 15, 15, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PvrtcTwiddleUV(c.ySize, c.xSize, c.y, c.x), c.address) << c.ySize << "x" << c.xSize << " (" << c.x << "," << c.y << ")";
  Texture_SetTwiddling(false);
  EXPECT_EQ(PvrtcTwiddleUV(2, 8, 1, 5), 13u);  // row order: y * width + x
  Texture_SetTwiddling(true);
  EXPECT_EQ(PvrtcTwiddleUV(2, 8, 1, 5), 11u);

  const struct {
    uint32_t n;
    bool power;
  } powers[] = {{0, false}, {1, true}, {2, true}, {3, false}, {96, false}, {4096, true}, {0x80000000u, true}};
  for (const auto& p : powers) EXPECT_EQ(PvrtcIsPowerOfTwo(p.n), p.power) << p.n;
}

TEST(Morton, DetwiddleMovesElementsBothWaysAndRefusesBadGrids) {
  // A 4 x 2 grid of two-byte elements: element k in Morton order holds the value k.
  std::vector<uint8_t> twiddled(16), rows(16), back(16);
  for (uint8_t k = 0; k < 8; ++k) twiddled[k * 2] = k, twiddled[k * 2 + 1] = static_cast<uint8_t>(100 + k);
  ASSERT_TRUE(TextureDetwiddle(rows.data(), rows.size(), twiddled.data(), twiddled.size(), 4, 2, 2, true));
  // Row order of Morton addresses for 4 x 2: (0,0)=0 (1,0)=1 (2,0)=4 (3,0)=5 / (0,1)=2 (1,1)=3 (2,1)=6 (3,1)=7.
  const uint8_t want[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rows[i * 2], want[i]) << i;
    EXPECT_EQ(rows[i * 2 + 1], 100 + want[i]) << i;
  }
  ASSERT_TRUE(TextureDetwiddle(back.data(), back.size(), rows.data(), rows.size(), 4, 2, 2, false));
  EXPECT_EQ(back, twiddled);
  EXPECT_FALSE(TextureDetwiddle(back.data(), back.size(), rows.data(), rows.size(), 3, 2, 2, true));
  EXPECT_FALSE(TextureDetwiddle(back.data(), 15, rows.data(), rows.size(), 4, 2, 2, true));
  EXPECT_FALSE(TextureDetwiddle(back.data(), back.size(), rows.data(), 8, 4, 2, 2, true));
}

// ---- PVRTC ----------------------------------------------------------------------------------------

struct Rgba {
  int r, g, b, a;
};

// Colour words and the 8-bit colours they stand for, worked out by hand from the bit layout.
// B (high half): opaque r31 g0 b16; translucent alpha 3, r15 g0 b8.
constexpr uint32_t kOpaqueB = 0x8000u | 31u << 10 | 0u << 5 | 16u;
constexpr Rgba kOpaqueB8 = {255, 0, 132, 255};
constexpr uint32_t kClearB = 3u << 12 | 15u << 8 | 0u << 4 | 8u;
constexpr Rgba kClearB8 = {255, 0, 140, 102};
// A (low half, bit 0 the mode): opaque r0 g31 b15 (4 bits); translucent alpha 7, r8 g4 b5 (3 bits).
constexpr uint32_t kOpaqueA = 0x8000u | 0u << 10 | 31u << 5 | 15u << 1;
constexpr Rgba kOpaqueA8 = {0, 255, 255, 255};
constexpr uint32_t kClearA = 7u << 12 | 8u << 8 | 4u << 4 | 5u << 1;
constexpr Rgba kClearA8 = {140, 66, 181, 238};

// An image of identical blocks.
std::vector<uint8_t> Blocks(size_t count, uint32_t modulation, uint32_t colour) {
  std::vector<uint8_t> data(count * 8);
  for (size_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) {
      data[i * 8 + k] = static_cast<uint8_t>(modulation >> (8 * k));
      data[i * 8 + 4 + k] = static_cast<uint8_t>(colour >> (8 * k));
    }
  return data;
}

Rgba Mix(Rgba a, Rgba b, int eighths) {
  auto m = [eighths](int x, int y) { return (x * (8 - eighths) + y * eighths) / 8; };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

void ExpectTexel(const std::vector<uint8_t>& out, uint32_t width, uint32_t x, uint32_t y, Rgba want, const char* what) {
  const uint8_t* p = out.data() + (size_t{y} * width + x) * 4;
  EXPECT_EQ(p[0], want.r) << what << " (" << x << "," << y << ") red";
  EXPECT_EQ(p[1], want.g) << what << " (" << x << "," << y << ") green";
  EXPECT_EQ(p[2], want.b) << what << " (" << x << "," << y << ") blue";
  EXPECT_EQ(p[3], want.a) << what << " (" << x << "," << y << ") alpha";
}

TEST(Pvrtc, FourBitBlocksModulateBetweenTheirTwoColours) {
  // Texel i of a block has the modulation value i % 4 (two bits at 2i).
  uint32_t mod = 0;
  for (int i = 0; i < 16; ++i) mod |= static_cast<uint32_t>(i % 4) << (2 * i);
  struct Case {
    const char* what;
    uint32_t colour;
    Rgba a, b;
    bool punchThrough;
  } cases[] = {
      {"opaque, standard", kOpaqueB << 16 | kOpaqueA, kOpaqueA8, kOpaqueB8, false},
      {"translucent, standard", kClearB << 16 | kClearA, kClearA8, kClearB8, false},
      {"mixed, punch-through", kClearB << 16 | kOpaqueA | 1u, kOpaqueA8, kClearB8, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = Blocks(4, mod, c.colour), out(8 * 8 * 4, 0xEE);
    ASSERT_TRUE(PvrtcDecompress(data.data(), data.size(), 8, 8, false, out.data(), out.size())) << c.what;
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        int v = static_cast<int>(((y % 4) * 4 + x % 4) % 4);
        Rgba want;
        if (!c.punchThrough) {
          const int weights[4] = {0, 3, 5, 8};
          want = Mix(c.a, c.b, weights[v]);
        } else {
          const int weights[4] = {0, 4, 4, 8};
          want = Mix(c.a, c.b, weights[v]);
          if (v == 2) want.a = 0;
        }
        ExpectTexel(out, 8, x, y, want, c.what);
      }
  }
}

TEST(Pvrtc, TwoBitBlocksDirectAndInterpolated) {
  // Direct: one bit per texel (bit y * 8 + x): B where set.
  const uint32_t pattern = 0xA5C3F00Fu;
  std::vector<uint8_t> data = Blocks(4, pattern, kOpaqueB << 16 | kClearA), out(16 * 8 * 4);
  ASSERT_TRUE(PvrtcDecompress(data.data(), data.size(), 16, 8, true, out.data(), out.size()));
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      bool set = (pattern >> ((y % 4) * 8 + x % 8)) & 1;
      ExpectTexel(out, 16, x, y, set ? kOpaqueB8 : kClearA8, "direct");
    }
  // Interpolated: every stored value 3 (all B) or 0 (all A); the texels between take their
  // neighbours' average, whichever way the flags choose.
  const struct {
    uint32_t mod;
    Rgba want;
  } uniform[] = {{0xFFFFFFFFu, kOpaqueB8}, {0x00000000u, kClearA8}};
  for (const auto& u : uniform) {
    data = Blocks(4, u.mod, kOpaqueB << 16 | kClearA | 1u);
    ASSERT_TRUE(PvrtcDecompress(data.data(), data.size(), 16, 8, true, out.data(), out.size()));
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 16; ++x) ExpectTexel(out, 16, x, y, u.want, "interpolated");
  }
}

TEST(Pvrtc, SmallImagesUseTwoByTwoBlocksAndBadInputIsRefused) {
  // A 4 x 4 image at 2 bits is cut from 2 x 2 blocks of 8 x 4: 32 bytes of data.
  std::vector<uint8_t> data = Blocks(4, 0xFFFFFFFFu, kOpaqueB << 16 | kOpaqueA), out(4 * 4 * 4, 0xEE);
  ASSERT_TRUE(PvrtcDecompress(data.data(), data.size(), 4, 4, true, out.data(), out.size()));
  ExpectTexel(out, 4, 3, 3, kOpaqueB8, "small");
  const BadSize cases[] = {
      {"data one byte short", 31, 4, 4, 64}, {"width not a power of two", 32, 6, 4, 96},
      {"zero height", 32, 4, 0, 64},         {"output too small", 32, 4, 4, 63},
      {"8 x 8 at 4 bits wants 32 bytes", 24, 8, 8, 256},
  };
  for (const BadSize& c : cases) {
    std::vector<uint8_t> o(std::max<size_t>(c.outSize, 1), 0xEE);
    EXPECT_FALSE(PvrtcDecompress(data.data(), c.dataSize, c.w, c.h, c.w == 8 ? false : true, o.data(), c.outSize))
        << c.what;
    EXPECT_EQ(o, std::vector<uint8_t>(o.size(), 0xEE)) << c.what;
  }
  EXPECT_FALSE(PvrtcDecompress(nullptr, 32, 4, 4, true, out.data(), out.size()));
}

// ---- ETC1 -----------------------------------------------------------------------------------------

// Random ETC1 blocks; differential ones keep every channel's sum inside 0..31.
std::vector<uint8_t> RandomEtcBlocks(size_t count, std::mt19937& rng) {
  std::vector<uint8_t> data(count * 8);
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu);
  for (size_t i = 0; i < count; ++i) {
    uint32_t hi = any(rng), lo = any(rng);
    if (hi & 2) {
      for (int c = 0; c < 3; ++c) {
        uint32_t shift = 27 - 8 * c;
        int base = static_cast<int>((hi >> shift) & 31);
        int d = static_cast<int>((hi >> (shift - 3)) & 7);
        if (d >= 4) d -= 8;
        if (base + d < 0 || base + d > 31) hi ^= 4u << (shift - 3);  // flip the sign of d
        d = static_cast<int>((hi >> (shift - 3)) & 7);
        if (d >= 4) d -= 8;
        if (base + d < 0 || base + d > 31) hi &= ~(7u << (shift - 3));  // d = 0
      }
    }
    for (int k = 0; k < 4; ++k) {
      data[i * 8 + k] = static_cast<uint8_t>(hi >> (24 - 8 * k));
      data[i * 8 + 4 + k] = static_cast<uint8_t>(lo >> (24 - 8 * k));
    }
  }
  return data;
}

// A hidden window with an OpenGL 4.3 context (ETC2 textures are core there), made current for the
// test and the previous context put back afterwards.
class MesaEtc : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video";
    videoStarted = true;
    previousWindow = SDL_GL_GetCurrentWindow();
    previousContext = SDL_GL_GetCurrentContext();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("etc", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) context = SDL_GL_CreateContext(window);
    if (!context) GTEST_SKIP() << "no OpenGL 4.3 context";
  }
  void TearDown() override {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Mesa's RGBA of the blocks as a w x h GL_COMPRESSED_RGB8_ETC2 texture; empty when refused.
  std::vector<uint8_t> Peer(const std::vector<uint8_t>& blocks, uint32_t w, uint32_t h) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB8_ETC2, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                           static_cast<GLsizei>(blocks.size()), blocks.data());
    std::vector<uint8_t> out;
    if (glGetError() == GL_NO_ERROR) {
      out.assign(size_t{w} * h * 4, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
      if (glGetError() != GL_NO_ERROR) out.clear();
    }
    glDeleteTextures(1, &tex);
    return out;
  }

  bool videoStarted = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  SDL_Window* previousWindow = nullptr;
  SDL_GLContext previousContext = nullptr;
};

TEST_F(MesaEtc, RandomBlocksDecodeAsMesaDecodesThem) {
  std::mt19937 rng(20261212);
  const struct {
    uint32_t w, h;
  } sizes[] = {{16, 16}, {12, 4}, {8, 20}, {4, 4}, {1, 1}, {2, 3}, {3, 2}, {6, 5}};
  for (int round = 0; round < 4; ++round)
    for (const auto& s : sizes) {
      size_t count = size_t{(s.w + 3) / 4} * ((s.h + 3) / 4);
      std::vector<uint8_t> blocks = RandomEtcBlocks(count, rng);
      std::vector<uint8_t> peer = Peer(blocks, s.w, s.h);
      ASSERT_FALSE(peer.empty()) << "Mesa refused a " << s.w << "x" << s.h << " ETC2 texture";
      std::vector<uint8_t> ours(size_t{s.w} * s.h * 4, 0xEE);
      ASSERT_TRUE(EtcDecompress(blocks.data(), blocks.size(), s.w, s.h, ours.data(), ours.size()));
      for (size_t i = 0; i < ours.size(); ++i)
        ASSERT_EQ(ours[i], peer[i]) << s.w << "x" << s.h << " round " << round << " texel " << i / 4 << " channel " << i % 4;
    }
}

TEST(Etc, BadInputIsRefusedAndNothingIsWritten) {
  std::vector<uint8_t> data(4 * 8, 0x55), out(8 * 8 * 4, 0xEE);
  const std::vector<uint8_t> untouched = out;
  const BadSize cases[] = {
      {"data one block short", 24, 8, 8, 256}, {"zero width", 32, 0, 8, 256},
      {"output too small", 32, 8, 8, 255},     {"5 x 5 wants four blocks", 31, 5, 5, 100},
  };
  for (const BadSize& c : cases) {
    EXPECT_FALSE(EtcDecompress(data.data(), c.dataSize, c.w, c.h, out.data(), c.outSize)) << c.what;
    EXPECT_EQ(out, untouched) << c.what;
  }
  // One block of a 2 x 2 image writes 16 bytes and nothing after them.
  ASSERT_TRUE(EtcDecompress(data.data(), 8, 2, 2, out.data(), 16));
  EXPECT_TRUE(std::all_of(out.begin() + 16, out.end(), [](uint8_t b) { return b == 0xEE; }));
}

}  // namespace
