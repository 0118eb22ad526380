// Scripts: the table, the SCPT chunk reader, compiling, and running a script with its
// arguments saved and restored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/game_file.h"
#include "base/memory_manager.h"
#include "script/arguments.h"
#include "script/code.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "script/vm/vm_links.h"
#include "world/instance.h"
#include "world/script_links.h"
#include "support/test_values.h"
#include "support/vm_assembler.h"
#include "quiet_errors_fixture.h"

namespace {

using testvalues::Real;

// The value owns its text, so whoever builds one must release it with RValue_Free or see that the
// code under test does.
RValue String(const char* text) { return testvalues::OwnedText(text); }

class ScriptTest : public QuietErrorsTest {
 protected:
  // The script table, the code table and the error texts are global, so anything a former test
  // left behind would shift script indices or make the loader read chunks differently. The base
  // fixture is set up first and taken down last, so the clearing happens inside its lifetime.
  void SetUp() override {
    QuietErrorsTest::SetUp();
    Script_Clear();
    CodeTable_Clear();
    GameFile_ClearError();
    Code_Error_Clear();
  }
  void TearDown() override {
    Script_Clear();
    CodeTable_Clear();
    GameFile_ClearError();
    QuietErrorsTest::TearDown();
  }
};

// A small SCPT chunk: a file image holding "SCPT", the length, the payload (count, entry
// offsets, entries) and then the texts the entries point at.
struct ScptImage {
  // Positions stored in the image, for entries and texts alike, count from bytes[0] and not from
  // the start of the payload.
  std::vector<uint8_t> bytes;
  uint32_t payloadBegin = 8;
  uint32_t payloadEnd = 0;

  // Writes v low byte first, growing the image if the four bytes do not fit yet. Put32(8, 1000)
  // puts e8 03 00 00 at bytes 8 to 11.
  void Put32(uint32_t at, uint32_t v) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // Appends the text with its closing zero and returns the position of its first character, ready
  // to be stored in an entry.
  uint32_t AddText(const char* text) {
    uint32_t at = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), text, text + strlen(text) + 1);
    return at;
  }
  // Both readers look at the same bytes: the payload window ends at payloadEnd, while the image
  // window spans everything, because the texts lie behind the payload. They are built on
  // bytes.data(), so the vector must neither grow nor go away while the chunk is in use. Loaded
  // names point into it too.
  GameChunk Chunk() {
    GameChunk chunk;
    chunk.tag = GameFile_Tag("SCPT");
    memcpy(chunk.name, "SCPT", 5);
    chunk.offset = payloadBegin;
    chunk.length = payloadEnd - payloadBegin;
    uint32_t size = static_cast<uint32_t>(bytes.size());
    chunk.payload = GameFileReader(bytes.data(), size, payloadBegin, payloadEnd);
    chunk.image = GameFileReader(bytes.data(), size, 0, size);
    return chunk;
  }
};

// Entries: one (name, second word) per slot; a null name makes an empty slot.
ScptImage MakeScpt(const std::vector<std::pair<const char*, const char*>>& slots,
                   bool secondIsIndex = false) {
  // With two slots the count is at 8, the entry offsets at 12 and 16, the entries at 20 and 28,
  // and payloadEnd is 36, where the texts begin.
  ScptImage img;
  img.bytes.assign({'S', 'C', 'P', 'T', 0, 0, 0, 0});
  uint32_t count = static_cast<uint32_t>(slots.size());
  img.Put32(8, count);
  uint32_t entries = 12 + 4 * count;
  img.payloadEnd = entries + 8 * count;
  // Must come before the first AddText, which appends at the end: otherwise the texts would land
  // inside the payload.
  img.bytes.resize(img.payloadEnd);
  // The stored length leaves out the tag and the length word itself: 36 - 8 = 28 for two slots.
  img.Put32(4, img.payloadEnd - 8);
  for (uint32_t i = 0; i < count; ++i) {
    if (slots[i].first == nullptr) {
      // Offset 0 marks the slot as empty. Its eight entry bytes are still reserved and stay zero,
      // so the later entries keep their regular positions.
      img.Put32(12 + 4 * i, 0);
      continue;
    }
    img.Put32(12 + 4 * i, entries + 8 * i);
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (slots[i].first == nullptr) continue;
    uint32_t name = img.AddText(slots[i].first);
    // With a code table the second word is the number itself, so "9" is stored as 9; without one
    // it is the position of the script's text.
    uint32_t second = secondIsIndex ? static_cast<uint32_t>(atoi(slots[i].second))
                                    : img.AddText(slots[i].second);
    img.Put32(entries + 8 * i, name);
    img.Put32(entries + 8 * i + 4, second);
  }
  return img;
}

}  // namespace

TEST_F(ScriptTest, TableLookups) {
  Script_Add("alpha", "", -1);
  Script_Add("beta", "", -1);
  Script_Add("alpha", "", -1);
  EXPECT_EQ(Script_Count(), 3);
  // The second "alpha" gets a slot of its own, but a lookup by name gives the first. Matching is
  // by exact case, and an empty or null name finds nothing.
  EXPECT_EQ(Script_Find("alpha"), 0);
  EXPECT_EQ(Script_Find("beta"), 1);
  EXPECT_EQ(Script_Find("Alpha"), -1);
  EXPECT_EQ(Script_Find(""), -1);
  EXPECT_EQ(Script_Find(nullptr), -1);
  EXPECT_STREQ(Script_Name(1), "beta");
  EXPECT_STREQ(Script_Name(-1), "<undefined>");
  EXPECT_STREQ(Script_Name(3), "<undefined>");
  EXPECT_TRUE(Script_Exists(2));
  EXPECT_FALSE(Script_Exists(3));
  EXPECT_EQ(Script_Data(-1), nullptr);
}

TEST_F(ScriptTest, LoadReadsNamesTextsAndEmptySlots) {
  ScptImage img = MakeScpt({{"first", "return 1"}, {nullptr, nullptr}, {"third", "x = 3"}});
  ASSERT_TRUE(Script_Load(img.Chunk())) << GameFile_LastError();
  EXPECT_EQ(Script_Count(), 3);
  EXPECT_STREQ(Script_Name(0), "first");
  // An empty slot still uses up its index, which is why "third" is found at 2 below and not at 1.
  EXPECT_FALSE(Script_Exists(1));
  EXPECT_STREQ(Script_Name(1), "<undefined>");
  ASSERT_NE(Script_Data(2), nullptr);
  EXPECT_STREQ(Script_Data(2)->GetText(), "x = 3");
  // The text is a copy; the name points into the game data.
  auto inImage = [&img](const char* p) {
    auto* b = reinterpret_cast<const char*>(img.bytes.data());
    return p >= b && p < b + img.bytes.size();
  };
  EXPECT_FALSE(inImage(Script_Data(2)->GetText()));
  EXPECT_TRUE(inImage(Script_Data(2)->GetName()));
  EXPECT_EQ(Script_Find("third"), 2);

  // Loading again replaces the table.
  ScptImage other = MakeScpt({{"only", ""}});
  ASSERT_TRUE(Script_Load(other.Chunk()));
  EXPECT_EQ(Script_Count(), 1);
  EXPECT_EQ(Script_Find("first"), -1);
}

TEST_F(ScriptTest, LoadWithACodeTableTakesCodeIndices) {
  static const uint8_t words[4] = {0, 0, 0, 0};
  CodeTableEntry entries[1] = {{"code_entry", words, 4, nullptr, nullptr, 0}};
  // Has to come before Script_Load: a filled code table is what makes the loader take the second
  // word as an index instead of a text position.
  CodeTable_Set(entries, 1);
  ScptImage img = MakeScpt({{"s", "0"}, {"t", "9"}}, true);
  ASSERT_TRUE(Script_Load(img.Chunk()));
  EXPECT_EQ(Script_Data(0)->m_codeIndex, 0);
  // The loader keeps an index the one-entry table does not have. It shows after compiling, where
  // the script has a code object but no m_pVM.
  EXPECT_EQ(Script_Data(1)->m_codeIndex, 9);
  EXPECT_EQ(Script_Data(0)->GetText(), nullptr);
  // The code-table path makes code without compiling; an index beyond the table has none.
  ASSERT_TRUE(Script_Compile());
  ASSERT_NE(Script_Data(0)->GetCode(), nullptr);
  EXPECT_NE(Script_Data(0)->GetCode()->m_pVM, nullptr);
  EXPECT_EQ(Script_Data(1)->GetCode()->m_pVM, nullptr);
}

// A script whose precompiled code fails the bytecode check is refused when it is first called,
// with one fatal report, and runs nothing.
TEST_F(ScriptTest, ACallOfRefusedPrecompiledCodeRunsNothing) {
  // The hook below is a lambda without captures, so it can reach the list only because it is
  // static. A static list outlives the test body, hence the clear.
  static std::vector<std::string> reports;
  reports.clear();
  VMLinks saved = g_VMLinks;
  g_VMLinks.fatalError = [](const char* text) { reports.emplace_back(text); };
  // The first instruction pushes a d operand while ret.v wants a v. Offset 12 in the expected
  // report is that second instruction, not the push.
  VMAssembly bad = VM_Assemble("push.d 1.5\nret.v");
  ASSERT_TRUE(bad.ok());
  CodeTableEntry entries[1] = {{"refused_script", bad.bytes(), bad.size(), nullptr, nullptr, 0}};
  CodeTable_Set(entries, 1);
  ScptImage img = MakeScpt({{"refused", "0"}}, true);
  ASSERT_TRUE(Script_Load(img.Chunk()));
  ASSERT_TRUE(Script_Compile());
  // Calls the refused script twice, so that the single report expected below also shows that the
  // second call does not report again. The caller itself still completes.
  CCode caller("return refused() + refused() + 2", 0);
  ASSERT_TRUE(caller.Compile("caller")) << Code_Error_LastText();
  RValue result = Real(0);
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, &caller, &result));
  EXPECT_EQ(reports, std::vector<std::string>{"Bytecode of refused_script refused: operand types "
                                              "do not match the value stack at offset 12"});
  g_VMLinks = saved;
}

TEST_F(ScriptTest, DamagedChunksAreRefused) {
  // Each image has two slots, so payloadEnd is 36: position 12 is the first entry's offset, 20 its
  // name word and 24 its text word. Values such as 0xfffffff0 are close enough to the top that a
  // 32-bit sum wraps: adding 16 gives 0, which would pass a careless bounds check.
  struct Case {
    const char* what;
    void (*damage)(ScptImage*);
  } cases[] = {
      {"count past the chunk", [](ScptImage* i) { i->Put32(8, 1000); }},
      {"entry outside the chunk", [](ScptImage* i) { i->Put32(12, 0x7fffff00); }},
      {"name outside the image", [](ScptImage* i) { i->Put32(i->payloadEnd - 16, 0xfffffff0); }},
      {"text outside the image", [](ScptImage* i) { i->Put32(i->payloadEnd - 12, 0xfffffff0); }},
  };
  for (const Case& c : cases) {
    GameFile_ClearError();
    // Built anew for each case, so that one damage cannot hide behind another.
    ScptImage img = MakeScpt({{"a", "x"}, {"b", "y"}});
    c.damage(&img);
    EXPECT_FALSE(Script_Load(img.Chunk())) << c.what;
    EXPECT_TRUE(GameFile_HasError()) << c.what;
    EXPECT_NE(std::string(GameFile_LastError()).find("SCPT"), std::string::npos)
        << GameFile_LastError();
    Script_Clear();
  }
}

TEST_F(ScriptTest, FirstCompileFailureStopsWithAbort) {
  Script_Add("good", "x = 1", -1);
  Script_Add("bad", "x = = 2", -1);
  // This text is broken as well. Had compiling gone on past "bad", the last error would name this
  // script instead.
  Script_Add("never", "y = ", -1);
  EXPECT_FALSE(Script_Compile());
  std::string last = Error_LastText();
  // The 36 characters are the 32 of the heading, the line break and the "Err" that opens the next
  // line.
  EXPECT_EQ(last.substr(0, 36), "COMPILATION ERROR in Script: bad\nErr") << last;
  EXPECT_NE(last.find("x = = 2"), std::string::npos) << last;
  EXPECT_TRUE(g_ErrorAborting);
  EXPECT_STREQ(Script_Data(0)->GetCode()->GetName(), "Script.good");
  EXPECT_EQ(Script_Data(2)->GetCode(), nullptr);
}

namespace {

// What the probe built-in saw of the argument slots while the script ran.
int g_seenCount = -1;
// Kept as text copies taken during the call, because the slots are put back before Script_Perform
// returns.
std::string g_seen[SCRIPT_ARGUMENT_COUNT];

// Ignores its own parameters and reads the global slots, which hold the arguments of the running
// script. The 99 it returns shows that the result travels back through "return probe()".
void Probe(RValue& result, ScriptInstance*, ScriptInstance*, int, RValue*) {
  g_seenCount = g_ArgumentCount;
  for (int i = 0; i < SCRIPT_ARGUMENT_COUNT; ++i) {
    char* text = RValue_ToText(&g_Arguments[i]);
    g_seen[i] = text;
    // RValue_ToText hands over a block that the caller has to free.
    MemoryManager::Free(text);
  }
  result.kind = VALUE_REAL;
  result.val = 99;
}

}  // namespace

TEST_F(ScriptTest, PerformSetsAndRestoresTheArguments) {
  World_InstallScriptLinks();  // built-in calls go through the world's link
  Function_Free();
  Function_Add("probe", Probe, 0);
  CInstance inst(0, 0, 100010, -1, false);
  // Runs once on the VM and once on the tree interpreter. The flag is set before compiling, and
  // the table is cleared so that run_probe is script 0 both times.
  for (bool vm : {true, false}) {
    Script_Clear();
    g_fUseVM = vm;
    Script_Add("run_probe", "return probe()", -1);
    ASSERT_TRUE(Script_Compile()) << Code_Error_LastText();

    // The caller's own arguments, as a calling script would have them.
    RValue_Free(&g_Arguments[0]);
    // The release just before matters in the second round, when the slot still owns the "caller"
    // text of the first.
    g_Arguments[0] = String("caller");
    // Slot 2 lies beyond the two arguments passed below, so it must read 0 during the call and 7
    // again afterwards.
    g_Arguments[2] = Real(7);
    g_ArgumentCount = 5;

    RValue args[2] = {Real(1), String("two")};
    RValue result = Real(0);
    g_seenCount = -1;
    EXPECT_TRUE(Script_Perform(0, &inst, &inst, 2, &result, args)) << Code_Error_LastText();
    EXPECT_EQ(result.val, 99.0);
    EXPECT_EQ(g_seenCount, 2);
    EXPECT_EQ(g_seen[0], "1");
    EXPECT_EQ(g_seen[1], "two");
    for (int i = 2; i < SCRIPT_ARGUMENT_COUNT; ++i) EXPECT_EQ(g_seen[i], "0") << i;

    EXPECT_EQ(g_ArgumentCount, 5);
    ASSERT_EQ(g_Arguments[0].kind, static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(g_Arguments[0].str, "caller");
    EXPECT_EQ(g_Arguments[2].val, 7.0);
    RValue_Free(&args[1]);
  }
  // The arguments passed may be the argument slots themselves (a script passing its own on).
  RValue result = Real(0);
  // Source and destination are the same array here, so the values must be secured before the slots
  // are overwritten. Slots 0 and 2 still hold what the last round's caller wrote.
  EXPECT_TRUE(Script_Perform(0, &inst, &inst, 3, &result, g_Arguments));
  EXPECT_EQ(g_seen[0], "caller");
  EXPECT_EQ(g_seen[2], "7");
  EXPECT_STREQ(g_Arguments[0].str, "caller");
  Code_Shutdown();
  EXPECT_EQ(g_Arguments[0].str, nullptr);
  g_ArgumentCount = 0;
  Function_Free();
}

// An argument frame sets aside only the caller's written slots: whatever the caller wrote (also
// directly, without raising the mark) and whatever the call writes (also directly) must come
// out exactly as the caller had it, the call's own strings released.
TEST_F(ScriptTest, ArgumentFrameRestoresTheCallersSlotsWhateverTheCallWrites) {
  struct Case {
    std::vector<int> callerSlots;  // written by the caller, directly
    int argc;
    int calleeSlot;  // written directly inside the call (-1: none)
  };
  // The cases cover a callee writing beyond its arguments (2 and 9), below the caller's highest
  // slot without any arguments (0 and 2), and a call that fills all sixteen slots.
  const Case cases[] = {
      {{}, 0, -1}, {{}, 2, 9}, {{0, 1}, 1, -1}, {{0, 1}, 3, 15}, {{4}, 0, 2}, {{0, 7, 15}, 16, 3},
  };
  auto clearSlots = [] {
    for (RValue& a : g_Arguments) {
      RValue_Free(&a);
      a = RValue{};
    }
    g_ArgumentMark = 0;
    g_ArgumentCount = 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "argc " << c.argc << " callee slot " << c.calleeSlot);
    clearSlots();
    // Even slots get an owned text and odd ones slot + 1, so slot 7 holds 8. The mark stays 0,
    // which leaves the frame to find these slots itself.
    for (int slot : c.callerSlots) g_Arguments[slot] = slot % 2 == 0 ? String("mine") : Real(slot + 1);
    g_ArgumentCount = 4;
    std::vector<RValue> args;
    for (int i = 0; i < c.argc; ++i) args.push_back(i == 1 ? String("arg") : Real(10 + i));
    {
      // The constructor installs the arguments and the destructor restores the caller's, so the
      // inner braces decide when the checks below may run.
      ArgumentFrame frame(c.argc, args.data());
      EXPECT_EQ(g_ArgumentCount, c.argc);
      for (int i = 0; i < SCRIPT_ARGUMENT_COUNT; ++i) {
        if (i == 1 && i < c.argc) {
          ASSERT_EQ(g_Arguments[i].kind, static_cast<uint32_t>(VALUE_STRING));
          EXPECT_STREQ(g_Arguments[i].str, "arg");
          EXPECT_NE(g_Arguments[i].str, args[1].str);  // a copy of its own
        } else {
          EXPECT_EQ(g_Arguments[i].kind, static_cast<uint32_t>(VALUE_REAL)) << i;
          EXPECT_EQ(g_Arguments[i].val, i < c.argc ? 10 + i : 0) << i;
        }
      }
      if (c.calleeSlot >= 0) {
        RValue_Free(&g_Arguments[c.calleeSlot]);
        // The test never releases this text; that is left to the frame.
        g_Arguments[c.calleeSlot] = String("callee");
      }
    }
    EXPECT_EQ(g_ArgumentCount, 4);
    int mark = 0;
    for (int i = 0; i < SCRIPT_ARGUMENT_COUNT; ++i) {
      bool written = false;
      for (int slot : c.callerSlots) written = written || slot == i;
      // The mark is the highest written slot plus one: 5 for {4}, 16 for {0, 7, 15}, and 0 when
      // nothing was written.
      if (written) mark = i + 1;
      if (written && i % 2 == 0) {
        ASSERT_EQ(g_Arguments[i].kind, static_cast<uint32_t>(VALUE_STRING)) << i;
        EXPECT_STREQ(g_Arguments[i].str, "mine");
      } else {
        EXPECT_EQ(g_Arguments[i].kind, static_cast<uint32_t>(VALUE_REAL)) << i;
        EXPECT_EQ(g_Arguments[i].val, written ? i + 1 : 0) << i;
      }
    }
    EXPECT_EQ(g_ArgumentMark, mark);
    for (RValue& a : args) RValue_Free(&a);
  }
  clearSlots();
}

TEST_F(ScriptTest, FailingScriptWrapsItsError) {
  g_fUseVM = false;
  Script_Add("hurt", "x = 1", -1);
  ASSERT_TRUE(Script_Compile());
  RValue result = Real(0);
  // No instance: the tree interpreter refuses to run it.
  EXPECT_FALSE(Script_Perform(0, nullptr, nullptr, 0, &result, nullptr));
  // A failed run replaces the result with an owned text, which is released below. An index without
  // a script, as with 4 further down, leaves the result alone.
  ASSERT_EQ(result.kind, static_cast<uint32_t>(VALUE_STRING));
  EXPECT_STREQ(result.str, "ERROR");
  EXPECT_STREQ(Code_Error_LastText(),
               "In script hurt:\nError in code at line 1:\n   x = 1\n\nat position 1: Internal "
               "Error: Executing code for nil instance.");
  RValue_Free(&result);

  RValue untouched = Real(5);
  EXPECT_FALSE(Script_Perform(4, nullptr, nullptr, 0, &untouched, nullptr));
  EXPECT_EQ(untouched.val, 5.0);
}

TEST_F(ScriptTest, MutatedChunksNeverCrash) {
  ScptImage base = MakeScpt({{"first", "return 1"}, {nullptr, nullptr}, {"third", "x = 3"}});
  // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
  uint32_t seed = 777;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are dropped.
    return seed >> 8;
  };
  for (int round = 0; round < 2000; ++round) {
    ScptImage img = base;
    int flips = 1 + static_cast<int>(next() % 4);
    for (int f = 0; f < flips; ++f)
      img.bytes[8 + next() % (img.bytes.size() - 8)] = static_cast<uint8_t>(next());
    if (round % 4 == 0) {
      // A shorter image (the chunk window shrinks with it).
      uint32_t size = 8 + next() % (static_cast<uint32_t>(img.bytes.size()) - 8);
      img.bytes.resize(size);
      // The size is at least 8, so payloadEnd cannot fall below payloadBegin and the length in
      // Chunk() cannot wrap.
      if (img.payloadEnd > size) img.payloadEnd = size;
    }
    GameFile_ClearError();
    // Either outcome is fine, since a changed byte may be harmless; a refusal must only leave an
    // error text.
    bool ok = Script_Load(img.Chunk());
    if (ok) {
      for (int i = 0; i < Script_Count(); ++i) Script_Name(i);
    } else {
      EXPECT_TRUE(GameFile_HasError());
    }
    // Clears the table while img still exists, because loaded names point into its bytes.
    Script_Clear();
  }
}
