// The remote debugger: replies as exact bytes, bounded request reading, watches, arrays,
// breakpoints only at instructions of live code, stepping through the pause loop, and each
// reply of one read sent alone.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "net/debugger.h"
#include "net/net_internal.h"
#include "net_test_util.h"
#include "script/code.h"
#include "script/vm/instruction.h"
#include "script/vm/vm_debug.h"
#include "script/vm/vm_state.h"
#include "script/vm/vm_debug_ids.h"
#include "script/vm/vm_debug_state.h"
#include "support/vm_test_host.h"

namespace {

using namespace nettest;

bool g_Paused = false;

std::string Request(uint32_t command, const std::string& rest = "") {
  std::string s = Word(0xBE11C0DE) + Word(44) + Word(command) + rest;
  if (s.size() < 44) s.append(44 - s.size(), '\0');
  return s;
}
// A request of commands 7, 9 and 11: its length at 12, the count at 16, the entries.
std::string Counted(uint32_t command, uint32_t n, const std::string& entries) {
  std::string body = Word(n) + entries;
  return Word(0xBE11C0DE) + Word(44) + Word(command) + Word(static_cast<uint32_t>(16 + body.size())) + body;
}
std::string Str(const std::string& text) { return Word(static_cast<uint32_t>(text.size() + 1)) + text + std::string(1, '\0'); }

std::string Reply(const std::string& request) {
  Buffer_Standard out(64, BUFFER_GROW, 1);
  if (!Debug_WriteReply(&out, reinterpret_cast<const uint8_t*>(request.data()), request.size())) return "<none>";
  return std::string(reinterpret_cast<const char*>(out.m_pData), static_cast<size_t>(out.m_Cursor));
}

class TestInstance : public ScriptInstance {
 public:
  explicit TestInstance(int32_t id) { i_id = id; }
};

class Debugger : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    g_Paused = false;
    DebuggerHooks h;
    h.isPaused = [] { return g_Paused; };
    h.setPaused = [](bool p) { g_Paused = p; };
    h.findInstance = [](int32_t id) -> ScriptInstance* {
      static TestInstance known(100001);
      return id == 100001 ? &known : nullptr;
    };
    Debug_SetHooks(h);
    Debug_RelayClear();
  }
  void TearDown() override {
    Debug_SetHooks(DebuggerHooks{});
    DebugId_ForgetArrays();
    VM_ClearAllBreakpoints();
    NetTest::TearDown();
  }
};

TEST_F(Debugger, StatusAndStateRepliesAreExact) {
  const std::string head = Word(0xBE11C0DE) + Word(44);
  // Nothing relayed: the string is its NUL alone.
  EXPECT_EQ(Reply(Request(1)), head + Word(0) + Word(1) + std::string(1, '\0'));
  Debug_OutputAppend("hi ");
  Debug_OutputAppend("there");
  g_Paused = true;
  EXPECT_EQ(Reply(Request(1)), head + Word(1) + Str("hi there"));
  EXPECT_STREQ(Debug_RelayText(), "");  // fetched once
  g_Paused = false;
  EXPECT_EQ(Reply(Request(10)), head);  // not paused: the header only
  g_Paused = true;
  std::string state = Reply(Request(10));
  ASSERT_GE(state.size(), 12u);
  EXPECT_EQ(WordAt(state, 8), 0xFFFFFFFFu);  // not stopped inside code
  EXPECT_EQ(Reply(Request(3)), "<none>");
  EXPECT_EQ(Reply(Request(99)), "<none>");
}

TEST_F(Debugger, RelayDropsTextThatDoesNotFit) {
  std::string big(kRelaySize - 10, 'a');
  Debug_OutputAppend(big.c_str());
  Debug_OutputAppend("this does not fit");
  Debug_OutputAppend("ok");
  EXPECT_EQ(std::string(Debug_RelayText()), big + "ok");
}

TEST_F(Debugger, GameDescriptionOpensWithTheVersionTag) {
  std::string r = Reply(Request(2));
  ASSERT_GE(r.size(), 24u);
  EXPECT_EQ(r.substr(0, 12), Word(0xBE11C0DE) + Word(44) + Word(2));
  EXPECT_EQ(r.substr(12, 4), "_REV");  // 'VER_' as a u32
  EXPECT_EQ(WordAt(r, 16), 1u);
  EXPECT_EQ(r.substr(20, 4), "EDOC");
}

TEST_F(Debugger, InstanceDumpAndItsCounts) {
  struct Case {
    const char* name;
    std::string request;
    std::vector<uint32_t> firstWordsPerEntry;  // the id, or 0xFFFFFFFF for a missing one
  };
  const Case cases[] = {
      {"found and missing", Counted(7, 2, Word(100001) + Word(42)), {100001, 0xFFFFFFFF}},
      {"a count past the request is cut to it", Counted(7, 1000, Word(42) + Word(43)), {0xFFFFFFFF, 0xFFFFFFFF}},
      {"no entries", Counted(7, 0, ""), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string r = Reply(c.request);
    ASSERT_GE(r.size(), 20u);
    EXPECT_EQ(WordAt(r, 8), 7u);
    EXPECT_EQ(WordAt(r, 12), r.size());  // the total length, patched in
    ASSERT_EQ(WordAt(r, 16), c.firstWordsPerEntry.size());
    size_t at = 20;
    for (uint32_t first : c.firstWordsPerEntry) {
      ASSERT_LE(at + 4, r.size());
      EXPECT_EQ(WordAt(r, at), first);
      // A found instance: its record follows: 22 values, 12 alarms, 26 values of path, physics
      // and time line, all 4 bytes each, then its variable list (a count of 0 here).
      at += first == 0xFFFFFFFFu ? 4 : 4 + (22 + 12 + 26) * 4 + 4;
    }
    EXPECT_EQ(at, r.size());
  }
  // A request shorter than its header is not answered.
  EXPECT_EQ(Reply(Request(7).substr(0, 12)), "<none>");
  // A length word below 20 is refused.
  EXPECT_EQ(Reply(Word(0xBE11C0DE) + Word(44) + Word(11) + Word(8)), "<none>");
}

TEST_F(Debugger, WatchesEvaluateOrSayTheyCannot) {
  std::string r = Reply(Counted(9, 3, Word(7) + Str("1+2") + Word(8) + Str("1+") + Word(9) + Str("\"a\"+\"b\"")));
  const std::string expected = Word(0xBE11C0DE) + Word(44) + Word(9) + Word(static_cast<uint32_t>(r.size())) + Word(3) +
                               Word(7) + Word(0) + std::string("\0\0\0\0\0\0\x08\x40", 8) +  // kind 0, the real 3
                               Word(8) + Word(1) + Str("Unable to evaluate") + Word(9) + Word(1) + Str("ab");
  EXPECT_EQ(r, expected);
  // A string length past the request ends the list; the count says how many were answered.
  std::string cut = Reply(Counted(9, 2, Word(1) + Str("5") + Word(2) + Word(1000) + "xx"));
  EXPECT_EQ(WordAt(cut, 16), 1u);
}

TEST_F(Debugger, ArraysResolveOnlyThroughIdsReported) {
  RValue a = testvalues::Real(0);
  RValue v = testvalues::Real(5);
  ASSERT_TRUE(RValue_SetArrayElementAt(&a, &v, 0, 0));  // row 0: one value
  ASSERT_EQ(RValue_GetKind(&a), static_cast<int>(VALUE_ARRAY));
  Buffer_Standard out(64, BUFFER_GROW, 1);
  Debug_WriteRValue(&out, &a);
  uint32_t id;
  std::memcpy(&id, out.m_pData + 4, 4);
  ASSERT_NE(id, 0u);
  std::string r = Reply(Counted(11, 2, Word(id) + Word(0x12345678)));
  EXPECT_EQ(r.substr(20), Word(id) + Word(1) + Word(1) + Word(0) + std::string("\0\0\0\0\0\0\x14\x40", 8) +
                              Word(0x12345678) + Word(0));
  RValue_Free(&a);
  // Held by the debugger, the array is still there to read after the script let go of it.
  r = Reply(Counted(11, 1, Word(id)));
  EXPECT_EQ(WordAt(r, 24), 1u);
  DebugId_ForgetArrays();
  r = Reply(Counted(11, 1, Word(id)));
  EXPECT_EQ(WordAt(r, 24), 0u);
}

TEST_F(Debugger, BreakpointsOnlyAtInstructionsOfLiveCode) {
  auto* code = new CCode("global.a = 1; global.b = 2.5;", 0);
  ASSERT_TRUE(code->Compile("bp_test"));
  ASSERT_NE(code->m_pVM, nullptr);
  uint32_t base = DebugId_OfCode(code);
  ASSERT_NE(base, 0u);
  const int32_t size = code->m_pVM->m_size;
  // The second instruction's offset.
  uint32_t second = static_cast<uint32_t>(VM_InstructionSize(VM_ReadU32(code->m_pVM->m_pBuffer)));
  struct Case {
    uint32_t address;
    bool ok;
  };
  const Case cases[] = {
      {base, true}, {base + second, true}, {base + 1, false}, {base + 2, false},
      {base + static_cast<uint32_t>(size), false}, {base - 4, false}, {0, false}, {0xDEADBEEF, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Debug_SetBreakpoint(c.address, true), c.ok) << std::hex << c.address;
  EXPECT_NE(VM_BreakpointAddress(0), nullptr);
  EXPECT_NE(VM_BreakpointAddress(1), nullptr);
  // The code goes: so do its breakpoints, and its addresses name nothing any more.
  delete code;
  EXPECT_EQ(VM_BreakpointAddress(0), nullptr);
  EXPECT_EQ(VM_BreakpointAddress(1), nullptr);
  EXPECT_FALSE(Debug_SetBreakpoint(base, true));
}

// Two commands in one read: each reply is written and sent alone.
TEST_F(Debugger, EachReplyOfOneReadIsSentAlone) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  xjSocket* c = xjSocket_New(SOCKET_TCP);
  c->fd = sv[0];
  c->debugger = true;
  c->state = SOCKET_STATE_CONNECTED;
  c->output = new Buffer_Standard(64, BUFFER_GROW, 1);
  NetCommandHandler saved = g_NetDebuggerCommand;
  g_NetDebuggerCommand = Debug_Dispatch;
  xjServer server;
  Debug_OutputAppend("x");
  std::string both = Request(1) + Request(10) + Request(1).substr(0, 20);
  xjServer_ClientData(&server, c, reinterpret_cast<const uint8_t*>(both.data()), static_cast<int>(both.size()));
  const std::string head = Word(0xBE11C0DE) + Word(44);
  EXPECT_EQ(ReadN(sv[1], 18 + 8), head + Word(0) + Str("x") + head);
  // The third command waits for the rest of its bytes.
  std::string rest = Request(1).substr(20);
  xjServer_ClientData(&server, c, reinterpret_cast<const uint8_t*>(rest.data()), static_cast<int>(rest.size()));
  EXPECT_EQ(ReadN(sv[1], 17), head + Word(0) + Str(""));
  g_NetDebuggerCommand = saved;
  xjSocket_Delete(c);
  close(sv[1]);
}

// Stepping through the pause loop: the "debugger" acts from inside the loop's message pump.
class DebuggerStepping : public VMTestHost {
 protected:
  void SetUp() override {
    VMTestHost::SetUp();
    VM_Init();
    g_Paused = false;
    DebuggerHooks h;
    h.isPaused = [] { return g_Paused; };
    h.setPaused = [](bool p) { g_Paused = p; };
    h.pumpMessages = [] { Act(); };
    Debug_SetHooks(h);
    g_VMLinks.debuggerConnected = [] { return true; };
    g_VMLinks.debugPauseLoop = [] { Debug_PauseLoop(); };
    Actions().clear();
    Stops().clear();
  }
  void TearDown() override {
    Debug_SetHooks(DebuggerHooks{});
    VM_ClearAllBreakpoints();
    g_VMSingleStep = false;
    g_VMBreakPending = false;
    VMTestHost::TearDown();
  }
  static std::vector<void (*)()>& Actions() {
    static std::vector<void (*)()> a;
    return a;
  }
  static std::vector<int32_t>& Stops() {
    static std::vector<int32_t> s;
    return s;
  }
  // Each pass of the loop: note where the machine stopped, then do the next action.
  static void Act() {
    int32_t pc = -1;
    VM_CurrentPosition(nullptr, nullptr, nullptr, &pc);
    Stops().push_back(pc);
    if (Actions().empty()) {
      Debug_SetPaused(false);
      return;
    }
    void (*next)() = Actions().front();
    Actions().erase(Actions().begin());
    next();
  }
  RValue RunWords(std::vector<uint32_t>& words, const int32_t* lines, int lineCount) {
    RValue r{};
    VMCodeRef code;
    code.words = reinterpret_cast<const uint8_t*>(words.data());
    code.size = static_cast<int32_t>(words.size() * 4);
    code.lines = lines;
    code.lineCount = lineCount;
    code.source = &words;
    VM_ExecCode(code, nullptr, nullptr, &r);
    return r;
  }
};

TEST_F(DebuggerStepping, StepOneInstructionThenOneLine) {
  // Line 1: offsets 0-7, line 2: from 8 (a 12-byte push), line 3: from 20.
  VMAssembly a = VM_Assemble("push.e 1\npush.e 2\npush.d 4\npop.e.d 0 0\nconv.d.v\nadd.v.i\nadd.v.i");
  std::vector<uint32_t> words = a.words;
  const int32_t lines[] = {0, 1, 8, 2, 20, 3};
  struct Case {
    const char* name;
    std::vector<void (*)()> actions;
    std::vector<int32_t> stops;
  };
  const Case cases[] = {
      // Command 5: stops again after exactly one instruction, then runs on.
      {"instruction", {[] { Debug_Step(false); }, [] { Debug_SetPaused(false); }}, {0, 4}},
      // Command 6: runs to the first instruction of the next line.
      {"line", {[] { Debug_Step(true); }, [] { Debug_SetPaused(false); }}, {0, 8}},
      // Command 4 right away: one stop.
      {"resume", {[] { Debug_SetPaused(false); }}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Actions() = c.actions;
    Stops().clear();
    ASSERT_EQ(VM_AddBreakpoint(&words[0]), 0);
    VM_InsertBreakpoints();
    RValue r = RunWords(words, lines, 3);
    VM_ClearAllBreakpoints();
    EXPECT_EQ(Stops(), c.stops);
    EXPECT_EQ(RealOf(r), 7);
    EXPECT_FALSE(g_Paused);
  }
}

}  // namespace
