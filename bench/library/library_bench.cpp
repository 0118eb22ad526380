// Speed of the file group against what it is built on, in the same run:
// - json: json_decode then json_encode of a 10 MB document (the maps and lists made and destroyed
//   included) against json-c parsing and writing the same text alone (bar 2.0);
// - json_decode: json_decode alone of a 50 MB document against json_tokener_parse of the same
//   text (bar 3.0), and the peak of resident memory each adds, against the text's size (bar 10);
// - json_cases: time and peak memory of json_decode of a 50 MB text of empty objects and of the
//   10 MB document with a key repeated at its end;
// - lines: a 50 MB text file read line by line by a script (file_text_read_string and
//   file_text_readln on the virtual machine) against a C getline loop (bar 3.0), and the same
//   script loop without a file.
// Run: build/release/bench/bench_library [json] [json_decode] [json_cases] [lines [readln | read_string+readln | "loop without file"]]
#include <json-c/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/game_config.h"
#include "base/memory_manager.h"
#include "library/file_group.h"
#include "script/code.h"
#include "script/ds/ds.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "support/peak_memory.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/script_links.h"
#include "../vm/script_calls.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

RValue Call(const char* name, RValue arg) {
  int id = -1;
  Function_Find(name, &id);
  RValue result{};
  Function_Record(id)->function(result, nullptr, nullptr, 1, &arg);
  return result;
}

// About `megabytes` MB: records with numbers, texts (some with escapes), flags, a nested object
// and a list.
std::string MakeDocument(size_t megabytes = 10) {
  std::string doc = "{\"items\": [";
  char record[512];
  for (int i = 0; doc.size() < (megabytes << 20); ++i) {
    std::snprintf(record, sizeof record,
                  "%s{\"id\": %d, \"name\": \"item %d \\\"q\\\" a/b\", \"price\": %d.%02d, \"ok\": %s,"
                  " \"pos\": {\"x\": %d.5, \"y\": -%d.25}, \"tags\": [\"t%d\", \"u%d\", %d]}",
                  i == 0 ? "" : ", ", i, i, i % 1000, i % 100, i % 2 ? "true" : "false", i % 640,
                  i % 480, i % 7, i % 11, i % 13);
    doc += record;
  }
  doc += "], \"count\": 1}";
  return doc;
}

void BenchJson() {
  std::string doc = MakeDocument();
  double ours = 1e30, peer = 1e30;
  size_t oursLength = 0, peerLength = 0;
  double parts[3] = {0, 0, 0};  // decode, encode, destroy
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    json_object* parsed = json_tokener_parse(doc.c_str());
    size_t length = 0;
    json_object_to_json_string_length(parsed, JSON_C_TO_STRING_SPACED, &length);
    peerLength = length;
    json_object_put(parsed);
    double t = Seconds(start, Clock::now());
    if (t < peer) peer = t;

    RValue text{};
    text.kind = VALUE_STRING;
    text.str = doc.data();
    start = Clock::now();
    RValue map = Call("json_decode", text);
    auto decoded = Clock::now();
    RValue written = Call("json_encode", map);
    auto encoded = Clock::now();
    oursLength = written.str != nullptr ? std::strlen(written.str) : 0;
    RValue_Free(&written);
    DS_Map_Destroy(static_cast<int>(map.val));
    t = Seconds(start, Clock::now());
    if (t < ours) {
      ours = t;
      parts[0] = Seconds(start, decoded);
      parts[1] = Seconds(decoded, encoded);
      parts[2] = t - parts[0] - parts[1];
    }
  }
  std::printf("json   %8.1f MB   ours %.4f s   json-c %.4f s   ratio %.2f (bar 2.0)   written %zu / %zu bytes\n",
              doc.size() / 1048576.0, ours, peer, ours / peer, oursLength, peerLength);
  std::printf("       decode %.4f s   encode %.4f s   destroy %.4f s\n", parts[0], parts[1], parts[2]);
}

// What `work` adds to the peak of resident memory, in bytes (support/peak_memory.h).
template <typename Work>
double PeakBytes(Work work) {
  return static_cast<double>(peakmem::GrowthKiB(work)) * 1024.0;
}

// json_decode of the text, its maps destroyed: the seconds it took and what it added to the peak
// of resident memory, in bytes.
double DecodeOnce(std::string& doc, double* peak) {
  RValue text{};
  text.kind = VALUE_STRING;
  text.str = doc.data();
  double seconds = 0;
  *peak = PeakBytes([&] {
    auto start = Clock::now();
    RValue map = Call("json_decode", text);
    seconds = Seconds(start, Clock::now());
    DS_Map_Destroy(static_cast<int>(map.val));
  });
  return seconds;
}

// json_decode alone of a 50 MB document against json-c's own parse of the same text; each is
// timed from the text to its tree (json-c's tree released, our maps destroyed after the clock
// stops), best of kRuns, taking turns.
void BenchJsonDecode() {
  std::string doc = MakeDocument(50);
  RValue text{};
  text.kind = VALUE_STRING;
  text.str = doc.data();
  double oursPeak = 0;
  DecodeOnce(doc, &oursPeak);
  double peerPeak = PeakBytes([&] { json_object_put(json_tokener_parse(doc.c_str())); });
  double ours = 1e30, peer = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    json_object* parsed = json_tokener_parse(doc.c_str());
    double t = Seconds(start, Clock::now());
    json_object_put(parsed);
    if (t < peer) peer = t;
    start = Clock::now();
    RValue map = Call("json_decode", text);
    t = Seconds(start, Clock::now());
    DS_Map_Destroy(static_cast<int>(map.val));
    if (t < ours) ours = t;
  }
  double mb = static_cast<double>(doc.size());
  std::printf("json_decode %6.1f MB   ours %.4f s   json-c parse %.4f s   ratio %.2f (bar 3.0)\n", mb / 1048576.0, ours,
              peer, ours / peer);
  std::printf("            peak memory added: ours %.0f MB = %.2f x the text (bar 10)   json-c's tree %.0f MB = %.2f x\n",
              oursPeak / 1048576.0, oursPeak / mb, peerPeak / 1048576.0, peerPeak / mb);
}

// Texts that once cost far more than ordinary ones, each decoded once: time and the peak of
// resident memory added, against the text's size. A 50 MB text of empty objects in one list
// (each becomes a map), and the 10 MB document with a key given twice at its end (a text the
// direct reader leaves to json-c).
void BenchJsonCases() {
  std::string empties = "{\"a\": [{}";
  while (empties.size() < (size_t{50} << 20)) empties += ", {}";
  empties += "]}";
  std::string repeated = MakeDocument(10);
  repeated.insert(repeated.size() - 1, ", \"count\": 2");
  struct Case {
    const char* name;
    std::string* text;
  } cases[] = {{"empty objects", &empties}, {"key repeated at the end", &repeated}};
  for (const Case& c : cases) {
    double peak = 0;
    double seconds = DecodeOnce(*c.text, &peak);
    double mb = static_cast<double>(c.text->size());
    std::printf("json_cases %-24s %6.1f MB   %.3f s   peak memory added %.0f MB = %.2f x the text\n", c.name,
                mb / 1048576.0, seconds, peak / 1048576.0, peak / mb);
  }
}

// `only`: run just the variant of that name (null: all three).
void BenchLines(const char* only) {
  // A game directory and save area of our own; the file lies in the save area.
  char templ[] = "/tmp/qx_bench_lines_XXXXXX";
  std::string root = mkdtemp(templ);
  std::string game = root + "/game";
  mkdir(game.c_str(), 0755);
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  g_GameFileName = game + "/data.win";
  Files_ResetDirectories();
  if (chdir(game.c_str()) != 0) return;
  std::string path = root + "/data/big.txt";
  File_CreatePathDirectory(path.c_str());
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    char line[128];
    for (long written = 0, i = 0; written < (50L << 20); ++i) {
      int n = std::snprintf(line, sizeof line, "line %ld of the text, with some words after it %ld\n", i, i * 7);
      std::fwrite(line, 1, static_cast<size_t>(n), f);
      written += n;
    }
    std::fclose(f);
  }
  // Two ways a game reads lines: the line's text then its break (three calls a line), and the
  // line with its break in one call (two calls a line). Both count the lines and their bytes
  // without the break, as the getline loop does.
  // The third runs the same loop on two trivial built-ins without any file: what the script
  // engine's calls alone cost, for comparison.
  struct Variant {
    const char* name;
    const char* script;
  } variants[] = {
      {"read_string+readln",
       "f = file_text_open_read(\"big.txt\"); n = 0; total = 0;\n"
       "while (!file_text_eof(f)) { s = file_text_read_string(f); file_text_readln(f); n += 1; total += bench_strlen(s); }\n"
       "file_text_close(f); out(n, \" \", total);\n"},
      {"readln",
       "f = file_text_open_read(\"big.txt\"); n = 0; total = 0;\n"
       "while (!file_text_eof(f)) { s = file_text_readln(f); n += 1; total += bench_strlen(s) - 1; }\n"
       "file_text_close(f); out(n, \" \", total);\n"},
      {"loop without file",
       "f = 0; n = 0; total = 0; s = \"x\";\n"
       "while (n < 908598) { s = bench_strlen(s); n += 1; total += bench_strlen(s) - 1; }\n"
       "out(n, \" \", total);\n"},
  };
  CInstance* self = new CInstance(0, 0, 100001, -1, false);
  Instance_Hash_Add(self);
  for (const Variant& v : variants) {
    if (only != nullptr && std::strcmp(only, v.name) != 0) continue;
    CCode code(v.script, 0);
    if (!code.Compile("lines")) {
      std::printf("lines: compile error %s\n", Code_Error_LastText());
      return;
    }
    double ours = 1e30, peer = 1e30;
    std::string oursResult, peerResult;
    for (int run = 0; run < kRuns; ++run) {
      g_BenchOutput.clear();
      RValue result{};
      auto start = Clock::now();
      Code_Execute(self, self, &code, &result);
      double t = Seconds(start, Clock::now());
      RValue_Free(&result);
      if (t < ours) ours = t;
      oursResult = g_BenchOutput;

      start = Clock::now();
      FILE* f = std::fopen(path.c_str(), "rb");
      char* line = nullptr;
      size_t capacity = 0;
      long count = 0, total = 0;
      ssize_t n;
      while ((n = getline(&line, &capacity, f)) > 0) {
        if (line[n - 1] == '\n') --n;
        ++count;
        total += n;
      }
      std::free(line);
      std::fclose(f);
      t = Seconds(start, Clock::now());
      if (t < peer) peer = t;
      peerResult = std::to_string(count) + " " + std::to_string(total);
    }
    std::printf("lines  %-20s 50 MB   ours %.4f s   getline %.4f s   ratio %.2f (bar 3.0)   %s%s\n", v.name, ours,
                peer, ours / peer, oursResult.c_str(),
                oursResult == peerResult || v.name[0] == 'l' ? "" : (" DIFFERS: " + peerResult).c_str());
  }
  Directory_DeleteTree(root.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  World_InstallScriptLinks();
  Variable_BuiltIn_Init();
  Variable_Global_Init();
  Code_Constant_Init();
  BenchRegisterScriptCalls();
  File_RegisterBuiltins();
  g_ShowErrorForm = false;
  bool all = argc <= 1;
  auto wanted = [&](const char* name) {
    if (all) return true;
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], name) == 0) return true;
    return false;
  };
  if (wanted("json")) BenchJson();
  if (wanted("json_decode")) BenchJsonDecode();
  if (wanted("json_cases")) BenchJsonCases();
  // "lines <variant>" runs one variant of the lines benchmark (for profiling).
  const char* variant = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "lines") == 0 && std::strcmp(argv[i + 1], "json") != 0) variant = argv[i + 1];
  if (wanted("lines")) BenchLines(variant);
  return 0;
}
