// The loader's fast paths give the same result as the plain ones: a mapped file whose code gets
// private pages loads to the same bytes as a file read whole (and the file on disk stays as it
// was), and the passes split over workers (reference chains, string operands) patch the same
// operands, fill the constant table in the same order and stop at the same fault as the passes
// in order, damaged chains included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/game_image_builder.h"
#include "support/test_names.h"
#include "script/code_chunks.h"
#include "base/console.h"
#include "app/game_loader.h"
#include "script/code.h"
#include "script/vm/instruction.h"
#include "script/vm/string_constants.h"

namespace {

void Quiet(const char*) {}

// A file with `entries` code blocks of push.v / push.s / push.i groups, chained variables, and
// a padding chunk of `pad` bytes (a multiple of 4) before the code, so that the code starts
// anywhere in a page.
struct Layout {
  const char* name;
  uint32_t pad;
  uint32_t entries;
  uint32_t groups;       // instruction groups per block
  bool codeLast;         // the code chunk ends the file
  bool shared;           // a second table entry names the first block again
  bool overlap;          // a table entry starts inside the first block
  int badStringEntry;    // block whose last string operand names no string (-1: none)
  int runsPastEntry;     // block whose last instruction runs past its end (-1: none)
  enum Chains { kSound, kMeet, kLeave, kSelf } chains = kSound;
};

constexpr uint32_t kTexts = 40;
constexpr uint32_t kVariables = 3;

std::vector<uint8_t> BuildFile(const Layout& l) {
  GameImageBuilder b;
  std::vector<std::string> texts = {"main"};
  for (uint32_t v = 0; v < kVariables; ++v) texts.push_back("fast_path_var_" + std::to_string(v));
  for (uint32_t t = 0; t < kTexts; ++t) texts.push_back("text " + std::to_string(t % 30));  // some equal texts
  std::vector<uint32_t> s = b.Strings(texts);
  b.Chunk("GEN8", HeaderWords(8, 31));
  auto pad = [&]() {
    uint32_t h = b.Begin("HELP");
    for (uint32_t i = 0; i < l.pad; ++i) b.Bytes("\x11", 1);
    b.End(h);
  };
  if (!l.codeLast) pad();
  std::vector<std::vector<uint32_t>> refs(kVariables);
  auto vari = [&]() {
    std::vector<uint32_t> words;
    for (uint32_t v = 0; v < kVariables; ++v)
      words.insert(words.end(), {s[1 + v], static_cast<uint32_t>(refs[v].size()), refs[v].empty() ? 0u : refs[v][0]});
    return words;
  };
  // With the code last, the variable chunk must come first: its records are filled in below.
  uint32_t variHeader = 0;
  if (l.codeLast) {
    variHeader = b.Here();
    b.Chunk("VARI", std::vector<uint32_t>(kVariables * 3, 0));
    pad();
  }
  const uint32_t extra = (l.shared ? 1 : 0) + (l.overlap ? 1 : 0);
  uint32_t h = b.Begin("CODE");
  b.U32(l.entries + extra);
  uint32_t list = b.Here();
  for (uint32_t e = 0; e < l.entries + extra; ++e) b.U32(0);
  std::vector<uint32_t> blocks;
  for (uint32_t e = 0; e < l.entries; ++e) {
    b.Patch(list + e * 4, b.Here());
    blocks.push_back(b.Here());
    b.U32(s[0]);
    // With overlap, block 0 begins with a second entry header {name, length} (two words that
    // decode as plain one-word instructions) whose block is the rest of block 0.
    const bool host = l.overlap && e == 0;
    b.U32(l.groups * 24 + (host ? 8 : 0));
    if (host) {
      b.U32(s[0]);
      b.U32(l.groups * 24);
    }
    for (uint32_t g = 0; g < l.groups; ++g) {
      refs[(e + g) % kVariables].push_back(b.Here());
      b.U32(VM_Encode(OP_PUSH, VMT_VAR));
      b.U32(0x80000000u);
      b.U32(VM_Encode(OP_PUSH, VMT_STRING));
      const bool bad = static_cast<int>(e) == l.badStringEntry && g + 1 == l.groups;
      b.U32(bad ? 1000000u : 1 + kVariables + (e * 7 + g) % kTexts);
      const bool past = static_cast<int>(e) == l.runsPastEntry && g + 1 == l.groups;
      b.U32(past ? VM_Encode(OP_PUSH, VMT_DOUBLE) : VM_Encode(OP_PUSH, VMT_INT));
      b.U32(g);
    }
  }
  if (l.shared) b.Patch(list + l.entries * 4, blocks[0]);
  if (l.overlap) b.Patch(list + (l.entries + extra - 1) * 4, blocks[0] + 8);
  b.End(h);
  for (uint32_t v = 0; v < kVariables; ++v) {
    const std::vector<uint32_t>& r = refs[v];
    for (size_t i = 0; i + 1 < r.size(); ++i) b.Patch(r[i] + 4, 0x80000000u | ((r[i + 1] - r[i]) & 0x1fffffff));
  }
  // Damaged chains: from the last reference on to another variable's first one, to outside the
  // code, or back to itself; those that come back count one step more, so that the walk goes on
  // from a word it has already rewritten.
  auto extend = [&](uint32_t v, uint32_t target) {
    b.Patch(refs[v].back() + 4, 0x80000000u | ((target - refs[v].back()) & 0x1fffffff));
    refs[v].push_back(target);  // counted; the walk takes it from the distance
    if (l.chains != Layout::kLeave) refs[v].push_back(target);
  };
  if (l.chains == Layout::kMeet) extend(1, refs[0][0]);
  if (l.chains == Layout::kLeave) extend(2, refs[2].back() + 0x100000);
  if (l.chains == Layout::kSelf) extend(0, refs[0].back());
  if (l.codeLast) {
    std::vector<uint32_t> words = vari();
    for (uint32_t i = 0; i < words.size(); ++i) b.Patch(variHeader + 8 + i * 4, words[i]);
  } else {
    b.Chunk("VARI", vari());
  }
  return b.Finish();
}

struct Outcome {
  bool ok = false;
  std::string error;
  std::vector<uint8_t> image;
  std::vector<std::string> constants;  // the constant table in index order
};

Outcome LoadImage() {
  Outcome o;
  o.ok = LoadGameHeader() && ProcessChunks();
  o.error = GameFile_LastError();
  const GameFileReader image = GameFile_Image();
  o.image.assign(image.ImageData(), image.ImageData() + image.ImageSize());
  for (uint32_t i = 1; VM_StringConstant_Get(i) != nullptr; ++i)
    o.constants.emplace_back(VM_StringConstant_Get(i), VM_StringConstant_Length(i));
  return o;
}

class LoaderFastPaths : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    Console_SetCaptureSink(Quiet);
    Fresh();
  }
  void TearDown() override {
    GameCode_SetSplitMinimum(1u << 20);
    Fresh();
    GameFile_Free();
    Console_SetCaptureSink(nullptr);
  }
  static void Fresh() {
    GameLoader_Reset();
    GameFile_ClearError();
    VM_StringConstant_Clear();
  }
  Outcome LoadBytes(const std::vector<uint8_t>& bytes, uint32_t splitMinimum) {
    Fresh();
    GameCode_SetSplitMinimum(splitMinimum);
    SetGameImage(bytes);
    return LoadImage();
  }
};

void ExpectSame(const Outcome& a, const Outcome& b) {
  EXPECT_EQ(a.ok, b.ok);
  EXPECT_EQ(a.error, b.error);
  EXPECT_EQ(a.constants, b.constants);
  ASSERT_EQ(a.image.size(), b.image.size());
  for (size_t i = 0; i < a.image.size(); ++i)
    if (a.image[i] != b.image[i]) {
      ADD_FAILURE() << "images differ first at byte " << i;
      break;
    }
}

TEST_P(LoaderFastPaths, SplitPassesGiveTheInOrderResult) {
  const std::vector<uint8_t> file = BuildFile(GetParam());
  const Outcome inOrder = LoadBytes(file, UINT32_MAX);
  const Outcome split = LoadBytes(file, 0);
  ExpectSame(inOrder, split);
  const Layout& l = GetParam();
  const bool faulty = l.badStringEntry >= 0 || l.runsPastEntry >= 0 || l.chains == Layout::kLeave;
  // Where a chain goes on from a rewritten word depends on the variable's id.
  if (l.chains != Layout::kMeet && l.chains != Layout::kSelf) {
    EXPECT_EQ(inOrder.ok, !faulty) << inOrder.error;
  }
  // The fault met first in block order is the one reported.
  if (l.badStringEntry >= 0 && (l.runsPastEntry < 0 || l.badStringEntry < l.runsPastEntry)) {
    EXPECT_NE(inOrder.error.find("string 1000000 of"), std::string::npos) << inOrder.error;
  } else if (l.runsPastEntry >= 0) {
    EXPECT_NE(inOrder.error.find("runs past its end"), std::string::npos) << inOrder.error;
  } else if (l.chains == Layout::kLeave) {
    EXPECT_NE(inOrder.error.find("lies outside the code"), std::string::npos) << inOrder.error;
  }
  // Equal texts share a constant; every text met gets one.
  if (inOrder.ok && !l.overlap) {
    EXPECT_EQ(inOrder.constants.size(), std::min<size_t>(30, l.entries * l.groups));
  }
}

TEST_P(LoaderFastPaths, MappedFileLoadsLikeAFileReadWhole) {
  const std::vector<uint8_t> file = BuildFile(GetParam());
  const Outcome read = LoadBytes(file, UINT32_MAX);
  char dir[] = "/tmp/qx_fast_paths_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/data.win";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  Fresh();
  GameCode_SetSplitMinimum(UINT32_MAX);
  ASSERT_TRUE(GameFile_MapFile(path.c_str()));
  const Outcome mapped = LoadImage();
  ExpectSame(read, mapped);
  // The code objects point into the image as it is now, not at its first place.
  for (int i = 0; i < CodeTable_Count(); ++i)
    if (CodeTable_Get(i)->bytecode != nullptr) {
      EXPECT_TRUE(GameFile_Contains(CodeTable_Get(i)->bytecode)) << i;
    }
  GameFile_Free();
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(disk, file);  // patches never reach the file
  std::remove(path.c_str());
  rmdir(dir);
}

const Layout kLayouts[] = {
    {"Small", 0, 3, 4, false, false, false, -1, -1},
    {"CodeInMidPage", 1000, 6, 200, false, false, false, -1, -1},
    {"CodeOnPageEdge", 4076, 9, 300, false, false, false, -1, -1},
    {"CodeEndsTheFile", 4088, 5, 333, true, false, false, -1, -1},
    {"SharedBlock", 12, 4, 50, false, true, false, -1, -1},
    {"OverlappingBlocks", 12, 4, 50, false, false, true, -1, -1},
    {"BadStringInThirdBlock", 100, 6, 40, false, false, false, 2, -1},
    {"RunsPastInSecondBlock", 100, 6, 40, false, false, false, -1, 1},
    {"BothFaultsFirstWins", 100, 6, 40, false, false, false, 4, 3},
    {"ChainsMeet", 8, 6, 40, false, false, false, -1, -1, Layout::kMeet},
    {"ChainLeavesTheCode", 8, 6, 40, false, false, false, -1, -1, Layout::kLeave},
    {"ChainComesBackToItself", 8, 6, 40, false, false, false, -1, -1, Layout::kSelf},
};

INSTANTIATE_TEST_SUITE_P(Layouts, LoaderFastPaths, ::testing::ValuesIn(kLayouts),
                         testnames::RowName<Layout>);

// The private copy of a range of a mapped image: any range, the last partial page included,
// keeps every byte, and writes into it stay in memory.
class GameFileMakePrivate : public ::testing::TestWithParam<size_t> {};

TEST_P(GameFileMakePrivate, KeepsEveryByteAndTheFile) {
  // A small file, and one large enough to be read in pieces by several workers.
  std::vector<uint8_t> bytes(GetParam());
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + i / 4093);
  char dir[] = "/tmp/qx_make_private_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/image.bin";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  const std::pair<uint32_t, uint32_t> ranges[] = {{0, size},    {5000, size}, {100, 200}, {4096, 8192},
                                                   {7, 7},       {10, size + 1}, {size / 3, size - 5}};
  for (const auto& [begin, end] : ranges) {
    ASSERT_TRUE(GameFile_MapFile(path.c_str()));
    const bool made = GameFile_MakePrivate(begin, end);
    EXPECT_TRUE(made) << begin << ".." << end;
    GameFileReader image = GameFile_Image();
    ASSERT_EQ(image.ImageSize(), size);
    EXPECT_EQ(std::memcmp(image.ImageData(), bytes.data(), size), 0) << begin << ".." << end;
    const uint32_t at = end > begin && end <= size ? (end - 4) & ~3u : 0;
    EXPECT_TRUE(image.WriteU32(at, 0xdeadbeefu));
    uint32_t back = 0;
    EXPECT_TRUE(image.ReadU32(at, &back));
    EXPECT_EQ(back, 0xdeadbeefu);
    GameFile_Free();
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(disk, bytes);
  // An image read whole is private already.
  SetGameImage(bytes);
  EXPECT_TRUE(GameFile_MakePrivate(0, size));
  EXPECT_EQ(std::memcmp(GameFile_Image().ImageData(), bytes.data(), size), 0);
  GameFile_Free();
  std::remove(path.c_str());
  rmdir(dir);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GameFileMakePrivate,
                         ::testing::Values(3 * 4096 + 123, (37u << 20) + 4095),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return "Bytes_" + std::to_string(info.param);
                         });

}  // namespace
