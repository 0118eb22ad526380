// The recording device: see recording_device.h.
#include "os/gpu/recording/recording_device.h"

#include <cstring>

namespace gpu {
namespace {

class MemSurface;

// Keeps pixels for level 0 only; the level count is just reported back. Surfaces of the texture
// work on this same memory, so a write through either is seen by both.
class MemTexture final : public Texture {
 public:
  // Zero levels count as one. Pixels start zeroed, at two bytes each for A4R4G4B4 and R16F and
  // four for other formats: 64 x 32 in A4R4G4B4 takes 4096 bytes.
  MemTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t format, uint32_t pool, uint32_t usage)
      : w_(w), h_(h), levels_(levels ? levels : 1), format_(format), pool_(pool), usage_(usage),
        bytes_(format == FMT_A4R4G4B4 || format == FMT_R16F ? 2 : 4),
        pixels_(static_cast<size_t>(w) * h * bytes_, 0) {}
  uint32_t Width() const override { return w_; }
  uint32_t Height() const override { return h_; }
  uint32_t LevelCount() const override { return levels_; }
  uint32_t GetFormat() const override { return format_; }
  uint32_t GetPool() const override { return pool_; }
  Result GetSurfaceLevel(uint32_t level, Surface** out) override;
  Result LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t) override {
    // Render-target textures refuse locks, and so do their surfaces, which come through here.
    if (level != 0 || (usage_ & USAGE_RENDERTARGET)) return kErrInvalidCall;
    Rect r = rect ? *rect : Rect{0, 0, static_cast<int32_t>(w_), static_cast<int32_t>(h_)};
    out->pitch = static_cast<int32_t>(w_ * bytes_);
    // The pitch stays that of a full row even for a partial rectangle. With width 64 and 4 bytes a
    // pixel, left 8 and top 2 give byte (2 * 64 + 8) * 4 = 544. The rectangle is not checked
    // against the size.
    out->bits = pixels_.data() + (static_cast<size_t>(r.top) * w_ + r.left) * bytes_;
    return kOk;
  }
  // A lock hands out the pixel memory itself, so there is nothing to write back, and no lock state
  // is kept.
  Result UnlockRect(uint32_t) override { return kOk; }
  Result AddDirtyRect(const Rect*) override { return kOk; }
  void PreLoad() override {}
  uint32_t SetPriority(uint32_t p) override { return p; }
  std::vector<uint8_t>& Pixels() { return pixels_; }

 private:
  // bytes_ must stay declared before pixels_: members are initialised in this order and the size
  // of pixels_ is computed from bytes_.
  uint32_t w_, h_, levels_, format_, pool_, usage_, bytes_;
  std::vector<uint8_t> pixels_;
};

// Either a surface with its own pixels (owner_ null) or a view of a texture's level 0, in which
// case locks and Pixels() go to the texture.
class MemSurface final : public Surface {
 public:
  MemSurface(uint32_t w, uint32_t h, uint32_t format, MemTexture* owner)
      : w_(w), h_(h), format_(format), owner_(owner), pixels_(static_cast<size_t>(w) * h * 4, 0) {
    // The counted reference keeps the texture's pixels alive for as long as the surface exists,
    // even after the texture's creator releases it.
    if (owner_) owner_->AddRef();
  }
  ~MemSurface() override {
    if (owner_) owner_->Release();
  }
  uint32_t Width() const override { return w_; }
  uint32_t Height() const override { return h_; }
  uint32_t GetFormat() const override { return format_; }
  Result LockRect(LockedRect* out, const Rect* rect, uint32_t flags) override {
    if (owner_) return owner_->LockRect(0, out, rect, flags);
    Rect r = rect ? *rect : Rect{0, 0, static_cast<int32_t>(w_), static_cast<int32_t>(h_)};
    out->pitch = static_cast<int32_t>(w_ * 4);
    // A surface with its own memory uses four bytes a pixel whatever its format.
    out->bits = pixels_.data() + (static_cast<size_t>(r.top) * w_ + r.left) * 4;
    return kOk;
  }
  Result UnlockRect() override { return kOk; }
  std::vector<uint8_t>& Pixels() { return owner_ ? owner_->Pixels() : pixels_; }

 private:
  uint32_t w_, h_, format_;
  MemTexture* owner_;
  std::vector<uint8_t> pixels_;
};

// Each call makes a new surface whose single reference belongs to the caller, so two calls give
// different pointers to the same pixels.
Result MemTexture::GetSurfaceLevel(uint32_t level, Surface** out) {
  if (level != 0) return kErrInvalidCall;
  *out = new MemSurface(w_, h_, format_, this);
  return kOk;
}

// Locks are recorded on the device's call list as "LockVertexBuffer" (offset, size, flags).
class MemVertexBuffer final : public VertexBuffer {
 public:
  MemVertexBuffer(uint32_t length, std::vector<RecordedCall>* calls) : data_(length, 0), calls_(calls) {}
  uint32_t Length() const override { return static_cast<uint32_t>(data_.size()); }
  Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override {
    // Recorded before the checks, so refused locks show up in the list too.
    calls_->push_back({"LockVertexBuffer", offset, size, flags, 0, this});
    // One lock at a time. An offset equal to the length is accepted and points just past the last
    // byte; size and flags are recorded but do not affect the result.
    if (locked_ || offset > data_.size()) return kErrInvalidCall;
    locked_ = true;
    *out = data_.data() + offset;
    return kOk;
  }
  Result Unlock() override {
    if (!locked_) return kErrInvalidCall;
    locked_ = false;
    return kOk;
  }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  // Points at the device's own call list and is not owned: the buffer must not be locked after the
  // device is gone.
  std::vector<RecordedCall>* calls_;
  bool locked_ = false;
};

class MemDeclaration final : public VertexDeclaration {};

// One template serves both stages. It holds its own copy of the compiled code, so the caller's may
// be dropped after creation.
template <typename Base>
class MemShader final : public Base {
 public:
  explicit MemShader(const CompiledShader& code) : code(code) {}
  CompiledShader code;
};

template <typename T>
void Replace(T** slot, T* value) {
  // The new object gains its reference before the old one loses its own; otherwise rebinding the
  // same object at count one would delete it. A null value just empties the slot.
  if (value) value->AddRef();
  if (*slot) (*slot)->Release();
  *slot = value;
}

}  // namespace

RecordingDevice::RecordingDevice(uint32_t w, uint32_t h) {
  backBuffer_ = new MemSurface(w, h, FMT_A8R8G8B8, nullptr);
  depth_ = new MemSurface(w, h, FMT_D24S8, nullptr);
  // The back buffer now has two references, one for backBuffer_ and one for its binding as target
  // 0, so unbinding it does not delete it. depth_ simply keeps its creation reference.
  Replace(&rt_[0], backBuffer_);
  viewport_ = {0, 0, w, h, 0, 1};
}

RecordingDevice::~RecordingDevice() {
  // The template argument is spelled out because T cannot be deduced from nullptr.
  for (auto& s : rt_) Replace<Surface>(&s, nullptr);
  if (depth_) depth_->Release();
  if (backBuffer_) backBuffer_->Release();
  if (stream_) stream_->Release();
  if (vertexShader) vertexShader->Release();
  if (pixelShader) pixelShader->Release();
}

// The object's address is stored without a reference, so it may outlive the object: compare it,
// but do not follow it unless the object is known to be alive.
void RecordingDevice::Record(const char* name, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                             const void* object) {
  calls.push_back({name, a, b, c, d, object});
}

size_t RecordingDevice::Count(const std::string& name) const {
  size_t n = 0;
  for (const auto& c : calls) n += c.name == name;
  return n;
}

void RecordingDevice::GetCaps(Caps* out) const {
  *out = {0xFFFE0300u, 0xFFFF0300u, 4, kRasterCapsFogVertex | kRasterCapsFogTable, 8192, 8192};
}
// A result set in nextCooperativeLevel is given once; the call after it reports kOk again.
Result RecordingDevice::TestCooperativeLevel() {
  Record("TestCooperativeLevel");
  Result r = nextCooperativeLevel;
  nextCooperativeLevel = kOk;
  return r;
}
Result RecordingDevice::Reset(PresentParams* p) {
  Record("Reset", p->backBufferWidth, p->backBufferHeight, p->windowed, p->swapEffect);
  // Counts down per call: with 2, the first two resets fail and the third succeeds. Bound objects
  // and recorded state are left alone either way.
  if (failResets > 0) {
    --failResets;
    return kErrDeviceLost;
  }
  return kOk;
}
Result RecordingDevice::BeginScene() { Record("BeginScene"); return kOk; }
Result RecordingDevice::EndScene() { Record("EndScene"); return kOk; }
Result RecordingDevice::Present() { Record("Present"); return kOk; }
Result RecordingDevice::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
  uint32_t zb;
  // The call record holds integers, so depth is stored as its bit pattern: 1.0f appears as
  // 0x3F800000.
  std::memcpy(&zb, &z, 4);
  Record("Clear", flags, colour, zb, stencil);
  return kOk;
}
Result RecordingDevice::SetViewport(const Viewport& vp) {
  viewport_ = vp;
  Record("SetViewport", vp.x, vp.y, vp.width, vp.height);
  return kOk;
}
Result RecordingDevice::GetViewport(Viewport* out) { *out = viewport_; return kOk; }
Result RecordingDevice::SetTransform(uint32_t type, const float m[16]) {
  // Only the matrix's address is recorded, not its sixteen values.
  Record("SetTransform", type, 0, 0, 0, m);
  return kOk;
}
Result RecordingDevice::SetRenderState(uint32_t state, uint32_t value) {
  // The bound protects the table; a state number beyond it is still recorded and accepted.
  if (state < RS_COUNT) renderStates[state] = value;
  Record("SetRenderState", state, value);
  return kOk;
}
Result RecordingDevice::SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
  Record("SetSamplerState", stage, type, value);
  return kOk;
}
Result RecordingDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  Record("SetTextureStageState", stage, type, value);
  return kOk;
}
Result RecordingDevice::SetTexture(uint32_t stage, Texture* t) {
  // Takes no reference, unlike the shader, stream and target setters: the texture is noted in the
  // call list only.
  Record("SetTexture", stage, 0, 0, 0, t);
  return kOk;
}
Result RecordingDevice::SetMaterial(const Material&) { Record("SetMaterial"); return kOk; }
Result RecordingDevice::SetLight(uint32_t index, const Light& l) {
  Record("SetLight", index, l.type);
  return kOk;
}
Result RecordingDevice::LightEnable(uint32_t index, bool on) {
  Record("LightEnable", index, on);
  return kOk;
}
Result RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                           VertexBuffer** out) {
  Record("CreateVertexBuffer", length, usage, fvf, pool);
  // One failing call uses up both switches. With the flag set and the counter at 2, two calls fail
  // in all, not three.
  if (failNextVertexBuffer || failVertexBuffers) {
    failNextVertexBuffer = false;
    if (failVertexBuffers) --failVertexBuffers;
    *out = nullptr;
    return kErrOutOfMemory;
  }
  *out = new MemVertexBuffer(length, &calls);
  return kOk;
}
Result RecordingDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) {
  Record("CreateVertexDeclaration");
  // Every call adds an entry, so the position in declarations matches the order of creation; a
  // null list leaves its entry empty.
  declarations.emplace_back();
  // Copies up to and including the 0xFF end element, and stops after 65 elements if none is found.
  for (int i = 0; elements && i < 65; ++i) {
    declarations.back().push_back(elements[i]);
    if (elements[i].stream == 0xFF) break;
  }
  *out = new MemDeclaration();
  return kOk;
}
Result RecordingDevice::SetFVF(uint32_t fvf) { Record("SetFVF", fvf); return kOk; }
Result RecordingDevice::CreateVertexShader(const CompiledShader& code, VertexShader** out) {
  Record("CreateVertexShader");
  *out = new MemShader<VertexShader>(code);
  return kOk;
}
Result RecordingDevice::CreatePixelShader(const CompiledShader& code, PixelShader** out) {
  Record("CreatePixelShader");
  *out = new MemShader<PixelShader>(code);
  return kOk;
}
Result RecordingDevice::SetVertexShader(VertexShader* shader) {
  // The binding holds a reference, so the shader stays alive while set even if its creator
  // releases it.
  Replace(&vertexShader, shader);
  Record("SetVertexShader", 0, 0, 0, 0, shader);
  return kOk;
}
Result RecordingDevice::SetPixelShader(PixelShader* shader) {
  Replace(&pixelShader, shader);
  Record("SetPixelShader", 0, 0, 0, 0, shader);
  return kOk;
}
Result RecordingDevice::SetShaderConstantF(uint32_t stage, uint32_t start, const float* values, uint32_t count) {
  Record("SetShaderConstantF", stage, start, count);
  // Testing start first keeps the subtraction from wrapping. Start 250 with count 10 is refused,
  // since only 6 registers remain, and nothing is copied.
  if (stage > 1 || start > kShaderFloatRegisters || count > kShaderFloatRegisters - start) return kErrInvalidCall;
  // A register is four 4-byte values: 3 registers from register 10 write 48 bytes starting at
  // element 40.
  std::memcpy(&floatConstants[stage][start * 4], values, count * 16);
  return kOk;
}
Result RecordingDevice::SetShaderConstantI(uint32_t stage, uint32_t start, const int32_t* values, uint32_t count) {
  Record("SetShaderConstantI", stage, start, count);
  if (stage > 1 || start > kShaderIntRegisters || count > kShaderIntRegisters - start) return kErrInvalidCall;
  // Same layout as the float registers, in a separate table.
  std::memcpy(&intConstants[stage][start * 4], values, count * 16);
  return kOk;
}
Result RecordingDevice::SetVertexDeclaration(VertexDeclaration* d) {
  Record("SetVertexDeclaration", 0, 0, 0, 0, d);
  return kOk;
}
Result RecordingDevice::SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride) {
  // There is one slot for all streams: the latest call supplies the buffer, offset and stride that
  // DrawPrimitive reads, whatever its stream number.
  Replace(&stream_, vb);
  streamOffset_ = offset;
  stride_ = stride;
  Record("SetStreamSource", stream, offset, stride, 0, vb);
  return kOk;
}
Result RecordingDevice::DrawPrimitive(uint32_t type, uint32_t start, uint32_t count) {
  Record("DrawPrimitive", type, start, count);
  // Strips and fans share vertices: 4 triangles need 6 vertices as a strip or fan but 12 as a
  // list.
  uint32_t vertices = type == PT_POINTLIST ? count : type == PT_LINELIST ? count * 2
                      : type == PT_LINESTRIP ? count + 1 : type == PT_TRIANGLELIST ? count * 3 : count + 2;
  std::vector<uint8_t> copy;
  if (stream_) {
    // The cast relies on the bound buffer having been created by this device.
    const auto& data = static_cast<MemVertexBuffer*>(stream_)->Data();
    // With stream offset 64, start vertex 2 and stride 24, reading begins at byte 112; one listed
    // triangle then needs 72 bytes, up to byte 184.
    size_t from = streamOffset_ + static_cast<size_t>(start) * stride_;
    size_t n = static_cast<size_t>(vertices) * stride_;
    // Checking from first keeps the subtraction from wrapping. A range past the end of the buffer
    // leaves the copy empty.
    if (from <= data.size() && n <= data.size() - from) copy.assign(data.begin() + from, data.begin() + from + n);
  }
  // One entry per draw, empty or not, keeps this list in step with the DrawPrimitive calls. The
  // bytes are copied because the buffer may be rewritten before they are inspected.
  drawnVertices.push_back(std::move(copy));
  return kOk;
}
Result RecordingDevice::CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
                                      uint32_t format, uint32_t pool, Texture** out) {
  Record("CreateTexture", w, h, usage, format);
  // Each failing call lowers the counter by one and hands back null.
  if (failTextures) {
    --failTextures;
    *out = nullptr;
    return kErrOutOfMemory;
  }
  *out = new MemTexture(w, h, levels, format, pool, usage);
  return kOk;
}
Result RecordingDevice::CreateRenderTarget(uint32_t w, uint32_t h, uint32_t format, uint32_t, bool lockable,
                                           Surface** out) {
  Record("CreateRenderTarget", w, h, format, lockable);
  *out = new MemSurface(w, h, format, nullptr);
  return kOk;
}
Result RecordingDevice::CreateDepthStencilSurface(uint32_t w, uint32_t h, uint32_t format, uint32_t,
                                                  Surface** out) {
  Record("CreateDepthStencilSurface", w, h, format);
  *out = new MemSurface(w, h, format, nullptr);
  return kOk;
}
Result RecordingDevice::UpdateTexture(Texture* s, Texture* d) {
  Record("UpdateTexture", 0, 0, 0, 0, d);
  auto* ms = static_cast<MemTexture*>(s);
  auto* md = static_cast<MemTexture*>(d);
  // Compares byte sizes, not dimensions or formats. When they differ the destination keeps its
  // pixels, yet the call still succeeds.
  if (ms->Pixels().size() == md->Pixels().size()) md->Pixels() = ms->Pixels();
  return kOk;
}
Result RecordingDevice::StretchRect(Surface* s, const Rect* sr, Surface* d, const Rect* dr, uint32_t filter) {
  Record("StretchRect", sr ? static_cast<uint32_t>(sr->right - sr->left) : 0,
         sr ? static_cast<uint32_t>(sr->bottom - sr->top) : 0, filter, 0, d);
  // Copies pixels 1:1 when the rectangles have one size (enough for read-back tests).
  auto* ms = static_cast<MemSurface*>(s);
  auto* md = static_cast<MemSurface*>(d);
  Rect a = sr ? *sr : Rect{0, 0, static_cast<int32_t>(s->Width()), static_cast<int32_t>(s->Height())};
  Rect b = dr ? *dr : Rect{0, 0, static_cast<int32_t>(d->Width()), static_cast<int32_t>(d->Height())};
  // Scaling is not done: rectangles of different sizes leave the destination untouched and the
  // call is only recorded.
  if (a.right - a.left != b.right - b.left || a.bottom - a.top != b.bottom - b.top) return kOk;
  if (s->GetFormat() != FMT_A8R8G8B8 || d->GetFormat() != FMT_A8R8G8B8) return kOk;
  // Goes row by row because the two surfaces may differ in width, so their rows start at different
  // strides.
  for (int32_t y = 0; y < a.bottom - a.top; ++y)
    std::memcpy(md->Pixels().data() + (static_cast<size_t>(b.top + y) * d->Width() + b.left) * 4,
                ms->Pixels().data() + (static_cast<size_t>(a.top + y) * s->Width() + a.left) * 4,
                static_cast<size_t>(a.right - a.left) * 4);
  return kOk;
}
Result RecordingDevice::GetRenderTarget(uint32_t index, Surface** out) {
  *out = index < 4 ? rt_[index] : nullptr;
  // The caller must release this extra reference; an empty slot or an index past 3 gives null and
  // an error.
  if (*out) (*out)->AddRef();
  return *out ? kOk : kErrInvalidCall;
}
Result RecordingDevice::SetRenderTarget(uint32_t index, Surface* s) {
  Record("SetRenderTarget", index, 0, 0, 0, s);
  if (index >= 4) return kErrInvalidCall;
  // Only binding a real surface uses up a planned failure; clearing a slot with null goes through.
  // A failure leaves the old target bound.
  if (s && failRenderTargets) {
    --failRenderTargets;
    return kErrInvalidCall;
  }
  Replace(&rt_[index], s);
  // Binding target 0 resets the viewport to the whole surface, so a custom viewport must be set
  // after the target. This change adds no SetViewport record.
  if (index == 0 && s) viewport_ = {0, 0, s->Width(), s->Height(), 0, 1};
  return kOk;
}
Result RecordingDevice::GetDepthStencilSurface(Surface** out) {
  *out = depth_;
  if (*out) (*out)->AddRef();
  return *out ? kOk : kErrInvalidCall;
}
Result RecordingDevice::SetDepthStencilSurface(Surface* s) {
  Record("SetDepthStencilSurface", 0, 0, 0, 0, s);
  // Drops the old surface's reference; null leaves no depth surface, and GetDepthStencilSurface
  // then returns an error.
  Replace(&depth_, s);
  return kOk;
}
Result RecordingDevice::GetBackBuffer(Surface** out) {
  *out = backBuffer_;
  // The caller owns this reference and must release it.
  backBuffer_->AddRef();
  return kOk;
}

}  // namespace gpu
