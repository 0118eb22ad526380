// 3-D models: script-built lists of drawing commands (primitive begin and end, nine vertex kinds,
// six shapes), saved to and loaded from a text file, drawn at a position with a texture. The
// first draw with a texture records the geometry once (GraphicsRecorder); later draws replay it.
#pragma once

#include <cstdint>
#include <string>

enum ModelCommandKind : int32_t {
  kModelBegin = 0,
  kModelEnd = 1,
  kModelVertex = 2,
  kModelVertexColour = 3,
  kModelVertexTexture = 4,
  kModelVertexTextureColour = 5,
  kModelVertexNormal = 6,
  kModelVertexNormalColour = 7,
  kModelVertexNormalTexture = 8,
  kModelVertexNormalTextureColour = 9,
  kModelBlock = 10,
  kModelCylinder = 11,
  kModelCone = 12,
  kModelEllipsoid = 13,
  kModelWall = 14,
  kModelFloor = 15,
};

// A kind and ten 32-bit values: floats, except the integer slots (colours, closed, steps).
struct ModelCommand {
  int32_t kind = 0;
  union Value {
    float f;
    int32_t i;
  } v[10] = {};
};
static_assert(sizeof(ModelCommand) == 44);

// True when value `slot` (0-based) of a command of `kind` holds an integer.
bool ModelCommand_IsIntegerSlot(int32_t kind, int slot);

int32_t GR_3D_Model_Create();
void GR_3D_Model_Destroy(int32_t index);
void GR_3D_Model_Clear(int32_t index);
bool GR_3D_Model_Exists(int32_t index);
// The text format of a model; false for a bad index.
bool GR_3D_Model_Text(int32_t index, std::string* out);
// Writes or reads the text format at a path already resolved.
bool GR_3D_Model_Save(int32_t index, const char* path);
bool GR_3D_Model_Load(int32_t index, const char* path);
// Reads the text format from memory (the load's parser; false for a bad text).
bool GR_3D_Model_LoadText(int32_t index, const char* text, uint32_t size);
void GR_3D_Model_Draw(int32_t index, float x, float y, float z, int32_t texture);
// Appends a command; a bad index does nothing.
void GR_3D_Model_Add(int32_t index, const ModelCommand& command);
// Inspection for tests and tools.
int32_t GR_3D_Model_CommandCount(int32_t index);
const ModelCommand* GR_3D_Model_Commands(int32_t index);
int32_t GR_3D_Model_RecordingCount(int32_t index);
struct GraphicsRecorder;
GraphicsRecorder* GR_3D_Model_Recording(int32_t index, int32_t which);
// Frees every model (shutdown, a new game).
void GR_3D_Model_FreeAll();
