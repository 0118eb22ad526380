// The OpenGL 3.3 core back end of the device layer.
//
// Rendering always goes into framebuffer objects: the back buffer is a texture of its own that
// Present copies (flipped, scaled to the drawable) onto the window. Positions are flipped in y
// by the generated programs, so GL row 0 holds the top row of every target and of every texture,
// which keeps render targets, textures and read-backs top-down. A triangle that is clockwise on
// the device's y-down screen is counter-clockwise in GL's window coordinates after the flip,
// which is why the cull modes map as they do below.
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "os/gpu/gl/gl_internal.h"
#include "os/gpu/gpu_factory.h"
#include "os/gpu/shader_compiler.h"
#include "os/window/window.h"

namespace gpu::gl {
namespace {

// Filled by Gpu_CreateGLDevice once the context has passed its version check, and empty until
// then. Gpu_GLDescription hands out a pointer into this string, so a later device creation can
// invalidate what a caller kept.
std::string g_description;

// BLEND_BOTHSRCALPHA and BLEND_BOTHINVSRCALPHA each stand for a pair of factors and have no case
// here: ApplyBlend must split them first, or they would fall through to GL_ONE.
GLenum BlendFactor(uint32_t b) {
  switch (b) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case BLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case BLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    // The second source colour of the fixed-function output is the colour itself.
    case BLEND_SRCCOLOR2: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR2: return GL_ONE_MINUS_SRC_COLOR;
    default: return GL_ONE;
  }
}

// CMP_ALWAYS has no case of its own: it and unknown values share the default, which lets every
// fragment pass.
GLenum CompareFunc(uint32_t c) {
  switch (c) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESSEQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOTEQUAL: return GL_NOTEQUAL;
    case CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// GL's plain GL_INCR and GL_DECR already stop at the ends of the range, so they serve the
// saturating operations. In an 8-bit stencil, 255 stays 255 under STENCILOP_INCRSAT but becomes 0
// under STENCILOP_INCR.
GLenum StencilOpOf(uint32_t o) {
  switch (o) {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    case STENCILOP_INCRSAT: return GL_INCR;
    case STENCILOP_DECRSAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// With GL_MIN and GL_MAX the blend factors play no part in the result. An unknown operation adds.
GLenum BlendEquation(uint32_t op) {
  switch (op) {
    case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BLENDOP_MIN: return GL_MIN;
    case BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Render states are stored as 32-bit integers, and the fog distances among them carry the bits of
// a float. Copying the bytes keeps the pattern: 0x3F800000 becomes 1.0, where a cast would give
// about 1.07e9.
float FromBits(uint32_t v) {
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Splits a colour with alpha in its top byte into red, green, blue, alpha from 0 to 1, the order
// in which GL takes them: 0x80FF0000 gives 1, 0, 0 and about 0.502.
void Unpack(uint32_t argb, float out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// Product of two 4 by 4 matrices stored row after row. Vectors are rows here, so the transform in
// a applies before the one in b. The result is written while a and b are still being read, so out
// must be neither of them.
void Multiply(const float* a, const float* b, float* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[r * 4 + k] * b[k * 4 + c];
      out[r * 4 + c] = s;
    }
}

// One vertex input as glVertexAttribPointer wants it. The size is a component count, or GL_BGRA
// for packed colours, and a slot whose used flag is false ends up disabled by ApplyLayout.
struct Attribute {
  GLint size;
  GLenum type;
  GLboolean normalised;
  uint32_t offset;
  bool used;
};

// State setters work in two ways. Blend, depth, stencil, cull, fill, mask and sampler state goes
// to GL at once; transforms, lights, material and the remaining render states are only recorded,
// and stateGeneration_ is raised so that the next draw uploads them. Targets and vertex layout are
// marked dirty instead and settled in DrawPrimitive. Bound objects are held by reference, and the
// GL context must be current for every call that reaches GL.
class GLDevice final : public Device {
 public:
  GLDevice() = default;
  ~GLDevice() override;
  Result Init(const PresentParams& params);

  // The two size limits come from maxSize_, which Init lowers to the driver's limits and
  // MakeBackBuffer enforces.
  void GetCaps(Caps* out) const override {
    *out = {0xFFFE0300u, 0xFFFF0300u, 4, kRasterCapsFogVertex | kRasterCapsFogTable, maxSize_, maxSize_};
  }
  // Zero means no multisampling and is accepted whatever the driver offers. With maxSamples_ at 8,
  // the counts 2, 4 and 8 pass, while 3 and 16 are refused.
  bool CheckMultiSample(uint32_t samples) const override {
    return samples == 0 || ((samples == 2 || samples == 4 || samples == 8 || samples == 16) &&
                            samples <= maxSamples_);
  }
  // The device is never reported as lost, so callers have no recovery path to follow here.
  Result TestCooperativeLevel() override { return kOk; }
  Result Reset(PresentParams* params) override;
  // Scenes need no bracketing: draws go to GL as they arrive, and Present delimits the frame.
  Result BeginScene() override { return kOk; }
  Result EndScene() override { return kOk; }
  Result Present() override;

  Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
  Result SetViewport(const Viewport& vp) override;
  Result GetViewport(Viewport* out) override {
    *out = viewport_;
    return kOk;
  }
  Result SetTransform(uint32_t type, const float m[16]) override;
  Result SetRenderState(uint32_t state, uint32_t value) override;
  Result SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override;
  Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
  Result SetTexture(uint32_t stage, Texture* texture) override;
  // The copy alone changes nothing in GL; the raised generation makes UseProgram send the material
  // again at the next fixed-function draw.
  Result SetMaterial(const Material& m) override {
    material_ = m;
    ++stateGeneration_;
    return kOk;
  }
  // Eight lights is also the size of the arrays that UploadUniforms fills. Setting a light does
  // not switch it on, which is LightEnable's part.
  Result SetLight(uint32_t index, const Light& light) override {
    if (index >= 8) return kErrInvalidCall;
    lights_[index] = light;
    ++stateGeneration_;
    return kOk;
  }
  // A light enabled before SetLight was called for it takes part with the zeroed values it was
  // created with.
  Result LightEnable(uint32_t index, bool on) override {
    if (index >= 8) return kErrInvalidCall;
    lightOn_[index] = on;
    ++stateGeneration_;
    return kOk;
  }

  // A buffer object that got no GL name is released again and reported as out of memory, so the
  // caller never receives an unusable buffer. The two unnamed parameters have no effect here.
  Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t, uint32_t,
                            VertexBuffer** out) override {
    auto* vb = new GLVertexBuffer(length, usage);
    if (!vb->Name()) {
      vb->Release();
      *out = nullptr;
      return kErrOutOfMemory;
    }
    *out = vb;
    return kOk;
  }
  Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) override {
    *out = elements ? new GLVertexDeclaration(elements) : nullptr;
    return elements ? kOk : kErrInvalidCall;
  }
  // A vertex format and a declaration exclude each other, and the last one set wins. Zero is the
  // exception: while a declaration is active it is ignored, so clearing the format does not drop
  // the declaration.
  Result SetFVF(uint32_t fvf) override {
    if (fvf == 0 && decl_) return kOk;
    fvf_ = fvf;
    if (fvf && decl_) {
      decl_->Release();
      decl_ = nullptr;
    }
    layoutDirty_ = true;
    return kOk;
  }
  // The new declaration gains its reference before the old one loses its own; setting the same
  // object twice would otherwise destroy it in between. A null declaration leaves fvf_ as it is.
  Result SetVertexDeclaration(VertexDeclaration* decl) override {
    if (decl) decl->AddRef();
    if (decl_) decl_->Release();
    decl_ = static_cast<GLVertexDeclaration*>(decl);
    if (decl_) fvf_ = 0;
    layoutDirty_ = true;
    return kOk;
  }
  Result SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride) override;
  Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;

  Result CreateVertexShader(const CompiledShader& code, VertexShader** out) override {
    return CreateStage<VertexShader>(GL_VERTEX_SHADER, code, out);
  }
  Result CreatePixelShader(const CompiledShader& code, PixelShader** out) override {
    return CreateStage<PixelShader>(GL_FRAGMENT_SHADER, code, out);
  }
  // User shaders take effect only as a pair: with just one of the two stages set, DrawPrimitive
  // still draws with a fixed-function program.
  Result SetVertexShader(VertexShader* shader) override {
    Replace(&vs_, static_cast<GLVertexShader*>(shader));
    return kOk;
  }
  Result SetPixelShader(PixelShader* shader) override {
    Replace(&ps_, static_cast<GLPixelShader*>(shader));
    return kOk;
  }
  // The start is tested first, so that the subtraction cannot wrap below zero, and the count is
  // compared with the room left, because start plus count could overflow. A register is four
  // floats, hence 16 bytes apiece; the last register accepts a count of 1 and refuses 2.
  Result SetShaderConstantF(uint32_t stage, uint32_t start, const float* values, uint32_t count) override {
    if (stage > 1 || start > kShaderFloatRegisters || count > kShaderFloatRegisters - start) return kErrInvalidCall;
    std::memcpy(&regs_[stage].f[start * 4], values, count * 16);
    // Counted per stage and apart from stateGeneration_: UserProgram_Use receives it inside regs_,
    // and the fixed-function programs do not read these registers.
    ++regs_[stage].generation;
    return kOk;
  }
  // Same range rule as for the float registers; a register here is four 32-bit integers, also 16
  // bytes.
  Result SetShaderConstantI(uint32_t stage, uint32_t start, const int32_t* values, uint32_t count) override {
    if (stage > 1 || start > kShaderIntRegisters || count > kShaderIntRegisters - start) return kErrInvalidCall;
    std::memcpy(&regs_[stage].i[start * 4], values, count * 16);
    ++regs_[stage].generation;
    return kOk;
  }

  // An invalid texture is released at once and the output set to null, so on failure the caller
  // has nothing to free.
  Result CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, uint32_t format,
                       uint32_t pool, Texture** out) override {
    auto* t = new GLTexture(w, h, levels, usage, format, pool);
    if (!t->Valid()) {
      t->Release();
      *out = nullptr;
      return kErrInvalidCall;
    }
    *out = t;
    return kOk;
  }
  // The sample count is checked before the surface is constructed, so a refused count creates no
  // GL object.
  Result CreateRenderTarget(uint32_t w, uint32_t h, uint32_t format, uint32_t multiSample, bool lockable,
                            Surface** out) override {
    if (!CheckMultiSample(multiSample)) return Refuse(out);
    return MakeSurface(new GLSurface(w, h, format, false, lockable, multiSample), out);
  }
  Result CreateDepthStencilSurface(uint32_t w, uint32_t h, uint32_t format, uint32_t multiSample,
                                   Surface** out) override {
    if (!CheckMultiSample(multiSample)) return Refuse(out);
    return MakeSurface(new GLSurface(w, h, format, true, false, multiSample), out);
  }
  Result UpdateTexture(Texture* source, Texture* destination) override;
  Result StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                     const Rect* destRect, uint32_t filter) override;
  // The caller receives a reference of its own and must release it. An empty slot and an index
  // past 3 both give null with an error.
  Result GetRenderTarget(uint32_t index, Surface** out) override {
    *out = index < 4 ? rt_[index] : nullptr;
    if (*out) (*out)->AddRef();
    return *out ? kOk : kErrInvalidCall;
  }
  Result SetRenderTarget(uint32_t index, Surface* surface) override;
  Result GetDepthStencilSurface(Surface** out) override {
    *out = depth_;
    if (*out) (*out)->AddRef();
    return *out ? kOk : kErrInvalidCall;
  }
  // Null is accepted and detaches the depth buffer; a colour surface is refused. Whether the
  // surface fits the colour target is decided later, in BindTargets, since either may change
  // before the next draw.
  Result SetDepthStencilSurface(Surface* surface) override {
    auto* s = static_cast<GLSurface*>(surface);
    if (s && !s->IsDepth()) return kErrInvalidCall;
    Replace(&depth_, s);
    fboDirty_ = true;
    return kOk;
  }
  Result GetBackBuffer(Surface** out) override {
    *out = backBuffer_;
    if (*out) (*out)->AddRef();
    return *out ? kOk : kErrInvalidCall;
  }

 private:
  static Result Refuse(Surface** out) {
    *out = nullptr;
    return kErrInvalidCall;
  }
  // Takes over the caller's reference to a new surface: a valid one passes to the output, an
  // invalid one is released here.
  static Result MakeSurface(GLSurface* s, Surface** out) {
    if (!s->Valid()) {
      s->Release();
      *out = nullptr;
      return kErrOutOfMemory;
    }
    *out = s;
    return kOk;
  }
  // Swaps a counted pointer. The new value gains its reference before the old one loses its own,
  // so replacing an object by itself cannot destroy it. Null on either side is fine.
  template <typename T>
  static void Replace(T** slot, T* value) {
    if (value) value->AddRef();
    if (*slot) (*slot)->Release();
    *slot = value;
  }
  // Compiles one stage, with the output null on every failing path. The fresh serial identifies
  // the shader in the keys of userPrograms_.
  template <typename Base, typename Out>
  static Result CreateStage(GLenum type, const CompiledShader& code, Out** out) {
    *out = nullptr;
    // Both sides are booleans: vertex code must go with the vertex stage, and code of another
    // stage with the fragment stage. A mismatch is refused before GL sees the source.
    if ((type == GL_VERTEX_SHADER) != (code.stage == STAGE_VERTEX)) return kErrInvalidCall;
    std::string log;
    GLuint name = GLSL_Compile(type, code.glsl, &log);
    if (!name) {
      std::fprintf(stderr, "gpu: translated shader failed to compile: %s\n", log.c_str());
      return kErrInvalidCall;
    }
    *out = new GLStageShader<Base>(code, name, UserShader_NextSerial());
    return kOk;
  }
  bool UseUserProgram();
  Result MakeBackBuffer();
  void BindTargets();
  void ApplyLayout();
  bool UseProgram();
  void UploadUniforms(ProgramUniforms& u);
  void ApplyBlend();
  void ApplyDepthStencil();
  void ApplyColourMask();
  static void AttachSurface(GLenum target, GLenum attachment, GLSurface* s);

  PresentParams params_;
  // Stays 0 when the driver reports no multisampling, and then CheckMultiSample accepts a count of
  // 0 alone.
  uint32_t maxSamples_ = 0;
  // The largest side of a texture, render target and viewport that the driver takes (never more
  // than the 8192 that every resource of this device is held to).
  uint32_t maxSize_ = 8192;
  // Draws and clears go to fbo_. Present and StretchRect use the two blit framebuffers instead, so
  // copying leaves the attachments of fbo_ alone.
  GLuint vao_ = 0, fbo_ = 0, blitRead_ = 0, blitDraw_ = 0;
  // One sampler object per texture unit: filtering and addressing belong to the unit, as the
  // device interface has it, and stay when another texture is bound.
  GLuint samplers_[16] = {};
  // Each entry that is set holds a reference. SetRenderTarget refuses null for slot 0, so after a
  // successful Init there is a main target to draw on.
  GLSurface* rt_[4] = {};
  GLSurface* depth_ = nullptr;
  // Holds a reference apart from the one in rt_[0], so the back buffer survives while the game
  // draws into another target.
  GLSurface* backBuffer_ = nullptr;
  GLSurface* autoDepth_ = nullptr;
  // Set when the attachments of fbo_ are out of date, and also when another framebuffer has been
  // bound; BindTargets settles both.
  bool fboDirty_ = true;
  Viewport viewport_{};
  uint32_t rs_[RS_COUNT] = {};
  uint32_t samp_[16][SAMP_COUNT] = {};
  uint32_t tss_[8][TSS_COUNT] = {};
  GLTexture* textures_[16] = {};
  // The last two are derived, world times view and then that times projection, and are kept
  // current by SetTransform.
  float world_[16], view_[16], proj_[16], wv_[16], wvp_[16];
  Light lights_[8] = {};
  bool lightOn_[8] = {};
  Material material_{};
  GLVertexBuffer* vb_ = nullptr;
  uint32_t vbOffset_ = 0, stride_ = 0, fvf_ = 0;
  GLVertexDeclaration* decl_ = nullptr;
  bool layoutDirty_ = true;
  // True when the current layout delivers positions already in screen space. ApplyLayout sets it
  // and UseProgram reads it, so the layout must be applied first.
  bool pretransformed_ = false;
  // Buffer name that the attribute pointers were last set for. GL stores the buffer with each
  // pointer, so drawing from another buffer needs them set again even when the layout is the same.
  GLuint layoutBuffer_ = 0;
  // Starts at 1 while a new entry in programs_ starts at 0, so a program gets its uniforms
  // uploaded at its first use.
  uint32_t stateGeneration_ = 1;
  // Fixed-function programs by the bits of their key, each with the stateGeneration_ value at
  // which its uniforms were last uploaded.
  std::map<uint32_t, std::pair<ProgramUniforms, uint32_t>> programs_;
  // All bits set means that no fixed-function program is known to be current.
  uint32_t currentProgram_ = 0xFFFFFFFFu;
  GLVertexShader* vs_ = nullptr;
  GLPixelShader* ps_ = nullptr;
  ShaderRegisters regs_[2];
  // Linked pairs, keyed by the serials of the vertex and the pixel shader in that order.
  std::map<std::pair<uint32_t, uint32_t>, UserProgram> userPrograms_;
  GLuint white_ = 0;  // bound on texture units that have no texture
};

// Drops the references still held by the bindings and then deletes the device's own GL objects, so
// the context must still be current. The back buffer may be referenced from rt_[0] as well as from
// backBuffer_, and each holder releases its own reference.
GLDevice::~GLDevice() {
  for (auto& t : textures_)
    if (t) t->Release();
  for (auto& s : rt_)
    if (s) s->Release();
  if (depth_) depth_->Release();
  if (backBuffer_) backBuffer_->Release();
  if (autoDepth_) autoDepth_->Release();
  if (vb_) vb_->Release();
  if (decl_) decl_->Release();
  if (vs_) vs_->Release();
  if (ps_) ps_->Release();
  for (auto& p : userPrograms_) UserProgram_Delete(&p.second);
  glDeleteTextures(1, &white_);
  for (auto& p : programs_) glDeleteProgram(p.second.first.program);
  glDeleteSamplers(16, samplers_);
  GLuint fbos[3] = {fbo_, blitRead_, blitDraw_};
  glDeleteFramebuffers(3, fbos);
  glDeleteVertexArrays(1, &vao_);
}

// The back buffer and its depth surface of the present parameters' size. Both are made before
// the old ones go, so that a size the driver cannot hold leaves the device drawing as it was.
Result GLDevice::MakeBackBuffer() {
  // A minimised or empty window may ask for a size of 0; one pixel keeps the surface valid.
  uint32_t w = params_.backBufferWidth ? params_.backBufferWidth : 1;
  uint32_t h = params_.backBufferHeight ? params_.backBufferHeight : 1;
  if (w > maxSize_ || h > maxSize_) return kErrOutOfMemory;
  auto* colour = new GLSurface(w, h, FMT_A8R8G8B8, false, true);
  GLSurface* depth =
      params_.enableAutoDepthStencil ? new GLSurface(w, h, params_.autoDepthStencilFormat, true, false) : nullptr;
  // The colour surface always exists as an object at this point, even when invalid, while the
  // depth surface may never have been asked for. Both are released before the old buffers have
  // been touched.
  if (!colour->Valid() || (depth && !depth->Valid())) {
    colour->Release();
    if (depth) depth->Release();
    return kErrOutOfMemory;
  }
  // All four slots are emptied, not just the first, so that no extra target of the old size stays
  // attached beside the new back buffer.
  for (auto& s : rt_) Replace<GLSurface>(&s, nullptr);
  Replace<GLSurface>(&depth_, nullptr);
  if (backBuffer_) backBuffer_->Release();
  if (autoDepth_) autoDepth_->Release();
  // These two pointers keep the references from construction; the setters below add their own for
  // the bindings.
  backBuffer_ = colour;
  autoDepth_ = depth;
  // Also resets the viewport to the whole new surface. That must come before the clear, which
  // covers no more than the viewport.
  SetRenderTarget(0, backBuffer_);
  SetDepthStencilSurface(autoDepth_);
  Clear(CLEAR_TARGET | (autoDepth_ ? CLEAR_ZBUFFER | CLEAR_STENCIL : 0), 0, 1.0f, 0);
  return kOk;
}

// Needs a current context with its error queue empty. The limits are read first because
// MakeBackBuffer checks against maxSize_, and the render-state defaults precede the back buffer
// because its clear ends by applying the stored masks and depth state.
Result GLDevice::Init(const PresentParams& params) {
  params_ = params;
  GLint samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &samples);
  maxSamples_ = samples > 0 ? static_cast<uint32_t>(samples) : 0;
  GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  // Takes the smallest of the four limits and ignores any that the driver left at zero. With
  // 16384, 16384, 4096 and 4096 the result is 4096; with all four at 16384 it stays 8192.
  for (GLint limit : {texture, renderbuffer, viewport[0], viewport[1]})
    if (limit > 0 && static_cast<uint32_t>(limit) < maxSize_) maxSize_ = static_cast<uint32_t>(limit);
  glGenVertexArrays(1, &vao_);
  // A core context draws nothing without a vertex array object, so this one is bound once and
  // stays bound.
  glBindVertexArray(vao_);
  glGenFramebuffers(1, &fbo_);
  glGenFramebuffers(1, &blitRead_);
  glGenFramebuffers(1, &blitDraw_);
  glGenSamplers(16, samplers_);
  // A texture unit with no texture samples opaque white, for programs that sample every unit.
  const uint32_t kWhite = 0xFFFFFFFFu;
  glGenTextures(1, &white_);
  // The same texture is bound to all sixteen units, and its single pixel needs defining once, on
  // the first pass.
  for (uint32_t i = 0; i < 16; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, white_);
    if (i == 0) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &kWhite);
  }
  glActiveTexture(GL_TEXTURE0);
  // These defaults bypass SetSamplerState, so the stored values and the GL sampler objects have to
  // be set to matching values here.
  for (uint32_t i = 0; i < 16; ++i) {
    samp_[i][SAMP_ADDRESSU] = samp_[i][SAMP_ADDRESSV] = samp_[i][SAMP_ADDRESSW] = TADDRESS_WRAP;
    samp_[i][SAMP_MAGFILTER] = samp_[i][SAMP_MINFILTER] = TEXF_POINT;
    samp_[i][SAMP_MIPFILTER] = TEXF_NONE;
    // GL's own default for minification uses mipmaps, which would leave a texture without a full
    // mip chain incomplete.
    glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindSampler(i, samplers_[i]);
  }
  // Stage 0 starts by multiplying texture and current colour and taking the texture's alpha; the
  // later stages start disabled.
  for (uint32_t s = 0; s < 8; ++s) {
    tss_[s][TSS_COLOROP] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
    tss_[s][TSS_COLORARG1] = TA_TEXTURE;
    tss_[s][TSS_COLORARG2] = TA_CURRENT;
    tss_[s][TSS_ALPHAOP] = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
    tss_[s][TSS_ALPHAARG1] = TA_TEXTURE;
    tss_[s][TSS_ALPHAARG2] = TA_CURRENT;
  }
  // With identity matrices a draw before the first SetTransform passes positions through
  // unchanged, and wv_ and wvp_ agree with their factors from the start.
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(world_, kIdentity, sizeof world_);
  std::memcpy(view_, kIdentity, sizeof view_);
  std::memcpy(proj_, kIdentity, sizeof proj_);
  std::memcpy(wv_, kIdentity, sizeof wv_);
  std::memcpy(wvp_, kIdentity, sizeof wvp_);
  material_.diffuse = material_.ambient = {1, 1, 1, 1};
  // The device's documented defaults, applied through the same setters as later changes.
  const std::pair<uint32_t, uint32_t> kDefaults[] = {
      {RS_ZENABLE, params.enableAutoDepthStencil ? 1u : 0u}, {RS_FILLMODE, FILL_SOLID},
      {RS_SHADEMODE, SHADE_GOURAUD}, {RS_ZWRITEENABLE, 1}, {RS_ALPHATESTENABLE, 0},
      {RS_LASTPIXEL, 1}, {RS_SRCBLEND, BLEND_ONE}, {RS_DESTBLEND, BLEND_ZERO},
      {RS_CULLMODE, CULL_CCW}, {RS_ZFUNC, CMP_LESSEQUAL}, {RS_ALPHAREF, 0},
      {RS_ALPHAFUNC, CMP_ALWAYS}, {RS_DITHERENABLE, 0}, {RS_ALPHABLENDENABLE, 0},
      {RS_FOGENABLE, 0}, {RS_FOGCOLOR, 0}, {RS_FOGTABLEMODE, FOG_NONE}, {RS_FOGSTART, 0},
      {RS_FOGEND, 0x3F800000u}, {RS_FOGDENSITY, 0x3F800000u}, {RS_STENCILENABLE, 0},
      {RS_STENCILFAIL, STENCILOP_KEEP}, {RS_STENCILZFAIL, STENCILOP_KEEP},
      {RS_STENCILPASS, STENCILOP_KEEP}, {RS_STENCILFUNC, CMP_ALWAYS}, {RS_STENCILREF, 0},
      {RS_STENCILMASK, 0xFFFFFFFFu}, {RS_STENCILWRITEMASK, 0xFFFFFFFFu},
      {RS_TEXTUREFACTOR, 0xFFFFFFFFu}, {RS_LIGHTING, 1}, {RS_AMBIENT, 0},
      {RS_FOGVERTEXMODE, FOG_NONE}, {RS_COLORVERTEX, 1}, {RS_NORMALIZENORMALS, 0},
      {RS_DIFFUSEMATERIALSOURCE, MCS_COLOR1}, {RS_SPECULARMATERIALSOURCE, MCS_COLOR2},
      {RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL}, {RS_COLORWRITEENABLE, 0xF},
      {RS_BLENDOP, BLENDOP_ADD}, {RS_BLENDFACTOR, 0xFFFFFFFFu}};
  // All values are stored before any is applied. ApplyBlend and ApplyDepthStencil read several
  // states at a time, so applying RS_ZENABLE in a single loop would send a depth function that was
  // still zero. States missing from the table keep the zero they were created with.
  for (auto& d : kDefaults) rs_[d.first] = d.second;
  for (auto& d : kDefaults) SetRenderState(d.first, d.second);
  // Flat shading here takes the colour of a primitive's first vertex, whereas GL uses the last one
  // unless told otherwise.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glFrontFace(GL_CCW);
  // Constants that the shaders read at locations whose array is disabled. Location 2 carries the
  // colour and gets white below, so vertices without colours are not drawn black.
  for (int i = 0; i < 16; ++i) glVertexAttrib4f(static_cast<GLuint>(i), 0, 0, 0, 1);
  glVertexAttrib4f(2, 1, 1, 1, 1);
  Result r = MakeBackBuffer();
  if (!Succeeded(r)) return r;
  // Gpu_CreateGLDevice emptied the error queue beforehand, so an error found here was raised
  // during this set-up.
  return glGetError() == GL_NO_ERROR ? kOk : kErrFail;
}

// A reset the device cannot take (a back buffer past its largest size, or out of memory) fails
// with the device left as it was: its parameters, back buffer and bindings unchanged.
Result GLDevice::Reset(PresentParams* params) {
  // MakeBackBuffer takes its sizes from params_, so the new parameters must be stored first and
  // put back when it fails.
  PresentParams old = params_;
  params_ = *params;
  Result r = MakeBackBuffer();
  if (!Succeeded(r)) {
    params_ = old;
    return r;
  }
  // The presentation interval of the new parameters: vertical sync switched at a reset.
  oswin::Window_Backend().GL_SetSwapInterval(params_.presentationInterval == 0 ? 1 : 0);
  // The old texture and vertex buffer bindings are dropped, while render states, transforms,
  // constants and shaders carry over. The stride is 0 afterwards, so DrawPrimitive refuses until a
  // stream is set again.
  for (uint32_t i = 0; i < 16; ++i) SetTexture(i, nullptr);
  SetStreamSource(0, nullptr, 0, 0);
  return kOk;
}

Result GLDevice::Present() {
  const oswin::WindowBackend& w = oswin::Window_Backend();
  int32_t dw = 0, dh = 0;
  w.GL_GetDrawableSize(&dw, &dh);
  // A window of no size (one destroyed by another program) shows nothing: its drawable is not
  // touched, so that the driver never asks the server about a window that is gone.
  if (dw <= 0 || dh <= 0) return kOk;
  // Reads through blitRead_ so that the attachments of fbo_ stay as the game set them.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, blitRead_);
  AttachSurface(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, backBuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // GL applies the scissor test to framebuffer copies too; left on, it would cut the picture down
  // to the scissor box.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Row 0 of the back buffer is the top row; the window's row 0 is its bottom row.
  glBlitFramebuffer(0, 0, static_cast<GLint>(backBuffer_->Width()), static_cast<GLint>(backBuffer_->Height()),
                    0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  ApplyColourMask();
  w.GL_Swap();
  // The window is now the bound draw framebuffer; without this the next draw would miss the render
  // targets.
  fboDirty_ = true;
  // GL keeps errors until they are asked for, so one raised by an earlier draw in the frame can
  // also make Present fail.
  return glGetError() == GL_NO_ERROR ? kOk : kErrFail;
}

// Works on the framebuffer that the caller has already bound to the given target. A surface is
// backed either by a renderbuffer or by one level of a texture, and null detaches either kind.
void GLDevice::AttachSurface(GLenum target, GLenum attachment, GLSurface* s) {
  if (!s) {
    glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, 0);
    return;
  }
  if (s->Renderbuffer())
    glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, s->Renderbuffer());
  else
    glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, s->TextureName(), static_cast<GLint>(s->Level()));
}

// Brings fbo_ in line with rt_ and depth_. Changing targets several times between draws therefore
// costs one round of attachments.
void GLDevice::BindTargets() {
  if (!fboDirty_) return;
  fboDirty_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  GLenum buffers[4];
  GLsizei n = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    AttachSurface(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, rt_[i]);
    buffers[i] = rt_[i] ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    // Ends as the highest used slot plus one, because the list may have gaps: with targets 0 and 2
    // set, buffers holds attachment 0, GL_NONE, attachment 2, and n is 3.
    if (rt_[i]) n = static_cast<GLsizei>(i + 1);
  }
  glDrawBuffers(n ? n : 1, buffers);
  // Both points are cleared first, because the previous surface may have carried a stencil and the
  // next one none; attaching depth alone would leave the old stencil in place.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
  // A depth surface larger than the colour targets is allowed; a smaller one, or one of another
  // sample count, is left off.
  if (depth_ && rt_[0] && depth_->Width() >= rt_[0]->Width() && depth_->Height() >= rt_[0]->Height() &&
      depth_->Samples() == rt_[0]->Samples())
    AttachSurface(GL_FRAMEBUFFER,
                  depth_->GetFormat() == FMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                  depth_);
}

// GL clears through the write masks, so each buffer's mask is opened before its clear and the
// stored render states are applied again at the end.
Result GLDevice::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
  // A pending change of target must be settled first, or the old target would be cleared.
  BindTargets();
  GLbitfield mask = 0;
  if (flags & CLEAR_TARGET) {
    float c[4];
    Unpack(colour, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  // Without a depth surface the depth and stencil flags are skipped quietly and the call still
  // succeeds.
  if ((flags & CLEAR_ZBUFFER) && depth_) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if ((flags & CLEAR_STENCIL) && depth_) {
    glClearStencil(static_cast<GLint>(stencil));
    glStencilMask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // Clearing covers the viewport only.
  glEnable(GL_SCISSOR_TEST);
  // No flip in y: row 0 is the top row of a target here, so a viewport at y 20 with height 50
  // clears rows 20 to 69 from the top.
  glScissor(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y),
            static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height));
  if (mask) glClear(mask);
  // Draws and copies expect the scissor test off, so it is on for this clear alone.
  glDisable(GL_SCISSOR_TEST);
  ApplyColourMask();
  ApplyDepthStencil();
  return kOk;
}

// The rectangle goes to GL unflipped, since targets are stored top row first. The generation is
// raised because the programs receive the viewport's size as uniforms.
Result GLDevice::SetViewport(const Viewport& vp) {
  viewport_ = vp;
  glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
             static_cast<GLsizei>(vp.height));
  glDepthRange(vp.minZ, vp.maxZ);
  ++stateGeneration_;
  return kOk;
}

Result GLDevice::SetRenderTarget(uint32_t index, Surface* surface) {
  if (index >= 4) return kErrInvalidCall;
  auto* s = static_cast<GLSurface*>(surface);
  // The main target may be replaced but not removed; the viewport reset below reads its size.
  if (index == 0 && !s) return kErrInvalidCall;
  if (s && s->IsDepth()) return kErrInvalidCall;
  Replace(&rt_[index], s);
  fboDirty_ = true;
  // Binding the main target resets the viewport to the whole surface, so a caller that wants a
  // smaller one must set it after the target. The other slots leave it alone.
  if (index == 0) SetViewport({0, 0, s->Width(), s->Height(), 0.0f, 1.0f});
  return kOk;
}

Result GLDevice::SetTransform(uint32_t type, const float m[16]) {
  float* dst = type == TS_VIEW ? view_ : type == TS_PROJECTION ? proj_ : type == TS_WORLD ? world_ : nullptr;
  if (!dst) return kErrInvalidCall;
  std::memcpy(dst, m, sizeof(float) * 16);
  // Order matters: the second product uses the result of the first. Vectors are rows, so world
  // applies first, then view, then projection.
  Multiply(world_, view_, wv_);
  Multiply(wv_, proj_, wvp_);
  ++stateGeneration_;
  return kOk;
}

void GLDevice::ApplyBlend() {
  if (rs_[RS_ALPHABLENDENABLE]) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
  uint32_t src = rs_[RS_SRCBLEND], dst = rs_[RS_DESTBLEND];
  // These source values set both factors and override RS_DESTBLEND. BLEND_BOTHSRCALPHA becomes
  // source alpha with inverse source alpha, the usual transparency.
  if (src == BLEND_BOTHSRCALPHA) {
    src = BLEND_SRCALPHA;
    dst = BLEND_INVSRCALPHA;
  } else if (src == BLEND_BOTHINVSRCALPHA) {
    src = BLEND_INVSRCALPHA;
    dst = BLEND_SRCALPHA;
  }
  // Alpha follows the colour factors, already split, unless separate alpha blending is on.
  uint32_t srcA = src, dstA = dst, opA = rs_[RS_BLENDOP];
  if (rs_[RS_SEPARATEALPHABLENDENABLE]) {
    srcA = rs_[RS_SRCBLENDALPHA];
    dstA = rs_[RS_DESTBLENDALPHA];
    opA = rs_[RS_BLENDOPALPHA];
  }
  glBlendFuncSeparate(BlendFactor(src), BlendFactor(dst), BlendFactor(srcA), BlendFactor(dstA));
  glBlendEquationSeparate(BlendEquation(rs_[RS_BLENDOP]), BlendEquation(opA));
  float c[4];
  Unpack(rs_[RS_BLENDFACTOR], c);
  glBlendColor(c[0], c[1], c[2], c[3]);
}

// Sends the whole group, because glStencilFunc and glStencilOp each take several states in one
// call. With the depth test disabled GL writes no depth either, whatever RS_ZWRITEENABLE says.
void GLDevice::ApplyDepthStencil() {
  if (rs_[RS_ZENABLE]) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glDepthMask(rs_[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  glDepthFunc(CompareFunc(rs_[RS_ZFUNC]));
  if (rs_[RS_STENCILENABLE]) glEnable(GL_STENCIL_TEST);
  else glDisable(GL_STENCIL_TEST);
  glStencilFunc(CompareFunc(rs_[RS_STENCILFUNC]), static_cast<GLint>(rs_[RS_STENCILREF]), rs_[RS_STENCILMASK]);
  glStencilOp(StencilOpOf(rs_[RS_STENCILFAIL]), StencilOpOf(rs_[RS_STENCILZFAIL]),
              StencilOpOf(rs_[RS_STENCILPASS]));
  glStencilMask(rs_[RS_STENCILWRITEMASK]);
}

// Bits 0 to 3 stand for red, green, blue and alpha: 7 writes colour and keeps the target's alpha,
// 0xF writes everything. Clear and the copies open the mask and call this to restore it.
void GLDevice::ApplyColourMask() {
  uint32_t m = rs_[RS_COLORWRITEENABLE];
  glColorMask((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
}

// The value is stored before anything is applied, because the Apply methods read rs_ and not the
// argument.
Result GLDevice::SetRenderState(uint32_t state, uint32_t value) {
  if (state >= RS_COUNT) return kErrInvalidCall;
  rs_[state] = value;
  switch (state) {
    case RS_ALPHABLENDENABLE: case RS_SRCBLEND: case RS_DESTBLEND: case RS_BLENDOP:
    case RS_BLENDFACTOR: case RS_SEPARATEALPHABLENDENABLE: case RS_SRCBLENDALPHA:
    case RS_DESTBLENDALPHA: case RS_BLENDOPALPHA:
      ApplyBlend();
      break;
    case RS_ZENABLE: case RS_ZWRITEENABLE: case RS_ZFUNC: case RS_STENCILENABLE:
    case RS_STENCILFAIL: case RS_STENCILZFAIL: case RS_STENCILPASS: case RS_STENCILFUNC:
    case RS_STENCILREF: case RS_STENCILMASK: case RS_STENCILWRITEMASK:
      ApplyDepthStencil();
      break;
    case RS_COLORWRITEENABLE: ApplyColourMask(); break;
    case RS_CULLMODE:
      if (value == CULL_CW || value == CULL_CCW) {
        glEnable(GL_CULL_FACE);
        // GL's front faces are counter-clockwise, which after the flip in y are the triangles
        // clockwise on the device's screen; culling clockwise ones therefore culls the front.
        glCullFace(value == CULL_CW ? GL_FRONT : GL_BACK);
      } else {
        glDisable(GL_CULL_FACE);
      }
      break;
    case RS_FILLMODE:
      glPolygonMode(GL_FRONT_AND_BACK, value == FILL_POINT ? GL_POINT : value == FILL_WIREFRAME ? GL_LINE : GL_FILL);
      break;
    // States without a GL call of their own reach the shaders through the program key or the
    // uniforms, hence the new generation.
    default: ++stateGeneration_; break;
  }
  return kOk;
}

Result GLDevice::SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage >= 16 || type >= SAMP_COUNT) return kErrInvalidCall;
  samp_[stage][type] = value;
  GLuint s = samplers_[stage];
  // An unknown addressing mode repeats, like TADDRESS_WRAP.
  auto wrap = [](uint32_t v) -> GLint {
    return v == TADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : v == TADDRESS_MIRROR ? GL_MIRRORED_REPEAT
                               : v == TADDRESS_BORDER ? GL_CLAMP_TO_BORDER : GL_REPEAT;
  };
  switch (type) {
    case SAMP_ADDRESSU: glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap(value)); break;
    case SAMP_ADDRESSV: glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap(value)); break;
    case SAMP_BORDERCOLOR: {
      float c[4];
      Unpack(value, c);
      glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, c);
      break;
    }
    case SAMP_MAGFILTER:
      glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, value == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
      break;
    // GL has one setting for what are two states here, so either change rebuilds it from both
    // stored values. Linear minification with TEXF_POINT between levels gives
    // GL_LINEAR_MIPMAP_NEAREST; TEXF_NONE stays on the base level.
    case SAMP_MINFILTER:
    case SAMP_MIPFILTER: {
      bool lin = samp_[stage][SAMP_MINFILTER] == TEXF_LINEAR;
      uint32_t mip = samp_[stage][SAMP_MIPFILTER];
      GLint f = mip == TEXF_NONE ? (lin ? GL_LINEAR : GL_NEAREST)
                : mip == TEXF_POINT ? (lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                    : (lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
      glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, f);
      break;
    }
    // Other types, such as SAMP_ADDRESSW, are only recorded; the textures bound here are
    // two-dimensional.
    default: break;
  }
  return kOk;
}

// All eight stages are recorded, but the fixed-function programs take their settings from stage 0.
Result GLDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage >= 8 || type >= TSS_COUNT) return kErrInvalidCall;
  tss_[stage][type] = value;
  ++stateGeneration_;
  return kOk;
}

Result GLDevice::SetTexture(uint32_t stage, Texture* texture) {
  if (stage >= 16) return kErrInvalidCall;
  auto* t = static_cast<GLTexture*>(texture);
  if (t == textures_[stage]) return kOk;
  Replace(&textures_[stage], t);
  glActiveTexture(GL_TEXTURE0 + stage);
  // An empty unit gets the white texture rather than none, so a shader that samples it still reads
  // white.
  glBindTexture(GL_TEXTURE_2D, t ? t->Name() : white_);
  glActiveTexture(GL_TEXTURE0);
  // The fixed-function uniforms record only whether stage 0 has a texture, so changes on other
  // units need no upload.
  if (stage == 0) ++stateGeneration_;
  return kOk;
}

// A new offset does not dirty the layout, since DrawPrimitive turns it into a first vertex. A new
// buffer is noticed in ApplyLayout by its name, while a new stride changes the pointers and is
// marked here.
Result GLDevice::SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride) {
  if (stream != 0) return kErrInvalidCall;
  auto* b = static_cast<GLVertexBuffer*>(vb);
  if (b != vb_) Replace(&vb_, b);
  vbOffset_ = offset;
  if (stride != stride_) {
    stride_ = stride;
    layoutDirty_ = true;
  }
  return kOk;
}

// Turns the declaration, or else the vertex format, into attribute pointers for the sixteen input
// locations. Returns early while neither the layout nor the buffer has changed.
void GLDevice::ApplyLayout() {
  GLuint name = vb_ ? vb_->Name() : 0;
  if (!layoutDirty_ && name == layoutBuffer_) return;
  layoutDirty_ = false;
  layoutBuffer_ = name;
  Attribute attr[16] = {};
  pretransformed_ = false;
  if (decl_) {
    // Each element at the location of its semantic; the fixed-function programs read
    // locations 0 to 3, so the first colour and texture coordinates also fill 2 and 3 when
    // their first index is missing.
    Attribute firstColour{}, firstTex{};
    for (const VertexElement& e : decl_->elements) {
      Attribute a{};
      a.offset = e.offset;
      a.used = true;
      switch (e.type) {
        case DECLTYPE_FLOAT1: a.size = 1; a.type = GL_FLOAT; break;
        case DECLTYPE_FLOAT2: a.size = 2; a.type = GL_FLOAT; break;
        case DECLTYPE_FLOAT3: a.size = 3; a.type = GL_FLOAT; break;
        case DECLTYPE_FLOAT4: a.size = 4; a.type = GL_FLOAT; break;
        // GL_BGRA as the size makes GL reorder the bytes of a packed colour, stored blue first in
        // memory, and it requires normalised unsigned bytes.
        case DECLTYPE_D3DCOLOR: a.size = GL_BGRA; a.type = GL_UNSIGNED_BYTE; a.normalised = GL_TRUE; break;
        case DECLTYPE_UBYTE4: a.size = 4; a.type = GL_UNSIGNED_BYTE; break;
        // Leaves the switch and the rest of the loop body, so an element of an unsupported type
        // takes no location.
        default: continue;
      }
      int loc = Shader_InputLocation(e.usage, e.usageIndex);
      if (loc == 0) pretransformed_ = e.usage == DECLUSAGE_POSITIONT;
      // When two elements map to one location the first is kept. A negative location means that
      // the semantic has no input.
      if (loc >= 0 && !attr[loc].used) attr[loc] = a;
      if (e.usage == DECLUSAGE_COLOR && !firstColour.used) firstColour = a;
      if (e.usage == DECLUSAGE_TEXCOORD && !firstTex.used) firstTex = a;
    }
    if (!attr[2].used) attr[2] = firstColour;
    if (!attr[3].used) attr[3] = firstTex;
  } else {
    uint32_t off = 0;
    // The format's parts lie in a fixed order, so each offset is the sum of the parts present
    // before it. Screen-space position, diffuse and one texture coordinate sit at 0, 16 and 20, in
    // a vertex of 28 bytes.
    if (fvf_ & FVF_XYZRHW) {
      attr[0] = {4, GL_FLOAT, GL_FALSE, off, true};
      off += 16;
      pretransformed_ = true;
    } else if (fvf_ & FVF_XYZ) {
      attr[0] = {3, GL_FLOAT, GL_FALSE, off, true};
      off += 12;
    }
    if (fvf_ & FVF_NORMAL) {
      attr[1] = {3, GL_FLOAT, GL_FALSE, off, true};
      off += 12;
    }
    if (fvf_ & FVF_DIFFUSE) {
      attr[2] = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, off, true};
      off += 4;
    }
    // The specular colour feeds no input, but its four bytes must be stepped over or the texture
    // coordinates would be read from it.
    if (fvf_ & FVF_SPECULAR) off += 4;
    if (fvf_ & FVF_TEX1) attr[3] = {2, GL_FLOAT, GL_FALSE, off, true};
  }
  // Must precede the pointers: glVertexAttribPointer records the buffer bound at the time of the
  // call.
  glBindBuffer(GL_ARRAY_BUFFER, name);
  for (GLuint i = 0; i < 16; ++i) {
    if (attr[i].used && name) {
      glEnableVertexAttribArray(i);
      // Plain bytes are not scaled: a stored 200 arrives in the shader as 200.0, not as 200/255.
      if (attr[i].type == GL_UNSIGNED_BYTE && !attr[i].normalised)
        glVertexAttribPointer(i, attr[i].size, GL_UNSIGNED_BYTE, GL_FALSE, static_cast<GLsizei>(stride_),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(attr[i].offset)));
      else
        glVertexAttribPointer(i, attr[i].size, attr[i].type, attr[i].normalised, static_cast<GLsizei>(stride_),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(attr[i].offset)));
    } else {
      // A disabled location supplies the constant that Init gave it.
      glDisableVertexAttribArray(i);
    }
  }
  ++stateGeneration_;
}

// Reduces the state to a key, builds the program for that key at first use, then makes it current
// and refreshes its uniforms if they are stale. ApplyLayout must have run, since pretransformed_
// is part of the key.
bool GLDevice::UseProgram() {
  ProgramKey key;
  key.lighting = rs_[RS_LIGHTING] != 0 && !pretransformed_;
  // Table fog takes precedence, so fog is computed per vertex only when no table mode is set.
  key.vertexFog = rs_[RS_FOGENABLE] && rs_[RS_FOGTABLEMODE] == FOG_NONE && rs_[RS_FOGVERTEXMODE] != FOG_NONE;
  key.pretransformed = pretransformed_;
  key.flat = rs_[RS_SHADEMODE] == SHADE_FLAT;
  // On stage 0 the current colour is the diffuse colour.
  const uint32_t* t = tss_[0];
  auto diffuse = [](uint32_t arg) { return (arg & 0xF) == TA_DIFFUSE || (arg & 0xF) == TA_CURRENT; };
  // Marks the common case of texture times diffuse in both colour and alpha, with no alpha test
  // and no fog, so that Program_Build can treat it apart. The low four bits of an argument choose
  // its source, and the comparison ignores the rest.
  key.plainModulate = t[TSS_COLOROP] == TOP_MODULATE && t[TSS_ALPHAOP] == TOP_MODULATE &&
                      (t[TSS_COLORARG1] & 0xF) == TA_TEXTURE && diffuse(t[TSS_COLORARG2]) &&
                      (t[TSS_ALPHAARG1] & 0xF) == TA_TEXTURE && diffuse(t[TSS_ALPHAARG2]) &&
                      !rs_[RS_ALPHATESTENABLE] && !rs_[RS_FOGENABLE];
  key.noTexCoords = !key.lighting && !rs_[RS_FOGENABLE] && textures_[0] == nullptr;
  uint32_t bits = key.Bits();
  auto it = programs_.find(bits);
  if (it == programs_.end()) {
    ProgramUniforms u;
    // A failed build is not stored, so the next draw with this key tries again.
    if (!Program_Build(key, &u)) return false;
    it = programs_.emplace(bits, std::make_pair(u, 0u)).first;
  }
  if (currentProgram_ != bits) {
    // Must come before UploadUniforms, since glUniform calls write to the program in use.
    glUseProgram(it->second.first.program);
    currentProgram_ = bits;
  }
  // Uniforms belong to a program, so each keeps its own mark. One uploaded at generation 7, left
  // for another and taken up again at generation 9 gets a fresh upload; with no change in between
  // it gets none.
  if (it->second.second != stateGeneration_) {
    UploadUniforms(it->second.first);
    it->second.second = stateGeneration_;
  }
  return true;
}

bool GLDevice::UseUserProgram() {
  // Programs linked from a shader that has since been released are deleted first. Their serial can
  // no longer come from a bound shader, so they would only pile up. Erasing returns the next
  // entry, hence the loop without an increment.
  for (uint32_t serial : UserShader_TakeReleased())
    for (auto it = userPrograms_.begin(); it != userPrograms_.end();) {
      if (it->first.first == serial || it->first.second == serial) {
        UserProgram_Delete(&it->second);
        it = userPrograms_.erase(it);
      } else {
        ++it;
      }
    }
  auto key = std::make_pair(vs_->Serial(), ps_->Serial());
  auto it = userPrograms_.find(key);
  if (it == userPrograms_.end()) {
    UserProgram p;
    // A pair that does not link is remembered as such, and draws nothing.
    UserProgram_Link(*vs_, *ps_, &p);
    it = userPrograms_.emplace(key, p).first;
  }
  // Makes the next UseProgram call glUseProgram again, even for the key it used last, because a
  // user program may be current by then.
  currentProgram_ = 0xFFFFFFFFu;
  if (!it->second.program) return false;
  // A zero size counts as 1 to avoid dividing by zero. Clip space is 2 wide, so 1/width is half a
  // pixel: for 640 pixels, 1/640 against 2/640 for a whole one.
  float vw = viewport_.width ? static_cast<float>(viewport_.width) : 1.0f;
  float vh = viewport_.height ? static_cast<float>(viewport_.height) : 1.0f;
  UserProgram_Use(it->second, *vs_, *ps_, regs_, 1.0f / vw, 1.0f / vh,
                  rs_[RS_ALPHATESTENABLE] ? rs_[RS_ALPHAFUNC] : 0, rs_[RS_ALPHAREF]);
  return true;
}

// Writes to the program in use, so UseProgram has to make it current first.
void GLDevice::UploadUniforms(ProgramUniforms& u) {
  // No transposing is asked for: rows stored one after another for row vectors are, in memory, the
  // columns GL expects for column vectors.
  glUniformMatrix4fv(u.wvp, 1, GL_FALSE, wvp_);
  glUniformMatrix4fv(u.world, 1, GL_FALSE, world_);
  glUniformMatrix4fv(u.worldView, 1, GL_FALSE, wv_);
  float vw = viewport_.width ? static_cast<float>(viewport_.width) : 1.0f;
  float vh = viewport_.height ? static_cast<float>(viewport_.height) : 1.0f;
  glUniform2f(u.pixelOffset, 1.0f / vw, 1.0f / vh);
  glUniform4f(u.viewport, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y), vw, vh);
  const uint32_t* t = tss_[0];
  auto arg = [](uint32_t a) { return static_cast<GLint>(a & 0xF); };
  glUniform1i(u.colourOp, static_cast<GLint>(t[TSS_COLOROP]));
  glUniform2i(u.colourArg, arg(t[TSS_COLORARG1]), arg(t[TSS_COLORARG2]));
  glUniform1i(u.alphaOp, static_cast<GLint>(t[TSS_ALPHAOP]));
  glUniform2i(u.alphaArg, arg(t[TSS_ALPHAARG1]), arg(t[TSS_ALPHAARG2]));
  glUniform1i(u.hasTexture, textures_[0] ? 1 : 0);
  glUniform1i(u.sampler, 0);
  glUniform1i(u.alphaTest, rs_[RS_ALPHATESTENABLE] ? 1 : 0);
  glUniform1i(u.alphaFunc, static_cast<GLint>(rs_[RS_ALPHAFUNC]));
  // The reference stays on the scale of 0 to 255 and is not divided down to 0 to 1.
  glUniform1f(u.alphaRef, static_cast<float>(rs_[RS_ALPHAREF] & 0xFF));
  // 0 is no fog, the value 4 tells the shader to use the fog computed per vertex, and other values
  // are the table mode itself, which wins when both are set.
  int fogMode = 0;
  if (rs_[RS_FOGENABLE]) {
    if (rs_[RS_FOGTABLEMODE] != FOG_NONE) fogMode = static_cast<int>(rs_[RS_FOGTABLEMODE]);
    else if (rs_[RS_FOGVERTEXMODE] != FOG_NONE) fogMode = 4;
  }
  glUniform1i(u.fogMode, fogMode);
  glUniform1i(u.vertexFogMode, static_cast<GLint>(rs_[RS_FOGVERTEXMODE]));
  glUniform3f(u.fogParams, FromBits(rs_[RS_FOGSTART]), FromBits(rs_[RS_FOGEND]), FromBits(rs_[RS_FOGDENSITY]));
  float fc[4];
  Unpack(rs_[RS_FOGCOLOR], fc);
  glUniform4fv(u.fogColour, 1, fc);
  // Pixel fog goes by the fragment's depth from 0 at the near plane to 1 at the far plane, in
  // which the engine gives fog start and end: the depth-buffer value for an orthographic
  // projection, and for a perspective one (which leaves that value far from linear) the eye
  // distance w scaled by the near and far planes read back from the matrix.
  bool wFriendly = proj_[11] == 1.0f && proj_[15] == 0.0f;
  // Defaults that leave a depth already between 0 and 1 unchanged.
  float zNear = 0.0f, zRange = 1.0f;
  // The excluded values would divide by zero below. For planes at 1 and 100, element 10 is 100/99
  // and element 14 is -100/99, which gives zNear 1, zFar 100 and a range of 99. A far plane not
  // beyond the near one falls back to 0 and 1.
  if (wFriendly && proj_[10] != 0.0f && proj_[10] != 1.0f) {
    zNear = -proj_[14] / proj_[10];
    float zFar = proj_[10] * zNear / (proj_[10] - 1.0f);
    if (zFar > zNear) zRange = zFar - zNear;
    else zNear = 0.0f;
  }
  glUniform1i(u.fogWFriendly, wFriendly ? 1 : 0);
  glUniform2f(u.fogDepth, zNear, zRange);
  glUniform1i(u.rangeFog, rs_[RS_RANGEFOGENABLE] ? 1 : 0);
  float tf[4];
  Unpack(rs_[RS_TEXTUREFACTOR], tf);
  glUniform4fv(u.textureFactor, 1, tf);
  // A uniform that the program lacks has location -1, so unlit programs skip all the lighting
  // work.
  if (u.lightCount >= 0) {
    float amb[4];
    Unpack(rs_[RS_AMBIENT], amb);
    glUniform4fv(u.ambient, 1, amb);
    glUniform4fv(u.materialDiffuse, 1, &material_.diffuse.r);
    glUniform4fv(u.materialAmbient, 1, &material_.ambient.r);
    glUniform1i(u.diffuseFromVertex,
                rs_[RS_COLORVERTEX] && rs_[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1 ? 1 : 0);
    // Enabled lights are packed to the front: with lights 0 and 5 on they fill slots 0 and 1 and
    // the count is 2. All eight slots are uploaded, the unused ones as zeros.
    GLint types[8] = {};
    float pos[32] = {}, dir[24] = {}, dif[32] = {}, am[32] = {}, att[24] = {};
    int n = 0;
    for (int i = 0; i < 8; ++i) {
      if (!lightOn_[i]) continue;
      const Light& l = lights_[i];
      types[n] = static_cast<GLint>(l.type);
      pos[n * 4] = l.position[0];
      pos[n * 4 + 1] = l.position[1];
      pos[n * 4 + 2] = l.position[2];
      // A range of zero or less counts as unlimited and is sent as nearly the largest float.
      pos[n * 4 + 3] = l.range > 0 ? l.range : 3.4e38f;
      std::memcpy(&dir[n * 3], l.direction, 12);
      std::memcpy(&dif[n * 4], &l.diffuse.r, 16);
      std::memcpy(&am[n * 4], &l.ambient.r, 16);
      att[n * 3] = l.attenuation0;
      att[n * 3 + 1] = l.attenuation1;
      att[n * 3 + 2] = l.attenuation2;
      ++n;
    }
    glUniform1i(u.lightCount, n);
    glUniform1iv(u.lightType, 8, types);
    glUniform4fv(u.lightPosition, 8, pos);
    glUniform3fv(u.lightDirection, 8, dir);
    glUniform4fv(u.lightDiffuse, 8, dif);
    glUniform4fv(u.lightAmbient, 8, am);
    glUniform3fv(u.lightAtten, 8, att);
  }
}

// Checks everything that can be refused before touching GL, then settles targets, layout and
// program in that order and issues the draw.
Result GLDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) {
  GLenum mode;
  uint32_t vertices;
  // Strips and fans share vertices between neighbours: 10 triangles take 30 vertices as a list but
  // 12 as a strip or fan.
  switch (type) {
    case PT_POINTLIST: mode = GL_POINTS; vertices = count; break;
    case PT_LINELIST: mode = GL_LINES; vertices = count * 2; break;
    case PT_LINESTRIP: mode = GL_LINE_STRIP; vertices = count + 1; break;
    case PT_TRIANGLELIST: mode = GL_TRIANGLES; vertices = count * 3; break;
    case PT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; vertices = count + 2; break;
    case PT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; vertices = count + 2; break;
    default: return kErrInvalidCall;
  }
  if (!vb_ || vb_->Locked() || stride_ == 0 || count == 0) return kErrInvalidCall;
  // Stream offsets are whole vertices in every caller, so the offset becomes the first vertex
  // and the attribute pointers stay as they are between batches.
  if (vbOffset_ % stride_ != 0) return kErrInvalidCall;
  // With offset 560, stride 28 and start vertex 4 the first vertex is 20 + 4 = 24. The sum is done
  // in 64 bits so that a large start vertex cannot wrap past the length test below.
  uint64_t first = vbOffset_ / stride_ + static_cast<uint64_t>(startVertex);
  if ((first + vertices) * stride_ > vb_->Length()) return kErrInvalidCall;
  BindTargets();
  // Before choosing the program, because the layout decides pretransformed_, which is part of the
  // program key.
  ApplyLayout();
  if (vs_ && ps_ ? !UseUserProgram() : !UseProgram()) return kErrFail;
  glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(vertices));
  return kOk;
}

// Copies the shadow, the copy of each level's pixels in main memory, and then uploads it. Size and
// format must match; only the levels present in both textures are copied.
Result GLDevice::UpdateTexture(Texture* source, Texture* destination) {
  auto* s = static_cast<GLTexture*>(source);
  auto* d = static_cast<GLTexture*>(destination);
  if (!s || !d || s->Width() != d->Width() || s->Height() != d->Height() || s->GetFormat() != d->GetFormat())
    return kErrInvalidCall;
  uint32_t levels = s->LevelCount() < d->LevelCount() ? s->LevelCount() : d->LevelCount();
  for (uint32_t l = 0; l < levels; ++l) {
    d->Shadow(l) = s->Shadow(l);
    // The rectangle reaches far past any texture size, so it covers the whole level whatever its
    // dimensions.
    d->UploadLevel(l, Rect{0, 0, 0x7FFFFFFF, 0x7FFFFFFF});
  }
  return kOk;
}

Result GLDevice::StretchRect(Surface* source, const Rect* sr, Surface* destination, const Rect* dr,
                             uint32_t filter) {
  auto* s = static_cast<GLSurface*>(source);
  auto* d = static_cast<GLSurface*>(destination);
  if (!s || !d || s->IsDepth() || d->IsDepth()) return kErrInvalidCall;
  Rect a = sr ? *sr : Rect{0, 0, static_cast<int32_t>(s->Width()), static_cast<int32_t>(s->Height())};
  Rect b = dr ? *dr : Rect{0, 0, static_cast<int32_t>(d->Width()), static_cast<int32_t>(d->Height())};
  // A multisampled surface is read by resolving it, one sample per pixel, at its own size.
  bool resolve = s->Samples() != 0;
  // GL resolves samples only between areas of equal size and cannot scale in the same step. A
  // multisampled destination is refused outright.
  if (d->Samples() != 0 ||
      (resolve && (a.right - a.left != b.right - b.left || a.bottom - a.top != b.bottom - b.top)))
    return kErrInvalidCall;
  // Both rectangles must lie inside their surfaces and contain at least one pixel, so mirrored and
  // empty copies are refused too.
  if (a.left < 0 || a.top < 0 || a.right > static_cast<int32_t>(s->Width()) ||
      a.bottom > static_cast<int32_t>(s->Height()) || a.left >= a.right || a.top >= a.bottom ||
      b.left < 0 || b.top < 0 || b.right > static_cast<int32_t>(d->Width()) ||
      b.bottom > static_cast<int32_t>(d->Height()) || b.left >= b.right || b.top >= b.bottom)
    return kErrInvalidCall;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, blitRead_);
  AttachSurface(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitDraw_);
  AttachSurface(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, d);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlitFramebuffer(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom, GL_COLOR_BUFFER_BIT,
                    filter == STRETCH_LINEAR && !resolve ? GL_LINEAR : GL_NEAREST);
  // Detached again so that the blit framebuffers do not cling to surfaces that may be released
  // before the next copy.
  AttachSurface(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, nullptr);
  AttachSurface(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, nullptr);
  ApplyColourMask();
  // The blit framebuffers are still bound, so the next draw has to bind fbo_ again.
  fboDirty_ = true;
  return kOk;
}

}  // namespace
}  // namespace gpu::gl

namespace gpu {

namespace {

// A software rasteriser allocates its per-pass working memory (bins, vertex data, a few hundred
// KiB) from the C heap at every render pass and frees it when the pass ends. With the heap's
// default thresholds those blocks sit at its top, so each free hands the pages back to the
// system and the next pass faults them in again, cleared: about a hundred page faults each time
// drawing changes target, which made a frame through a surface cost a third more than the same
// frame on the screen. The freed top of the heap is kept mapped (up to 64 MiB), and blocks up to
// 4 MiB come from the heap rather than from a mapping of their own.
constexpr int kHeapTrimThreshold = 64 << 20;
constexpr int kHeapMapThreshold = 4 << 20;

// The static initialiser runs once per process, however many devices are created. Setting either
// threshold stops glibc from adjusting them by itself, so both are given explicitly.
void KeepHeapForRenderPasses() {
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, kHeapMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
    return true;
  }();
  (void)done;
}

}  // namespace

// Needs an existing window, whose context it creates. The result starts as a failure, which covers
// the early returns, and after Init it holds that method's own code. On success the caller owns
// the device.
Device* Gpu_CreateGLDevice(const PresentParams& params, Result* result) {
  const oswin::WindowBackend& w = oswin::Window_Backend();
  *result = kErrFail;
  KeepHeapForRenderPasses();
  if (!w.HasWindow() || !w.GL_CreateContext(3, 3)) return nullptr;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Version 3.2 gives 32 and is refused; 3.3 gives 33 and 4.0 gives 40, and both pass.
  if (major * 10 + minor < 33) return nullptr;
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // glGetString may return null, which a std::string cannot be built from, hence the empty text in
  // its place.
  gl::g_description = std::string(renderer ? renderer : "") + " / " + (version ? version : "");
  // An interval of 0 turns vertical sync on and any other value turns it off, the same rule as in
  // Reset.
  w.GL_SetSwapInterval(params.presentationInterval == 0 ? 1 : 0);
  // Discards errors left by creating the context and by the queries above; Init would otherwise
  // take them for its own and fail.
  while (glGetError() != GL_NO_ERROR) {
  }
  auto* d = new gl::GLDevice();
  *result = d->Init(params);
  if (!Succeeded(*result)) {
    d->Release();
    return nullptr;
  }
  return d;
}

// The text stays valid until the next device creation assigns it again.
const char* Gpu_GLDescription() { return gl::g_description.c_str(); }

}  // namespace gpu
