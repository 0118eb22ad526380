// The 3-D built-ins: state and projections, transforms and their stack, matrices, the frustum,
// primitives and shapes, lights, models, and the alpha-blend and batch-flush switches. They
// forward to gr_3d (state, transforms, lights), primitives_3d, model_3d and the render states.
#include <cmath>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/files.h"
#include "base/vec_matrix.h"
#include "graphics/batcher.h"
#include "graphics/d3d_transforms.h"
#include "graphics/gr_3d.h"
#include "graphics/graphics_builtins.h"
#include "graphics/model_3d.h"
#include "graphics/primitives_3d.h"
#include "graphics/render_state_block.h"
#include "graphics/texture_table.h"
#include "script/error.h"

using namespace builtin_args;

namespace {

// Callers write "return Fatal(...)", which is allowed because both sides are void and which ends
// the built-in right after the report. The direct Error_Show_Runtime calls further down pass false
// where this passes true.
void Fatal(const char* message) { Error_Show_Runtime(message, true); }

float F(int argc, RValue* arg, int i) { return Float(argc, arg, i); }
// The cast keeps the bit pattern of a negative number, so -1 arrives as 0xFFFFFFFF.
uint32_t C(int argc, RValue* arg, int i) { return static_cast<uint32_t>(Nearest(argc, arg, i)); }

// A new one-dimensional array of n reals.
void SetArray(RValue& result, const float* values, int n) {
  // The highest index is stored first, so an array that grows to fit its index reaches full length
  // at the first store.
  for (int i = n - 1; i >= 0; --i) {
    RValue v = RValue_MakeReal(values[i]);
    RValue_SetArrayElement(&result, &v, i);
  }
}

// The 16 values of an array's first row as a matrix; false when it is not an array of 16.
bool ReadMatrix(const RValue& value, float out[16]) {
  // Each test guards the pointer that the next one follows. Only row 0 counts, and it may be
  // longer than 16: a row of 20 is accepted and its last four values are ignored. On false, out
  // has not been written, so callers must not use it.
  if (RValue_GetKind(&value) != VALUE_ARRAY || value.pArray == nullptr) return false;
  const ValueArray* a = value.pArray;
  if (a->rowCount < 1 || a->rows == nullptr || a->rows[0].length < 16 || a->rows[0].items == nullptr) return false;
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(Real(a->rows[0].items[i]));
  return true;
}

// --- State, projection and transforms -----------------------------------------------------------
BUILTIN(d3d_start) { SetReal(Result, GR_3D_Start(true) ? 1 : 0); }
// The same call as d3d_start with the flag turned off; the script gets that call's own answer as 1
// or 0.
BUILTIN(d3d_end) { SetReal(Result, GR_3D_Start(false) ? 1 : 0); }
// The pattern of the plain setters: Result becomes 0 first, then the arguments are converted and
// forwarded, so the script reads 0 whatever the called function does.
BUILTIN(d3d_set_perspective) { SetReal(Result, 0); GR_3D_SetPerspective(Bool(argc, arg, 0)); }
BUILTIN(d3d_set_hidden) { SetReal(Result, 0); GR_3D_SetHidden(Bool(argc, arg, 0)); }
BUILTIN(d3d_set_depth) { SetReal(Result, 0); GR_3D_SetDepth(F(argc, arg, 0)); }
BUILTIN(d3d_set_lighting) { SetReal(Result, 0); GR_3D_SetLighting(Bool(argc, arg, 0)); }
BUILTIN(d3d_set_shading) { SetReal(Result, 0); GR_Set_Shading(Bool(argc, arg, 0)); }
BUILTIN(d3d_set_fog) {
  // The arguments are the on flag, the colour, the start and the end. Both distances end up as
  // whole numbers, and 40000 becomes 40000 - 65536 = -25536.
  SetReal(Result, 0);
  // Start and end are kept as signed 16-bit integers: values outside that range wrap.
  auto wrap16 = [&](int i) { return static_cast<float>(static_cast<int16_t>(static_cast<uint32_t>(Trunc(argc, arg, i)))); };
  GR_Set_Fog(Bool(argc, arg, 0), C(argc, arg, 1), wrap16(2), wrap16(3));
}
BUILTIN(d3d_set_culling) { SetReal(Result, 0); GR_Set_Culling(Bool(argc, arg, 0)); }
BUILTIN(d3d_set_zwriteenable) { SetReal(Result, 0); GR_Set_Depth_Write(Bool(argc, arg, 0)); }
BUILTIN(d3d_set_projection) {
  SetReal(Result, 0);
  GR_3D_SetProjection(F(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3), F(argc, arg, 4),
                      F(argc, arg, 5), F(argc, arg, 6), F(argc, arg, 7), F(argc, arg, 8));
}
// Arguments are forwarded in script order. The highest index read is 12, so the table row must say
// 13; the same link between index and count holds for the other forwarding built-ins.
BUILTIN(d3d_set_projection_ext) {
  SetReal(Result, 0);
  GR_3D_SetProjectionExt(F(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3), F(argc, arg, 4),
                         F(argc, arg, 5), F(argc, arg, 6), F(argc, arg, 7), F(argc, arg, 8), F(argc, arg, 9),
                         F(argc, arg, 10), F(argc, arg, 11), F(argc, arg, 12));
}
BUILTIN(d3d_set_projection_ortho) {
  SetReal(Result, 0);
  GR_3D_SetProjectionOrtho(F(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3), F(argc, arg, 4));
}
BUILTIN(d3d_set_projection_perspective) {
  SetReal(Result, 0);
  GR_3D_SetProjectionPerspective(F(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3), F(argc, arg, 4));
}

// Expands to three comma-separated values, so it fits only in an argument list or a braced
// initialiser, and it needs argc and arg by exactly those names. It reads arguments 0 to 2, so
// anything else a built-in takes starts at 3.
#define XYZ F(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2)
BUILTIN(d3d_transform_set_identity) { SetReal(Result, 0); GR_3D_Transform_SetIdentity(); }
BUILTIN(d3d_transform_set_translation) { SetReal(Result, 0); GR_3D_Transform_SetTranslation(XYZ); }
BUILTIN(d3d_transform_set_scaling) { SetReal(Result, 0); GR_3D_Transform_SetScaling(XYZ); }
BUILTIN(d3d_transform_set_rotation_x) { SetReal(Result, 0); GR_3D_Transform_SetRotationX(F(argc, arg, 0)); }
BUILTIN(d3d_transform_set_rotation_y) { SetReal(Result, 0); GR_3D_Transform_SetRotationY(F(argc, arg, 0)); }
BUILTIN(d3d_transform_set_rotation_z) { SetReal(Result, 0); GR_3D_Transform_SetRotationZ(F(argc, arg, 0)); }
// The axis comes first, in arguments 0 to 2, and the angle last, in argument 3.
BUILTIN(d3d_transform_set_rotation_axis) { SetReal(Result, 0); GR_3D_Transform_SetRotationAxis(XYZ, F(argc, arg, 3)); }
BUILTIN(d3d_transform_add_translation) { SetReal(Result, 0); GR_3D_Transform_AddTranslation(XYZ); }
BUILTIN(d3d_transform_add_scaling) { SetReal(Result, 0); GR_3D_Transform_AddScaling(XYZ); }
BUILTIN(d3d_transform_add_rotation_x) { SetReal(Result, 0); GR_3D_Transform_AddRotationX(F(argc, arg, 0)); }
BUILTIN(d3d_transform_add_rotation_y) { SetReal(Result, 0); GR_3D_Transform_AddRotationY(F(argc, arg, 0)); }
BUILTIN(d3d_transform_add_rotation_z) { SetReal(Result, 0); GR_3D_Transform_AddRotationZ(F(argc, arg, 0)); }
BUILTIN(d3d_transform_add_rotation_axis) { SetReal(Result, 0); GR_3D_Transform_AddRotationAxis(XYZ, F(argc, arg, 3)); }
BUILTIN(d3d_transform_stack_clear) { SetReal(Result, 0); GR_3D_TransformStack_Clear(); }
BUILTIN(d3d_transform_stack_empty) { SetReal(Result, GR_3D_TransformStack_Empty() ? 1 : 0); }
// Push, pop, top and discard return the answer of the called function as 1 or 0, unlike the set
// and add calls, which give 0 in every case.
BUILTIN(d3d_transform_stack_push) { SetReal(Result, GR_3D_TransformStack_Push() ? 1 : 0); }
BUILTIN(d3d_transform_stack_pop) { SetReal(Result, GR_3D_TransformStack_Pop() ? 1 : 0); }
BUILTIN(d3d_transform_stack_top) { SetReal(Result, GR_3D_TransformStack_Top() ? 1 : 0); }
BUILTIN(d3d_transform_stack_discard) { SetReal(Result, GR_3D_TransformStack_Discard() ? 1 : 0); }

// --- Matrices, vertices and the frustum ---------------------------------------------------------
BUILTIN(matrix_get) {
  // The checks run before anything is fetched, and Result is written only by SetArray at the end,
  // so a refused call leaves it as it was.
  if (argc != 1) return Fatal(kIllegalArgumentCount);
  if (!IsReal(arg[0])) return Fatal(kIllegalArgumentType);
  // The unsigned cast lets one comparison refuse both ends: -1 turns into 4294967295, which is
  // above 2. Only types 0, 1 and 2 get through.
  uint32_t type = static_cast<uint32_t>(Trunc(arg[0]));
  if (type > 2) return Fatal("Illegal matrix type");
  float m[16];
  GR_D3D_Get_Transform(static_cast<int>(type), m);
  SetArray(Result, m, 16);
}
BUILTIN(matrix_set) {
  if (argc != 2) return Fatal(kIllegalArgumentCount);
  if (!IsReal(arg[0]) || RValue_GetKind(&arg[1]) != VALUE_ARRAY) return Fatal(kIllegalArgumentType);
  uint32_t type = static_cast<uint32_t>(Trunc(arg[0]));
  if (type > 2) return Fatal("Illegal matrix type");
  float m[16];
  // The array is read completely into a local copy before the transform is set, so an array that
  // is too short changes no transform.
  if (!ReadMatrix(arg[1], m)) return Fatal("Illegal matrix");
  GR_D3D_Set_Transform(static_cast<int>(type), m);
  SetReal(Result, 0);
}
BUILTIN(matrix_build) {
  if (argc != 9) return Fatal("Illegal argument count or type");
  // All nine types are checked before any value is converted, so the conversions below see only
  // reals.
  for (int i = 0; i < 9; ++i)
    if (!IsReal(arg[i])) return Fatal(kIllegalArgumentType);
  // Turns degrees into radians and reverses the sense of rotation: 90 becomes about -1.5708. The
  // product is taken in double and narrowed to float once, at the end.
  auto angle = [&](int i) { return static_cast<float>(-(static_cast<double>(F(argc, arg, i)) * 0.01745329238474369)); };
  float m[16];
  // Arguments 3 to 5 are the angles and go through the conversion above; the three before and the
  // three after are passed unchanged.
  Matrix_Build(m, F(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2), angle(3), angle(4), angle(5), F(argc, arg, 6),
               F(argc, arg, 7), F(argc, arg, 8));
  SetArray(Result, m, 16);
}
BUILTIN(matrix_multiply) {
  if (argc != 2) return Fatal(kIllegalArgumentCount);
  if (RValue_GetKind(&arg[0]) != VALUE_ARRAY || RValue_GetKind(&arg[1]) != VALUE_ARRAY) return Fatal(kIllegalArgumentType);
  Matrix a, b, out;
  // Both arrays must be readable before the product is taken; the || stops at the first that is
  // not, and one message serves for either.
  if (!ReadMatrix(arg[0], a.m) || !ReadMatrix(arg[1], b.m)) return Fatal("Illegal matrix");
  // The script's first array is the first operand. Matrix products depend on order, so swapping a
  // and b would change the result. The product goes to a third matrix, so neither input is
  // overwritten while it is still being read.
  Matrix_Multiply(&out, &a, &b);
  SetArray(Result, out.m, 16);
}
BUILTIN(d3d_transform_vertex) {
  if (argc != 3) return Fatal("Illegal argument count or type");
  for (int i = 0; i < 3; ++i)
    if (!IsReal(arg[i])) return Fatal(kIllegalArgumentType);
  // The three arguments are copied to v because the transform call takes pointers and replaces the
  // coordinates in place; the same three floats then become the returned array.
  float v[3] = {XYZ};
  GR_3D_TransformVertex(&v[0], &v[1], &v[2]);
  SetArray(Result, v, 3);
}
BUILTIN(frustum_build) {
  if (argc != 0) return Fatal("Illegal argument count or type");
  SetReal(Result, 0);
  GR_3D_FrustumBuild();
}
BUILTIN(frustum_test_sphere) {
  if (argc != 4) return Fatal(kIllegalArgumentCount);
  if (!IsReal(arg[0])) return Fatal(kIllegalArgumentType);
  // The number from the test is returned as it is, not reduced to 1 or 0 as the stack built-ins
  // do, so scripts see every value it can give.
  SetReal(Result, GR_3D_FrustumTestSphere(XYZ, F(argc, arg, 3)));
}

// --- Primitives and shapes ------------------------------------------------------------------------
BUILTIN(d3d_primitive_begin) { SetReal(Result, 0); GR_3D_Primitive_Begin(Nearest(argc, arg, 0), -1); }
// The same call as d3d_primitive_begin, which has no texture argument and passes -1 in its place.
BUILTIN(d3d_primitive_begin_texture) {
  SetReal(Result, 0);
  GR_3D_Primitive_Begin(Nearest(argc, arg, 0), Nearest(argc, arg, 1));
}
BUILTIN(d3d_primitive_end) { SetReal(Result, 0); GR_3D_Primitive_End(); }
BUILTIN(d3d_vertex) { SetReal(Result, 0); GR_3D_Vertex(XYZ); }
BUILTIN(d3d_vertex_colour) { SetReal(Result, 0); GR_3D_Vertex_Colour(XYZ, C(argc, arg, 3), F(argc, arg, 4)); }
BUILTIN(d3d_vertex_texture) { SetReal(Result, 0); GR_3D_Vertex_Texture(XYZ, F(argc, arg, 3), F(argc, arg, 4)); }
// Texture coordinates come before the colour, so the colour is argument 5 here but argument 3 in
// d3d_vertex_colour. The colour is converted as an integer by C, the alpha after it as a float by
// F.
BUILTIN(d3d_vertex_texture_colour) {
  SetReal(Result, 0);
  GR_3D_Vertex_Texture_Colour(XYZ, F(argc, arg, 3), F(argc, arg, 4), C(argc, arg, 5), F(argc, arg, 6));
}
// Arguments 3 to 5, meant to follow XYZ. In the vertex built-ins they are the normal, which pushes
// texture coordinates and colour on to argument 6 and later.
#define NXYZ F(argc, arg, 3), F(argc, arg, 4), F(argc, arg, 5)
BUILTIN(d3d_vertex_normal) { SetReal(Result, 0); GR_3D_Vertex_Normal(XYZ, NXYZ); }
BUILTIN(d3d_vertex_normal_colour) {
  SetReal(Result, 0);
  GR_3D_Vertex_Normal_Colour(XYZ, NXYZ, C(argc, arg, 6), F(argc, arg, 7));
}
BUILTIN(d3d_vertex_normal_texture) { SetReal(Result, 0); GR_3D_Vertex_Normal_Texture(XYZ, NXYZ, F(argc, arg, 6), F(argc, arg, 7)); }
// The longest vertex form: position 0 to 2, normal 3 to 5, texture coordinates 6 and 7, colour 8,
// alpha 9. The shorter forms leave out groups but keep this order.
BUILTIN(d3d_vertex_normal_texture_colour) {
  SetReal(Result, 0);
  GR_3D_Vertex_Normal_Texture_Colour(XYZ, NXYZ, F(argc, arg, 6), F(argc, arg, 7), C(argc, arg, 8), F(argc, arg, 9));
}
// For the shapes, arguments 3 to 5 are the other three box coordinates and not a normal; NXYZ is
// reused only because the positions are the same.
#define BOX XYZ, NXYZ
BUILTIN(d3d_draw_block) { SetReal(Result, 0); GR_3D_DrawBlock(BOX, Nearest(argc, arg, 6), F(argc, arg, 7), F(argc, arg, 8)); }
BUILTIN(d3d_draw_cylinder) {
  SetReal(Result, 0);
  // Argument 9 is the closed flag and argument 10 the step count. The integer in argument 6 has no
  // counterpart in d3d_model_cylinder, whose values go straight from the box to the two floats.
  GR_3D_DrawCylinder(BOX, Nearest(argc, arg, 6), F(argc, arg, 7), F(argc, arg, 8), Bool(argc, arg, 9), Nearest(argc, arg, 10));
}
BUILTIN(d3d_draw_cone) {
  SetReal(Result, 0);
  GR_3D_DrawCone(BOX, Nearest(argc, arg, 6), F(argc, arg, 7), F(argc, arg, 8), Bool(argc, arg, 9), Nearest(argc, arg, 10));
}
BUILTIN(d3d_draw_ellipsoid) {
  SetReal(Result, 0);
  // An ellipsoid has no closed flag, so its step count moves up to argument 9, where cylinder and
  // cone have the flag.
  GR_3D_DrawEllipsoid(BOX, Nearest(argc, arg, 6), F(argc, arg, 7), F(argc, arg, 8), Nearest(argc, arg, 9));
}
BUILTIN(d3d_draw_wall) { SetReal(Result, 0); GR_3D_DrawWall(BOX, Nearest(argc, arg, 6), F(argc, arg, 7), F(argc, arg, 8)); }
BUILTIN(d3d_draw_floor) { SetReal(Result, 0); GR_3D_DrawFloor(BOX, Nearest(argc, arg, 6), F(argc, arg, 7), F(argc, arg, 8)); }

// --- Lights ---------------------------------------------------------------------------------------
// The light index as an unsigned number; false (after the report) above 7.
bool LightIndex(int argc, RValue* arg, int* index) {
  // Going through unsigned makes a negative index huge, so the single test against 7 refuses -1 as
  // well as 8.
  uint32_t i = static_cast<uint32_t>(Trunc(argc, arg, 0));
  if (i > 7) {
    Error_Show_Runtime("Light index out of range - must be between 0 and 7 (inclusive)", false);
    return false;
  }
  *index = static_cast<int>(i);
  return true;
}
// Takes no light index. A missing or non-real argument is passed over without a report, and Result
// is 0 either way.
BUILTIN(d3d_light_define_ambient) {
  SetReal(Result, 0);
  if (argc >= 1 && IsReal(arg[0])) GR_3D_Light_DefineAmbient(C(argc, arg, 0));
}
BUILTIN(d3d_light_define_direction) {
  // Set before the index is checked and not changed afterwards, so the script reads -1 whether or
  // not the light was defined. The other built-ins that call LightIndex do the same.
  SetReal(Result, -1);
  // Needs no starting value: LightIndex fills it whenever it returns true, and only that branch
  // reads it.
  int i;
  // The colour gets its top byte filled before it is passed on, so 0x0000FF becomes 0xFF0000FF.
  if (LightIndex(argc, arg, &i))
    GR_3D_Light_DefineDirection(i, F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3), C(argc, arg, 4) | 0xFF000000u);
}
// One more float stands between the position and the colour than in the direction form, so the
// colour is argument 5 instead of 4.
BUILTIN(d3d_light_define_point) {
  SetReal(Result, -1);
  int i;
  if (LightIndex(argc, arg, &i))
    GR_3D_Light_DefinePoint(i, F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3), F(argc, arg, 4),
                            C(argc, arg, 5) | 0xFF000000u);
}
BUILTIN(d3d_light_enable) {
  SetReal(Result, -1);
  int i;
  if (LightIndex(argc, arg, &i)) GR_3D_Light_Enable(i, Bool(argc, arg, 1));
}

// --- Models -----------------------------------------------------------------------------------------
int32_t Ind(int argc, RValue* arg) { return Nearest(argc, arg, 0); }

// Appends a command whose values are the arguments from 1 on; the integer slots (colours, the
// closed flag and the steps) are converted as the shape and vertex built-ins convert them.
void AddCommand(int argc, RValue* arg, int32_t kind, int values) {
  ModelCommand c;
  c.kind = kind;
  // The limit of 10 keeps the index inside the slots used here; the longest commands, such as the
  // cylinder and the full vertex, use exactly ten.
  for (int k = 0; k < values && k < 10; ++k) {
    // Argument 0 is the model index, so slot k comes from argument k + 1: slot 8 of a cylinder is
    // argument 9.
    int a = k + 1;
    // This test decides whether member f or member i is filled, so code that reads a command has
    // to apply the same rule for the same kind and slot. Among the integer slots, the closed flag
    // of cylinder and cone is reduced to exactly 1 or 0, while the others keep their nearest
    // integer.
    if (!ModelCommand_IsIntegerSlot(kind, k))
      c.v[k].f = F(argc, arg, a);
    else if ((kind == kModelCylinder || kind == kModelCone) && k == 8)
      c.v[k].i = Bool(argc, arg, a) ? 1 : 0;
    else
      c.v[k].i = Nearest(argc, arg, a);
  }
  GR_3D_Model_Add(Ind(argc, arg), c);
}

// The number returned here is what the other model built-ins expect as argument 0.
BUILTIN(d3d_model_create) { SetReal(Result, GR_3D_Model_Create()); }
BUILTIN(d3d_model_destroy) { SetReal(Result, 0); GR_3D_Model_Destroy(Ind(argc, arg)); }
BUILTIN(d3d_model_clear) { SetReal(Result, 0); GR_3D_Model_Clear(Ind(argc, arg)); }
BUILTIN(d3d_model_load) {
  // Three answers are possible: -1 for missing or wrongly typed arguments, 0 for a file that is
  // not found or does not load, and 1 for success.
  SetReal(Result, -1);
  if (argc < 2 || !IsReal(arg[0]) || !IsString(arg[1])) return;
  const char* name = Text(arg[1]);
  char path[FILE_PATH_CAPACITY];
  // An empty path marks that no file has been found; it stays empty when neither branch below
  // runs.
  path[0] = '\0';
  // The save location is asked first, so a file there takes precedence over a bundled file of the
  // same name.
  if (LoadSave_SaveFileExists(name))
    LoadSave_SavePath(path, sizeof path, name);
  else if (LoadSave_BundleFileExists(name))
    LoadSave_BundlePath(path, sizeof path, name);
  // Must come before the load, which would otherwise be given an empty path. The failure is noted
  // on the debug console and answered with 0, not raised as a script error.
  if (path[0] == '\0') {
    SetReal(Result, 0);
    g_pDebugConsole->Output("d3d_model_load - unable to find file %s\n", name);
    return;
  }
  // A found file that does not load answers 0, as a missing one does.
  SetReal(Result, GR_3D_Model_Load(Ind(argc, arg), path) ? 1 : 0);
}
BUILTIN(d3d_model_save) {
  SetReal(Result, -1);
  if (argc < 2 || !IsReal(arg[0]) || !IsString(arg[1])) return;
  // The whole model is turned into text in memory first, and the file is written only when that
  // returns true; on false no file is touched.
  std::string text;
  if (GR_3D_Model_Text(Ind(argc, arg), &text))
    LoadSave_WriteSaveFile(Text(arg[1]), text.data(), static_cast<int32_t>(text.size()));
}
BUILTIN(d3d_model_draw) {
  SetReal(Result, 0);
  // The model index is followed by three floats and then an integer, so the last argument is
  // rounded while the three before it keep their fractions.
  GR_3D_Model_Draw(Ind(argc, arg), F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3), Nearest(argc, arg, 4));
}
BUILTIN(d3d_model_primitive_begin) {
  SetReal(Result, 0);
  ModelCommand c;
  c.kind = kModelBegin;
  // The kind is rounded to a whole number but kept in the float member. AddCommand cannot do this,
  // as it rounds only the slots it stores as integers, so the command is built by hand.
  c.v[0].f = static_cast<float>(Nearest(argc, arg, 1));
  GR_3D_Model_Add(Ind(argc, arg), c);
}
BUILTIN(d3d_model_primitive_end) {
  SetReal(Result, 0);
  // An end command carries no values; only its kind is set before it is appended.
  ModelCommand c;
  c.kind = kModelEnd;
  GR_3D_Model_Add(Ind(argc, arg), c);
}
// Defines a complete built-in, so its uses take no semicolon. The count leaves out the model index
// and is therefore one less than in the table: d3d_model_vertex has 3 here and 4 there. Change
// both together.
#define MODEL_ADDER(name, kind, values) \
  BUILTIN(name) {                       \
    SetReal(Result, 0);                 \
    AddCommand(argc, arg, kind, values);\
  }
// The counts add up by group: position 3, normal 3, texture coordinates 2, colour with alpha 2, so
// the full vertex has 10. Shapes have six box values and two floats, 8 in all; the ellipsoid adds
// its steps, and cylinder and cone add the closed flag and the steps.
MODEL_ADDER(d3d_model_vertex, kModelVertex, 3)
MODEL_ADDER(d3d_model_vertex_colour, kModelVertexColour, 5)
MODEL_ADDER(d3d_model_vertex_texture, kModelVertexTexture, 5)
MODEL_ADDER(d3d_model_vertex_texture_colour, kModelVertexTextureColour, 7)
MODEL_ADDER(d3d_model_vertex_normal, kModelVertexNormal, 6)
MODEL_ADDER(d3d_model_vertex_normal_colour, kModelVertexNormalColour, 8)
MODEL_ADDER(d3d_model_vertex_normal_texture, kModelVertexNormalTexture, 8)
MODEL_ADDER(d3d_model_vertex_normal_texture_colour, kModelVertexNormalTextureColour, 10)
MODEL_ADDER(d3d_model_block, kModelBlock, 8)
MODEL_ADDER(d3d_model_cylinder, kModelCylinder, 10)
MODEL_ADDER(d3d_model_cone, kModelCone, 10)
MODEL_ADDER(d3d_model_ellipsoid, kModelEllipsoid, 9)
MODEL_ADDER(d3d_model_wall, kModelWall, 8)
MODEL_ADDER(d3d_model_floor, kModelFloor, 8)

// --- Alpha blending and the batch ---------------------------------------------------------------------
BUILTIN(draw_enable_alphablend) {
  // Both checks return before Result is set, so a refused call changes neither Result nor the
  // blend state.
  if (argc != 1) return Error_Show_Runtime(kIllegalArgumentCount, false);
  if (!IsReal(arg[0])) return Error_Show_Runtime("Illegal argument type: true/false expected", false);
  SetReal(Result, 0);
  g_RenderStateBlock.SetState(ES_ALPHABLEND, static_cast<uint32_t>(Nearest(arg[0])));
}
BUILTIN(draw_texture_flush) {
  SetReal(Result, 0);
  // The batch goes first, so that the drawing collected so far is issued before the textures are
  // flushed.
  GR_D3D_Flush_Batch();
  GR_Texture_Flush();
}

// Each row gives the script name, the function and the number of script arguments. Several names
// may share one function: the color and colour spellings do, and so do the two names for the
// alpha-blend switch. For model commands the count includes the model index.
const BuiltinSpec k3DBuiltins[] = {
    {"d3d_start", F_d3d_start, 0},
    {"d3d_end", F_d3d_end, 0},
    {"d3d_set_perspective", F_d3d_set_perspective, 1},
    {"d3d_set_hidden", F_d3d_set_hidden, 1},
    {"d3d_set_depth", F_d3d_set_depth, 1},
    {"d3d_set_lighting", F_d3d_set_lighting, 1},
    {"d3d_set_shading", F_d3d_set_shading, 1},
    {"d3d_set_fog", F_d3d_set_fog, 4},
    {"d3d_set_culling", F_d3d_set_culling, 1},
    {"d3d_set_zwriteenable", F_d3d_set_zwriteenable, 1},
    {"d3d_set_projection", F_d3d_set_projection, 9},
    {"d3d_set_projection_ext", F_d3d_set_projection_ext, 13},
    {"d3d_set_projection_ortho", F_d3d_set_projection_ortho, 5},
    {"d3d_set_projection_perspective", F_d3d_set_projection_perspective, 5},
    {"d3d_transform_set_identity", F_d3d_transform_set_identity, 0},
    {"d3d_transform_set_translation", F_d3d_transform_set_translation, 3},
    {"d3d_transform_set_scaling", F_d3d_transform_set_scaling, 3},
    {"d3d_transform_set_rotation_x", F_d3d_transform_set_rotation_x, 1},
    {"d3d_transform_set_rotation_y", F_d3d_transform_set_rotation_y, 1},
    {"d3d_transform_set_rotation_z", F_d3d_transform_set_rotation_z, 1},
    {"d3d_transform_set_rotation_axis", F_d3d_transform_set_rotation_axis, 4},
    {"d3d_transform_add_translation", F_d3d_transform_add_translation, 3},
    {"d3d_transform_add_scaling", F_d3d_transform_add_scaling, 3},
    {"d3d_transform_add_rotation_x", F_d3d_transform_add_rotation_x, 1},
    {"d3d_transform_add_rotation_y", F_d3d_transform_add_rotation_y, 1},
    {"d3d_transform_add_rotation_z", F_d3d_transform_add_rotation_z, 1},
    {"d3d_transform_add_rotation_axis", F_d3d_transform_add_rotation_axis, 4},
    {"d3d_transform_stack_clear", F_d3d_transform_stack_clear, 0},
    {"d3d_transform_stack_empty", F_d3d_transform_stack_empty, 0},
    {"d3d_transform_stack_push", F_d3d_transform_stack_push, 0},
    {"d3d_transform_stack_pop", F_d3d_transform_stack_pop, 0},
    {"d3d_transform_stack_top", F_d3d_transform_stack_top, 0},
    {"d3d_transform_stack_discard", F_d3d_transform_stack_discard, 0},
    {"matrix_get", F_matrix_get, 1},
    {"matrix_set", F_matrix_set, 2},
    {"matrix_build", F_matrix_build, 9},
    {"matrix_multiply", F_matrix_multiply, 2},
    {"d3d_transform_vertex", F_d3d_transform_vertex, 3},
    {"frustum_build", F_frustum_build, 0},
    {"frustum_test_sphere", F_frustum_test_sphere, 4},
    {"d3d_primitive_begin", F_d3d_primitive_begin, 1},
    {"d3d_primitive_begin_texture", F_d3d_primitive_begin_texture, 2},
    {"d3d_primitive_end", F_d3d_primitive_end, 0},
    {"d3d_vertex", F_d3d_vertex, 3},
    {"d3d_vertex_color", F_d3d_vertex_colour, 5},
    {"d3d_vertex_colour", F_d3d_vertex_colour, 5},
    {"d3d_vertex_texture", F_d3d_vertex_texture, 5},
    {"d3d_vertex_texture_color", F_d3d_vertex_texture_colour, 7},
    {"d3d_vertex_texture_colour", F_d3d_vertex_texture_colour, 7},
    {"d3d_vertex_normal", F_d3d_vertex_normal, 6},
    {"d3d_vertex_normal_color", F_d3d_vertex_normal_colour, 8},
    {"d3d_vertex_normal_colour", F_d3d_vertex_normal_colour, 8},
    {"d3d_vertex_normal_texture", F_d3d_vertex_normal_texture, 8},
    {"d3d_vertex_normal_texture_color", F_d3d_vertex_normal_texture_colour, 10},
    {"d3d_vertex_normal_texture_colour", F_d3d_vertex_normal_texture_colour, 10},
    {"d3d_draw_block", F_d3d_draw_block, 9},
    {"d3d_draw_cylinder", F_d3d_draw_cylinder, 11},
    {"d3d_draw_cone", F_d3d_draw_cone, 11},
    {"d3d_draw_ellipsoid", F_d3d_draw_ellipsoid, 10},
    {"d3d_draw_wall", F_d3d_draw_wall, 9},
    {"d3d_draw_floor", F_d3d_draw_floor, 9},
    {"d3d_light_define_ambient", F_d3d_light_define_ambient, 1},
    {"d3d_light_define_direction", F_d3d_light_define_direction, 5},
    {"d3d_light_define_point", F_d3d_light_define_point, 6},
    {"d3d_light_enable", F_d3d_light_enable, 2},
    {"d3d_model_create", F_d3d_model_create, 0},
    {"d3d_model_destroy", F_d3d_model_destroy, 1},
    {"d3d_model_clear", F_d3d_model_clear, 1},
    {"d3d_model_load", F_d3d_model_load, 2},
    {"d3d_model_save", F_d3d_model_save, 2},
    {"d3d_model_draw", F_d3d_model_draw, 5},
    {"d3d_model_primitive_begin", F_d3d_model_primitive_begin, 2},
    {"d3d_model_primitive_end", F_d3d_model_primitive_end, 1},
    {"d3d_model_vertex", F_d3d_model_vertex, 4},
    {"d3d_model_vertex_color", F_d3d_model_vertex_colour, 6},
    {"d3d_model_vertex_colour", F_d3d_model_vertex_colour, 6},
    {"d3d_model_vertex_texture", F_d3d_model_vertex_texture, 6},
    {"d3d_model_vertex_texture_color", F_d3d_model_vertex_texture_colour, 8},
    {"d3d_model_vertex_texture_colour", F_d3d_model_vertex_texture_colour, 8},
    {"d3d_model_vertex_normal", F_d3d_model_vertex_normal, 7},
    {"d3d_model_vertex_normal_color", F_d3d_model_vertex_normal_colour, 9},
    {"d3d_model_vertex_normal_texture", F_d3d_model_vertex_normal_texture, 9},
    {"d3d_model_vertex_normal_texture_color", F_d3d_model_vertex_normal_texture_colour, 11},
    {"d3d_model_vertex_normal_texture_colour", F_d3d_model_vertex_normal_texture_colour, 11},
    {"d3d_model_block", F_d3d_model_block, 9},
    {"d3d_model_cylinder", F_d3d_model_cylinder, 11},
    {"d3d_model_cone", F_d3d_model_cone, 11},
    {"d3d_model_ellipsoid", F_d3d_model_ellipsoid, 10},
    {"d3d_model_wall", F_d3d_model_wall, 9},
    {"d3d_model_floor", F_d3d_model_floor, 9},
    {"draw_enable_alphablend", F_draw_enable_alphablend, 1},
    {"Brindle_EnableAlphaBlend", F_draw_enable_alphablend, 1},
    {"draw_texture_flush", F_draw_texture_flush, 0},
};
// Stops the build when a row is added or lost without this number being changed as well.
static_assert(sizeof(k3DBuiltins) / sizeof(k3DBuiltins[0]) == 93);

}  // namespace

// The functions above sit in the unnamed namespace and cannot be called by name from other source
// files; scripts reach the built-ins only after this call has registered the table.
void Gfx3D_RegisterBuiltins() { Function_AddAll(k3DBuiltins); }
