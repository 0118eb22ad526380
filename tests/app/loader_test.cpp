// The two passes of the game data file loader over small images: dispatch, reference chains,
// string operands, and every kind of damage a file can carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/game_image_builder.h"
#include "script/code_chunks.h"
#include "base/console.h"
#include "app/game_loader.h"
#include "app/general_header.h"
#include "app/options.h"
#include "script/code.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/variables/variable_names.h"
#include "script/vm/instruction.h"
#include "script/vm/string_constants.h"
#include "support/source_dir.h"

namespace {

std::string g_Log;
void Capture(const char* text) { g_Log += text; }

void TestBuiltin(RValue& result, ScriptInstance*, ScriptInstance*, int, RValue*) { result.val = 0; }

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameLoader_Reset();
    GameFile_ClearError();
    g_Log.clear();
    Console_SetCaptureSink(Capture);
    int id = -1;
    if (!Function_Find("loader_test_fn", &id)) Function_Add("loader_test_fn", TestBuiltin, 0);
  }
  void TearDown() override {
    Console_SetCaptureSink(nullptr);
    GameLoader_Reset();
    GameFile_Free();
  }
  // Both passes, as start-up runs them.
  bool Load(const std::vector<uint8_t>& bytes) {
    SetGameImage(bytes);
    return LoadGameHeader() && ProcessChunks();
  }
  bool Logged(const std::string& text) const { return g_Log.find(text) != std::string::npos; }
};

// A general header chunk of version 8 naming no texts.
void AddHeader(GameImageBuilder& b, const char* tag = "GEN8", int version = 8) {
  b.Chunk(tag, HeaderWords(version, 31));
}

TEST_F(LoaderTest, ZeroLengthChunkIsLoggedAndSkipped) {
  GameImageBuilder b;
  AddHeader(b);
  b.Chunk("SPRT", {});  // a list chunk without even a count word
  ASSERT_TRUE(Load(b.Finish())) << GameFile_LastError();
  EXPECT_TRUE(Logged("Process Chunk: SPRT   0\n"));
}

TEST_F(LoaderTest, UnknownChunkFailsTheLoadButThePassGoesOn) {
  GameImageBuilder b;
  AddHeader(b);
  b.Chunk("ABCD", {1, 2});
  std::vector<uint32_t> options(36, 0);
  options[0x80 / 4] = 1;  // abort on every error
  b.Chunk("OPTN", options);
  EXPECT_FALSE(Load(b.Finish()));
  EXPECT_TRUE(Logged("unknown Chunk ABCD:" + std::to_string(GameFile_Tag("ABCD")) + "\n")) << g_Log;
  EXPECT_TRUE(Logged("Process Chunk: OPTN"));
  EXPECT_EQ(g_GameOptions.abortOnAllErrors, 1);
}

TEST_F(LoaderTest, HeaderTagsSetTheHeaderFormat) {
  struct Case {
    const char* tag;
    int format;
  } cases[] = {{"GEN8", 800}, {"GENL", 700}, {"GEN7", 700}};
  for (const Case& c : cases) {
    GameImageBuilder b;
    std::vector<uint32_t> words = HeaderWords(8, 31);
    words[15] = 320;
    b.Chunk(c.tag, words);
    ASSERT_TRUE(Load(b.Finish())) << c.tag << ": " << GameFile_LastError();
    EXPECT_EQ(g_GeneralHeader.headerFormat, c.format) << c.tag;
    EXPECT_EQ(g_GeneralHeader.width, 320) << c.tag;
  }
}

TEST_F(LoaderTest, TwoHeadersAreReadInTurnAndRegisterTheBuiltinsOnce) {
  GameImageBuilder b;
  std::vector<uint32_t> first = HeaderWords(8, 31), second = HeaderWords(8, 31);
  first[15] = 111;
  second[15] = 222;
  b.Chunk("GEN7", first);
  b.Chunk("GEN8", second);
  std::vector<uint8_t> file = b.Finish();
  ASSERT_TRUE(Load(file));
  const int count = Function_Count();
  EXPECT_EQ(g_GeneralHeader.width, 222);  // the later one wins
  ASSERT_TRUE(Load(file));
  EXPECT_EQ(Function_Count(), count);
}

// Code entry with the given instruction words; returns the file offset of the first word.
uint32_t AddCode(GameImageBuilder& b, uint32_t nameText, const std::vector<uint32_t>& words) {
  uint32_t h = b.Begin("CODE");
  b.U32(1);
  b.U32(b.Here() + 4);  // the entry follows the list
  b.U32(nameText);
  b.U32(static_cast<uint32_t>(words.size() * 4));
  uint32_t first = b.Here();
  for (uint32_t w : words) b.U32(w);
  b.End(h);
  return first;
}

TEST_F(LoaderTest, VariableChainWalksBackwardsAndKeepsTheFlagBits) {
  GameImageBuilder b;
  std::vector<uint32_t> s = b.Strings({"main", "loader_test_var"});
  AddHeader(b);
  const uint32_t push = VM_Encode(OP_PUSH, VMT_VAR, VMT_NONE, static_cast<uint32_t>(-1) & 0xffff);
  // Two pushes of one variable; the chain starts at the second and walks back 8 bytes.
  uint32_t code = AddCode(b, s[0], {push, 0xA0000000u | 0, push, 0xA0000000u | (static_cast<uint32_t>(-8) & 0x1fffffff)});
  b.Chunk("VARI", {s[1], 2, code + 8});
  ASSERT_TRUE(Load(b.Finish())) << GameFile_LastError();
  const int id = Code_Variable_Find("loader_test_var");
  uint32_t first = 0, second = 0;
  GameFile_Image().ReadU32(code + 4, &first);
  GameFile_Image().ReadU32(code + 12, &second);
  EXPECT_EQ(first, 0xA0000000u | static_cast<uint32_t>(id));
  EXPECT_EQ(second, 0xA0000000u | static_cast<uint32_t>(id));
  // The code objects get the entry.
  ASSERT_EQ(CodeTable_Count(), 1);
  EXPECT_STREQ(CodeTable_Get(0)->name, "main");
  EXPECT_EQ(CodeTable_Get(0)->size, 16);
}

TEST_F(LoaderTest, FunctionChainGetsTheFunctionIndex) {
  GameImageBuilder b;
  std::vector<uint32_t> s = b.Strings({"main", "loader_test_fn"});
  AddHeader(b);
  const uint32_t call = VM_Encode(OP_CALL, VMT_INT, VMT_NONE, 0);
  uint32_t code = AddCode(b, s[0], {call, 8, call, 0});
  b.Chunk("FUNC", {s[1], 2, code});
  ASSERT_TRUE(Load(b.Finish())) << GameFile_LastError();
  int index = -1;
  ASSERT_TRUE(Function_Find("loader_test_fn", &index));
  uint32_t first = 0, second = 0;
  GameFile_Image().ReadU32(code + 4, &first);
  GameFile_Image().ReadU32(code + 12, &second);
  EXPECT_EQ(first, static_cast<uint32_t>(index));
  EXPECT_EQ(second, static_cast<uint32_t>(index));
}

TEST_F(LoaderTest, StringOperandsBecomeConstantIndexes) {
  GameImageBuilder b;
  std::vector<uint32_t> s = b.Strings({"main", "hello"});
  AddHeader(b);
  const uint32_t pushS = VM_Encode(OP_PUSH, VMT_STRING);
  const uint32_t pushD = VM_Encode(OP_PUSH, VMT_DOUBLE);
  // A double push whose 8 operand bytes look like a string push must be stepped over whole.
  uint32_t code = AddCode(b, s[0], {pushD, pushS, 1, pushS, 1});
  ASSERT_TRUE(Load(b.Finish())) << GameFile_LastError();
  uint32_t fake = 0, operand = 0;
  GameFile_Image().ReadU32(code + 8, &fake);
  GameFile_Image().ReadU32(code + 16, &operand);
  EXPECT_EQ(fake, 1u);
  EXPECT_STREQ(VM_StringConstant_Get(operand), "hello");
}

TEST_F(LoaderTest, MissingFunctionIsAFatalLoadError) {
  GameImageBuilder b;
  std::vector<uint32_t> s = b.Strings({"main", "no_such_function_anywhere"});
  AddHeader(b);
  uint32_t code = AddCode(b, s[0], {VM_Encode(OP_CALL, VMT_INT), 0});
  b.Chunk("FUNC", {s[1], 1, code});
  g_ShowErrorForm = false;
  g_ErrorAborting = false;
  Error_SetLastText("");
  EXPECT_FALSE(Load(b.Finish()));
  EXPECT_NE(std::strstr(GameFile_LastError(), "Unable to find function no_such_function_anywhere"), nullptr);
  // Shown as a fatal error is, through the reporter: the error text and the game's end.
  EXPECT_STREQ(Error_LastText(), "Error on load\nUnable to find function no_such_function_anywhere\n");
  EXPECT_TRUE(g_ErrorAborting);
  g_ErrorAborting = false;
  g_ShowErrorForm = true;
}

uint32_t FindChunk(const std::vector<uint8_t>& f, const char* tag);

// A valid file with every chunk the loader itself reads, for the damage tests.
std::vector<uint8_t> FullFile() {
  GameImageBuilder b;
  std::vector<uint32_t> s = b.Strings({"main", "loader_test_var", "loader_test_fn", "text", "game"});
  std::vector<uint32_t> h = HeaderWords(8, 31);
  h[10] = s[4];
  h[25] = 1;  // one room in the order
  h[26] = 0;
  b.Chunk("GEN8", h);
  std::vector<uint32_t> options(38, 0);
  options[0x8C / 4] = 1;
  options[0x90 / 4] = s[3];
  options[0x94 / 4] = s[3];
  b.Chunk("OPTN", options);
  const uint32_t pushV = VM_Encode(OP_PUSH, VMT_VAR);
  const uint32_t call = VM_Encode(OP_CALL, VMT_INT);
  uint32_t code = AddCode(b, s[0], {pushV, 0x80000000u, call, 0, VM_Encode(OP_PUSH, VMT_STRING), 3});
  b.Chunk("VARI", {s[1], 1, code});
  b.Chunk("FUNC", {s[2], 1, code + 8});
  uint32_t t = b.Begin("TXTR");
  b.U32(1);
  b.U32(b.Here() + 4);
  b.U32(0);
  b.U32(b.Here() + 4);
  b.U32(0x474E5089u);  // the start of a PNG signature
  b.End(t);
  b.Chunk("SPRT", {0});
  return b.Finish();
}

TEST_F(LoaderTest, FullFileLoads) {
  ASSERT_TRUE(Load(FullFile())) << GameFile_LastError();
  EXPECT_STREQ(g_GeneralHeader.gameName, "game");
  ASSERT_EQ(g_GeneralHeader.roomOrder.size(), 1u);
  ASSERT_EQ(g_GameOptions.constantNames.size(), 1u);
  EXPECT_EQ(g_GameOptions.constantNames[0], "text");
}

// A texture page whose image offset is 0 has no image: the file loads and the page is empty.
TEST_F(LoaderTest, TexturePageWithoutImageLoads) {
  std::vector<uint8_t> f = FullFile();
  uint32_t at = FindChunk(f, "TXTR");
  ASSERT_NE(at, 0u);
  const uint32_t zero = 0;
  std::memcpy(f.data() + at + 12, &zero, 4);
  EXPECT_TRUE(Load(f)) << GameFile_LastError();
  EXPECT_TRUE(Logged("TXTR: page 0 has no image")) << g_Log;
}

TEST_F(LoaderTest, ContainerFaultsNameWhatIsWrong) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  } cases[] = {
      {"size word", [](std::vector<uint8_t>& f) { f[4] ^= 1; }, "size word"},
      {"not FORM", [](std::vector<uint8_t>& f) { f[0] = 'X'; }, "not a game data file"},
      {"chunk past the end",
       [](std::vector<uint8_t>& f) { f[12] = 0xff, f[13] = 0xff, f[14] = 0xff; }, "runs past the end"},
      {"stray bytes",
       [](std::vector<uint8_t>& f) {
         f.insert(f.end(), {1, 2, 3});
         uint32_t n = static_cast<uint32_t>(f.size() - 8);
         std::memcpy(f.data() + 4, &n, 4);
       },
       "stray bytes"},
      {"too short", [](std::vector<uint8_t>& f) { f.resize(6); }, "too short"},
  };
  for (const Case& c : cases) {
    GameFile_ClearError();
    std::vector<uint8_t> f = FullFile();
    c.damage(f);
    EXPECT_FALSE(Load(f)) << c.what;
    EXPECT_NE(std::strstr(GameFile_LastError(), c.message), nullptr) << c.what << ": " << GameFile_LastError();
  }
}

// Finds the payload offset of the first chunk with the tag.
uint32_t FindChunk(const std::vector<uint8_t>& f, const char* tag) {
  for (uint32_t at = 8; at + 8 <= f.size();) {
    uint32_t len;
    std::memcpy(&len, f.data() + at + 4, 4);
    if (std::memcmp(f.data() + at, tag, 4) == 0) return at + 8;
    at += 8 + len;
  }
  return 0;
}

void Put(std::vector<uint8_t>& f, uint32_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); }

TEST_F(LoaderTest, RecordFaultsNameTheirChunk) {
  struct Case {
    const char* chunk;
    uint32_t word;  // word index in the payload
    uint32_t value;
  } cases[] = {
      {"CODE", 0, 1000},         // code count runs past the chunk
      {"CODE", 1, 3},            // entry offset unaligned
      {"CODE", 3, 4000},         // code length runs past the chunk
      {"CODE", 2, 0xFFFFFF00u},  // entry name offset outside the file
      {"CODE", 9, 999},          // string operand out of the string table
      {"VARI", 0, 0xFFFFFFF0u},  // name offset outside the file
      {"VARI", 1, 0x10000000u},  // more references than the code can hold
      {"VARI", 2, 4},            // first reference outside the code chunk
      {"FUNC", 2, 0xFFFFFFFCu},
      {"GEN8", 10, 0xFFFFF000u},  // game name outside the file
      {"GEN8", 25, 100},          // room order runs past the chunk
      {"OPTN", 35, 1000},         // constants run past the chunk
      {"OPTN", 36, 0x7FFFFFFFu},  // a constant name outside the file
      {"TXTR", 3, 0xFFFFFF00u},   // image data outside the file
      {"SPRT", 0, 5},             // list count past the chunk
      {"STRG", 1, 0xFFFFFFF0u},   // string record outside the file
  };
  for (const Case& c : cases) {
    GameFile_ClearError();
    std::vector<uint8_t> f = FullFile();
    uint32_t at = FindChunk(f, c.chunk);
    ASSERT_NE(at, 0u) << c.chunk;
    Put(f, at + c.word * 4, c.value);
    EXPECT_FALSE(Load(f)) << c.chunk << " word " << c.word;
    EXPECT_NE(std::strstr(GameFile_LastError(), c.chunk), nullptr)
        << c.chunk << " word " << c.word << ": " << GameFile_LastError();
  }
}

// A string table long enough to be checked in pieces by the workers names its first bad record,
// whichever piece holds it and whatever lies after it, as the check in order does.
TEST_F(LoaderTest, LongStringTableNamesItsFirstFault) {
  constexpr uint32_t kCount = 40000;
  enum Fault { kOutside, kTooLong, kUnterminated };
  struct Case {
    std::vector<std::pair<uint32_t, Fault>> faults;
    const char* message;
  } cases[] = {
      {{}, nullptr},
      {{{39999, kUnterminated}}, "chunk STRG: string 39999: not terminated"},
      {{{30000, kTooLong}, {35000, kOutside}}, "chunk STRG: string 30000: length 268435456 runs past the end of the file"},
      {{{3, kOutside}, {20000, kTooLong}}, "chunk STRG: string 3: offset 4294967280 outside the file"},
      {{{8191, kUnterminated}, {8192, kOutside}}, "chunk STRG: string 8191: not terminated"},
  };
  GameImageBuilder b;
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < kCount; ++i) texts.push_back("text " + std::to_string(i));
  const std::vector<uint32_t> at = b.Strings(texts);
  AddHeader(b);
  const std::vector<uint8_t> whole = b.Finish();
  const uint32_t list = FindChunk(whole, "STRG") + 4;
  for (const Case& c : cases) {
    GameFile_ClearError();
    std::vector<uint8_t> f = whole;
    for (const auto& [index, fault] : c.faults) {
      if (fault == kOutside) Put(f, list + index * 4, 0xFFFFFFF0u);
      if (fault == kTooLong) Put(f, at[index] - 4, 0x10000000u);
      if (fault == kUnterminated) f[at[index] + texts[index].size()] = 'x';
    }
    SetGameImage(f);
    EXPECT_EQ(LoadGameHeader(), c.message == nullptr) << c.faults.size();
    EXPECT_STREQ(GameFile_LastError(), c.message != nullptr ? c.message : "");
    if (c.message == nullptr) {
      EXPECT_EQ(GameFile_StringCount(), kCount);
    }
  }
}

// Every truncation and every word overwritten with edge values: the loader answers, never reads
// outside the image (the sanitizer build checks), and never reports success for a cut file.
TEST_F(LoaderTest, TruncatedAndOverwrittenFilesNeverCrash) {
  const std::vector<uint8_t> full = FullFile();
  // A cut on a chunk boundary is a smaller valid file; any other cut must fail.
  std::vector<size_t> boundaries = {8};
  for (size_t at = 8; at + 8 <= full.size();) {
    uint32_t len;
    std::memcpy(&len, full.data() + at + 4, 4);
    at += 8 + len;
    boundaries.push_back(at);
  }
  for (size_t n = 0; n < full.size(); ++n) {
    std::vector<uint8_t> f(full.begin(), full.begin() + static_cast<long>(n));
    if (n >= 8) Put(f, 4, static_cast<uint32_t>(n - 8));  // get past the size check
    GameLoader_Reset();
    bool boundary = std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end();
    if (!boundary) EXPECT_FALSE(Load(f)) << n;
    else Load(f);
  }
  for (size_t at = 8; at + 4 <= full.size(); at += 4) {
    for (uint32_t v : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, static_cast<uint32_t>(full.size())}) {
      std::vector<uint8_t> f = full;
      Put(f, static_cast<uint32_t>(at), v);
      GameLoader_Reset();
      Load(f);
    }
  }
}

// The same sweeps over files written by the packer (the fuzzer's seeds).
TEST_F(LoaderTest, PackedFilesSurviveTruncationAndOverwrites) {
  const std::string dir = std::string(QX_SOURCE_DIR) + "/tests/fuzz/corpus/";
  int files = 0;
  for (const char* name : {"packed_v8.win", "packed_v10.win", "packed_v13.win", "packed_v14.win", "code_chains.win"}) {
    std::ifstream in(dir + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::vector<uint8_t> full((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++files;
    GameLoader_Reset();
    ASSERT_TRUE(Load(full)) << name << ": " << GameFile_LastError();
    for (size_t n = 0; n + 1 < full.size(); n += 3) {
      std::vector<uint8_t> f(full.begin(), full.begin() + static_cast<long>(n));
      if (n >= 8) Put(f, 4, static_cast<uint32_t>(n - 8));
      GameLoader_Reset();
      Load(f);
    }
    for (size_t at = 8; at + 4 <= full.size(); at += 4) {
      for (uint32_t v : {0xFFFFFFFFu, 0x7FFFFFF0u, static_cast<uint32_t>(full.size() - 2)}) {
        std::vector<uint8_t> f = full;
        Put(f, static_cast<uint32_t>(at), v);
        GameLoader_Reset();
        Load(f);
      }
    }
  }
  EXPECT_EQ(files, 5);
}

// The packer's seed files carry what their game folders say (tests/fuzz/corpus, made from
// folders with two rooms, two constants, the cursor hidden and one texture page).
TEST_F(LoaderTest, PackedFilesCarryTheirManifest) {
  const std::string dir = std::string(QX_SOURCE_DIR) + "/tests/fuzz/corpus/";
  for (int version : {8, 10, 13, 14}) {
    std::ifstream in(dir + "packed_v" + std::to_string(version) + ".win", std::ios::binary);
    ASSERT_TRUE(in) << version;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GameLoader_Reset();
    ASSERT_TRUE(Load(bytes)) << version << ": " << GameFile_LastError();
    EXPECT_EQ(g_GeneralHeader.version, version);
    EXPECT_EQ(std::string(g_GeneralHeader.gameName), "seed" + std::to_string(version));
    EXPECT_EQ(g_GeneralHeader.roomOrder, (std::vector<int32_t>{0, 1})) << version;
    EXPECT_EQ(g_GameOptions.showCursor, 0);
    EXPECT_EQ(g_GameOptions.versionMajor, 2);
    ASSERT_EQ(g_GameOptions.constantNames.size(), 2u);
    EXPECT_EQ(g_GameOptions.constantNames[1], "Speed");
    EXPECT_EQ(g_GameOptions.constantValues[1], "4");
  }
}

TEST_F(LoaderTest, DebugSideFileGivesSourcesAndLines) {
  GameImageBuilder b;
  std::vector<uint32_t> s = b.Strings({"x = 1;"});
  uint32_t h = b.Begin("SCPT");
  b.U32(1);
  b.U32(b.Here() + 4);
  b.U32(s[0]);
  b.End(h);
  h = b.Begin("DBGI");
  b.U32(1);
  b.U32(b.Here() + 4);
  b.U32(2);
  b.U32(0);
  b.U32(7);
  b.End(h);
  std::vector<uint8_t> side = b.Finish();
  uint8_t* block = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(side.size()), false));
  std::memcpy(block, side.data(), side.size());
  ASSERT_TRUE(ProcessDebugChunks(block, static_cast<uint32_t>(side.size())));
  EXPECT_STREQ(DebugSide_Source(0), "x = 1;");
  const uint32_t* words = nullptr;
  uint32_t count = 0;
  ASSERT_TRUE(DebugSide_LineInfo(0, &words, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(words[1], 7u);
  // A damaged side file is dropped without failing the game.
  std::vector<uint8_t> bad = side;
  Put(bad, FindChunk(bad, "DBGI") + 8, 1000);
  block = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(bad.size()), false));
  std::memcpy(block, bad.data(), bad.size());
  EXPECT_FALSE(ProcessDebugChunks(block, static_cast<uint32_t>(bad.size())));
  QX_FREE(block);
  EXPECT_EQ(DebugSide_Source(0), nullptr);
  EXPECT_FALSE(GameFile_HasError());
}

}  // namespace
