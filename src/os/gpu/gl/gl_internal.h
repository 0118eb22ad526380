// Private declarations of the OpenGL back end of the device layer.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os/gpu/gpu.h"

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

namespace gpu::gl {

class GLTexture;

// How one device format is stored in GL.
struct FormatInfo {
  GLenum internal = 0, format = 0, type = 0;
  uint32_t bytesPerPixel = 0;  // 0 for block-compressed formats
  uint32_t blockBytes = 0;     // bytes per 4x4 block of compressed formats
  bool alphaOne = false;       // samples with alpha 1
  bool redOnly = false;        // samples as (r, 1, 1, 1)
};
bool Format_Lookup(uint32_t format, FormatInfo* out);
// Bytes of one row of a level of width w (blocks for compressed formats), and rows in a level.
uint32_t Format_Pitch(const FormatInfo& f, uint32_t w);
uint32_t Format_Rows(const FormatInfo& f, uint32_t h);

// A colour or depth surface. Colour surfaces are a level of a GL texture (their owner's or their
// own); depth surfaces are renderbuffers.
class GLSurface final : public Surface {
 public:
  GLSurface(GLTexture* owner, uint32_t level);
  // A surface of its own; with samples of 2 or more (colour surfaces that are not lockable, and
  // depth surfaces) a multisampled renderbuffer, which only copies to other surfaces can read.
  GLSurface(uint32_t w, uint32_t h, uint32_t format, bool depth, bool lockable, uint32_t samples = 0);
  ~GLSurface() override;
  uint32_t Width() const override { return width_; }
  uint32_t Height() const override { return height_; }
  uint32_t GetFormat() const override { return format_; }
  Result LockRect(LockedRect* out, const Rect* rect, uint32_t flags) override;
  Result UnlockRect() override;

  bool Valid() const { return texture_ != 0 || renderbuffer_ != 0; }
  bool IsDepth() const { return isDepth_; }
  uint32_t Samples() const { return samples_; }
  GLuint TextureName() const { return texture_; }
  GLuint Renderbuffer() const { return renderbuffer_; }
  uint32_t Level() const { return level_; }
  GLTexture* Owner() const { return owner_; }

 private:
  GLTexture* owner_ = nullptr;
  uint32_t level_ = 0;
  uint32_t width_ = 0, height_ = 0, format_ = 0, samples_ = 0;
  bool isDepth_ = false, lockable_ = false, locked_ = false, lockReadOnly_ = false;
  GLuint texture_ = 0, renderbuffer_ = 0;
  std::vector<uint8_t> readback_;
};

class GLTexture final : public Texture {
 public:
  GLTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool);
  ~GLTexture() override;
  uint32_t Width() const override { return width_; }
  uint32_t Height() const override { return height_; }
  uint32_t LevelCount() const override { return levels_; }
  uint32_t GetFormat() const override { return format_; }
  uint32_t GetPool() const override { return pool_; }
  Result GetSurfaceLevel(uint32_t level, Surface** out) override;
  Result LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) override;
  Result UnlockRect(uint32_t level) override;
  Result AddDirtyRect(const Rect*) override { return kOk; }
  void PreLoad() override {}
  uint32_t SetPriority(uint32_t priority) override {
    uint32_t old = priority_;
    priority_ = priority;
    return old;
  }

  bool Valid() const { return texture_ != 0; }
  GLuint Name() const { return texture_; }
  uint32_t Usage() const { return usage_; }
  const FormatInfo& Info() const { return info_; }
  // The CPU copy of level `level` (allocated on first use).
  std::vector<uint8_t>& Shadow(uint32_t level);
  // Sends the rectangle of a level's shadow copy (compressed levels whole).
  void UploadLevel(uint32_t level, const Rect& rect);

 private:
  uint32_t width_, height_, levels_, usage_, format_, pool_, priority_ = 0;
  FormatInfo info_;
  GLuint texture_ = 0;
  std::vector<std::vector<uint8_t>> shadow_;
  int32_t lockedLevel_ = -1;
  Rect lockedRect_{};
  bool lockedReadOnly_ = false;
};

class GLVertexBuffer final : public VertexBuffer {
 public:
  GLVertexBuffer(uint32_t length, uint32_t usage);
  ~GLVertexBuffer() override;
  uint32_t Length() const override { return length_; }
  Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override;
  Result Unlock() override;
  GLuint Name() const { return buffer_; }
  bool Locked() const { return locked_; }

 private:
  uint32_t length_;
  GLuint buffer_ = 0;
  bool locked_ = false;
};

class GLVertexDeclaration final : public VertexDeclaration {
 public:
  explicit GLVertexDeclaration(const VertexElement* elements);
  std::vector<VertexElement> elements;
};

// A compiled programmable stage: the GL shader object of its GLSL and the table that says how
// constant registers fill its uniform block. Each has a serial of its own, by which the device
// caches the programs linked from pairs (and drops them once either shader is gone).
template <typename Base>
class GLStageShader final : public Base {
 public:
  GLStageShader(const CompiledShader& code, GLuint name, uint32_t serial)
      : code_(code), name_(name), serial_(serial) {}
  ~GLStageShader() override;
  const CompiledShader& Code() const { return code_; }
  GLuint Name() const { return name_; }
  uint32_t Serial() const { return serial_; }

 private:
  CompiledShader code_;
  GLuint name_;
  uint32_t serial_;
};
using GLVertexShader = GLStageShader<VertexShader>;
using GLPixelShader = GLStageShader<PixelShader>;

// Constant registers of one stage.
struct ShaderRegisters {
  float f[kShaderFloatRegisters * 4] = {};
  int32_t i[kShaderIntRegisters * 4] = {};
  uint32_t generation = 1;
};

// A program linked from a vertex and a pixel shader, with a uniform buffer per stage.
struct UserProgram {
  GLuint program = 0;
  GLint pixelOffset = -1, alphaFunc = -1, alphaRef = -1;
  GLuint ubo[2] = {};
  uint32_t uploaded[2] = {};
};
// Compiles GLSL of one stage (the fixed-function programs' and the games'); 0 with the
// driver's log on failure.
GLuint GLSL_Compile(GLenum type, const std::string& glsl, std::string* log);
uint32_t UserShader_NextSerial();
// Serials of shaders released since the last call.
std::vector<uint32_t> UserShader_TakeReleased();
bool UserProgram_Link(const GLVertexShader& vs, const GLPixelShader& ps, UserProgram* out);
void UserProgram_Delete(UserProgram* p);
// Makes the program current, fills each stage's uniform buffer when its registers changed, and
// binds the buffers.
// alphaFunc is the alpha test's comparison, 0 when the test is off.
void UserProgram_Use(UserProgram& p, const GLVertexShader& vs, const GLPixelShader& ps,
                     const ShaderRegisters registers[2], float pixelOffsetX, float pixelOffsetY,
                     uint32_t alphaFunc, uint32_t alphaRef);

// Fixed-function program variants.
struct ProgramKey {
  bool lighting = false;
  bool vertexFog = false;
  bool pretransformed = false;
  bool flat = false;
  // Stage 0 is texture times diffuse for colour and alpha (or plain diffuse with no texture),
  // with no alpha test and no fog: the common 2-D case, whose fragment stage needs no choices.
  bool plainModulate = false;
  // No light, no fog and no texture on stage 0: nothing reads texture coordinates, so neither
  // stage carries them.
  bool noTexCoords = false;
  uint32_t Bits() const {
    return (lighting ? 1u : 0u) | (vertexFog ? 2u : 0u) | (pretransformed ? 4u : 0u) | (flat ? 8u : 0u) |
           (plainModulate ? 16u : 0u) | (noTexCoords ? 32u : 0u);
  }
};

struct ProgramUniforms {
  GLuint program = 0;
  GLint wvp = -1, world = -1, worldView = -1, pixelOffset = -1, viewport = -1;
  GLint colourOp = -1, colourArg = -1, alphaOp = -1, alphaArg = -1, hasTexture = -1, sampler = -1;
  GLint alphaTest = -1, alphaFunc = -1, alphaRef = -1;
  GLint fogMode = -1, vertexFogMode = -1, fogParams = -1, fogColour = -1, fogWFriendly = -1, fogDepth = -1, rangeFog = -1;
  GLint ambient = -1, materialDiffuse = -1, materialAmbient = -1, diffuseFromVertex = -1;
  GLint lightCount = -1, lightType = -1, lightPosition = -1, lightDirection = -1;
  GLint lightDiffuse = -1, lightAmbient = -1, lightAtten = -1;
  GLint textureFactor = -1;
};
bool Program_Build(const ProgramKey& key, ProgramUniforms* out);

}  // namespace gpu::gl
