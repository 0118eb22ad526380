/*
 * Checks the built-in instance variables by writing and reading them by name on one live instance.
 * The fixture turns a name into a row with Variable_BuiltIn_Find and passes the row to
 * Variable_SetValue or Variable_GetValue, whose success or refusal is itself tested. Links and
 * hooks are installed before Variable_BuiltIn_Init, and the instance is made after Run_Init. The
 * sprite query and the window sizes are global, so they are put back after the tests that change
 * them. The last test needs no instance and covers variable names and ids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/extension_hooks.h"
#include "graphics/d3d_device.h"
#include "os/gpu/recording/recording_device.h"
#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/resource_query.h"
#include "world/run_state.h"
#include "world/script_links.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

class BuiltinInstanceVarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World_InstallScriptLinks();
    App_InstallExtensionHooks();  // the operating-system rows come from the extension layer
    Variable_BuiltIn_Init();
    Run_Init();
    inst = new CInstance(10, 20, 100001, -1, false);
  }
  void TearDown() override {
    // The instance goes before Run_Free, the reverse of the order in SetUp.
    delete inst;
    Run_Free();
    // Left in place, TestSprite would go on answering in later tests.
    World_SetSpriteQuery(nullptr);
  }
  // An unknown name fails the test but does not end it, and -1 is passed on as the row.
  int Row(const char* name) {
    int row = Variable_BuiltIn_Find(name);
    EXPECT_GE(row, 0) << name;
    return row;
  }
  // Returns the setter's own answer instead of expecting success, so tests can also check that a
  // write is refused. Index -1 stands for a plain variable without an array index.
  bool Write(const char* name, double value, int index = -1) {
    RValue v = Real(value);
    return Variable_SetValue(inst, Row(name), index, &v);
  }
  double Read(const char* name, int index = -1) {
    // An unlikely start value: a getter that reports success without storing anything shows up as
    // -12345, not as a believable 0.
    RValue out = Real(-12345);
    EXPECT_TRUE(Variable_GetValue(inst, Row(name), index, &out)) << name;
    return out.val;
  }
  CInstance* inst = nullptr;
};

// Pins row numbers, so a row inserted or moved in the table fails here. The samples include the
// first row, 0, and the last instance row, 82.
TEST_F(BuiltinInstanceVarsTest, RowsComeFirstInTheirOrder) {
  struct Case {
    int row;
    const char* name;
  };
  for (Case c : {Case{0, "x"}, Case{13, "object_index"}, Case{15, "alarm"}, Case{19, "depth"},
                 Case{36, "image_blend"}, Case{51, "async_load"}, Case{52, "phy_rotation"},
                 Case{64, "phy_active"}, Case{65, "phy_mass"}, Case{79, "phy_col_normal_y"},
                 Case{80, "display_aa"}, Case{82, "webgl_enabled"}}) {
    EXPECT_EQ(Variable_BuiltIn_Find(c.name), c.row) << c.name;
  }
  // The global rows follow: 83 instance rows and 113 global rows.
  EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), 83);
  EXPECT_EQ(Variable_BuiltIn_Count(), 83 + 113);
  // The last of the 196 rows, number 195.
  EXPECT_EQ(Variable_BuiltIn_Find("browser_height"), 83 + 112);
}

// Names match by exact case, and the numbers just outside the table, -1 and the row count, give a
// placeholder name instead of reading past its ends.
TEST_F(BuiltinInstanceVarsTest, LookupIsExactAndNamesAreBounded) {
  EXPECT_EQ(Variable_BuiltIn_Find("X"), -1);
  EXPECT_EQ(Variable_BuiltIn_Find("image_Index"), -1);
  EXPECT_STREQ(Variable_BuiltIn_Name(-1), "<unknown built-in variable>");
  EXPECT_STREQ(Variable_BuiltIn_Name(Variable_BuiltIn_Count()), "<unknown built-in variable>");
  EXPECT_STREQ(Variable_BuiltIn_Name(1), "y");
  const BuiltinVariable* id = Variable_BuiltIn_Row(Variable_BuiltIn_Find("id"));
  ASSERT_NE(id, nullptr);
  EXPECT_FALSE(id->canSet);
  EXPECT_TRUE(Variable_BuiltIn_Row(0)->canSet);
}

// Each row: the value written, the value read back. Covers narrowing to single precision,
// rounding halves to even, the flag rules and setters that keep dependants in step.
TEST_F(BuiltinInstanceVarsTest, WrittenValuesReadBack) {
  struct Case {
    const char* name;
    double written;
    double read;
  };
  // 0.1 stored in single precision and widened again is not the double 0.1, and the comparison
  // below is exact.
  const double tenth = static_cast<double>(0.1f);
  // Halves come in pairs for a reason: 2.5 giving 2 would also fit cutting off the fraction, and
  // 3.5 giving 4 would also fit rounding up. Together they leave rounding to even.
  Case cases[] = {
      {"x", 0.1, tenth},
      {"y", -3.25, -3.25},
      {"xprevious", 0.1, tenth},
      {"ystart", 7, 7},
      {"friction", 0.5, 0.5},
      {"gravity_direction", 90, 90},
      {"solid", 0.4, 0},          // flag by non-zero: float-rounded 0
      {"solid", 0.6, 1},
      {"solid", -1, 1},
      {"visible", 0, 0},
      {"persistent", 2, 1},
      {"timeline_running", -1, 0},  // flag by half: -1 is not above 0.5
      {"timeline_running", 0.5, 0},  // 0.5 rounds to 0
      {"timeline_running", 1.5, 1},
      {"timeline_loop", 2, 1},
      {"path_endaction", 2.5, 2},   // halves to even
      {"path_endaction", 3.5, 4},
      {"timeline_index", -0.5, 0},
      {"image_blend", 255, 255},
      {"image_blend", 16777215, 16777215},
      {"image_blend", -1, 4294967295.0},  // read as unsigned
      {"image_alpha", 0.1, tenth},
      {"image_speed", 0.25, 0.25},
      {"image_index", 1.5, 1.5},
      {"path_position", 1.5, 1},   // clamped to 0..1
      {"path_position", -2, 0},
      {"path_positionprevious", 0.25, 0.25},
      {"path_speed", -4, -4},
      {"path_scale", 2, 2},
      {"timeline_position", 12.5, 12.5},
      {"direction", 450, 90},       // wrapped
      {"direction", -90, 270},
      {"sprite_index", 2.5, 2},
      {"mask_index", 3.5, 4},
      {"image_xscale", -1, -1},
      {"image_angle", 30, 30},
  };
  // The rows share one instance and run in order, each read straight after its write, so a row
  // starts from the state the earlier ones left.
  for (const Case& c : cases) {
    EXPECT_TRUE(Write(c.name, c.written)) << c.name << " = " << c.written;
    EXPECT_EQ(Read(c.name), c.read) << c.name << " = " << c.written;
  }
}

// Each write must update the other form of the same motion: 3 and 4 give speed 5, then direction
// 180 keeps that speed and turns hspeed to -5.
TEST_F(BuiltinInstanceVarsTest, MotionStaysInStep) {
  EXPECT_TRUE(Write("hspeed", 3));
  EXPECT_TRUE(Write("vspeed", 4));
  EXPECT_EQ(Read("speed"), 5);
  EXPECT_TRUE(Write("direction", 180));
  EXPECT_EQ(Read("hspeed"), -5);
  // The comparison is exact, so a tiny remainder from the sine of 180 degrees would fail here.
  EXPECT_EQ(Read("vspeed"), 0);
  EXPECT_TRUE(Write("speed", 2));
  EXPECT_EQ(Read("hspeed"), -2);
  EXPECT_TRUE(Write("vspeed", -2));
  EXPECT_EQ(Read("hspeed"), -2);
  // Both parts are now -2. Negative vspeed points up the screen, so the angle is 135 and not 225;
  // the tolerance allows for single-precision trigonometry.
  EXPECT_NEAR(Read("direction"), 135, 1e-4);
}

TEST_F(BuiltinInstanceVarsTest, ReadOnlyRowsRefuseWrites) {
  for (const char* name : {"id", "object_index", "bbox_left", "image_number", "sprite_width",
                           "path_index", "async_load", "delta_time", "webgl_enabled"}) {
    // The value is compared with itself before the write, so the loop needs no expected value for
    // each row.
    double before = Read(name);
    EXPECT_FALSE(Write(name, 77)) << name;
    EXPECT_EQ(Read(name), before) << name;
  }
  EXPECT_EQ(Read("id"), 100001);
  EXPECT_EQ(Read("webgl_enabled"), 1);
}

// There are twelve alarms, 0 to 11. Index 12 and index -1 both reach alarm 0, while 11 is still an
// alarm of its own.
TEST_F(BuiltinInstanceVarsTest, AlarmIndexOutsideTheRangeAddressesAlarmZero) {
  EXPECT_EQ(Read("alarm", 3), -1);
  EXPECT_TRUE(Write("alarm", 5.5, 12));
  EXPECT_EQ(inst->i_timer[0], 6);  // float-rounded, halves to even
  EXPECT_EQ(Read("alarm", -1), 6);
  EXPECT_TRUE(Write("alarm", 9, 11));
  EXPECT_EQ(Read("alarm", 11), 9);
}

// Writing 2 shows image 2 and sets the speed to 0; writing -1 sets the speed to 1. Reading gives
// the fixed image while stopped and -1 while the animation runs.
TEST_F(BuiltinInstanceVarsTest, ImageSingleStopsAndResumesTheAnimation) {
  EXPECT_EQ(Read("image_single"), -1);
  EXPECT_TRUE(Write("image_single", 2));
  EXPECT_EQ(Read("image_index"), 2);
  EXPECT_EQ(Read("image_speed"), 0);
  EXPECT_EQ(Read("image_single"), 2);
  EXPECT_TRUE(Write("image_single", -1));
  EXPECT_EQ(Read("image_speed"), 1);
  EXPECT_EQ(Read("image_single"), -1);
}

TEST_F(BuiltinInstanceVarsTest, DepthQueuesAChangedInstanceOnce) {
  EXPECT_TRUE(Write("depth", 0));  // unchanged: not queued
  EXPECT_EQ(g_DepthChanged.count, 0);
  EXPECT_TRUE(Write("depth", 5));
  EXPECT_TRUE(Write("depth", 6));
  // Two changes leave one entry in the queue, yet the newest depth is read back at once.
  EXPECT_EQ(g_DepthChanged.count, 1);
  EXPECT_EQ(Read("depth"), 6);
}

// Sprite 1 is the one known index. Its origin is the middle of a 16 by 8 image, and the box edges
// are inclusive, so the right edge is 15 and not 16.
bool TestSprite(int index, SpriteGeometry* out) {
  if (index != 1) return false;
  out->width = 16;
  out->height = 8;
  out->xorigin = 8;
  out->yorigin = 4;
  out->bboxLeft = 0;
  out->bboxTop = 0;
  out->bboxRight = 15;
  out->bboxBottom = 7;
  out->imageCount = 3;
  return true;
}

TEST_F(BuiltinInstanceVarsTest, SpriteRowsAndTheBoundingBox) {
  World_SetSpriteQuery(TestSprite);
  EXPECT_EQ(Read("sprite_width"), 0);  // no sprite yet
  EXPECT_TRUE(Write("sprite_index", 1));
  EXPECT_TRUE(Write("image_xscale", 2));
  // The scale applies to width and offset: 16 * 2 = 32 and 8 * 2 = 16. The height keeps its scale
  // of 1.
  EXPECT_EQ(Read("sprite_width"), 32);
  EXPECT_EQ(Read("sprite_xoffset"), 16);
  EXPECT_EQ(Read("sprite_height"), 8);
  EXPECT_EQ(Read("image_number"), 3);
  // x 10, y 20: left = (0 - 8) * 2 + 10, right = 16 * 2 + left - 1.
  EXPECT_EQ(Read("bbox_left"), -6);
  EXPECT_EQ(Read("bbox_right"), 25);
  // Vertically the scale is 1: top = 20 - 4 = 16, bottom = 16 + 8 - 1 = 23.
  EXPECT_EQ(Read("bbox_top"), 16);
  EXPECT_EQ(Read("bbox_bottom"), 23);
  EXPECT_TRUE(Write("x", 20));  // moves the box on the next read
  // 20 - 8 * 2 = 4: a box kept from the earlier reads would still give -6.
  EXPECT_EQ(Read("bbox_left"), 4);
}

// The fixture's instance has no physics body, so even reading fails. Variable_GetValue is called
// directly because Read expects success.
TEST_F(BuiltinInstanceVarsTest, PhysicsRowsFailWithoutABody) {
  RValue out = Real(0);
  EXPECT_FALSE(Variable_GetValue(inst, Row("phy_rotation"), -1, &out));
  EXPECT_FALSE(Write("phy_rotation", 10));
  EXPECT_FALSE(Variable_GetValue(inst, Row("phy_speed"), -1, &out));
}

// An id from Code_Variable_Add goes through the same two calls as a built-in row, but the value
// lands in i_variables.
TEST_F(BuiltinInstanceVarsTest, UserVariablesGoToTheInstanceList) {
  int id = Code_Variable_Add("biv_health");
  RValue v = Real(3);
  EXPECT_TRUE(Variable_SetValue(inst, id, -1, &v));
  RValue out = Real(0);
  EXPECT_TRUE(Variable_GetValue(inst, id, -1, &out));
  EXPECT_EQ(out.val, 3);
  EXPECT_TRUE(inst->i_variables->Exists(id));
  // No instance: the write reports its failure.
  EXPECT_FALSE(Variable_SetValue(nullptr, id, -1, &v));
  EXPECT_FALSE(Variable_GetValue(nullptr, Row("x"), -1, &out));
}

// display_aa is the device's multisample support mask: the recording device draws with 4
// samples only (bit 2); without a device it reads 0.
TEST_F(BuiltinInstanceVarsTest, DisplayAaIsTheDevicesMultisampleSupport) {
  EXPECT_EQ(Read("display_aa"), 0);
  // The sizes that adopting a device fills in are put back for the tests after this one.
  int32_t sizes[4] = {g_GameWidth, g_GameHeight, g_WindowWidth, g_WindowHeight};
  ASSERT_TRUE(GR_D3D_Adopt_Device(new gpu::RecordingDevice(16, 16), 16, 16));
  EXPECT_EQ(Read("display_aa"), 4);
  GR_D3D_Release_Device();
  g_GameWidth = sizes[0];
  g_GameHeight = sizes[1];
  g_WindowWidth = sizes[2];
  g_WindowHeight = sizes[3];
  // Reads 0 again after the release, so the mask follows the present device and is not remembered.
  EXPECT_EQ(Read("display_aa"), 0);
}

// Code_Variable_Find gives an unseen name a new id from 100000 up, and the same id when asked
// again. Code_Variable_FindUser just looks, so an unseen name gives -1.
TEST(VariableNamesTest, IdsAreStableAndCaseSensitive) {
  World_InstallScriptLinks();
  Variable_BuiltIn_Init();
  int a = Code_Variable_Find("vn_Score");
  int b = Code_Variable_Find("vn_score");
  EXPECT_GE(a, 100000);
  EXPECT_NE(a, b);
  EXPECT_EQ(Code_Variable_Find("vn_Score"), a);
  EXPECT_EQ(Code_Variable_FindUser("vn_score"), b);
  EXPECT_EQ(Code_Variable_FindUser("vn_never_seen"), -1);
  EXPECT_STREQ(Code_Variable_GetName(a), "vn_Score");
  // Rows and user ids share one number space: below 100000 Code_Variable_GetName finds the
  // built-in row, here 9.
  EXPECT_EQ(Code_Variable_Find("speed"), 9);  // a built-in name gives its row
  EXPECT_STREQ(Code_Variable_GetName(9), "speed");
  // 100000 plus the count is the first id not yet given out.
  EXPECT_STREQ(Code_Variable_GetName(100000 + Code_Variable_Count()), "<unknown variable>");
}

}  // namespace
