// Throughput of the base layer's hot paths: hashing keys, allocating, stream writes and reads,
// hash-table lookups and the random generator.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/hash_table.h"
#include "base/memory_manager.h"
#include "base/random.h"
#include "base/stream.h"

namespace {

void BM_CalcCRC(benchmark::State& state) {
  std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5a);
  for (auto _ : state)
    benchmark::DoNotOptimize(CalcCRC(data.data(), static_cast<int32_t>(data.size())));
  // Multiplying the iterations by the buffer length gives a rate in bytes, which makes the 16-byte
  // run, where the cost of the call weighs most, comparable with the 4096-byte run.
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CalcCRC)->Arg(16)->Arg(4096);

void BM_AllocFree(benchmark::State& state) {
  for (auto _ : state) {
    void* p = QX_ALLOC(static_cast<uint32_t>(state.range(0)), false);
    // Makes the pointer observable, so the compiler cannot drop the allocation and its free as a
    // pair without effect.
    benchmark::DoNotOptimize(p);
    MemoryManager::Free(p);
  }
}
BENCHMARK(BM_AllocFree)->Arg(32)->Arg(4096);

void BM_StreamWriteRead(benchmark::State& state) {
  for (auto _ : state) {
    // A new stream in each iteration means its construction and destruction are timed along with
    // the 1,000 pairs.
    CStream s;
    for (int i = 0; i < 1000; ++i) {
      s.WriteInteger(i);
      s.WriteReal(i * 0.5);
    }
    s.SetPosition(0);
    double sum = 0;
    for (int i = 0; i < 1000; ++i) sum += s.ReadInteger() + s.ReadReal();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_StreamWriteRead);

void BM_HashFind(benchmark::State& state) {
  CHash<int> table(4096);
  // All 10,000 entries point to this one value, because only the lookup is measured.
  static int value = 1;
  std::vector<uint32_t> keys;
  for (int i = 0; i < 10000; ++i) {
    std::string key = "key" + std::to_string(i);
    keys.push_back(CalcCRC_string(key.c_str()));
    table.Insert(keys.back(), &value);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.Find(keys[i]));
    // Steps through the keys in insertion order and wraps from 9999 to 0, so each lookup asks for
    // a key that was inserted.
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_HashFind);

void BM_RandomNext(benchmark::State& state) {
  // The fixed seed starts each run from the same state.
  Random_SetSeed(1);
  for (auto _ : state) benchmark::DoNotOptimize(Random_Next());
}
BENCHMARK(BM_RandomNext);

}  // namespace
BENCHMARK_MAIN();
