// action_sleep over the recording device: with redraw the room is drawn and the frame shown
// before the wait, inside a step's frame (which goes on in a new frame) and outside one; without
// redraw nothing is drawn or shown.
#include <vector>

#include "graphics/gfx_fixture.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"
#include "library_test_util.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/run_state.h"

namespace {

class ActionSleepTest : public RecordingFixture {
 protected:
  static void SetUpTestSuite() { libtest::RegisterLibraryOnce(); }
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    Sprite_DeleteAll();
    uint32_t white = 0xFFFFFFFFu;
    int sprite = Sprite_AddEmpty();
    ASSERT_TRUE(Sprite_Data(sprite)->LoadFromPixels(&white, 1, 1, 1, false, false, false, 0, 0, true));
    auto* inst = new CInstance(kInstanceX, 0, 100000, -1, false);
    inst->i_x = kInstanceX;
    inst->i_visible = 1;
    inst->i_spriteindex = sprite;
    room.m_Active.Insert(inst);
    outerRoom = g_RunState.room;
    g_RunState.room = &room;
  }
  void TearDown() override {
    g_RunState.room = outerRoom;
    RValue_Free(&result);
    Sprite_DeleteAll();
    GR_Texture_FreeAll();
    RecordingFixture::TearDown();
  }
  void Sleep(double redraw) {
    std::vector<RValue> args{libtest::R(0), libtest::R(redraw)};
    testvalues::CallBuiltin(result, 0, "action_sleep", args);
  }
  // Whether a quad at the instance's x was drawn before the first Present.
  bool InstanceShownByPresent() {
    size_t draw = 0;
    for (const gpu::RecordedCall& c : device->calls) {
      if (c.name == "Present") return false;
      if (c.name != "DrawPrimitive") continue;
      for (const VertexPCT& v : Drawn(draw++))
        if (v.x == kInstanceX) return true;
    }
    return false;
  }

  static constexpr float kInstanceX = 10;
  CRoom room;
  CRoom* outerRoom = nullptr;
  RValue result{};
};

TEST_F(ActionSleepTest, RedrawShowsTheDrawnFrameBeforeTheWait) {
  ASSERT_TRUE(GR_Frame_Begin());
  device->ClearCalls();
  Sleep(1);
  EXPECT_EQ(device->Count("Present"), 1u);
  EXPECT_TRUE(InstanceShownByPresent());
  // The step goes on drawing in a frame of its own.
  EXPECT_TRUE(GR_Frame_Open());
  EXPECT_EQ(device->Count("BeginScene"), 1u);
  GR_Frame_End(false);
}

TEST_F(ActionSleepTest, RedrawOutsideAFrameDrawsAndShowsOne) {
  Sleep(1);
  EXPECT_EQ(device->Count("Present"), 1u);
  EXPECT_TRUE(InstanceShownByPresent());
  EXPECT_FALSE(GR_Frame_Open());
}

TEST_F(ActionSleepTest, WithoutRedrawNothingIsDrawnOrShown) {
  ASSERT_TRUE(GR_Frame_Begin());
  device->ClearCalls();
  Sleep(0);
  EXPECT_EQ(device->Count("Present"), 0u);
  EXPECT_EQ(device->Count("DrawPrimitive"), 0u);
  EXPECT_TRUE(GR_Frame_Open());
  GR_Frame_End(false);
}

}  // namespace
