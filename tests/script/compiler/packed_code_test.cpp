// The packer's bytecode form: code compiled by the packer, written as CODE, VARI and FUNC, read
// back by the player's loader, runs with the same output as the same code compiled from source.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The packer's writers are built into this test so that it needs no packer process.
#include "../../../tools/gamepack/chunk_code.cpp"
#include "../../../tools/gamepack/pack_number.cpp"
#include "../../../tools/gamepack/pack_writer.cpp"
#include "app/game_loader.h"
#include "base/memory_manager.h"
#include "support/game_image_builder.h"
#include "support/builtin_call.h"
#include "world/instance.h"

namespace {

std::string g_Printed;

void PackOut(RValue& result, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
  testvalues::AppendArgumentTexts(&g_Printed, result, argc, args);
}

const char* const kScript = "return argument0 * 10 + argument1";
const char* const kMain =
    "var i; s = ''; for (i = 0; i < 3; i += 1) s += 'ab'; out(pk_combine(4, 2), s, 1.5, "
    "pk_combine(1, 1) == 11)\nt[1, 2] = 7; out(t[1, 2]); out(pk_total, pk_list[1])";
// Declares the globals that the main code (compiled before it) reads unscoped.
const char* const kDeclare = "globalvar pk_total, pk_list; pk_total = 5; pk_list[1] = 6";

// The game data image with the packed code and a general header.
std::vector<uint8_t> PackImage(const std::string& sidePath) {
  PackCode_Reset();
  PackCode_SetOutputPath(sidePath.substr(0, sidePath.size() - 8) + ".win");
  EXPECT_EQ(PackCode_AddScript("pk_combine", "Script.pk_combine", kScript), 0);
  EXPECT_EQ(PackCode_Add("pk_main", kMain), 1);
  EXPECT_EQ(PackCode_Add("pk_declare", kDeclare), 2);
  PackContext ctx;
  ctx.bytecode = true;
  PackWriter w;
  w.U32(0x4D524F46u);
  w.U32(0);
  auto chunk = [&](const char* tag, auto&& body) {
    const uint32_t header = w.Here();
    w.Bytes(tag, 4);
    w.U32(0);
    body();
    w.Align(4);
    w.Patch32(header + 4, w.Here() - header - 8);
  };
  chunk("GEN8", [&] {
    for (uint32_t v : HeaderWords(8, 31)) w.U32(v);
  });
  // The scripts chunk of the bytecode form names each script's code entry.
  chunk("SCPT", [&] {
    const uint32_t list = w.List(1);
    w.Patch32(list, w.Here());
    w.StringRef("pk_combine");
    w.U32(0);
  });
  for (const char* tag : {"CODE", "VARI", "FUNC"}) {
    chunk(tag, [&] {
      for (ChunkWriterFn fn : ChunkWritersFor(tag)) EXPECT_TRUE(fn(ctx, w)) << ctx.error;
    });
  }
  std::vector<uint32_t> records;
  chunk("STRG", [&] {
    const std::vector<std::string> strings = w.Strings();
    const uint32_t list = w.List(static_cast<uint32_t>(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) {
      w.Align(4);
      records.push_back(w.Here());
      w.Patch32(list + 4 * static_cast<uint32_t>(i), w.Here());
      w.U32(static_cast<uint32_t>(strings[i].size()));
      w.Bytes(strings[i].data(), strings[i].size());
      w.U8(0);
    }
  });
  std::string error;
  EXPECT_TRUE(w.Resolve(records, &error)) << error;
  w.Patch32(4, static_cast<uint32_t>(w.Data().size() - 8));
  return w.Data();
}

CInstance* Self() {
  static CInstance* inst = new CInstance(0, 0, 100050, -1, false);
  return inst;
}

// The declaring code runs on another instance: a global written to self would not be seen.
CInstance* Declarer() {
  static CInstance* inst = new CInstance(0, 0, 100051, -1, false);
  return inst;
}

std::string RunFromSource() {
  Script_Clear();
  Script_Add("pk_combine", kScript, -1);
  EXPECT_TRUE(Script_Compile());
  CCode code(kMain, 0);
  EXPECT_TRUE(code.Compile("pk_main"));
  CCode declare(kDeclare, 0);
  EXPECT_TRUE(declare.Compile("pk_declare"));
  g_Printed.clear();
  RValue result{};
  Code_Execute(Declarer(), Declarer(), &declare, &result);
  Code_Execute(Self(), Self(), &code, &result);
  RValue_Free(&result);
  return g_Printed;
}

TEST(PackedCode, LoadsAndRunsLikeSource) {
  int id = -1;
  if (!Function_Find("out", &id)) Function_Add("out", PackOut, -1);
  g_fUseVM = true;
  const std::string sidePath = ::testing::TempDir() + "packed_code_test.xjdebug";
  std::remove(sidePath.c_str());
  const std::vector<uint8_t> image = PackImage(sidePath);
  Variable_Global_Init();
  const std::string fromSource = RunFromSource();
  EXPECT_EQ(fromSource, "42 ababab 1.50 1 7 5 6");

  // Load the packed image: the script takes code entry 0, the program entry 1.
  GameLoader_Reset();
  GameFile_ClearError();
  SetGameImage(image);
  ASSERT_TRUE(LoadGameHeader() && ProcessChunks()) << GameFile_LastError();
  ASSERT_EQ(CodeTable_Count(), 3);
  ASSERT_TRUE(Script_Compile());
  CCode packed(1, 0);
  CCode packedDeclare(2, 0);
  ASSERT_NE(packed.m_pVM, nullptr);
  g_Printed.clear();
  // The player that loads packed code has no globalvar declarations of its own.
  Variable_Global_Init();
  RValue result{};
  Code_Execute(Declarer(), Declarer(), &packedDeclare, &result);
  Code_Execute(Self(), Self(), &packed, &result);
  RValue_Free(&result);
  EXPECT_EQ(g_Printed, fromSource);

  // The debug side file holds each entry's source text and line table.
  std::ifstream side(sidePath, std::ios::binary);
  ASSERT_TRUE(side.good());
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(side)), std::istreambuf_iterator<char>());
  auto* block = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(bytes.size()), false));
  std::memcpy(block, bytes.data(), bytes.size());
  ASSERT_TRUE(ProcessDebugChunks(block, static_cast<uint32_t>(bytes.size())));
  EXPECT_STREQ(DebugSide_Source(1), kMain);
  const uint32_t* words = nullptr;
  uint32_t count = 0;
  ASSERT_TRUE(DebugSide_LineInfo(1, &words, &count));
  EXPECT_GE(count, 4u);
  EXPECT_EQ(words[0], 0u);  // the first statement starts the code
  Script_Clear();
  GameLoader_Reset();
  GameFile_Free();
  std::remove(sidePath.c_str());
}

}  // namespace
