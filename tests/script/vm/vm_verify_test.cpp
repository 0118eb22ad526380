// The bytecode check: everything the player's own compiler generates passes; malformed code
// (types that disagree, branches out of the code, stacks that differ where paths meet) fails.
#include <gtest/gtest.h>

#include <string>

#include "script/code.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_verify.h"
#include "world/script_links.h"
#include "support/free_tables.h"
#include "support/vm_assembler.h"

namespace {

// The tables filled below are freed when the test program ends, so leak checks see real leaks.
const auto* const g_FreeTables = ::testing::AddGlobalTestEnvironment(new FreeScriptTables);

void Nothing(RValue&, ScriptInstance*, ScriptInstance*, int, RValue*) {}

class VMVerify : public ::testing::Test {
 protected:
  // The world's links serve the compiler here; the machine's tests that run after these see the
  // links they had before (no world: a variable write is refused).
  static void SetUpTestSuite() {
    savedVM = g_VMLinks;
    savedVariables = g_VariableLinks;
    World_InstallScriptLinks();
    Variable_BuiltIn_Init();
    Variable_Global_Init();
    Code_Constant_Init();
    int id;
    if (!Function_Find("verify_f", &id)) Function_Add("verify_f", Nothing, -1);
  }
  static void TearDownTestSuite() {
    g_VMLinks = savedVM;
    g_VariableLinks = savedVariables;
  }
  static inline VMLinks savedVM;
  static inline VariableLinks savedVariables;
};

const char* const kPrograms[] = {
    "var a, b; a = 1; b = a + 2.5; if (a < b) a = 3; else { b = 4; }",
    "var i, s; s = 0; for (i = 0; i < 10; i += 1) { if (i == 3) continue; if (i == 8) break; s += i; }",
    "var i; i = 0; while (i < 5) { i += 1; } do { i -= 1; } until (i <= 0);",
    "var n; n = 0; repeat (4) { n += 1; if (n > 2) break; }",
    "var s; s = \"a\"; s += \"b\"; s = s + verify_f(3); s = 3 * \"ab\";",
    "var a; a[3] = 1; a[2, 5] = a[3] * 2; a[0] = a[2, 5] div 2 mod 3;",
    "with (all) { x = 1; if (x > 3) break; } with (other) x += 2; with (self) { exit; }",
    "var v; v = 2; switch (v) { case 1: v = 10; case 2: v = 20; break; default: v = 30; }",
    "var i; for (i = 0; i < 3; i += 1) { switch (i) { case 1: continue; default: i += 0; } }",
    "globalvar gg; gg = 5; global.hh = gg << 2 | 1 ^ 3 & 7; x = -gg; y = !(gg > 1) || true;",
    "verify_f(1, \"two\", 3.5); var r; r = verify_f(verify_f(), 2); return r;",
    "var k; k = 1; with (100001) { k = 2; with (all) { if (k) exit; } } return k;",
};

TEST_F(VMVerify, GeneratedCodePasses) {
  for (const char* text : kPrograms) {
    CCode code(text, 0);
    ASSERT_TRUE(code.Compile("verify")) << text << ": " << Code_Error_LastText();
    ASSERT_NE(code.m_pVM, nullptr) << text;
    std::string error;
    EXPECT_TRUE(VM_VerifyCode(code.m_pVM->m_pBuffer, code.m_pVM->m_size, &error))
        << text << ": " << error;
  }
}

TEST_F(VMVerify, MalformedCodeFails) {
  struct Bad {
    const char* program;
    const char* reason;
  } cases[] = {
      // Four ints read as one variable value: its kind word would be an integer's bytes.
      {"push.i 1\npush.i 2\npush.i 1\npush.i 1\npopz.v", "operand types do not match"},
      {"push.e 1\nadd.i.i", "operand types do not match"},
      {"push.s \"a\"\nconv.i.v", "operand types do not match"},
      {"b +100", "branch outside the code"},
      {"push.b true\nbt -5", "branch outside the code"},
      // One path pushes a value, the other does not, and they meet.
      {"push.b true\nbt skip\npush.e 1\nskip:\npush.e 2\npopz.i", "differs where paths meet"},
      {"popenv +0", "popenv without a with-environment"},
      {".word 0xc0000000\n.word 0", "operand beyond the end"},
      {"call.i 5 17", "too many call arguments"},
      {"push.e 1\npush.e 2\npop.e.i 2 0", "stack rearrangement"},
  };
  for (const Bad& c : cases) {
    VMAssembly a = VM_Assemble(c.program);
    ASSERT_TRUE(a.ok()) << a.error;
    std::string error;
    EXPECT_FALSE(VM_VerifyCode(a.bytes(), a.size(), &error)) << c.program;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.program << " -> " << error;
  }
}

TEST_F(VMVerify, WellFormedHandWrittenCodePasses) {
  const char* good[] = {
      "push.e 3\npush.e 10\npop.e.i 1 0\nsub.i.i\nconv.i.v",
      "push.i 6\npushenv next\nstart:\npush.e 1\npopz.i\nnext:\npopenv start",
      "push.i 6\npushenv next\nstart:\nb end\nnext:\npopenv start\nb clean\nend:\npopenv leave\nclean:",
      "push.e 1\nconv.i.v\npush.e 2\nconv.i.v\ncall.i 100000 2\nret.v",
      "push.i 5\nbreak 0xffff\npopz.i\nexit.i",
  };
  for (const char* program : good) {
    VMAssembly a = VM_Assemble(program);
    ASSERT_TRUE(a.ok()) << a.error;
    std::string error;
    EXPECT_TRUE(VM_VerifyCode(a.bytes(), a.size(), &error)) << program << ": " << error;
  }
}

}  // namespace
