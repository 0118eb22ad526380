// Error reporting: code errors with their position, Error_Show's form and console rules, the
// run-time report's exact text, the form's text layout and the gathering console.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "os/window/main_window.h"
#include "base/console.h"
#include "base/memory_manager.h"
#include "script/code.h"
#include "script/error.h"

namespace {

// Covers the two routes an error can take. Code errors are built from a source text and an offset
// and keep the first report until cleared; shown errors go to the console, the last-error text and
// a form whose answer can end the game. All of this lives in global flags and hooks, so the
// fixture saves the hooks, puts recording fakes in their place and resets the flags around each
// test. The run-time report tests add hooks for the event, the running code and the call stack,
// then compare the whole text.
std::string g_console;
void Capture(const char* text) { g_console += text; }

struct FormCall {
  std::string text;
  bool ignoreAllowed;
};
std::vector<FormCall> g_forms;
bool g_formAnswer = false;  // true = Abort
// Copies the text, so tests can read it after the reporter has returned. The answer comes from
// g_formAnswer, which a test sets before the error is shown.
bool Form(const char* text, bool ignoreAllowed) {
  g_forms.push_back({text, ignoreAllowed});
  return g_formAnswer;
}
int g_endGame = 0;
void EndGame() { ++g_endGame; }

class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the hooks are replaced, since TearDown puts this copy back. The fresh
    // ErrorHooks leaves unset each hook a test does not install itself.
    saved_ = g_ErrorHooks;
    g_ErrorHooks = ErrorHooks{};
    g_ErrorHooks.errorForm = Form;
    g_ErrorHooks.endGame = EndGame;
    // While this flag is set Error_Show drops errors without a trace, so a value left by an
    // earlier test would silence the next one.
    g_ErrorAborting = false;
    g_ShowErrorForm = true;
    g_AbortOnAllErrors = false;
    g_ErrorsCaught = false;
    Error_SetOccurred(false);
    Code_Error_Clear();
    g_console.clear();
    g_forms.clear();
    g_formAnswer = false;
    g_endGame = 0;
    Console_SetCaptureSink(Capture);
  }
  void TearDown() override {
    Console_SetCaptureSink(nullptr);
    g_ErrorHooks = saved_;
    g_ErrorAborting = false;
    g_ShowErrorForm = true;
    g_AbortOnAllErrors = false;
    Code_Error_Clear();
  }
  ErrorHooks saved_;
};

}  // namespace

TEST_F(ErrorTest, CodeErrorPositionsAndLines) {
  struct Case {
    const char* text;
    int kind;
    int position;
    const char* report;
  } cases[] = {
      {"x = ", CODE_PROGRAM, 0, "Error in code at line 1:\n   x = \n\nat position 1: boom"},
      {"a = 1;\r\nb = c d;\r\nz = 2", CODE_PROGRAM, 14,
       "Error in code at line 2:\n   b = c d;\r\n\nat position 7: boom"},
      {"a\nb", CODE_PROGRAM, 99, "Error in code at line 2:\n   b\n\nat position 2: boom"},
      {"a\nb", CODE_PROGRAM, -4, "Error in code at line 1:\n   a\n\nat position 1: boom"},
      {"1 + * 2", CODE_EXPRESSION, 4, "Error in expression: 1 + * 2\n position 5: boom"},
  };
  for (const Case& c : cases) {
    CCode code(c.text, c.kind == CODE_EXPRESSION ? 1 : 0);
    // Only the first code error is kept, so without this each later case would still read the
    // first case's report.
    Code_Error_Clear();
    Code_Report_Error(&code, c.position, "boom");
    EXPECT_TRUE(Code_Error_IsSet());
    EXPECT_STREQ(Code_Error_LastText(), c.report) << c.text;
  }
}

TEST_F(ErrorTest, OnlyTheFirstCodeErrorCounts) {
  CCode code("abc", 0);
  // Offset 1 is printed as position 2; the second report would have read position 3.
  Code_Report_Error(&code, 1, "first");
  Code_Report_Error(&code, 2, "second");
  EXPECT_STREQ(Code_Error_LastText(), "Error in code at line 1:\n   abc\n\nat position 2: first");
}

TEST_F(ErrorTest, ShowWritesConsoleAndLastErrorAndAsksTheForm) {
  Error_Show("it broke", false);
  ASSERT_EQ(g_forms.size(), 1u);
  // Ignore is offered because the second argument was false and g_AbortOnAllErrors is off.
  EXPECT_TRUE(g_forms[0].ignoreAllowed);
  EXPECT_EQ(g_forms[0].text, "\r\n___________________________________________\r\nit broke");
  EXPECT_NE(g_console.find("ERROR!!! :: it broke\n"), std::string::npos);
  EXPECT_STREQ(Error_LastText(), "it broke");
  EXPECT_TRUE(Error_Occurred());
  EXPECT_FALSE(g_ErrorAborting);
  EXPECT_EQ(g_endGame, 0);

  // The user answers Abort: the game ends, and nothing more is shown after that.
  g_formAnswer = true;
  Error_Show("second", false);
  EXPECT_TRUE(g_ErrorAborting);
  EXPECT_EQ(g_endGame, 1);
  g_console.clear();
  // The second argument asks for an error that ends the game, yet once aborting even that reaches
  // neither form, console nor last-error text.
  Error_Show("third", true);
  EXPECT_EQ(g_forms.size(), 2u);
  EXPECT_EQ(g_console, "");
  EXPECT_STREQ(Error_LastText(), "second");
}

TEST_F(ErrorTest, NoErrorsOptionSkipsTheFormOnly) {
  g_ShowErrorForm = false;
  Error_Show("soft", false);
  EXPECT_TRUE(g_forms.empty());
  EXPECT_NE(g_console.find("ERROR!!! :: soft\n"), std::string::npos);
  EXPECT_FALSE(g_ErrorAborting);

  // With the form switched off nobody is asked, so the second argument alone ends the game.
  Error_Show("hard", true);
  EXPECT_TRUE(g_forms.empty());
  EXPECT_TRUE(g_ErrorAborting);
  EXPECT_EQ(g_endGame, 1);
}

TEST_F(ErrorTest, AbortOnEveryErrorHidesIgnoreAndEnds) {
  g_AbortOnAllErrors = true;
  g_formAnswer = false;  // even an Ignore answer could not keep the game going
  // The second argument is false, so the abort can only come from g_AbortOnAllErrors.
  Error_Show("soft", false);
  ASSERT_EQ(g_forms.size(), 1u);
  EXPECT_FALSE(g_forms[0].ignoreAllowed);
  EXPECT_TRUE(g_ErrorAborting);
  EXPECT_EQ(g_endGame, 1);
}

TEST_F(ErrorTest, AFullScreenGameGoesBackToItsWindow) {
  // Without a hook of its own the reporter switches the game window out of full screen, for a
  // code error and for a shown error alike.
  g_ShowErrorForm = false;
  for (int which = 0; which < 2; ++which) {
    GR_Window_Set_FullScreen(true);
    // Without this the final check would also pass for a window that never went full screen.
    ASSERT_TRUE(GR_Window_Get_FullScreen());
    if (which == 0) {
      CCode code("x", 0);
      Code_Report_Error(&code, 0, "bad");
      Code_Error_Clear();
    } else {
      Error_Show("bad", false);
    }
    EXPECT_FALSE(GR_Window_Get_FullScreen()) << which;
  }
}

TEST_F(ErrorTest, CaughtErrorsWriteNoConsoleLine) {
  g_ErrorsCaught = true;
  g_ShowErrorForm = false;
  Error_Show("quiet", false);
  // TearDown does not reset this flag, so the test does it before its checks.
  g_ErrorsCaught = false;
  EXPECT_EQ(g_console.find("ERROR!!!"), std::string::npos);
  EXPECT_STREQ(Error_LastText(), "quiet");
  EXPECT_TRUE(Error_Occurred());
}

TEST_F(ErrorTest, FormTextLayout) {
  struct Case {
    // "\r\n" and "\n\r" each count as one line break and a lone "\r" or "\n" as one too, so "\n\n"
    // gives two.
    const char* in;
    const char* out;
  } cases[] = {
      {"a", "a"},
      {"a\nb", "a\r\nb"},
      {"a\r\nb\n\rc\rd", "a\r\nb\r\nc\r\nd"},
      {"a\n\nb", "a\r\n\r\nb"},
      {"\tx", "       x"},
      {"", ""},
  };
  std::string head = std::string("\r\n") + std::string(43, '_') + "\r\n";
  for (const Case& c : cases) {
    char* text = Error_Dialog_FormatText(c.in);
    EXPECT_EQ(std::string(text), head + c.out) << c.in;
    // The caller owns the formatted text and has to release it through MemoryManager.
    MemoryManager::Free(text);
  }
}

TEST(ErrStreamConsoleTest, GathersAndGrowsPastEveryLimit) {
  TErrStreamConsole console;
  EXPECT_EQ(console.m_capacity, 102400u);
  EXPECT_STREQ(console.Text(), "");
  console.Output("%s-%d", "a", 1);
  console.Output("|");
  EXPECT_STREQ(console.Text(), "a-1|");
  // A piece longer than the 16384-byte scratch text arrives whole, and the text grows.
  std::string big(120000, 'x');
  console.Output("%s", big.c_str());
  EXPECT_EQ(std::string(console.Text()), "a-1|" + big);
  // The text is 4 + 120000 characters long, and the terminator needs one more byte.
  EXPECT_GT(console.m_capacity, 120004u);
}

namespace {

// The action index here is 0, which alone would print as action number 1. The report expects 12,
// the number that ends the frame name given by OneFrame.
void EventInObject(ErrorEventInfo* info) {
  info->marker = 3;
  info->actionIndex = 0;
  info->objectName = "obj_player";
  info->eventName = "Step Event";
}

// Line texts come out of one scratch buffer, as the machine's line lookup gives them: each
// lookup overwrites the text of the one before.
char g_lineScratch[64];
// A reporter that held on to the failing line's pointer while looking up the caller would print
// "hurt(5);" in both places, so the report test also checks that each text is used or copied in
// time.
const char* LineText(const char* text) {
  snprintf(g_lineScratch, sizeof g_lineScratch, "%s", text);
  return g_lineScratch;
}

// Returning true says that code is running. Without this hook the report ends after its second row
// of hashes, with no "at" line and no stack part, as the test of the headers shows.
bool CurrentCode(ErrorCodeFrame* frame) {
  frame->name = "Script.hurt";
  frame->line = 3;
  frame->lineText = LineText("hp = hp / zero;");
  frame->lineName = nullptr;
  frame->hasLineInfo = true;
  return true;
}

int DepthOne() { return 1; }
bool OneFrame(int index, ErrorCodeFrame* frame) {
  // Matches DepthOne: a depth of 1 leaves index 0 as the one valid frame.
  if (index != 0) return false;
  frame->name = "qxl_Object_obj_player_Step_0_12";
  frame->line = 7;
  frame->lineText = LineText("hurt(5);");
  frame->hasCode = true;
  return true;
}

// Only list 1 has a variable, so the console is expected to carry a single heading, "Self
// Variables".
int VariableCount(int list) { return list == 1 ? 1 : 0; }
void PrintVariables(int list, tagIConsole* console) { console->Output("hp = 3\n"); }

}  // namespace

TEST_F(ErrorTest, RuntimeReportOfAFailingScriptCall) {
  g_ShowErrorForm = false;
  g_ErrorHooks.currentEvent = EventInObject;
  g_ErrorHooks.currentCode = CurrentCode;
  g_ErrorHooks.callDepth = DepthOne;
  g_ErrorHooks.callFrame = OneFrame;
  g_ErrorHooks.variableCount = VariableCount;
  g_ErrorHooks.printVariables = PrintVariables;

  Error_Show_Runtime("Division by zero", false);

  std::string hashes(92, '#');
  std::string dashes(92, '-');
  std::string report = hashes + "\n" +
                       "ERROR in\naction number 12\nof Step Event\nfor object obj_player:\n\n\n"
                       "Division by zero\n"
                       " at Script.hurt (line 3) - hp = hp / zero;\n" +
                       hashes + "\n" + dashes + "\n" +
                       "stack frame is\nScript.hurt (line 3)\n"
                       "called from - qxl_Object_obj_player_Step_0_12 (line 7) - hurt(5);\n";
  EXPECT_STREQ(Error_LastText(), report.c_str());
  // The variables go to the console only; the last-error text stops after the stack lines.
  EXPECT_EQ(g_console, "ERROR!!! :: " + report + "\n" + dashes + "\nSelf Variables : \nhp = 3\n");
  EXPECT_FALSE(g_ErrorAborting);
}

TEST_F(ErrorTest, RuntimeReportHeadersWithoutRunningCode) {
  g_ShowErrorForm = false;
  std::string hashes(92, '#');

  // Nothing known about the event: the names read "<undefined>".
  Error_Show_Runtime(nullptr, true);
  EXPECT_EQ(std::string(Error_LastText()),
            hashes + "\nFATAL ERROR in\naction number 1\nof <undefined>\nfor object <undefined>:\n\n\n\n" +
                hashes + "\n");
  // The call above was fatal and set the flag; left on, it would swallow the two reports that
  // follow.
  g_ErrorAborting = false;

  g_ErrorHooks.currentEvent = [](ErrorEventInfo* info) {
    info->marker = 100000;
    info->actionIndex = 1;
    info->timeStep = 30;
    info->timeLineName = "tl_intro";
  };
  Error_Show_Runtime("bad", false);
  EXPECT_EQ(std::string(Error_LastText()),
            hashes + "\nERROR in\naction number 2\nat time step30\nof time line tl_intro:\n\n\nbad\n" +
                hashes + "\n");

  g_ErrorHooks.currentEvent = [](ErrorEventInfo* info) {
    info->marker = -1;
    info->shaderName = "sh_blur";
    info->fragmentStage = true;
  };
  // The second argument is false, but a shader error is headed "FATAL ERROR" all the same.
  Error_Show_Runtime("syntax", false);
  EXPECT_EQ(std::string(Error_LastText()),
            hashes + "\nFATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_blur\n\n\nsyntax\n\n" +
                hashes + "\n");
}
