// 3-D models: the text file (bytes written, round trip, bad files), recordings per texture,
// recolouring on a draw-colour change, and a texture freed after recording.
#include <cstring>
#include <string>

#include "gfx_builtins_fixture.h"
#include "graphics/graphics_core.h"
#include "graphics/graphics_recorder.h"
#include "graphics/model_3d.h"
#include "support/test_files.h"

namespace {

// Values fill the slots from v[0] on, with no check against the array's size. Slots left out must
// read as zero: the save test expects 0.0000 in them.
ModelCommand Command(int32_t kind, std::initializer_list<float> values) {
  ModelCommand c;
  c.kind = kind;
  int k = 0;
  for (float v : values) {
    // A slot holds an int32 or a float depending on the command's kind, so a colour must go in
    // through `i`. Passing it as a float first loses nothing up to 0xFFFFFF, since 16777215 is
    // below 2^24.
    if (ModelCommand_IsIntegerSlot(kind, k))
      c.v[k].i = static_cast<int32_t>(v);
    else
      c.v[k].f = v;
    ++k;
  }
  return c;
}

class Model3DTest : public GfxBuiltinsFixture {
 protected:
  // Models live outside the fixture and would carry over into the next test, so they are freed
  // here, before the base fixture takes down its own state.
  void TearDown() override {
    GR_3D_Model_FreeAll();
    GfxBuiltinsFixture::TearDown();
  }
};

TEST_F(Model3DTest, SaveWritesTheVersionTheCountAndTenFixedWidthFields) {
  int32_t m = GR_3D_Model_Create();
  GR_3D_Model_Add(m, Command(kModelVertex, {1, 2, 3}));
  GR_3D_Model_Add(m, Command(kModelVertexColour, {0, 0, 0, 255, 0.5f}));
  std::string path = testfiles::TempPath("model_save.txt");
  ASSERT_TRUE(GR_3D_Model_Save(m, path.c_str()));
  // Each field is a space and a number ten wide with four decimals. Integer slots print the same
  // way, so the colour 255 becomes 255.0000.
  EXPECT_EQ(testfiles::ReadFile(path),
            "100\n2\n"
            "2     1.0000     2.0000     3.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000\n"
            "3     0.0000     0.0000     0.0000   255.0000     0.5000     0.0000     0.0000     0.0000     0.0000     0.0000\n");
  EXPECT_FALSE(GR_3D_Model_Save(m + 1, path.c_str()));
}

TEST_F(Model3DTest, ASavedModelLoadsBackCommandForCommand) {
  int32_t m = GR_3D_Model_Create();
  GR_3D_Model_Add(m, Command(kModelBegin, {4}));
  // Fractions such as 0.25 survive four decimals exactly; one needing more digits would come back
  // changed and fail the byte comparison.
  GR_3D_Model_Add(m, Command(kModelVertexNormalTextureColour, {1, 2, 3, 0, 0, 1, 0.25f, 0.75f, 0x123456, 1}));
  GR_3D_Model_Add(m, Command(kModelEnd, {}));
  GR_3D_Model_Add(m, Command(kModelCylinder, {0, 0, 0, 10, 10, 10, 1, 2, 1, 24}));
  GR_3D_Model_Add(m, Command(kModelEllipsoid, {0, 0, 0, 10, 10, 10, 1, 1, 16}));
  std::string path = testfiles::TempPath("model_round.txt");
  ASSERT_TRUE(GR_3D_Model_Save(m, path.c_str()));
  int32_t back = GR_3D_Model_Create();
  ASSERT_TRUE(GR_3D_Model_Load(back, path.c_str()));
  ASSERT_EQ(GR_3D_Model_CommandCount(back), 5);
  // The comparison covers whole commands, so slots that a kind does not use must match too.
  EXPECT_EQ(std::memcmp(GR_3D_Model_Commands(back), GR_3D_Model_Commands(m), 5 * sizeof(ModelCommand)), 0);
}

TEST_F(Model3DTest, BadFilesAreRefusedAndTheCountIsBoundedByTheLinesPresent) {
  // `commands` is what the model holds after the load, also when the load fails.
  struct Case {
    const char* text;
    bool loads;
    int32_t commands;
  };
  // The stated count is only an upper limit: 5 or 4000000000 with one line present gives one
  // command. A bad line fails the load but keeps the commands before it. In the last row 1e30
  // lands in the integer colour slot, far outside int32, and still loads.
  const Case cases[] = {
      {"", false, 0},
      {"101\n0\n", false, 0},
      {"100\n", false, 0},
      {"100\n0\n", true, 0},
      {"100\n-3\n", false, 0},
      {"\r\n\n100\r\n1\r\n2 1 2 3 0 0 0 0 0 0 0\r\n", true, 1},
      {"100\n5\n2 1 2 3 0 0 0 0 0 0 0\n", true, 1},
      {"100\n4000000000\n1 0 0 0 0 0 0 0 0 0 0\n", true, 1},
      {"100\n2\n2 1 2 3 0 0 0 0 0 0 0\nnot a command\n", false, 1},
      {"100\n1\n99 0 0 0 0 0 0 0 0 0 0\n", false, 0},
      {"100\n1\n3 0 0 0 1e30 1 0 0 0 0 0\n", true, 1},
  };
  // One model serves every row, so the counts also show that a load drops the earlier commands:
  // the row with kind 99 expects 0 after a row that left 1.
  int32_t m = GR_3D_Model_Create();
  for (const Case& c : cases) {
    EXPECT_EQ(GR_3D_Model_LoadText(m, c.text, static_cast<uint32_t>(std::strlen(c.text))), c.loads) << c.text;
    EXPECT_EQ(GR_3D_Model_CommandCount(m), c.commands) << c.text;
  }
  EXPECT_FALSE(GR_3D_Model_Load(m, testfiles::TempPath("no_such_model.txt").c_str()));
  EXPECT_FALSE(GR_3D_Model_LoadText(m + 7, "100\n0\n", 6));
}

TEST_F(Model3DTest, EachTextureGetsItsOwnRecordingAndDrawColourChangesRecolourOnlyPlainVertices) {
  GR_Draw_SetColour(0xFFFFFF);
  GR_Draw_SetAlpha(1.0f);
  int32_t tex = GR_Texture_CreateEmpty(4, 4, false);
  int32_t m = GR_3D_Model_Create();
  GR_3D_Model_Add(m, Command(kModelBegin, {4}));
  GR_3D_Model_Add(m, Command(kModelVertex, {0, 0, 0}));
  GR_3D_Model_Add(m, Command(kModelVertexColour, {1, 0, 0, 0xFFFFFF, 1}));  // explicit white
  GR_3D_Model_Add(m, Command(kModelVertex, {0, 1, 0}));
  GR_3D_Model_Add(m, Command(kModelEnd, {}));
  GR_3D_Model_Draw(m, 0, 0, 0, -1);
  GR_3D_Model_Draw(m, 0, 0, 0, tex);
  ASSERT_EQ(GR_3D_Model_RecordingCount(m), 2);
  // Recording 0 belongs to the untextured draw. The pointer is used again after the third draw,
  // which relies on that draw recolouring the recording in place.
  GraphicsRecorder* r = GR_3D_Model_Recording(m, 0);
  ASSERT_EQ(r->lists[0].count, 3);
  uint32_t explicitWhite = r->lists[0].data[1].colour;
  EXPECT_EQ(r->lists[0].data[0].colour, 0xFFFFFFFEu);
  // The draw colour has red in its low byte, while a recorded vertex has it just below alpha, so
  // 0x0000FF turns into 0xFFFF0000.
  GR_Draw_SetColour(0x0000FF);  // red
  GR_3D_Model_Draw(m, 0, 0, 0, -1);
  EXPECT_EQ(GR_3D_Model_RecordingCount(m), 2);
  EXPECT_EQ(r->lists[0].data[0].colour, 0xFFFF0000u);
  EXPECT_EQ(r->lists[0].data[2].colour, 0xFFFF0000u);
  EXPECT_EQ(r->lists[0].data[1].colour, explicitWhite);
}

TEST_F(Model3DTest, AModelOfExplicitColoursKeepsThemWhateverTheDrawColour) {
  GR_Draw_SetColour(0xFFFFFF);
  int32_t m = GR_3D_Model_Create();
  GR_3D_Model_Add(m, Command(kModelBegin, {1}));
  GR_3D_Model_Add(m, Command(kModelVertexColour, {0, 0, 0, 0, 1}));  // black
  GR_3D_Model_Add(m, Command(kModelEnd, {}));
  GR_3D_Model_Draw(m, 0, 0, 0, -1);
  GraphicsRecorder* r = GR_3D_Model_Recording(m, 0);
  EXPECT_EQ(r->colourKey, 1u);
  GR_Draw_SetColour(0x00FF00);
  GR_3D_Model_Draw(m, 0, 0, 0, -1);
  // Explicit black is recorded as 0xFF010000, not 0xFF000000, and the change to green leaves it
  // so. Begin kind 1 fills lists[2], where kind 4 filled lists[0].
  EXPECT_EQ(r->lists[2].data[0].colour, 0xFF010000u);
}

TEST_F(Model3DTest, ATextureFreedAfterRecordingIsNeverDrawnAgain) {
  int32_t tex = GR_Texture_CreateEmpty(4, 4, false);
  int32_t m = GR_3D_Model_Create();
  GR_3D_Model_Add(m, Command(kModelBlock, {0, 0, 0, 1, 1, 1, 1, 1}));
  GR_3D_Model_Draw(m, 0, 0, 0, tex);
  // Shows that the first draw really used the texture, so that the null after the free means
  // something.
  EXPECT_NE(LastDrawnTexture(), nullptr);
  GR_Texture_Free(tex);
  // Without this the first draw's call would be counted with the second's.
  device->ClearCalls();
  GR_3D_Model_Draw(m, 0, 0, 0, tex);
  EXPECT_EQ(device->Count("DrawPrimitive"), 1u);
  EXPECT_EQ(LastDrawnTexture(), nullptr);
}

TEST_F(Model3DTest, ModelSlotsAreReusedAndBadIndicesDoNothing) {
  int32_t a = GR_3D_Model_Create(), b = GR_3D_Model_Create();
  GR_3D_Model_Destroy(a);
  EXPECT_FALSE(GR_3D_Model_Exists(a));
  // The freed index is handed out again, so an old copy of `a` now names the new model.
  EXPECT_EQ(GR_3D_Model_Create(), a);
  GR_3D_Model_Add(-1, Command(kModelVertex, {0, 0, 0}));
  GR_3D_Model_Add(b + 100, Command(kModelVertex, {0, 0, 0}));
  GR_3D_Model_Draw(b + 100, 0, 0, 0, -1);
  GR_3D_Model_Clear(-5);
  // `b` is a live model, and its zero count shows that no add with a bad index ended up in it.
  EXPECT_EQ(GR_3D_Model_CommandCount(b), 0);
}

}  // namespace
