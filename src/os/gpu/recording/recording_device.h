// A device that draws nothing and records every call, for tests of the code above the device
// layer (batcher, state caches, texture and frame code). Resources are real memory: vertex
// buffers and textures can be locked and written, and the test can look at what was written.
#pragma once

#include <string>
#include <vector>

#include "os/gpu/gpu.h"

namespace gpu {

struct RecordedCall {
  std::string name;  // the device operation, e.g. "DrawPrimitive", "SetRenderState"
  uint32_t a = 0, b = 0, c = 0, d = 0;
  const void* object = nullptr;  // the texture, buffer or surface involved, if any
};

class RecordingDevice : public Device {
 public:
  RecordingDevice(uint32_t backBufferWidth, uint32_t backBufferHeight);
  ~RecordingDevice() override;

  std::vector<RecordedCall> calls;
  // Vertices of each DrawPrimitive, copied from the bound buffer at the time of the call.
  std::vector<std::vector<uint8_t>> drawnVertices;
  // The elements of each vertex declaration made, the end marker included.
  std::vector<std::vector<VertexElement>> declarations;
  uint32_t renderStates[RS_COUNT] = {};
  bool failNextVertexBuffer = false;  // makes the next CreateVertexBuffer fail
  uint32_t failVertexBuffers = 0;     // number of further CreateVertexBuffer calls that fail
  uint32_t failTextures = 0;          // number of further CreateTexture calls that fail
  uint32_t failResets = 0;            // number of further Reset calls that fail
  uint32_t failRenderTargets = 0;     // number of further SetRenderTarget calls of a surface that fail

  size_t Count(const std::string& name) const;
  void ClearCalls() {
    calls.clear();
    drawnVertices.clear();
  }

  void GetCaps(Caps* out) const override;
  bool CheckMultiSample(uint32_t samples) const override { return samples == 0 || samples == 4; }
  Result TestCooperativeLevel() override;
  Result Reset(PresentParams* params) override;
  Result BeginScene() override;
  Result EndScene() override;
  Result Present() override;
  Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
  Result SetViewport(const Viewport& vp) override;
  Result GetViewport(Viewport* out) override;
  Result SetTransform(uint32_t type, const float m[16]) override;
  Result SetRenderState(uint32_t state, uint32_t value) override;
  Result SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override;
  Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
  Result SetTexture(uint32_t stage, Texture* texture) override;
  Result SetMaterial(const Material& m) override;
  Result SetLight(uint32_t index, const Light& light) override;
  Result LightEnable(uint32_t index, bool on) override;
  Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                            VertexBuffer** out) override;
  Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) override;
  Result SetFVF(uint32_t fvf) override;
  Result SetVertexDeclaration(VertexDeclaration* decl) override;
  Result SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride) override;
  Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
  Result CreateVertexShader(const CompiledShader& code, VertexShader** out) override;
  Result CreatePixelShader(const CompiledShader& code, PixelShader** out) override;
  Result SetVertexShader(VertexShader* shader) override;
  Result SetPixelShader(PixelShader* shader) override;
  Result SetShaderConstantF(uint32_t stage, uint32_t start, const float* values, uint32_t count) override;
  Result SetShaderConstantI(uint32_t stage, uint32_t start, const int32_t* values, uint32_t count) override;
  Result CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, uint32_t format,
                       uint32_t pool, Texture** out) override;
  Result CreateRenderTarget(uint32_t w, uint32_t h, uint32_t format, uint32_t multiSample,
                            bool lockable, Surface** out) override;
  Result CreateDepthStencilSurface(uint32_t w, uint32_t h, uint32_t format, uint32_t multiSample,
                                   Surface** out) override;
  Result UpdateTexture(Texture* source, Texture* destination) override;
  Result StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                     const Rect* destRect, uint32_t filter) override;
  Result GetRenderTarget(uint32_t index, Surface** out) override;
  Result SetRenderTarget(uint32_t index, Surface* surface) override;
  Result GetDepthStencilSurface(Surface** out) override;
  Result SetDepthStencilSurface(Surface* surface) override;
  Result GetBackBuffer(Surface** out) override;

  Result nextCooperativeLevel = kOk;
  // The bound programs (null for none) and each stage's constant registers.
  VertexShader* vertexShader = nullptr;
  PixelShader* pixelShader = nullptr;
  float floatConstants[2][kShaderFloatRegisters * 4] = {};
  int32_t intConstants[2][kShaderIntRegisters * 4] = {};

 private:
  void Record(const char* name, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0,
              const void* object = nullptr);
  Surface* rt_[4] = {};
  Surface* depth_ = nullptr;
  Surface* backBuffer_ = nullptr;
  VertexBuffer* stream_ = nullptr;
  uint32_t streamOffset_ = 0, stride_ = 0;
  Viewport viewport_{};
};

}  // namespace gpu
