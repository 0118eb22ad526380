// The 3-D built-ins through the function table: argument errors, the transform stack's bounds,
// light indices, matrices, and the model file built-ins.
#include <cstring>
#include <string>

#include "base/files.h"
#include "gfx_builtins_fixture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/gr_3d.h"
#include "graphics/model_3d.h"
#include "support/test_files.h"

namespace {

class D3DBuiltinsTest : public GfxBuiltinsFixture {
 protected:
  void TearDown() override {
    // Models live in global storage and would outlast the test. They go first, before the base
    // class takes down what it set up.
    GR_3D_Model_FreeAll();
    GfxBuiltinsFixture::TearDown();
  }
};

TEST_F(D3DBuiltinsTest, ArgumentErrorsAreReportedAndLeaveTheResult) {
  // A row holds the built-in's name, its arguments, the expected message and the expected result.
  // The light built-ins expect -1 for a bad index and for the valid index 0 alike, so there only
  // the message tells failure from success.
  const std::vector<FailureCase> cases = {
      {"matrix_get", {3}, "Illegal matrix type", 0},
      {"matrix_get", {-1}, "Illegal matrix type", 0},
      {"matrix_get", {0, 1}, "Illegal argument count", 0},
      {"matrix_set", {0, 0}, "Illegal argument type", 0},
      {"matrix_build", {0, 0, 0}, "Illegal argument count or type", 0},
      {"matrix_multiply", {0, 0}, "Illegal argument type", 0},
      {"d3d_transform_vertex", {1, 2}, "Illegal argument count or type", 0},
      {"frustum_build", {1}, "Illegal argument count or type", 0},
      {"frustum_test_sphere", {0, 0, 0}, "Illegal argument count", 0},
      {"d3d_light_enable", {8, 1}, "Light index out of range - must be between 0 and 7 (inclusive)", -1},
      {"d3d_light_define_direction", {-1, 0, 0, 1, 0}, "Light index out of range", -1},
      {"d3d_light_enable", {0, 1}, nullptr, -1},
      {"draw_enable_alphablend", {1, 2}, "Illegal argument count", 0},
  };
  // A fatal report ends the game; each case starts from a running one.
  for (const FailureCase& c : cases) {
    // The flag is global and has to be cleared before every case, which is why the cases are
    // passed one by one instead of as a whole list.
    g_ErrorAborting = false;
    ExpectFailures({c});
  }
  g_ErrorAborting = false;
}

TEST_F(D3DBuiltinsTest, TheTransformStackHoldsFiftyOneAndPopOfEmptyAnswersZero) {
  // The stack is global, so it is emptied first; otherwise leftovers from another test would make
  // one of the 51 pushes fail.
  Call("d3d_transform_stack_clear", {});
  for (int i = 0; i < 51; ++i) EXPECT_EQ(Call("d3d_transform_stack_push", {}).val, 1) << i;
  EXPECT_EQ(Call("d3d_transform_stack_push", {}).val, 0);
  Call("d3d_transform_stack_clear", {});
  EXPECT_EQ(Call("d3d_transform_stack_empty", {}).val, 1);
  EXPECT_EQ(Call("d3d_transform_stack_pop", {}).val, 0);
}

TEST_F(D3DBuiltinsTest, MatricesGoInAndComeOutRowByRow) {
  Call("d3d_transform_set_translation", {5, 6, 7});
  RValue m = Call("matrix_get", {2});
  ASSERT_EQ(RValue_GetKind(&m), VALUE_ARRAY);
  ASSERT_EQ(m.pArray->rows[0].length, 16);
  // The translation occupies elements 12 to 14 of the 16, so (5, 6, 7) puts 5 at 12 and 7 at 14.
  EXPECT_EQ(m.pArray->rows[0].items[12].val, 5);
  EXPECT_EQ(m.pArray->rows[0].items[14].val, 7);
  // Resetting the world to identity first means the 6 read back below can only have come from
  // matrix_set.
  Call("d3d_transform_set_identity", {});
  RValue r = CallValues("matrix_set", {RValue_MakeReal(2), m});
  EXPECT_EQ(r.val, 0);
  float world[16];
  GR_D3D_Get_Transform(2, world);
  EXPECT_EQ(world[13], 6.0f);
  RValue v = Call("d3d_transform_vertex", {1, 1, 1});
  ASSERT_EQ(RValue_GetKind(&v), VALUE_ARRAY);
  // The restored translation moves (1, 1, 1) to (6, 7, 8); the first item is x.
  EXPECT_EQ(v.pArray->rows[0].items[0].val, 6);
  RValue_Free(&m);
  RValue_Free(&v);
  // The world transform is global and is put back for the tests that follow.
  Call("d3d_transform_set_identity", {});
}

TEST_F(D3DBuiltinsTest, FogStartAndEndWrapAsSigned16BitIntegers) {
  GR_3D_SetProjectionState(1.0f, 32000.0f, true);  // orthographic: start and end go as given
  struct Case {
    double start, end;
    float wantStart, wantEnd;
  };
  const Case cases[] = {
      {100.9, 200.2, 100, 200},
      {40000, 70000, -25536, 4464},
      {32768, 65535, -32768, -1},
      {-32769, -0.5, 32767, 0},
      {1e6, -1e6, 16960, -16960},
  };
  // The value is truncated towards zero, then wrapped by 65536: 40000 - 65536 = -25536, 70000 -
  // 65536 = 4464, and 1000000 - 15 * 65536 = 16960. -0.5 simply becomes 0.
  for (const Case& c : cases) {
    Call("d3d_set_fog", {1, 0x0000FF, c.start, c.end});
    // Render state changes can stay pending until a flush, so the device's values are read only
    // after one.
    GR_D3D_Flush_Batch();
    float start, end;
    // The device keeps every render state as 32 raw bits; copying them into a float recovers the
    // fog distance.
    std::memcpy(&start, &device->renderStates[gpu::RS_FOGSTART], 4);
    std::memcpy(&end, &device->renderStates[gpu::RS_FOGEND], 4);
    EXPECT_EQ(start, c.wantStart) << c.start;
    EXPECT_EQ(end, c.wantEnd) << c.end;
  }
  Call("d3d_set_fog", {0, 0, 0, 1});
}

TEST_F(D3DBuiltinsTest, ModelLoadAnswersOneZeroOrMinusOne) {
  testfiles::ScopedSaveArea area;
  int32_t m = static_cast<int32_t>(Call("d3d_model_create", {}).val);
  Call("d3d_model_vertex", {static_cast<double>(m), 1, 2, 3});
  RValue name = RValue_BorrowText("model.d3d");
  // The -1 does not mean that saving failed: the load that follows reads the same file and finds
  // the one vertex command.
  EXPECT_EQ(CallValues("d3d_model_save", {RValue_MakeReal(m), name}).val, -1);
  int32_t other = static_cast<int32_t>(Call("d3d_model_create", {}).val);
  EXPECT_EQ(CallValues("d3d_model_load", {RValue_MakeReal(other), name}).val, 1);
  EXPECT_EQ(GR_3D_Model_CommandCount(other), 1);
  EXPECT_EQ(CallValues("d3d_model_load", {RValue_MakeReal(other), RValue_BorrowText("missing.d3d")}).val, 0);
  // A number in place of the file name answers -1, which keeps a bad argument apart from a missing
  // file, 0.
  EXPECT_EQ(CallValues("d3d_model_load", {RValue_MakeReal(other), RValue_MakeReal(3)}).val, -1);
  // A file that is there but is no model answers 0.
  ASSERT_TRUE(LoadSave_WriteSaveFile("bad.d3d", "101\n0\n", 6));
  EXPECT_EQ(CallValues("d3d_model_load", {RValue_MakeReal(other), RValue_BorrowText("bad.d3d")}).val, 0);
}

}  // namespace
