// What the GL driver costs for a shader stage at each bound of the shader compiler: one stage per
// run, compiled by our compiler, handed to the device (the driver compiles the GLSL), then bound
// with a pass-through vertex stage and drawn once over 64 x 64 pixels (the driver links the pair
// and makes the pixel code at that draw), the pixels read back. Prints the time of each step and
// the process's peak resident size after it. One stage per process, so that each peak is its own:
// bench/shader_bounds/run.sh runs every case, each under a memory cap and a time limit.
//
//   bench_shader_bounds <case> [n]         a generated pixel stage (see kCases) of size n, by
//                                          default the largest our compiler takes, or
//   bench_shader_bounds file <path>        the pixel stage in a file, or
//   bench_shader_bounds glsl <path>        GLSL of a pixel stage handed to the driver as it is
//   bench_shader_bounds list               the cases and their parameters at the bounds
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "os/gpu/gpu.h"
#include "os/gpu/gpu_factory.h"
#include "os/gpu/shader_compiler.h"
#include "os/gpu/shader_compiler_process.h"
#include "os/gpu/shader_source.h"
#include "os/gpu/shader_spirv.h"
#include "os/window/window.h"

namespace {

using namespace gpu;

constexpr uint32_t kSize = 64;

constexpr const char* kVertex = R"(
float4x4 transform;
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(float4 pos : POSITION, float4 col : COLOR0, float2 uv : TEXCOORD0) {
  VSOut o;
  o.pos = mul(pos, transform);
  o.col = col;
  o.uv = uv;
  return o;
}
)";

const char* kHead = "float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {\n";

// A term the compilers cannot fold: an input read, a different one each time.
std::string Term(int i) {
  static const char* kInputs[] = {"c.x", "c.y", "c.z", "c.w", "uv.x", "uv.y"};
  return kInputs[i % 6];
}

// `n` scalar sines added up, in statements of 100.
std::string Sines(int n) {
  std::string t = std::string(kHead) + "  float r = 0.0;\n";
  for (int i = 0; i < n; ++i) t += (i % 100 == 0 ? "  r += " : " + ") + ("sin(" + Term(i) + " * " + std::to_string(i + 1) + ".0)") + (i % 100 == 99 || i == n - 1 ? ";\n" : "");
  return t + "  return float4(r, r, r, 1.0);\n}\n";
}

// `n` sines of a vector added up, in statements of 100.
std::string VectorSines(int n) {
  std::string t = std::string(kHead) + "  float4 r = 0;\n";
  for (int i = 0; i < n; ++i) t += (i % 100 == 0 ? "  r += " : " + ") + ("sin(c * " + std::to_string(i + 1) + ".0)") + (i % 100 == 99 || i == n - 1 ? ";\n" : "");
  return t + "  return r;\n}\n";
}

// `n` constant vectors added up, in statements of 1,000 (the statement bound of operators is
// 4,096).
std::string Sums(int n) {
  std::string t = "float4 v[200];\n" + std::string(kHead) + "  float4 r = c;\n";
  for (int i = 0; i < n; ++i) t += (i % 1000 == 0 ? "  r += " : " + ") + ("v[" + std::to_string(i % 200) + "]") + (i % 1000 == 999 || i == n - 1 ? ";\n" : "");
  return t + "  return r;\n}\n";
}

// `n` texture reads added up, in statements of 100.
std::string Samples(int n) {
  std::string t = "sampler2D s;\n" + std::string(kHead) + "  float4 r = 0;\n";
  for (int i = 0; i < n; ++i) t += (i % 100 == 0 ? "  r += " : " + ") + ("tex2D(s, uv * " + std::to_string(i + 1) + ".0)") + (i % 100 == 99 || i == n - 1 ? ";\n" : "");
  return t + "  return r;\n}\n";
}

// A local array of `n` values of `type` filled by a loop and read where the pixel decides.
std::string LocalArrayOf(const char* type, int n) {
  std::string size = std::to_string(n);
  return std::string(kHead) + "  " + type + " a[" + size + "];\n  for (int i = 0; i < " + size + "; ++i) a[i] = c.x * i;\n" +
         "  return float4(a[int(uv.x * " + size + ".0) % " + size + "]) * c;\n}\n";
}
std::string LocalArray(int n) { return LocalArrayOf("float", n); }
std::string LocalVectorArray(int n) { return LocalArrayOf("float4", n); }

// A static global array of `n` values, set and read where the pixel decides.
std::string StaticArray(int n) {
  std::string size = std::to_string(n);
  return "static float a[" + size + "];\n" + kHead + "  for (int i = 0; i < " + size + "; ++i) a[i] = c.x * i;\n" +
         "  return float4(a[int(uv.x * " + size + ".0) % " + size + "], c.yzw);\n}\n";
}

// A local array at its bound and `n` sines: a stage at both bounds.
std::string ArrayAndSines(int n) {
  std::string t = Sines(n), size = std::to_string(kShaderMaxArrayValues);
  size_t body = t.find('{') + 2;
  t.insert(body, "  float a[" + size + "];\n  for (int i = 0; i < " + size + "; ++i) a[i] = c.x * i;\n");
  size_t ret = t.find("  return");
  return t.insert(ret, "  r += a[int(uv.x * " + size + ".0) % " + size + "];\n");
}

// The issue's cases: four statements of 4,000 additions, a local array of 4,000,000 values.
std::string FourSums(int n) {
  std::string t = "float4 v[200];\n" + std::string(kHead) + "  float4 r = c;\n";
  for (int k = 0; k < 4; ++k) {
    t += "  r += c";
    for (int i = 0; i < n; ++i) t += " + v[" + std::to_string(i % 200) + "]";
    t += ";\n";
  }
  return t + "  return r;\n}\n";
}

struct Case {
  const char* name;
  std::string (*make)(int n);
  const char* what;
};

const Case kCases[] = {
    {"sines", Sines, "n scalar sines added up"},
    {"vector-sines", VectorSines, "n sines of a float4 added up"},
    {"sums", Sums, "n float4 constants added up"},
    {"samples", Samples, "n texture reads added up"},
    {"local-array", LocalArray, "a local array of n floats filled by a loop"},
    {"local-vectors", LocalVectorArray, "a local array of n float4 filled by a loop"},
    {"static-array", StaticArray, "a static global array of n floats filled by a loop"},
    {"array-and-sines", ArrayAndSines, "a local array at its bound and n scalar sines"},
    {"four-sums", FourSums, "four statements of n additions of float4 constants"},
};

// The largest n (up to 1 << 22) whose stage our compiler takes, or 0.
int AtBound(const Case& c) {
  auto compiles = [&](int n) {
    std::string text = c.make(n), errors;
    CompiledShader out;
    return Shader_CompileHLSL(STAGE_PIXEL, text.data(), text.size(), &out, &errors);
  };
  int lo = 0, hi = 1 << 22;  // compiles(lo) or lo == 0; !compiles(hi)
  while (hi - lo > 1) {
    int mid = lo + (hi - lo) / 2;
    (compiles(mid) ? lo : hi) = mid;
  }
  return lo;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double PeakMB(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct VertexPCT {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

int Run(const std::string& label, const std::string& pixel, bool glslAsIs) {
  std::printf("%s: %zu bytes of text\n", label.c_str(), pixel.size());
  CompiledShader vs, ps;
  std::string errors;
  double start = Now();
  if (!Shader_CompileHLSL(STAGE_VERTEX, kVertex, std::strlen(kVertex), &vs, &errors)) {
    std::printf("  the vertex stage failed: %s", errors.c_str());
    return 2;
  }
  if (glslAsIs) {
    ps = vs;
    ps.stage = STAGE_PIXEL;
    ps.glsl = pixel;
    ps.constants.clear();
    ps.copies.clear();
    ps.samplers.clear();
    ps.blockName.clear();
  } else if (!Shader_CompileHLSL(STAGE_PIXEL, pixel.data(), pixel.size(), &ps, &errors)) {
    std::printf("  refused: %s", errors.c_str());
    return 1;
  }
  double compiled = Now();
  ShaderFrontEndResult front;
  if (!glslAsIs && ShaderCompilerProcess_Compile(STAGE_PIXEL, pixel.data(), pixel.size(), &front)) {
    ShaderSpirvSize size = ShaderSpirv_InlinedSize(front.spirv.data(), front.spirv.size());
    std::printf("  inlined: %llu instructions, %llu operations, %llu array values\n",
                static_cast<unsigned long long>(size.count[kShaderSpirvInstructions]),
                static_cast<unsigned long long>(size.count[kShaderSpirvWork]),
                static_cast<unsigned long long>(size.count[kShaderSpirvArrayValues]));
  }
  std::printf("  our compiler: %.2f s, %zu bytes of GLSL, peak %.0f MB (its process %.0f MB)\n", compiled - start,
              ps.glsl.size(), PeakMB(RUSAGE_SELF), PeakMB(RUSAGE_CHILDREN));
  if (const char* dump = std::getenv("QX_BENCH_GLSL")) std::ofstream(dump) << ps.glsl;
  std::fflush(stdout);

  if (!oswin::Window_SelectBackend("sdl2")) return 3;
  const auto& w = oswin::Window_Backend();
  if (!w.HasWindow() && !w.CreateWindow(0, 0, kSize, kSize, 0)) return 3;
  PresentParams p;
  p.backBufferWidth = kSize;
  p.backBufferHeight = kSize;
  Result r;
  Device* device = Gpu_CreateGLDevice(p, &r);
  if (!device) return 3;
  std::printf("  device: %s, peak %.0f MB\n", Gpu_GLDescription(), PeakMB(RUSAGE_SELF));
  std::fflush(stdout);

  start = Now();
  VertexShader* v = nullptr;
  PixelShader* f = nullptr;
  bool made = Succeeded(device->CreateVertexShader(vs, &v)) && Succeeded(device->CreatePixelShader(ps, &f));
  double driverCompile = Now() - start;
  std::printf("  driver's compile: %.2f s, peak %.0f MB%s\n", driverCompile, PeakMB(RUSAGE_SELF),
              made ? "" : " (failed)");
  std::fflush(stdout);
  if (!made) return 4;

  device->SetRenderState(RS_LIGHTING, 0);
  device->SetRenderState(RS_ZENABLE, 0);
  device->SetRenderState(RS_CULLMODE, CULL_NONE);
  VertexBuffer* vb = nullptr;
  device->CreateVertexBuffer(6 * sizeof(VertexPCT), USAGE_DYNAMIC | USAGE_WRITEONLY, 0x142, POOL_SYSTEMMEM, &vb);
  VertexPCT q[6] = {{-1, 1, 0, 0xFF808080u, 0, 0}, {1, 1, 0, 0xFF808080u, 1, 0}, {1, -1, 0, 0xFF808080u, 1, 1},
                    {1, -1, 0, 0xFF808080u, 1, 1}, {-1, -1, 0, 0xFF808080u, 0, 1}, {-1, 1, 0, 0xFF808080u, 0, 0}};
  void* data = nullptr;
  vb->Lock(0, 0, &data, LOCK_DISCARD);
  std::memcpy(data, q, sizeof q);
  vb->Unlock();
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  start = Now();
  device->SetVertexShader(v);
  device->SetPixelShader(f);
  device->SetShaderConstantF(STAGE_VERTEX, 0, identity, 4);
  device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  device->SetFVF(0x142);
  device->SetStreamSource(0, vb, 0, sizeof(VertexPCT));
  bool drawn = Succeeded(device->DrawPrimitive(PT_TRIANGLELIST, 0, 2));
  // Reading a pixel back waits for the draw to finish.
  Surface* target = nullptr;
  device->GetRenderTarget(0, &target);
  Surface* copy = nullptr;
  device->CreateRenderTarget(kSize, kSize, FMT_A8R8G8B8, 0, true, &copy);
  device->StretchRect(target, nullptr, copy, nullptr, STRETCH_POINT);
  LockedRect lr;
  uint32_t pixel0 = 0;
  if (Succeeded(copy->LockRect(&lr, nullptr, LOCK_READONLY))) {
    std::memcpy(&pixel0, static_cast<uint8_t*>(lr.bits) + (kSize / 2) * lr.pitch + kSize / 2 * 4, 4);
    copy->UnlockRect();
  }
  double done = Now();
  std::printf("  first draw: %.2f s, peak %.0f MB%s (pixel %08x)\n", done - start, PeakMB(RUSAGE_SELF),
              drawn ? "" : " (failed)", pixel0);
  std::printf("  in the driver: %.2f s\n", driverCompile + done - start);
  copy->Release();
  target->Release();
  vb->Release();
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  v->Release();
  f->Release();
  device->Release();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <case> [n] | file <path> | glsl <path> | list\n", argv[0]);
    return 2;
  }
  std::string name = argv[1];
  if (name == "list") {
    for (const Case& c : kCases) std::printf("%-16s %s\n", c.name, c.what);
    return 0;
  }
  if (name == "file" || name == "glsl") {
    if (argc < 3) return 2;
    return Run(std::string(name) + " " + argv[2], ReadFile(argv[2]), name == "glsl");
  }
  for (const Case& c : kCases) {
    if (name != c.name) continue;
    int n = argc > 2 ? std::atoi(argv[2]) : AtBound(c);
    std::string label = name + " n=" + std::to_string(n) + (argc > 2 ? "" : " (at the bound)");
    return Run(label, c.make(n), false);
  }
  std::fprintf(stderr, "no case %s\n", name.c_str());
  return 2;
}
