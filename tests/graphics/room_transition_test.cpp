// Room transitions: the settings (steps, script-defined kinds, the existence test), the drawing
// of built-in kinds over two solid surfaces on the OpenGL device (as a table of kind, fraction,
// point and colour), and the finish with its console lines, which frees both surfaces.
#include <cmath>
#include <string>

#include "gfx_fixture.h"
#include "graphics/room_transition.h"
#include "graphics/surface.h"
#include "script/function_table.h"
#include "support/capture_console.h"

namespace {

void Nothing(RValue&, ScriptInstance*, ScriptInstance*, int, RValue*) {}

TEST(TransitionSettings, StepsAreAtLeastOne) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {-5, 1}, {1, 1}, {12, 12}};
  for (auto [set, want] : cases) {
    GR_Transition_Set_Steps(set);
    EXPECT_EQ(GR_Transition_Get_Steps(), want) << set;
  }
  Transition_Reset();
  EXPECT_EQ(GR_Transition_Get_Steps(), 80);
}

TEST(TransitionSettings, OnlyTheBuiltInKindsExistAndDefinedKindsAreRecorded) {
  Transition_Reset();
  Function_Free();
  Function_Add("my_transition", Nothing, 2);
  DebugConsoleCapture capture;
  for (int32_t kind : {1, 21}) EXPECT_TRUE(TransFunctionExists(kind)) << kind;
  EXPECT_EQ(capture.console.text, "");
  for (int32_t kind : {0, 22, 5000}) EXPECT_FALSE(TransFunctionExists(kind)) << kind;
  EXPECT_EQ(capture.console.text, "TransFunctionExists()\nTransFunctionExists()\nTransFunctionExists()\n");

  EXPECT_FALSE(Transition_Define(5000, "no_such_function"));
  EXPECT_FALSE(Transition_Define(5000, nullptr));
  EXPECT_EQ(Transition_TableSize(), 0);
  // A built-in name is found like a script's; the table grows to kind + 1000 entries.
  int id = -1;
  ASSERT_TRUE(Function_Find("my_transition", &id));
  EXPECT_TRUE(Transition_Define(5000, "my_transition"));
  EXPECT_EQ(Transition_TableSize(), 6000);
  EXPECT_EQ(Transition_Script(5000), id);
  EXPECT_STREQ(Transition_Name(5000), "my_transition");
  EXPECT_EQ(Transition_Script(4999), -1);
  EXPECT_EQ(Transition_Name(4999), nullptr);
  // Defined kinds still do not exist for the transitions.
  EXPECT_FALSE(TransFunctionExists(5000));
  // Kinds past 999,999 (or below 1) are found but not recorded.
  EXPECT_TRUE(Transition_Define(1000000, "my_transition"));
  EXPECT_TRUE(Transition_Define(0, "my_transition"));
  EXPECT_EQ(Transition_TableSize(), 6000);
  EXPECT_EQ(Transition_Script(1000000), -1);
  EXPECT_EQ(Transition_Script(-3), -1);
  Function_Free();
  Transition_Reset();
}

class TransitionDraw : public GLScreenFixture<32> {
 protected:
  void SetUp() override {
    GLScreenFixture::SetUp();
    if (IsSkipped()) return;
    TransitionState& t = GR_Transition_State();
    t.oldSurface = Solid(0x0000FF);  // red
    t.newSurface = Solid(0xFF0000);  // blue
    GR_Transition_Set_Steps(8);
  }
  void TearDown() override {
    if (ready) {
      GR_Surface_FreeAll();
      GR_Transition_State() = TransitionState{};
      Transition_Reset();
    }
    GLScreenFixture::TearDown();
  }
  // A kSize x kSize surface cleared to an engine colour.
  static int32_t Solid(uint32_t colour) {
    int32_t id = GR_Surface_Create(kSize, kSize);
    EXPECT_GE(id, 0);
    EXPECT_TRUE(GR_Surface_Set_Target_Simple(id));
    GR_Draw_Clear(colour | 0xFF000000u);
    EXPECT_TRUE(GR_Surface_Reset_Target());
    return id;
  }
};

constexpr uint32_t kOld = 0xFFFF0000u, kNew = 0xFF0000FFu, kBlack = 0xFF000000u;

TEST_F(TransitionDraw, KindsMixTheTwoPicturesWhereTheyShould) {
  struct Case {
    int32_t kind;
    double f;
    int x, y;
    uint32_t colour;
  } cases[] = {
      {1, 0.5, 15, 16, kNew},  {1, 0.5, 16, 16, kOld},    // reveal from the left splits at w / 2
      {1, 0.0, 0, 0, kOld},    {1, 1.0, 31, 31, kNew},
      {2, 0.5, 15, 16, kOld},  {2, 0.5, 16, 16, kNew},
      {3, 0.25, 5, 7, kNew},   {3, 0.25, 5, 8, kOld},
      {4, 0.25, 5, 24, kNew},  {4, 0.25, 5, 23, kOld},
      {5, 0.5, 8, 8, kNew},    {5, 0.5, 23, 23, kNew},   {5, 0.5, 7, 7, kOld}, {5, 0.5, 24, 24, kOld},
      {6, 0.5, 15, 0, kNew},   {6, 0.5, 16, 0, kOld},    // the new picture slides in from the left
      {9, 0.25, 0, 23, kOld},  {9, 0.25, 0, 24, kNew},
      {10, 0.5, 2, 5, kNew},   {10, 0.5, 5, 5, kOld},    {10, 0.5, 9, 5, kNew}, {10, 0.5, 13, 5, kOld},
      {10, 1.0, 13, 5, kNew},
      {14, 0.25, 7, 5, kNew},  {14, 0.25, 8, 5, kOld},   // pushed: the old picture moved right by 8
      {17, 0.25, 5, 23, kOld}, {17, 0.25, 5, 24, kNew},
      {18, 0.25, 16, 16, kNew}, {18, 0.25, 13, 13, kNew}, {18, 0.25, 10, 10, kOld}, {18, 0.25, 21, 21, kOld},
      {19, 0.25, 16, 16, kNew}, {19, 0.25, 10, 10, kOld},
      {20, 0.0, 4, 4, kOld},   {20, 1.0, 4, 4, kNew},
      {21, 0.5, 4, 4, kBlack}, {21, 0.0, 4, 4, kOld},    {21, 1.0, 4, 4, kNew},
      {22, 0.5, 4, 4, kBlack}, {0, 0.5, 4, 4, kBlack},   // no such kind: nothing drawn
  };
  for (const Case& c : cases) {
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    GR_Transition_Draw(c.kind, c.f);
    EXPECT_EQ(At(Screen(), c.x, c.y), c.colour) << "kind " << c.kind << " at " << c.f << " (" << c.x << "," << c.y << ")";
  }
  // A blend halfway: half of each.
  GR_Draw_Clear_Alpha(0x000000, 1.0f);
  GR_Transition_Draw(20, 0.5);
  uint32_t p = At(Screen(), 4, 4);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 2);
}

TEST_F(TransitionDraw, FinishShowsEveryStepAndFreesBothSurfaces) {
  TransitionState& t = GR_Transition_State();
  int32_t oldSurface = t.oldSurface, newSurface = t.newSurface;
  t.kind = 1;
  GR_Transition_Set_Steps(2);
  GR_Frame_End(false);
  DebugConsoleCapture capture;
  EXPECT_FALSE(GR_Transition_Finish());
  std::string step = "TF: 2.1\nTF: 2.2\nTransFunctionExists()\nTF: 2.3 -2\nTF: 2.4\n";
  EXPECT_EQ(capture.console.text,
            "GR_Transition_Finish\nTF: 1\nTF: 2  - 2\n" + step + step + step + "TF: 3\nTF: 4\nTF: 5\n");
  EXPECT_FALSE(GR_Surface_Exists(oldSurface));
  EXPECT_FALSE(GR_Surface_Exists(newSurface));
  EXPECT_EQ(t.oldSurface, -1);
  EXPECT_EQ(t.newSurface, -1);
  // The last step showed the new picture whole.
  EXPECT_EQ(At(Screen(), 0, 0), kNew);
  EXPECT_EQ(At(Screen(), 31, 31), kNew);

  // An unknown kind only ends the frame.
  capture.console.text.clear();
  t.kind = 22;
  GR_Frame_Begin();
  EXPECT_TRUE(GR_Transition_Finish());
  EXPECT_EQ(capture.console.text, "GR_Transition_Finish\nTransFunctionExists()\nFALSE: GR_D3D_Finish_Frame\nreturn FALSE\n");
  GR_Frame_Begin();  // for the fixture's end of frame
}

}  // namespace
