// 3-D models. See model_3d.h.
#include "graphics/model_3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/memory_manager.h"
#include "graphics/graphics_core.h"
#include "graphics/graphics_recorder.h"
#include "graphics/primitives_3d.h"

namespace {

// Keeps a table of models addressed by integer index, each a list of plain drawing commands plus
// the geometry recorded from them. Commands arrive one at a time through GR_3D_Model_Add or in
// bulk through the text parser, and the writer turns them back into the same text form. Drawing
// looks for a recording made with the requested texture; if there is none, it replays the commands
// once with a recorder set and keeps the result. The functions that take an index look it up
// through Get, so a negative, too large or destroyed index ends in a no-op or a false, zero or
// null result.
struct Model {
  std::vector<ModelCommand> commands;
  // Holds at most one recording per texture, in the order the textures were first drawn.
  std::vector<std::unique_ptr<GraphicsRecorder>> recordings;
};

// Destroyed models leave a null entry, so the indices of the others never shift.
std::vector<std::unique_ptr<Model>> g_models;

Model* Get(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_models.size()) return nullptr;
  return g_models[static_cast<size_t>(index)].get();
}

// The recordings are made from the commands, so both go together; otherwise a refilled model would
// still draw its old geometry.
void ClearModel(Model& m) {
  m.commands.clear();
  m.recordings.clear();
}

// A float from the file as a 32-bit integer, truncated; out-of-range values and NaN are clamped
// rather than left to an undefined conversion.
int32_t ToInt(float f) {
  if (!(f == f)) return 0;
  // 2147483520 is the largest float below 2^31; the next one up is 2^31 itself, which no longer
  // fits an int32_t.
  if (f >= 2147483520.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Issues one command as its immediate drawing call, with t as the texture where the call takes
// one. Which member of the union is read here must agree with ModelCommand_IsIntegerSlot, or
// saving and loading would convert the wrong values. A kind outside the enum draws nothing.
void Replay(const ModelCommand& c, int32_t t) {
  auto f = [&](int k) { return c.v[k].f; };
  switch (c.kind) {
    // The primitive kind is stored as a float, unlike colours and step counts, hence the
    // conversion.
    case kModelBegin: GR_3D_Primitive_Begin(ToInt(f(0)), t); break;
    case kModelEnd: GR_3D_Primitive_End(); break;
    case kModelVertex: GR_3D_Vertex(f(0), f(1), f(2)); break;
    case kModelVertexColour: GR_3D_Vertex_Colour(f(0), f(1), f(2), static_cast<uint32_t>(c.v[3].i), f(4)); break;
    case kModelVertexTexture: GR_3D_Vertex_Texture(f(0), f(1), f(2), f(3), f(4)); break;
    case kModelVertexTextureColour:
      GR_3D_Vertex_Texture_Colour(f(0), f(1), f(2), f(3), f(4), static_cast<uint32_t>(c.v[5].i), f(6));
      break;
    case kModelVertexNormal: GR_3D_Vertex_Normal(f(0), f(1), f(2), f(3), f(4), f(5)); break;
    case kModelVertexNormalColour:
      GR_3D_Vertex_Normal_Colour(f(0), f(1), f(2), f(3), f(4), f(5), static_cast<uint32_t>(c.v[6].i), f(7));
      break;
    case kModelVertexNormalTexture: GR_3D_Vertex_Normal_Texture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7)); break;
    case kModelVertexNormalTextureColour:
      GR_3D_Vertex_Normal_Texture_Colour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7),
                                         static_cast<uint32_t>(c.v[8].i), f(9));
      break;
    case kModelBlock: GR_3D_DrawBlock(f(0), f(1), f(2), f(3), f(4), f(5), t, f(6), f(7)); break;
    case kModelCylinder:
      GR_3D_DrawCylinder(f(0), f(1), f(2), f(3), f(4), f(5), t, f(6), f(7), c.v[8].i != 0, c.v[9].i);
      break;
    case kModelCone:
      GR_3D_DrawCone(f(0), f(1), f(2), f(3), f(4), f(5), t, f(6), f(7), c.v[8].i != 0, c.v[9].i);
      break;
    case kModelEllipsoid: GR_3D_DrawEllipsoid(f(0), f(1), f(2), f(3), f(4), f(5), t, f(6), f(7), c.v[8].i); break;
    case kModelWall: GR_3D_DrawWall(f(0), f(1), f(2), f(3), f(4), f(5), t, f(6), f(7)); break;
    case kModelFloor: GR_3D_DrawFloor(f(0), f(1), f(2), f(3), f(4), f(5), t, f(6), f(7)); break;
    default: break;
  }
}

// The next line of the text: carriage returns, line feeds and zero bytes before it are skipped;
// it ends at the next such byte or the end. False at the end of the text.
bool NextLine(const char* text, uint32_t size, uint32_t* pos, std::string* line) {
  auto isBreak = [](char ch) { return ch == '\r' || ch == '\n' || ch == '\0'; };
  while (*pos < size && isBreak(text[*pos])) ++*pos;
  if (*pos >= size) return false;
  uint32_t start = *pos;
  while (*pos < size && !isBreak(text[*pos])) ++*pos;
  // Blank lines never come back as lines, because a whole run of break bytes is skipped first:
  // "100\r\n\r\n2" gives "100" and then "2".
  line->assign(text + start, *pos - start);
  return true;
}

// The number of lines left from pos on (what bounds the command count of a file).
uint32_t LinesLeft(const char* text, uint32_t size, uint32_t pos) {
  uint32_t n = 0;
  std::string line;
  while (NextLine(text, size, &pos, &line)) ++n;
  return n;
}

}  // namespace

bool ModelCommand_IsIntegerSlot(int32_t kind, int slot) {
  switch (kind) {
    case kModelVertexColour: return slot == 3;
    case kModelVertexTextureColour: return slot == 5;
    case kModelVertexNormalColour: return slot == 6;
    case kModelVertexNormalTextureColour: return slot == 8;
    case kModelCylinder:
    case kModelCone: return slot == 8 || slot == 9;
    case kModelEllipsoid: return slot == 8;
    default: return false;
  }
}

// Reuses the lowest empty slot before growing the table: with models 0, 1 and 2 and 1 destroyed,
// the next index is 1.
int32_t GR_3D_Model_Create() {
  for (size_t i = 0; i < g_models.size(); ++i) {
    if (!g_models[i]) {
      g_models[i] = std::make_unique<Model>();
      return static_cast<int32_t>(i);
    }
  }
  if (g_models.size() == g_models.capacity()) g_models.reserve(g_models.size() + 16);
  g_models.push_back(std::make_unique<Model>());
  return static_cast<int32_t>(g_models.size() - 1);
}

void GR_3D_Model_Destroy(int32_t index) {
  if (Get(index) != nullptr) g_models[static_cast<size_t>(index)].reset();
}

void GR_3D_Model_Clear(int32_t index) {
  if (Model* m = Get(index)) ClearModel(*m);
}

bool GR_3D_Model_Exists(int32_t index) { return Get(index) != nullptr; }

void GR_3D_Model_Add(int32_t index, const ModelCommand& command) {
  if (Model* m = Get(index)) m->commands.push_back(command);
}

bool GR_3D_Model_Text(int32_t index, std::string* out) {
  Model* m = Get(index);
  if (m == nullptr) return false;
  std::string& text = *out;
  text = "100\n" + std::to_string(m->commands.size()) + "\n";
  char field[64];
  for (const ModelCommand& c : m->commands) {
    text += std::to_string(c.kind);
    for (int k = 0; k < 10; ++k) {
      // A double holds every int32_t exactly, so integer slots print without rounding: 16777215
      // becomes 16777215.0000. Floats keep four decimals, so 0.00004 is written as 0.0000.
      double value = ModelCommand_IsIntegerSlot(c.kind, k) ? static_cast<double>(c.v[k].i) : static_cast<double>(c.v[k].f);
      std::snprintf(field, sizeof field, " %10.4f", value);
      text += field;
    }
    text += "\n";
  }
  return true;
}

bool GR_3D_Model_Save(int32_t index, const char* path) {
  std::string text;
  if (path == nullptr || path[0] == '\0' || !GR_3D_Model_Text(index, &text)) return false;
  return LoadSave_WriteFile(path, text.data(), static_cast<uint32_t>(text.size()));
}

// The model is emptied before the text is checked, so a refused text does not bring back the old
// commands. A bad line part way through returns false but leaves the commands read before it in
// place.
bool GR_3D_Model_LoadText(int32_t index, const char* text, uint32_t size) {
  Model* m = Get(index);
  if (m == nullptr) return false;
  ClearModel(*m);
  if (text == nullptr || size == 0) return false;
  uint32_t pos = 0;
  std::string line;
  if (!NextLine(text, size, &pos, &line) || line != "100") return false;
  if (!NextLine(text, size, &pos, &line)) return false;
  long count = std::strtol(line.c_str(), nullptr, 10);
  if (count < 0) return false;
  // The count can claim more than the file holds: only the lines present are read.
  uint32_t present = LinesLeft(text, size, pos);
  // A count of 1000000 followed by three lines becomes 3, which keeps the reserve below in
  // proportion to the text. A count smaller than the lines present leaves the rest unread.
  if (static_cast<unsigned long>(count) > present) count = static_cast<long>(present);
  m->commands.reserve(static_cast<size_t>(count));
  for (long n = 0; n < count; ++n) {
    if (!NextLine(text, size, &pos, &line)) break;
    ModelCommand c;
    float f[10];
    // The kind and all ten values must be there, even for kinds that use fewer.
    if (std::sscanf(line.c_str(), "%d %f %f %f %f %f %f %f %f %f %f", &c.kind, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                    &f[6], &f[7], &f[8], &f[9]) != 11)
      return false;
    if (c.kind < kModelBegin || c.kind > kModelFloor) return false;
    for (int k = 0; k < 10; ++k) {
      if (ModelCommand_IsIntegerSlot(c.kind, k))
        c.v[k].i = ToInt(f[k]);
      else
        c.v[k].f = f[k];
    }
    m->commands.push_back(c);
  }
  return true;
}

bool GR_3D_Model_Load(int32_t index, const char* path) {
  if (Get(index) == nullptr || path == nullptr) return false;
  // Cleared here as well as in the parser, since an unreadable or empty file never gets that far
  // and must still leave the model empty.
  GR_3D_Model_Clear(index);
  uint32_t size = 0;
  uint8_t* data = LoadSave_ReadFileWhole(path, &size);
  if (data == nullptr) return false;
  bool ok = size > 0 && GR_3D_Model_LoadText(index, reinterpret_cast<const char*>(data), size);
  QX_FREE(data);
  return ok;
}

void GR_3D_Model_Draw(int32_t index, float x, float y, float z, int32_t texture) {
  Model* m = Get(index);
  if (m == nullptr) return;
  // Clearing the lowest bit keeps every real colour key even, so none can equal the marker 1:
  // 0xFFFFFFFF becomes 0xFFFFFFFE.
  uint32_t drawColour = GR_Draw_GetARGB() & ~1u;
  for (auto& r : m->recordings) {
    if (r->textureKey != texture) continue;
    // A changed draw colour is put into the existing recording instead of making another one per
    // colour.
    if (r->colourKey != 1 && r->colourKey != drawColour) r->ReplaceColour(drawColour);
    r->Draw(x, y, z);
    return;
  }
  auto rec = std::make_unique<GraphicsRecorder>();
  rec->textureKey = texture;
  GraphicsRecorder* r = rec.get();
  m->recordings.push_back(std::move(rec));
  // From here the drawing calls go to the recorder. The flag is reset before the replay so that it
  // reports on this model's commands alone, and the recorder is unset before the finished
  // recording is drawn. The position is not part of the replay, so one recording serves every x, y
  // and z.
  GR_3D_SetRecorder(r);
  GR_3D_ResetTookDrawColour();
  for (const ModelCommand& c : m->commands) Replay(c, texture);
  // Odd key: nothing took the draw colour, so a later colour change recolours nothing.
  r->colourKey = GR_3D_TookDrawColour() ? drawColour : 1u;
  GR_3D_SetRecorder(nullptr);
  for (RecorderList& list : r->lists) list.data = GraphicsRecorder::Grow(list.data, &list.capacity, &list.count, -1);
  r->Draw(x, y, z);
}

int32_t GR_3D_Model_CommandCount(int32_t index) {
  Model* m = Get(index);
  return m ? static_cast<int32_t>(m->commands.size()) : 0;
}
// The pointer is into the model's own list: adding, clearing, loading or destroying can invalidate
// it.
const ModelCommand* GR_3D_Model_Commands(int32_t index) {
  Model* m = Get(index);
  return m ? m->commands.data() : nullptr;
}
int32_t GR_3D_Model_RecordingCount(int32_t index) {
  Model* m = Get(index);
  return m ? static_cast<int32_t>(m->recordings.size()) : 0;
}
// The model keeps ownership; the recording goes when the model is cleared, reloaded or destroyed.
GraphicsRecorder* GR_3D_Model_Recording(int32_t index, int32_t which) {
  Model* m = Get(index);
  if (m == nullptr || which < 0 || static_cast<size_t>(which) >= m->recordings.size()) return nullptr;
  return m->recordings[static_cast<size_t>(which)].get();
}

// Drops the slots too, so the next model created gets index 0.
void GR_3D_Model_FreeAll() { g_models.clear(); }
