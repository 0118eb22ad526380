// Code objects: both constructors, compiling, and the execution entry points on the virtual
// machine and on the tree interpreter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "script/code.h"
#include "script/error.h"
#include "script/vm/vm_links.h"
#include "world/instance.h"
#include "support/test_values.h"
#include "support/vm_assembler.h"
#include "quiet_errors_fixture.h"

namespace {

using testvalues::Real;

// The error text and the code table are global, so each test starts with both empty. The table is
// emptied again afterwards so that no entry set by one test is seen by the next.
class CodeTest : public QuietErrorsTest {
 protected:
  void SetUp() override {
    QuietErrorsTest::SetUp();
    Code_Error_Clear();
    CodeTable_Clear();
  }
  void TearDown() override {
    QuietErrorsTest::TearDown();
    CodeTable_Clear();
  }
};

}  // namespace

TEST_F(CodeTest, ConstructorFromText) {
  // The second argument picks the kind: 0 makes a program, 1 an expression. Construction only
  // stores the text; the bytecode and the compiled state come from Compile.
  CCode program("x = 1", 0);
  EXPECT_EQ(program.m_kind, CODE_PROGRAM);
  EXPECT_FALSE(program.IsCompiled());
  EXPECT_EQ(program.GetIndex(), -1);
  EXPECT_EQ(program.m_fromText, 1);
  EXPECT_EQ(program.m_pVM, nullptr);
  CCode expression("1", 1);
  EXPECT_EQ(expression.m_kind, CODE_EXPRESSION);
}

TEST_F(CodeTest, ConstantExpressionFoldsAndRunsOnBothEngines) {
  for (bool vm : {true, false}) {
    g_fUseVM = vm;
    CCode code("2 + 3", 1);
    ASSERT_TRUE(code.Compile("sum")) << Code_Error_LastText();
    // The sum is folded while compiling, so the object holds the value 5 and has no bytecode even
    // with the virtual machine on. That is also why it can run without an instance, which the tree
    // interpreter refuses for ordinary code.
    EXPECT_EQ(code.m_kind, CODE_CONSTANT);
    EXPECT_EQ(code.GetConstant()->val, 5.0);
    EXPECT_EQ(code.m_pVM, nullptr);
    RValue result = Real(0);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result));
    EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(result.val, 5.0) << (vm ? "vm" : "tree");
  }
}

TEST_F(CodeTest, RecompilingReportsAndKeepsTheCode) {
  CCode code("1", 1);
  ASSERT_TRUE(code.Compile("once"));
  // Clearing here makes sure that the text checked below comes from the second Compile.
  Code_Error_Clear();
  EXPECT_FALSE(code.Compile("twice"));
  EXPECT_STREQ(Code_Error_LastText(),
               "Error in expression: 1\n position 1: Internal Error: Recompiling compiled code.");
  EXPECT_STREQ(code.GetName(), "once");
}

TEST_F(CodeTest, NameWhiteSpaceBecomesUnderscore) {
  CCode code("x = 1", 0);
  ASSERT_TRUE(code.Compile("my script\tname")) << Code_Error_LastText();
  EXPECT_STREQ(code.GetName(), "my_script_name");
}

TEST_F(CodeTest, VirtualMachineSwitchDecidesBytecode) {
  g_fUseVM = false;
  CCode tree("x = 1", 0);
  ASSERT_TRUE(tree.Compile("tree")) << Code_Error_LastText();
  EXPECT_EQ(tree.m_pVM, nullptr);
  EXPECT_EQ(tree.GetDebugText(), nullptr);

  // The switch takes effect when Compile runs, so it has to be set before that call. Only code
  // compiled with it on gets bytecode and a debug text.
  g_fUseVM = true;
  // The source is kept in a variable so that its address can be compared with that of the debug
  // text.
  const char* text = "x = 1";
  CCode vm(text, 0);
  ASSERT_TRUE(vm.Compile("vm")) << Code_Error_LastText();
  ASSERT_NE(vm.m_pVM, nullptr);
  EXPECT_GT(vm.m_pVM->m_size, 0);
  ASSERT_NE(vm.GetDebugText(), nullptr);
  EXPECT_NE(vm.GetDebugText(), text);  // a copy of its own
  EXPECT_STREQ(vm.GetDebugText(), text);
}

TEST_F(CodeTest, ConstructorFromTheCodeTable) {
  // These bytes are never run in this test; only their address and size are compared.
  static const uint8_t words[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  static const uint8_t lines[8] = {0, 0, 0, 0, 1, 0, 0, 0};
  // The second entry has a name and nothing else, which covers the fallbacks: an empty text in
  // place of null, and no bytecode object.
  CodeTableEntry entries[2] = {
      {"code_script_a", words, 8, "return 1", lines, 8},
      {"code_script_b", nullptr, 0, nullptr, nullptr, 0},
  };
  CodeTable_Set(entries, 2);
  EXPECT_TRUE(CodeTable_Present());
  // The list is shared by all code objects, so the test counts relative to what was already there.
  // The inner block destroys both objects, and the count must then return to this value.
  int listed = Code_List_Count();
  {
    CCode a(0, 0);
    EXPECT_TRUE(a.IsCompiled());
    EXPECT_EQ(a.m_fromText, 0);
    EXPECT_STREQ(a.GetName(), "code_script_a");
    EXPECT_STREQ(a.GetText(), "return 1");
    EXPECT_EQ(a.GetDebugText(), a.GetText());
    ASSERT_NE(a.m_pVM, nullptr);
    EXPECT_EQ(a.m_pVM->m_pBuffer, words);  // borrowed from the game data, not copied
    EXPECT_EQ(a.m_pVM->m_size, 8);
    ASSERT_NE(a.GetLineInfo(), nullptr);
    EXPECT_EQ(a.GetLineInfo()->m_size, 8);

    CCode b(1, 1);
    EXPECT_EQ(b.m_kind, CODE_EXPRESSION);
    EXPECT_STREQ(b.GetText(), "");
    EXPECT_EQ(b.m_pVM, nullptr);

    EXPECT_EQ(Code_List_Count(), listed + 2);
    // New objects go to the front of the list, so the one made last comes first and links to the
    // one before it.
    EXPECT_EQ(Code_List_First(), &b);
    EXPECT_EQ(b.m_pNext, &a);
  }
  EXPECT_EQ(Code_List_Count(), listed);
}

// Bytecode from the game data file is checked before its first run: code that would read a
// value as another type than it was pushed as, or branch out of the code, is refused with one
// fatal report, whichever way it is run, and never runs.
TEST_F(CodeTest, PrecompiledCodeIsCheckedBeforeItsFirstRun) {
  // Static, because the hook below is a lambda without captures and could not reach an ordinary
  // local variable.
  static std::vector<std::string> reports;
  reports.clear();
  // The hooks are global, so they are saved here and put back at the end of the test.
  VMLinks saved = g_VMLinks;
  g_VMLinks.fatalError = [](const char* text) { reports.emplace_back(text); };
  struct Case {
    const char* program;
    const char* report;  // null: runs
  };
  // In the second program push.d takes 12 bytes, a word and an 8-byte double, so ret.v stands at
  // offset 12 and finds a double where it needs a variable value. In the third the code is a
  // single 4-byte instruction, so 40 lies outside it.
  const Case cases[] = {
      {"push.d 1.5\nconv.d.v\nret.v", nullptr},
      {"push.d 1.5\nret.v", "Bytecode of checked_code refused: operand types do not match the value "
                            "stack at offset 12"},
      {"b 40", "Bytecode of checked_code refused: branch outside the code at offset 0"},
  };
  for (const Case& c : cases) {
    VMAssembly a = VM_Assemble(c.program);
    ASSERT_TRUE(a.ok()) << a.error;
    CodeTableEntry entry{"checked_code", a.bytes(), a.size(), nullptr, nullptr, 0};
    CodeTable_Set(&entry, 1);
    reports.clear();
    CCode code(0, 0);
    // The second run shows that the verdict is remembered, since the refusal is still reported
    // once. Refused code makes Code_Execute return true all the same and leaves the result at 42.
    for (int run = 0; run < 2; ++run) {
      RValue result = Real(42);
      EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result));
      EXPECT_EQ(result.val, c.report == nullptr ? 1.5 : 42.0) << c.program;
    }
    if (c.report == nullptr) {
      EXPECT_TRUE(reports.empty()) << c.program;
      EXPECT_EQ(code.RunnableBytecode(), code.m_pVM);
    } else {
      EXPECT_EQ(reports, std::vector<std::string>{c.report}) << c.program;  // once
      EXPECT_EQ(code.RunnableBytecode(), nullptr);
    }
    // The entry and the assembled bytes are locals of this pass, so the table is emptied while
    // they still exist.
    CodeTable_Clear();
  }
  // Code the player compiles itself is sound by construction: it is never checked.
  CCode compiled("x = 1", 0);
  ASSERT_TRUE(compiled.Compile("compiled"));
  ASSERT_NE(compiled.m_pVM, nullptr);
  EXPECT_EQ(compiled.m_pVM->m_checked, 1);
  g_VMLinks = saved;
}

TEST_F(CodeTest, CodeBeyondTheTableRunsNothing) {
  // SetUp left the table empty, so index 7 has no entry. The object is still usable: its texts are
  // empty, and running it succeeds without touching the result.
  CCode code(7, 0);
  EXPECT_EQ(code.m_pVM, nullptr);
  EXPECT_STREQ(code.GetText(), "");
  EXPECT_STREQ(code.GetName(), "");
  RValue result = Real(42);
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result));
  EXPECT_EQ(result.val, 42.0);
}

TEST_F(CodeTest, TreeInterpreterRefusesWhatItCannotRun) {
  g_fUseVM = false;
  // Each row breaks one condition and meets the other, so the report can only come from the one it
  // names: uncompiled code with an instance, then compiled code without one.
  struct Case {
    bool compile;
    bool withInstance;
    const char* report;
  } cases[] = {
      {false, true, "Error in code at line 1:\n   x = 1\n\nat position 1: Internal Error: "
                    "Executing non-compiled code->"},
      {true, false, "Error in code at line 1:\n   x = 1\n\nat position 1: Internal Error: "
                    "Executing code for nil instance."},
  };
  CInstance inst(0, 0, 100001, -1, false);
  for (const Case& c : cases) {
    CCode code("x = 1", 0);
    if (c.compile) {
      ASSERT_TRUE(code.Compile("c")) << Code_Error_LastText();
    }
    RValue result = Real(3);
    CInstance* self = c.withInstance ? &inst : nullptr;
    EXPECT_FALSE(Code_Execute(self, self, &code, &result));
    EXPECT_STREQ(Code_Error_LastText(), c.report);

    // The error-string variant turns the result into "ERROR".
    RValue r2 = Real(3);
    // This variant still returns false, but it replaces the 3 in the result with a string that the
    // caller has to free.
    EXPECT_FALSE(Code_Execute_ErrorString(self, self, &code, &r2));
    ASSERT_EQ(r2.kind, static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(r2.str, "ERROR");
    RValue_Free(&r2);
  }
}

TEST_F(CodeTest, ShowErrorVariantReportsANonFatalRuntimeError) {
  g_fUseVM = false;
  CCode code("x = 1", 0);
  ASSERT_TRUE(code.Compile("c"));
  RValue result = Real(0);
  EXPECT_FALSE(Code_Execute_ShowError(nullptr, nullptr, &code, &result));
  // The missing instance is used as the runtime error here. The message must carry the action
  // heading and the cause but not the word FATAL, and the abort flag must stay clear.
  std::string last = Error_LastText();
  EXPECT_NE(last.find("ERROR in\naction number"), std::string::npos) << last;
  EXPECT_NE(last.find("Executing code for nil instance."), std::string::npos) << last;
  EXPECT_EQ(last.find("FATAL"), std::string::npos);
  EXPECT_FALSE(g_ErrorAborting);
}

// A string without its closing quote is no error: it runs to the end of the text, followed by
// two blanks.
TEST_F(CodeTest, AnUnclosedStringTakesTheRestOfTheText) {
  // The missing quote lets the string swallow everything that follows, line breaks and semicolons
  // included. In the last row 'it' is closed as usual and only 's runs on, so "it" + "s  " gives
  // "its  ". A lone quote yields just the two blanks.
  struct Case {
    const char* source;
    int expression;
    const char* text;
  } cases[] = {
      {"'abc", 1, "abc  "},
      {"\"two\nlines; x = 1", 1, "two\nlines; x = 1  "},
      {"'", 1, "  "},
      {"return 'it' + 's", 0, "its  "},
  };
  for (bool vm : {true, false}) {
    g_fUseVM = vm;
    for (const Case& c : cases) {
      CCode code(c.source, c.expression);
      ASSERT_TRUE(code.Compile("open")) << c.source << ": " << Code_Error_LastText();
      // The tree interpreter does not run a program without an instance, so one is supplied for
      // both engines.
      CInstance inst(0, 0, 100002, -1, false);
      RValue result = Real(0);
      ASSERT_TRUE(Code_Execute(&inst, &inst, &code, &result)) << c.source << ": " << Code_Error_LastText();
      ASSERT_EQ(result.kind & KIND_MASK, static_cast<uint32_t>(VALUE_STRING)) << c.source;
      EXPECT_STREQ(result.str, c.text) << c.source << (vm ? " vm" : " tree");
      RValue_Free(&result);
    }
  }
}

TEST_F(CodeTest, ProgramRunsOnTheTreeInterpreter) {
  g_fUseVM = false;
  CCode code("return 6 * 7", 0);
  ASSERT_TRUE(code.Compile("c")) << Code_Error_LastText();
  CInstance inst(0, 0, 100002, -1, false);
  RValue result = Real(0);
  EXPECT_TRUE(Code_Execute(&inst, &inst, &code, &result)) << Code_Error_LastText();
  EXPECT_EQ(result.val, 42.0);
}

TEST_F(CodeTest, ActionRelativeFlag) {
  Code_SetActionRelative(1);
  EXPECT_TRUE(Code_GetActionRelative());
  // Only the value 1 counts as relative; 2 reads back as false just like 0. The last call leaves
  // the global flag off for later tests.
  Code_SetActionRelative(2);
  EXPECT_FALSE(Code_GetActionRelative());
  Code_SetActionRelative(0);
  EXPECT_FALSE(Code_GetActionRelative());
}
