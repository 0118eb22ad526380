// The graphics device layer: a device shaped like the fixed-function 3-D device that the graphics
// code was written against (render states, sampler and texture-stage states, vertex buffers with
// locks, textures and render-target surfaces, DrawPrimitive), realised by a back end. The numbers
// of states, blend factors, comparison functions, cull modes, formats and flags are that device
// family's public numbers, because scripts reach several of them directly.
//
// Conventions every back end keeps:
//   - pixel centres lie on whole coordinates; depth runs 0 to 1; render targets are top-down
//     (row 0 is the top row in memory and on screen);
//   - matrices are 4x4 floats in row-vector form (a point is the row (x, y, z, 1) times the
//     matrix; translation in elements 12..14);
//   - vertex colours are 32-bit 0xAARRGGBB words (bytes B, G, R, A in memory);
//   - a texture stage with no texture bound samples as opaque white.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gpu {

using Result = uint32_t;
constexpr Result kOk = 0;
constexpr Result kErrFail = 0x80004005u;
constexpr Result kErrOutOfMemory = 0x8007000Eu;
constexpr Result kErrInvalidCall = 0x8876086Cu;
constexpr Result kErrDeviceLost = 0x88760868u;
constexpr Result kErrDeviceNotReset = 0x88760869u;
inline bool Succeeded(Result r) { return (r & 0x80000000u) == 0; }

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

enum Format : uint32_t {
  FMT_UNKNOWN = 0,
  FMT_A8R8G8B8 = 21,
  FMT_X8R8G8B8 = 22,
  FMT_A4R4G4B4 = 26,
  FMT_D32 = 71,
  FMT_D24S8 = 75,
  FMT_D16 = 80,
  FMT_R16F = 111,
  FMT_R32F = 114,
  FMT_DXT1 = FourCC('D', 'X', 'T', '1'),
  FMT_DXT2 = FourCC('D', 'X', 'T', '2'),
  FMT_DXT3 = FourCC('D', 'X', 'T', '3'),
  FMT_DXT4 = FourCC('D', 'X', 'T', '4'),
  FMT_DXT5 = FourCC('D', 'X', 'T', '5'),
};

enum Pool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };

enum Usage : uint32_t {
  USAGE_RENDERTARGET = 0x1,
  USAGE_DEPTHSTENCIL = 0x2,
  USAGE_WRITEONLY = 0x8,
  USAGE_SOFTWAREPROCESSING = 0x10,
  USAGE_DYNAMIC = 0x200,
};

enum LockFlags : uint32_t {
  LOCK_READONLY = 0x10,
  LOCK_NOSYSLOCK = 0x800,
  LOCK_NOOVERWRITE = 0x1000,
  LOCK_DISCARD = 0x2000,
  LOCK_NO_DIRTY_UPDATE = 0x8000,
};

enum PrimitiveType : uint32_t {
  PT_POINTLIST = 1,
  PT_LINELIST = 2,
  PT_LINESTRIP = 3,
  PT_TRIANGLELIST = 4,
  PT_TRIANGLESTRIP = 5,
  PT_TRIANGLEFAN = 6,
};

enum TransformType : uint32_t { TS_VIEW = 2, TS_PROJECTION = 3, TS_WORLD = 256 };

enum ClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

enum FvfBits : uint32_t {
  FVF_XYZ = 0x2,
  FVF_XYZRHW = 0x4,
  FVF_NORMAL = 0x10,
  FVF_DIFFUSE = 0x40,
  FVF_SPECULAR = 0x80,
  FVF_TEX1 = 0x100,
};

enum RenderState : uint32_t {
  RS_ZENABLE = 7,
  RS_FILLMODE = 8,
  RS_SHADEMODE = 9,
  RS_ZWRITEENABLE = 14,
  RS_ALPHATESTENABLE = 15,
  RS_LASTPIXEL = 16,
  RS_SRCBLEND = 19,
  RS_DESTBLEND = 20,
  RS_CULLMODE = 22,
  RS_ZFUNC = 23,
  RS_ALPHAREF = 24,
  RS_ALPHAFUNC = 25,
  RS_DITHERENABLE = 26,
  RS_ALPHABLENDENABLE = 27,
  RS_FOGENABLE = 28,
  RS_SPECULARENABLE = 29,
  RS_FOGCOLOR = 34,
  RS_FOGTABLEMODE = 35,
  RS_FOGSTART = 36,
  RS_FOGEND = 37,
  RS_FOGDENSITY = 38,
  RS_RANGEFOGENABLE = 48,
  RS_STENCILENABLE = 52,
  RS_STENCILFAIL = 53,
  RS_STENCILZFAIL = 54,
  RS_STENCILPASS = 55,
  RS_STENCILFUNC = 56,
  RS_STENCILREF = 57,
  RS_STENCILMASK = 58,
  RS_STENCILWRITEMASK = 59,
  RS_TEXTUREFACTOR = 60,
  RS_LIGHTING = 137,
  RS_AMBIENT = 139,
  RS_FOGVERTEXMODE = 140,
  RS_COLORVERTEX = 141,
  RS_NORMALIZENORMALS = 143,
  RS_DIFFUSEMATERIALSOURCE = 145,
  RS_SPECULARMATERIALSOURCE = 146,
  RS_AMBIENTMATERIALSOURCE = 147,
  RS_EMISSIVEMATERIALSOURCE = 148,
  RS_COLORWRITEENABLE = 168,
  RS_BLENDOP = 171,
  RS_SCISSORTESTENABLE = 174,
  RS_BLENDFACTOR = 193,
  RS_SEPARATEALPHABLENDENABLE = 206,
  RS_SRCBLENDALPHA = 207,
  RS_DESTBLENDALPHA = 208,
  RS_BLENDOPALPHA = 209,
  RS_COUNT = 210,
};

enum Blend : uint32_t {
  BLEND_ZERO = 1,
  BLEND_ONE = 2,
  BLEND_SRCCOLOR = 3,
  BLEND_INVSRCCOLOR = 4,
  BLEND_SRCALPHA = 5,
  BLEND_INVSRCALPHA = 6,
  BLEND_DESTALPHA = 7,
  BLEND_INVDESTALPHA = 8,
  BLEND_DESTCOLOR = 9,
  BLEND_INVDESTCOLOR = 10,
  BLEND_SRCALPHASAT = 11,
  BLEND_BOTHSRCALPHA = 12,
  BLEND_BOTHINVSRCALPHA = 13,
  BLEND_BLENDFACTOR = 14,
  BLEND_INVBLENDFACTOR = 15,
  BLEND_SRCCOLOR2 = 16,
  BLEND_INVSRCCOLOR2 = 17,
};

enum BlendOp : uint32_t {
  BLENDOP_ADD = 1,
  BLENDOP_SUBTRACT = 2,
  BLENDOP_REVSUBTRACT = 3,
  BLENDOP_MIN = 4,
  BLENDOP_MAX = 5,
};

enum Cmp : uint32_t {
  CMP_NEVER = 1,
  CMP_LESS = 2,
  CMP_EQUAL = 3,
  CMP_LESSEQUAL = 4,
  CMP_GREATER = 5,
  CMP_NOTEQUAL = 6,
  CMP_GREATEREQUAL = 7,
  CMP_ALWAYS = 8,
};

enum Cull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum FillMode : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum ShadeMode : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };
enum FogMode : uint32_t { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };
enum StencilOp : uint32_t {
  STENCILOP_KEEP = 1,
  STENCILOP_ZERO = 2,
  STENCILOP_REPLACE = 3,
  STENCILOP_INCRSAT = 4,
  STENCILOP_DECRSAT = 5,
  STENCILOP_INVERT = 6,
  STENCILOP_INCR = 7,
  STENCILOP_DECR = 8,
};
enum MaterialSource : uint32_t { MCS_MATERIAL = 0, MCS_COLOR1 = 1, MCS_COLOR2 = 2 };

enum SamplerState : uint32_t {
  SAMP_ADDRESSU = 1,
  SAMP_ADDRESSV = 2,
  SAMP_ADDRESSW = 3,
  SAMP_BORDERCOLOR = 4,
  SAMP_MAGFILTER = 5,
  SAMP_MINFILTER = 6,
  SAMP_MIPFILTER = 7,
  SAMP_COUNT = 14,
};
enum TextureAddress : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3, TADDRESS_BORDER = 4 };
enum TextureFilter : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2 };

enum TextureStageState : uint32_t {
  TSS_COLOROP = 1,
  TSS_COLORARG1 = 2,
  TSS_COLORARG2 = 3,
  TSS_ALPHAOP = 4,
  TSS_ALPHAARG1 = 5,
  TSS_ALPHAARG2 = 6,
  TSS_COUNT = 33,
};
enum TextureOp : uint32_t {
  TOP_DISABLE = 1,
  TOP_SELECTARG1 = 2,
  TOP_SELECTARG2 = 3,
  TOP_MODULATE = 4,
  TOP_MODULATE2X = 5,
  TOP_MODULATE4X = 6,
  TOP_ADD = 7,
};
enum TextureArg : uint32_t { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3 };

// Vertex declarations.
enum DeclType : uint8_t {
  DECLTYPE_FLOAT1 = 0,
  DECLTYPE_FLOAT2 = 1,
  DECLTYPE_FLOAT3 = 2,
  DECLTYPE_FLOAT4 = 3,
  DECLTYPE_D3DCOLOR = 4,
  DECLTYPE_UBYTE4 = 5,
  DECLTYPE_UNUSED = 17,
};
enum DeclUsage : uint8_t {
  DECLUSAGE_POSITION = 0,
  DECLUSAGE_BLENDWEIGHT = 1,
  DECLUSAGE_BLENDINDICES = 2,
  DECLUSAGE_NORMAL = 3,
  DECLUSAGE_PSIZE = 4,
  DECLUSAGE_TEXCOORD = 5,
  DECLUSAGE_TANGENT = 6,
  DECLUSAGE_BINORMAL = 7,
  DECLUSAGE_TESSFACTOR = 8,
  DECLUSAGE_POSITIONT = 9,
  DECLUSAGE_COLOR = 10,
  DECLUSAGE_FOG = 11,
  DECLUSAGE_DEPTH = 12,
  DECLUSAGE_SAMPLE = 13,
};
struct VertexElement {
  uint16_t stream;  // 0xFF ends the list
  uint16_t offset;
  uint8_t type;
  uint8_t method;
  uint8_t usage;
  uint8_t usageIndex;
};

enum LightType : uint32_t { LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3 };
struct ColorValue {
  float r, g, b, a;
};
struct Light {
  uint32_t type;
  ColorValue diffuse, specular, ambient;
  float position[3];
  float direction[3];
  float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};
struct Material {
  ColorValue diffuse, ambient, specular, emissive;
  float power;
};

struct Rect {
  int32_t left, top, right, bottom;
};
struct Viewport {
  uint32_t x, y, width, height;
  float minZ, maxZ;
};
struct LockedRect {
  int32_t pitch;
  void* bits;
};

enum TextureFilterType : uint32_t { STRETCH_NONE = 0, STRETCH_POINT = 1, STRETCH_LINEAR = 2 };

// Raster capability bits that the fog code reads.
constexpr uint32_t kRasterCapsFogVertex = 0x80;
constexpr uint32_t kRasterCapsFogTable = 0x100;

struct Caps {
  uint32_t vertexShaderVersion;  // 0xFFFE0000 | major << 8 | minor
  uint32_t pixelShaderVersion;   // 0xFFFF0000 | major << 8 | minor
  uint32_t numSimultaneousRTs;
  uint32_t rasterCaps;
  uint32_t maxTextureWidth, maxTextureHeight;
};

struct PresentParams {
  uint32_t backBufferWidth = 0, backBufferHeight = 0;
  uint32_t backBufferFormat = FMT_A8R8G8B8;
  uint32_t backBufferCount = 1;
  uint32_t multiSampleType = 0;
  uint32_t swapEffect = 3;  // 1 discard, 3 copy
  bool windowed = true;
  bool enableAutoDepthStencil = true;
  uint32_t autoDepthStencilFormat = FMT_D24S8;
  uint32_t presentationInterval = 0x80000000u;  // immediate; 0 = wait for vertical blank
};


// Programmable stages. A compiled stage (see shader_compiler.h) carries its GLSL text, its
// constant table in the register numbering scripts see, and where each constant register lands
// in the stage's uniform block. Constant registers are per stage: float registers and integer
// registers of four components each; a sampler register is the texture stage it samples.
enum ShaderStage : uint32_t { STAGE_VERTEX = 0, STAGE_PIXEL = 1 };
enum RegisterSet : uint32_t { REGSET_BOOL = 0, REGSET_INT4 = 1, REGSET_FLOAT4 = 2, REGSET_SAMPLER = 3 };
enum ParameterClass : uint32_t {
  PC_SCALAR = 0,
  PC_VECTOR = 1,
  PC_MATRIX_ROWS = 2,
  PC_MATRIX_COLUMNS = 3,
  PC_OBJECT = 4,
  PC_STRUCT = 5,
};
enum ParameterType : uint32_t { PT_VOID = 0, PT_BOOL = 1, PT_INT = 2, PT_FLOAT = 3, PT_SAMPLER2D = 12 };
constexpr uint32_t kShaderFloatRegisters = 256;
constexpr uint32_t kShaderIntRegisters = 256;
constexpr uint32_t kShaderSamplers = 16;

struct ShaderConstant {
  std::string name;
  uint32_t registerSet = REGSET_FLOAT4;
  uint32_t registerIndex = 0, registerCount = 0;
  uint32_t parameterClass = PC_SCALAR, type = PT_FLOAT;
  uint32_t rows = 1, columns = 1, elements = 1, bytes = 0;
};
// One register's piece of the uniform block: `bytes` bytes of register `index` of `set` go to
// byte `offset` of the block.
struct RegisterCopy {
  uint32_t set, index, offset, bytes;
};
struct CompiledShader {
  ShaderStage stage = STAGE_VERTEX;
  std::string glsl;
  std::string blockName;  // the uniform block, empty when the stage has none
  uint32_t blockBytes = 0;
  std::vector<RegisterCopy> copies;
  std::vector<std::pair<std::string, uint32_t>> samplers;  // GLSL name, sampler register
  std::vector<ShaderConstant> constants;
};

// Reference-counted resources: creation gives one reference; Release drops one and deletes the
// object at zero. The device keeps its own references to what is bound.
class Resource {
 public:
  virtual ~Resource() = default;
  uint32_t AddRef() { return ++refs_; }
  uint32_t Release() {
    uint32_t r = --refs_;
    if (r == 0) delete this;
    return r;
  }

 private:
  uint32_t refs_ = 1;
};

class Surface : public Resource {
 public:
  virtual uint32_t Width() const = 0;
  virtual uint32_t Height() const = 0;
  virtual uint32_t GetFormat() const = 0;
  // Only lockable render targets and surfaces of textures may be locked.
  virtual Result LockRect(LockedRect* out, const Rect* rect, uint32_t flags) = 0;
  virtual Result UnlockRect() = 0;
};

class Texture : public Resource {
 public:
  virtual uint32_t Width() const = 0;
  virtual uint32_t Height() const = 0;
  virtual uint32_t LevelCount() const = 0;
  virtual uint32_t GetFormat() const = 0;
  virtual uint32_t GetPool() const = 0;
  // The surface of a level, with a new reference.
  virtual Result GetSurfaceLevel(uint32_t level, Surface** out) = 0;
  virtual Result LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) = 0;
  virtual Result UnlockRect(uint32_t level) = 0;
  virtual Result AddDirtyRect(const Rect* rect) = 0;
  virtual void PreLoad() = 0;
  virtual uint32_t SetPriority(uint32_t priority) = 0;
};

class VertexBuffer : public Resource {
 public:
  virtual uint32_t Length() const = 0;
  virtual Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) = 0;
  virtual Result Unlock() = 0;
};

class VertexDeclaration : public Resource {};

class VertexShader : public Resource {};
class PixelShader : public Resource {};

class Device : public Resource {
 public:
  virtual void GetCaps(Caps* out) const = 0;
  virtual bool CheckMultiSample(uint32_t samples) const = 0;
  virtual Result TestCooperativeLevel() = 0;
  virtual Result Reset(PresentParams* params) = 0;
  virtual Result BeginScene() = 0;
  virtual Result EndScene() = 0;
  virtual Result Present() = 0;

  virtual Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) = 0;
  virtual Result SetViewport(const Viewport& vp) = 0;
  virtual Result GetViewport(Viewport* out) = 0;
  virtual Result SetTransform(uint32_t type, const float m[16]) = 0;
  virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual Result SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) = 0;
  virtual Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
  virtual Result SetTexture(uint32_t stage, Texture* texture) = 0;
  virtual Result SetMaterial(const Material& m) = 0;
  virtual Result SetLight(uint32_t index, const Light& light) = 0;
  virtual Result LightEnable(uint32_t index, bool on) = 0;

  virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                    VertexBuffer** out) = 0;
  virtual Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) = 0;
  virtual Result SetFVF(uint32_t fvf) = 0;
  virtual Result SetVertexDeclaration(VertexDeclaration* decl) = 0;
  virtual Result SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride) = 0;
  virtual Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;

  // Null sets no program for that stage; with either stage null the fixed-function pipeline draws.
  virtual Result CreateVertexShader(const CompiledShader& code, VertexShader** out) = 0;
  virtual Result CreatePixelShader(const CompiledShader& code, PixelShader** out) = 0;
  virtual Result SetVertexShader(VertexShader* shader) = 0;
  virtual Result SetPixelShader(PixelShader* shader) = 0;
  // `count` registers of four values from register `start`; a range past the last register is
  // refused whole.
  virtual Result SetShaderConstantF(uint32_t stage, uint32_t start, const float* values, uint32_t count) = 0;
  virtual Result SetShaderConstantI(uint32_t stage, uint32_t start, const int32_t* values, uint32_t count) = 0;

  virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               uint32_t format, uint32_t pool, Texture** out) = 0;
  virtual Result CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                    uint32_t multiSample, bool lockable, Surface** out) = 0;
  virtual Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                           uint32_t multiSample, Surface** out) = 0;
  virtual Result UpdateTexture(Texture* source, Texture* destination) = 0;
  virtual Result StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                             const Rect* destRect, uint32_t filter) = 0;
  // Getters give a new reference (null when the slot is empty).
  virtual Result GetRenderTarget(uint32_t index, Surface** out) = 0;
  virtual Result SetRenderTarget(uint32_t index, Surface* surface) = 0;
  virtual Result GetDepthStencilSurface(Surface** out) = 0;
  virtual Result SetDepthStencilSurface(Surface* surface) = 0;
  virtual Result GetBackBuffer(Surface** out) = 0;
};

}  // namespace gpu
