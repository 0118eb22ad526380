// Script vertex formats and buffers through the function table over the recording device: the
// bytes the checked and the fast writers lay down, what submission and freezing hand the
// device, textures by id and by texture-page entry, growth, declarations, and the argument
// checks that compiled scripts cannot reach.
#include <cstring>
#include <string>
#include <vector>

#include "gfx_builtins_fixture.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"

namespace {

// These tests call the vertex routines by name through the function table, then compare what they
// leave in buffers and what the recording device receives. A format is built between a begin and
// an end call, and its handle is passed to vertex_begin on a buffer. Writers then fill that
// buffer, vertex_end closes it, and it is submitted as it stands or after freezing. The checked or
// fast choice is shared state that lasts beyond one call, as do the buffers and formats, so
// teardown resets all three. Growth arithmetic is tested directly, without a device.
class VertexBufferTest : public GfxBuiltinsFixture {
 protected:
  // Checked mode has to come back here because a test may end in fast mode, as the whole-vertices
  // one does, and the switch test takes the routines it finds at its start as the checked ones.
  // Buffers go before the formats they were begun with, and both before the base fixture is torn
  // down.
  void TearDown() override {
    VertexBuilder_SetChecked(true);
    VertexBuilder_FreeAll();
    VertexFormat_FreeAll();
    GfxBuiltinsFixture::TearDown();
  }
  // Each name is called without arguments, so this suits the fixed elements only;
  // vertex_format_add_custom needs two and is called directly. The result is the format's handle
  // as a double, the form in which vertex_begin is given it.
  double Format(const std::vector<const char*>& adds) {
    Call("vertex_format_begin", {});
    for (const char* a : adds) Call(a, {});
    return Call("vertex_format_end", {}).val;
  }
  // Every element kind, in one vertex: position 3-D, colour, texcoord, normal, float1, float4,
  // ubyte4 and a second colour (vertex_argb fills it).
  double AllKinds() {
    // The byte offsets that the tests read by are 0 position, 12 colour, 16 texcoord, 24 normal,
    // 36 float1, 40 float4, 56 ubyte4 and 60 second colour, 64 bytes a vertex. Reordering or
    // adding an element moves them, and FillAllKinds must then change too.
    Call("vertex_format_begin", {});
    Call("vertex_format_add_position_3d", {});
    Call("vertex_format_add_colour", {});
    Call("vertex_format_add_textcoord", {});
    Call("vertex_format_add_normal", {});
    Call("vertex_format_add_custom", {1, 5});
    Call("vertex_format_add_custom", {4, 14});
    Call("vertex_format_add_custom", {6, 6});
    Call("vertex_format_add_custom", {5, 2});
    return Call("vertex_format_end", {}).val;
  }
  // Writes n vertices of AllKinds in format order.
  void FillAllKinds(double b, int n) {
    // Only x of the position depends on i, which lets a test tell one vertex from the next: vertex
    // 1 starts with 2.5.
    for (int i = 0; i < n; ++i) {
      Call("vertex_position_3d", {b, 1.5 + i, -2, 3});
      Call("vertex_colour", {b, 0x112233, 2.0});
      Call("vertex_texcoord", {b, 0.25, 0.75});
      Call("vertex_normal", {b, 0, 1, 0});
      Call("vertex_float1", {b, 7});
      Call("vertex_float4", {b, 1, 2, 3, 4});
      Call("vertex_ubyte4", {b, 257, -1, 3.9, 255});
      Call("vertex_argb", {b, 4278190335.0});
    }
  }
  // Copies the bytes written so far, not the whole capacity. An index without a buffer, or a
  // buffer whose data is gone, as after freezing, gives an empty vector.
  std::vector<uint8_t> Bytes(double b) {
    ScriptVertexBuffer* vb = VertexBuilder_Get(static_cast<int64_t>(b));
    if (vb == nullptr || vb->data == nullptr) return {};
    return std::vector<uint8_t>(vb->data, vb->data + vb->written);
  }
};

// Copies the value out, since an offset need not be aligned for T. A read past the end gives zero
// instead of failing, so a test should assert the size first.
template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T v{};
  if (offset + sizeof(T) <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof(T));
  return v;
}

TEST_F(VertexBufferTest, FormatsLayElementsOutInOrderAndAnswerHandles) {
  double f = AllKinds();
  // A handle is 0x1000000 plus the format's index. The bare index 1 therefore finds nothing below,
  // and neither does 0x1000002, one past the two formats made here.
  EXPECT_EQ(f, 0x1000000);
  VertexFormat* fmt = VertexFormat_Get(static_cast<uint32_t>(f));
  ASSERT_NE(fmt, nullptr);
  EXPECT_EQ(fmt->count, 8);
  EXPECT_EQ(fmt->stride, 12 + 4 + 8 + 12 + 4 + 16 + 4 + 4);
  // Each of the eight elements has its own bit, the last 1 << 7 = 0x80, so a complete vertex has
  // all of 0xFF.
  EXPECT_EQ(fmt->mask, 0xFFu);
  EXPECT_EQ(fmt->elements[3].offset, 24);
  EXPECT_EQ(fmt->elements[7].bit, 0x80u);
  EXPECT_EQ(Format({"vertex_format_add_position"}), 0x1000001);
  EXPECT_EQ(VertexFormat_Get(1), nullptr);
  EXPECT_EQ(VertexFormat_Get(0x1000002), nullptr);
}

TEST_F(VertexBufferTest, DeclarationsCountUsageIndicesPerDeviceUsage) {
  // Script usages 5 and 6 are both blend weights, 7 and 8 both tangents: each pair gets indices
  // 0 and 1; two texture coordinates get 0 and 1.
  Call("vertex_format_begin", {});
  Call("vertex_format_add_position", {});
  Call("vertex_format_add_custom", {1, 5});
  Call("vertex_format_add_custom", {1, 6});
  Call("vertex_format_add_custom", {3, 7});
  Call("vertex_format_add_custom", {3, 8});
  Call("vertex_format_add_textcoord", {});
  Call("vertex_format_add_textcoord", {});
  Call("vertex_format_end", {});
  ASSERT_FALSE(device->declarations.empty());
  const auto& d = device->declarations.back();
  // Seven elements and the closing entry, which is recognised by stream 0xFF.
  ASSERT_EQ(d.size(), 8u);
  const uint8_t usages[7] = {gpu::DECLUSAGE_POSITION, gpu::DECLUSAGE_BLENDWEIGHT, gpu::DECLUSAGE_BLENDWEIGHT,
                             gpu::DECLUSAGE_TANGENT,  gpu::DECLUSAGE_TANGENT,     gpu::DECLUSAGE_TEXCOORD,
                             gpu::DECLUSAGE_TEXCOORD};
  const uint8_t indices[7] = {0, 0, 1, 0, 1, 0, 1};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(d[i].usage, usages[i]) << i;
    EXPECT_EQ(d[i].usageIndex, indices[i]) << i;
  }
  // The first tangent follows a two-float position and two single floats: 8 + 4 + 4 = 16.
  EXPECT_EQ(d[3].offset, 16);
  EXPECT_EQ(d[7].stream, 0xFF);
}

TEST_F(VertexBufferTest, CheckedAndFastWritersLayDownTheSameBytes) {
  double f = AllKinds();
  double checked = Call("vertex_create_buffer", {}).val;
  Call("vertex_begin", {checked, f});
  FillAllKinds(checked, 3);
  Call("vertex_end", {checked});
  // From here the same names reach the fast writers, so FillAllKinds runs unchanged for both
  // buffers.
  VertexBuilder_SetChecked(false);
  double fast = Call("vertex_create_buffer_ext", {10}).val;  // grows on the way
  Call("vertex_begin", {fast, f});
  FillAllKinds(fast, 3);
  Call("vertex_end", {fast});
  VertexBuilder_SetChecked(true);
  EXPECT_TRUE(Forms().empty());
  std::vector<uint8_t> a = Bytes(checked), b = Bytes(fast);
  // Has to be an assertion that stops the test, because At would read a short buffer as zeros.
  ASSERT_EQ(a.size(), 3u * 64u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(VertexBuilder_Get(static_cast<int64_t>(fast))->vertexCount, 3);
  // The values as laid down: floats, ARGB with red and blue exchanged and alpha clamped,
  // ubyte4 truncated to the low 8 bits, argb's word as it is.
  size_t v1 = 64;
  EXPECT_EQ(At<float>(a, v1), 2.5f);
  EXPECT_EQ(At<uint32_t>(a, 12), 0xFF332211u);
  EXPECT_EQ(At<float>(a, 20), 0.75f);
  EXPECT_EQ(At<float>(a, 28), 1.0f);
  EXPECT_EQ(At<float>(a, 36), 7.0f);
  EXPECT_EQ(At<float>(a, 40), 1.0f);
  EXPECT_EQ(At<float>(a, 52), 4.0f);
  // 257 keeps 1, -1 becomes 0xFF, 3.9 becomes 3 and 255 stays. The bytes 01 FF 03 FF read as a
  // little-endian word give 0xFF03FF01.
  EXPECT_EQ(At<uint32_t>(a, 56), 0xFF03FF01u);
  // 4278190335 is 0xFF0000FF; unlike vertex_colour, vertex_argb exchanges no channels.
  EXPECT_EQ(At<uint32_t>(a, 60), 0xFF0000FFu);
}

// The second vertex_position call cannot overwrite the first: it goes to the next position element
// still unfilled, at offset 12. Its y, 4, is then at 16. The bytes are read without vertex_end, so
// a completed vertex must count as written at once.
TEST_F(VertexBufferTest, ElementsOfOneVertexGoInAnyOrderAndFillTwinsInFormatOrder) {
  double f = Format({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_position"});
  double b = Call("vertex_create_buffer", {}).val;
  Call("vertex_begin", {b, f});
  Call("vertex_colour", {b, 0xFF, 1});
  Call("vertex_position", {b, 1, 2});
  Call("vertex_position", {b, 3, 4});
  std::vector<uint8_t> bytes = Bytes(b);
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(At<float>(bytes, 0), 1.0f);
  EXPECT_EQ(At<uint32_t>(bytes, 8), 0xFFFF0000u);
  EXPECT_EQ(At<float>(bytes, 16), 4.0f);
}

TEST_F(VertexBufferTest, SubmittedAndFrozenBuffersHandTheDeviceTheSameVertices) {
  double f = Format({"vertex_format_add_position", "vertex_format_add_colour"});
  double copied = Call("vertex_create_buffer", {}).val;
  double frozen = Call("vertex_create_buffer", {}).val;
  for (double b : {copied, frozen}) {
    Call("vertex_begin", {b, f});
    for (int i = 0; i < 3; ++i) {
      Call("vertex_position", {b, 10.0 * i, 5});
      Call("vertex_colour", {b, 0x00FF00, 0.5});
    }
    Call("vertex_end", {b});
  }
  Call("vertex_freeze", {frozen});
  EXPECT_TRUE(VertexBuilder_Get(static_cast<int64_t>(frozen))->frozen);
  EXPECT_EQ(VertexBuilder_Get(static_cast<int64_t>(frozen))->data, nullptr);
  device->ClearCalls();
  Call("vertex_submit", {copied, 4, -1});
  // The unfrozen buffer's vertices wait in the batch, so they are flushed out to be the first draw
  // recorded. The frozen submissions below need no flush to reach the device.
  GR_D3D_Flush_Batch();
  Call("vertex_submit", {frozen, 4, -1});
  Call("vertex_submit", {frozen, 4, -1});
  EXPECT_TRUE(Forms().empty());
  ASSERT_EQ(device->drawnVertices.size(), 3u);
  // Three vertices of 12 bytes, a two-float position and a colour word.
  EXPECT_EQ(device->drawnVertices[0].size(), 36u);
  EXPECT_EQ(device->drawnVertices[0], device->drawnVertices[1]);
  EXPECT_EQ(device->drawnVertices[1], device->drawnVertices[2]);
  EXPECT_EQ(Calls("SetVertexDeclaration").size(), 3u);
  // Freezing an empty buffer leaves it unfrozen, and nothing is drawn of it.
  double empty = Call("vertex_create_buffer", {}).val;
  Call("vertex_begin", {empty, f});
  Call("vertex_end", {empty});
  Call("vertex_freeze", {empty});
  EXPECT_FALSE(VertexBuilder_Get(static_cast<int64_t>(empty))->frozen);
}

// The second vertex has 8 of its 12 bytes, and only the first may reach the device. The indices
// 99, -5 and 1000 name no buffer; the fast routines must pass over them without a message or a
// draw.
TEST_F(VertexBufferTest, FastSubmissionCopiesOnlyWholeVerticesAndIgnoresBadBuffers) {
  double f = Format({"vertex_format_add_position", "vertex_format_add_colour"});
  VertexBuilder_SetChecked(false);
  double b = Call("vertex_create_buffer", {}).val;
  Call("vertex_begin", {b, f});
  Call("vertex_position", {b, 1, 1});
  Call("vertex_colour", {b, 0, 1});
  Call("vertex_position", {b, 2, 2});  // a vertex left short
  Call("vertex_end", {b});
  device->ClearCalls();
  Call("vertex_submit", {b, 1, -1});
  Call("vertex_submit", {99, 1, -1});
  Call("vertex_freeze", {-5});
  Call("vertex_position", {1000, 0, 0});
  GR_D3D_Flush_Batch();
  EXPECT_TRUE(Forms().empty());
  ASSERT_EQ(device->drawnVertices.size(), 1u);
  EXPECT_EQ(device->drawnVertices[0].size(), 12u);
}

TEST_F(VertexBufferTest, TheTextureIsAnIdNoneOrATexturePageEntrysPage) {
  double f = Format({"vertex_format_add_position", "vertex_format_add_textcoord"});
  double b = Call("vertex_create_buffer", {}).val;
  Call("vertex_begin", {b, f});
  Call("vertex_position", {b, 0, 0});
  Call("vertex_texcoord", {b, 0, 0});
  Call("vertex_end", {b});
  int32_t id = GR_Texture_Wrap(MakeTexture(), 4, 4);
  TexturePageEntry* e = GR_TPE_Add({0, 0, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(id)});
  struct Case {
    double value;
    const void* texture;
  };
  // The expected pointer is the device texture beneath the table's record, since that is what the
  // device sees bound. The plain id and the entry's handle must both lead to it, while -1 and the
  // unknown 12345 draw with none.
  const void* page = GR_Texture_GetBackend(id)->texture;
  const Case cases[] = {
      {static_cast<double>(id), page},
      {-1, nullptr},
      {static_cast<double>(GR_Texture_ValueOfEntry(e)), page},
      {12345, nullptr},
  };
  for (const Case& c : cases) {
    device->ClearCalls();
    Call("vertex_submit", {b, 1, c.value});
    GR_D3D_Flush_Batch();
    EXPECT_EQ(LastDrawnTexture(), c.texture) << c.value;
  }
  GR_TPE_Clear();
}

TEST_F(VertexBufferTest, BuffersStartAtTheirSizeAndSlotsAreReusedLowestFirst) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double index;
    uint64_t capacity;
  };
  // The order matters, as each case expects the next free slot. Requests below 256 bytes, negative
  // ones included, are raised to 256, while 1000 is kept exactly.
  const Case cases[] = {
      {"vertex_create_buffer", {}, 0, 32768},
      {"vertex_create_buffer_ext", {10}, 1, 256},
      {"vertex_create_buffer_ext", {-4}, 2, 256},
      {"vertex_create_buffer_ext", {1000}, 3, 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(c.name, c.args).val, c.index) << c.name;
    EXPECT_EQ(VertexBuilder_Get(static_cast<int64_t>(c.index))->capacity, c.capacity) << c.index;
  }
  // Past 2 GiB no buffer is made: -1, and no slot is taken.
  EXPECT_EQ(Call("vertex_create_buffer_ext", {3e9}).val, -1);
  Call("vertex_delete_buffer", {1});
  Call("vertex_delete_buffer", {2});
  EXPECT_EQ(Call("vertex_create_buffer", {}).val, 1);
  EXPECT_EQ(Call("vertex_create_buffer", {}).val, 2);
  // Slots 0 to 3 are in use again, so the next is 4; it would be 5 had the refused request taken
  // one.
  EXPECT_EQ(Call("vertex_create_buffer", {}).val, 4);
}

// Each step adds half the capacity and one stride until the need is met; a capacity that already
// suffices is returned unchanged. From 0x60000000 a step gives 0x90000018, which is cut to
// 0x80000000. A need of exactly 2 GiB is still met, and one byte more gives 0, the sign of
// refusal.
TEST(VertexBuilderGrowth, GrowsByHalfAndAVertexIn64BitsUpTo2GiB) {
  struct Case {
    uint64_t capacity, needed;
    int32_t stride;
    uint64_t grown;
  };
  const Case cases[] = {
      {256, 300, 24, 256 + 128 + 24},
      {256, 256, 24, 256},
      {256, 1000, 24, 1491},                       // 408, then 636, then 978, then 1491
      {0x60000000, 0x60000010, 24, 0x80000000ull},  // would pass 31 bits: held at 2 GiB
      {0x7FFFFF00, 0x80000000, 512, 0x80000000ull},
      {0x7FFFFF00, 0x80000001, 512, 0},  // past 2 GiB: refused
  };
  for (const Case& c : cases)
    EXPECT_EQ(VertexBuilder_GrownCapacity(c.capacity, c.needed, c.stride), c.grown) << c.capacity << " " << c.needed;
}

TEST_F(VertexBufferTest, TheReleaseSwitchReplacesExactlyTheThirteen) {
  const char* switched[] = {"vertex_position", "vertex_position_3d", "vertex_colour", "vertex_argb",
                            "vertex_texcoord", "vertex_normal",      "vertex_float1", "vertex_float2",
                            "vertex_float3",   "vertex_float4",      "vertex_ubyte4", "vertex_submit",
                            "vertex_freeze"};
  // Looks the name up again at each call, because the switch changes the routine registered under
  // a name. A pointer fetched earlier still shows the old one, which is what the comparisons rely
  // on.
  auto routine = [](const char* name) {
    int id = -1;
    const char* n;
    TRoutine fn = nullptr;
    int argc;
    Function_Find(name, &id);
    Function_GetInfo(id, &n, &fn, &argc);
    return fn;
  };
  std::vector<TRoutine> before;
  for (const char* s : switched) before.push_back(routine(s));
  TRoutine begin = routine("vertex_begin");
  VertexBuilder_SetChecked(false);
  for (size_t i = 0; i < std::size(switched); ++i) EXPECT_NE(routine(switched[i]), before[i]) << switched[i];
  // Names outside the list must keep their routine; vertex_begin stands for them here.
  EXPECT_EQ(routine("vertex_begin"), begin);
  VertexBuilder_SetChecked(true);
  for (size_t i = 0; i < std::size(switched); ++i) EXPECT_EQ(routine(switched[i]), before[i]) << switched[i];
}

TEST_F(VertexBufferTest, WrongArgumentCountsAreReported) {
  const std::vector<FailureCase> cases = {
      {"vertex_format_begin", {1}, "vertex_format_begin(): Illegal argument count", -1},
      {"vertex_format_add_colour", {1}, "vertex_format_add_colour(): Illegal argument count", -1},
      {"vertex_format_add_custom", {1}, "vertex_format_add_custom(): Illegal argument count", -1},
      {"vertex_format_end", {1}, "vertex_format_end(): Illegal argument count", -1},
      {"vertex_create_buffer", {1}, "vertex_create_buffer: Illegal argument count", -1},
      {"vertex_create_buffer_ext", {}, "vertex_create_buffer: Illegal argument count", -1},
      {"vertex_delete_buffer", {}, "vertex_delete_buffer: Illegal argument count", -1},
      {"vertex_begin", {0}, "vertex_begin: Illegal argument count", -1},
      {"vertex_end", {}, "vertex_end: Illegal argument count", -1},
      {"vertex_submit", {0, 4}, "vertex_submit: Illegal argument count", -1},
      {"vertex_freeze", {0, 1}, "vertex_freeze: Illegal argument count", -1},
      {"vertex_position", {0, 1}, "VERTEX BUILDER: Illegal argument count", 0},
      {"vertex_ubyte4", {0, 1, 2, 3}, "VERTEX BUILDER: Illegal argument count", 0},
  };
  for (const FailureCase& c : cases) {
    // A reported error can leave this flag set, so it is cleared before each case, and once more
    // after the loop for the tests that follow.
    g_ErrorAborting = false;
    ExpectFailures({c});
  }
  g_ErrorAborting = false;
}

}  // namespace
