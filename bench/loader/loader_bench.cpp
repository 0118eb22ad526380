// Loading a 200 MB game data file without textures, against reading the same file with
// `cat file > /dev/null` in the same run. The file is generated in a temporary directory.
// Reported counters: load_s and cat_s (seconds per run, best of the iterations), their ratio,
// and the load split into opening the image, the header pass and the main pass.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/game_image_builder.h"
#include "app/command_line.h"
#include "base/files.h"
#include "app/game_loader.h"
#include "script/vm/instruction.h"
#include "script/vm/string_constants.h"

namespace {

// Two mixes of about 200 MB: a typical one, where sound data fills most of the file, and a
// code-heavy one with 40 MB of bytecode, 1.6 million variable references and 200,000 strings.
struct Mix {
  uint32_t strings;
  uint32_t codeEntries;
  uint32_t wordsPerEntry;
  uint32_t variables;
  uint32_t blobBytes;
};
constexpr Mix kTypical = {20000, 1000, 1000, 500, 190u << 20};
constexpr Mix kCodeHeavy = {200000, 2000, 5000, 1000, 150u << 20};

// The generated files and their directories, removed when the process ends (each is 200 MB).
struct GeneratedFiles {
  std::string paths[2];
  std::string dirs[2];
  ~GeneratedFiles() {
    for (int i = 0; i < 2; ++i) {
      if (!paths[i].empty()) std::remove(paths[i].c_str());
      if (!dirs[i].empty()) rmdir(dirs[i].c_str());
    }
  }
};
GeneratedFiles g_Generated;

// Writes the file of a mix once per process and returns its path.
const std::string& BenchFile(const Mix& mix) {
  const int which = &mix == &kTypical ? 0 : 1;
  std::string& path = g_Generated.paths[which];
  if (!path.empty()) return path;
  const uint32_t kStrings = mix.strings, kCodeEntries = mix.codeEntries,
                 kWordsPerEntry = mix.wordsPerEntry, kVariables = mix.variables, kBlobBytes = mix.blobBytes;
  char templ[] = "/tmp/qx_loader_bench_XXXXXX";
  std::string dir = mkdtemp(templ);
  g_Generated.dirs[which] = dir;
  path = dir + "/data.win";
  GameImageBuilder b;
  std::vector<std::string> texts;
  texts.reserve(kStrings + kVariables + 2);
  texts.push_back("main");
  texts.push_back("game");
  for (uint32_t i = 0; i < kVariables; ++i) texts.push_back("variable_" + std::to_string(i));
  for (uint32_t i = 0; i < kStrings; ++i) texts.push_back("a string constant of the game " + std::to_string(i));
  std::vector<uint32_t> s = b.Strings(texts);
  std::vector<uint32_t> h = HeaderWords(8, 31);
  h[10] = s[1];
  b.Chunk("GEN8", h);
  // Code: push.v of a variable, push.s of a string, push.i, pop... repeated.
  uint32_t hc = b.Begin("CODE");
  b.U32(kCodeEntries);
  uint32_t list = b.Here();
  for (uint32_t i = 0; i < kCodeEntries; ++i) b.U32(0);
  std::vector<std::vector<uint32_t>> refs(kVariables);
  for (uint32_t e = 0; e < kCodeEntries; ++e) {
    b.Patch(list + e * 4, b.Here());
    b.U32(s[0]);
    b.U32(kWordsPerEntry * 4);
    for (uint32_t w = 0; w + 6 <= kWordsPerEntry; w += 6) {
      uint32_t at = b.Here();
      b.U32(VM_Encode(OP_PUSH, VMT_VAR));
      b.U32(0x80000000u);
      refs[(e * 7 + w) % kVariables].push_back(at);
      b.U32(VM_Encode(OP_PUSH, VMT_STRING));
      b.U32(2 + kVariables + (e * 131 + w) % kStrings);
      b.U32(VM_Encode(OP_PUSH, VMT_INT));
      b.U32(w);
    }
    for (uint32_t w = (kWordsPerEntry / 6) * 6; w < kWordsPerEntry; ++w) b.U32(VM_Encode(OP_POPZ, VMT_INT));
  }
  b.End(hc);
  // Chain each variable's references: every operand holds the distance to the next one.
  std::vector<uint32_t> vari;
  for (uint32_t v = 0; v < kVariables; ++v) {
    const std::vector<uint32_t>& r = refs[v];
    for (size_t i = 0; i + 1 < r.size(); ++i) b.Patch(r[i] + 4, 0x80000000u | ((r[i + 1] - r[i]) & 0x1fffffff));
    vari.insert(vari.end(), {s[2 + v], static_cast<uint32_t>(r.size()), r.empty() ? 0u : r[0]});
  }
  b.Chunk("VARI", vari);
  // A large opaque chunk in place of sound data.
  uint32_t ha = b.Begin("AUDO");
  b.U32(1);
  b.U32(b.Here() + 4);
  std::vector<uint8_t> blob(kBlobBytes, 0x5a);
  b.Bytes(blob.data(), blob.size());
  b.End(ha);
  std::vector<uint8_t> bytes = b.Finish();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void LoadVersusCat(benchmark::State& state, const Mix& mix) {
  const std::string& path = BenchFile(mix);
  const std::string cat = "cat '" + path + "' > /dev/null";
  double bestLoad = 1e9, bestCat = 1e9, bestRead = 1e9, bestHeader = 1e9, bestMain = 1e9;
  for (auto _ : state) {
    // The tables of the previous run are emptied outside the timed part.
    GameLoader_Reset();
    VM_StringConstant_Clear();
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(cat.c_str()) != 0) state.SkipWithError("cat failed");
    auto t1 = std::chrono::steady_clock::now();
    // As start-up loads it: mapped, else read whole.
    if (!GameFile_MapFile(path.c_str())) {
      uint32_t size = 0;
      uint8_t* image = LoadSave_ReadFileWhole(path.c_str(), &size);
      GameFile_SetImage(image, size);
    }
    auto tMapped = std::chrono::steady_clock::now();
    bool ok = LoadGameHeader();
    auto tHeader = std::chrono::steady_clock::now();
    ok = ok && ProcessChunks();
    auto t2 = std::chrono::steady_clock::now();
    bestRead = std::min(bestRead, Seconds(t1, tMapped));
    bestHeader = std::min(bestHeader, Seconds(tMapped, tHeader));
    bestMain = std::min(bestMain, Seconds(tHeader, t2));
    if (!ok) state.SkipWithError(GameFile_LastError());
    GameFile_Free();
    bestCat = std::min(bestCat, Seconds(t0, t1));
    bestLoad = std::min(bestLoad, Seconds(t1, t2));
    state.SetIterationTime(Seconds(t1, t2));
  }
  state.counters["load_s"] = bestLoad;
  state.counters["cat_s"] = bestCat;
  state.counters["ratio"] = bestLoad / bestCat;
  // Where the time goes: opening the image, the header pass (strings, code table, variable
  // chains), the main pass (string operands and the other chunks).
  state.counters["open_s"] = bestRead;
  state.counters["header_s"] = bestHeader;
  state.counters["main_s"] = bestMain;
}
void BM_LoadVersusCat_Typical(benchmark::State& state) { LoadVersusCat(state, kTypical); }
void BM_LoadVersusCat_CodeHeavy(benchmark::State& state) { LoadVersusCat(state, kCodeHeavy); }
BENCHMARK(BM_LoadVersusCat_Typical)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadVersusCat_CodeHeavy)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
