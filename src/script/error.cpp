// Code errors and the presentation of error texts (Error_Show), the error form's text layout
// and the console that gathers one run-time report. The run-time report itself is built in
// error_runtime.cpp.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "os/dialog/dialog.h"
#include "os/window/main_window.h"
#include "base/console.h"
#include "base/memory_manager.h"
#include "script/code.h"
#include "script/error.h"
#include "script/text_copy.h"
#include "script/vm/vm.h"

bool g_ErrorAborting = false;
bool g_ShowErrorForm = true;
bool g_AbortOnAllErrors = false;
bool g_ErrorsCaught = false;
ErrorHooks g_ErrorHooks;

namespace {

bool g_CodeErrorFlag = false;
char* g_CodeErrorText = nullptr;
char* g_LastErrorText = nullptr;
bool g_ErrorOccurred = false;

// The error whose form is open: what is left to do when the form goes away unanswered.
struct OpenForm {
  bool open = false;
  const char* text = nullptr;
  void (*after)() = nullptr;
};
OpenForm g_OpenForm;

void Replace(char** slot, const char* text) {
  char* copy = Text_Copy(text);  // before the free: text may be the old block itself
  QX_FREE(*slot);
  *slot = copy;
}

// An error is shown over the desktop: a full-screen game goes back to its window first.
void LeaveFullScreen() {
  if (g_ErrorHooks.leaveFullScreen != nullptr) {
    g_ErrorHooks.leaveFullScreen();
  } else if (GR_Window_Get_FullScreen()) {
    GR_Window_Set_FullScreen(false);
  }
}

}  // namespace

void Code_Error_Clear() { g_CodeErrorFlag = false; }
bool Code_Error_IsSet() { return g_CodeErrorFlag; }
void Code_Error_Set() { g_CodeErrorFlag = true; }
const char* Code_Error_LastText() { return g_CodeErrorText != nullptr ? g_CodeErrorText : ""; }
void Code_Error_SetLastText(const char* text) { Replace(&g_CodeErrorText, text); }

const char* Error_LastText() { return g_LastErrorText != nullptr ? g_LastErrorText : ""; }
void Error_SetLastText(const char* text) { Replace(&g_LastErrorText, text); }
bool Error_Occurred() { return g_ErrorOccurred; }
void Error_SetOccurred(bool value) { g_ErrorOccurred = value; }

void Code_Report_Error(CCode* code, int position, const char* message) {
  LeaveFullScreen();
  if (g_CodeErrorFlag) return;  // only the first error of a run or compile counts
  g_CodeErrorFlag = true;
  QX_FREE(g_CodeErrorText);
  g_CodeErrorText = nullptr;

  const char* text = code != nullptr && code->GetText() != nullptr ? code->GetText() : "";
  if (message == nullptr) message = "";
  int length = static_cast<int>(strlen(text));
  if (position < 0) position = 0;
  if (position > length) position = length;

  int line = 1;
  int column = 0;
  int lineStart = 0;
  for (int i = 0; i < position; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
      lineStart = i + 1;
    } else if (text[i] != '\r') {
      ++column;
    }
  }

  std::string report;
  char head[160];
  bool program = code == nullptr || code->m_kind == CODE_PROGRAM;
  if (program) {
    int lineEnd = lineStart;
    while (lineEnd < length && text[lineEnd] != '\n') ++lineEnd;
    snprintf(head, sizeof head, "Error in code at line %d:\n   ", line);
    report = head;
    report.append(text + lineStart, static_cast<size_t>(lineEnd - lineStart));
    snprintf(head, sizeof head, "\n\nat position %d: ", column + 1);
  } else {
    report = "Error in expression: ";
    report += text;
    snprintf(head, sizeof head, "\n position %d: ", column + 1);
  }
  report += head;
  report += message;
  g_CodeErrorText = Text_Copy(report.c_str());
}

namespace {

// What follows the form's answer: the input cleared, the text kept and written to the console,
// and the game ended on abort.
void FinishShown(const char* text, bool abort) {
  if (g_ErrorHooks.clearInput != nullptr) g_ErrorHooks.clearInput();

  Error_SetLastText(text);
  // While the debugger evaluates an expression (either switch), errors stay off the console.
  if (!g_ErrorsCaught && !g_VMErrorsCaught) {
    ConsoleErrorScope toErrors;
    g_pOutputConsole->Output("ERROR!!! :: %s\n", text != nullptr ? text : "");
  }
  g_ErrorOccurred = true;

  if (abort) {
    g_ErrorAborting = true;
    if (g_ErrorHooks.endGame != nullptr) g_ErrorHooks.endGame();
  }
}

}  // namespace

void Error_Show(const char* text, bool abort) { Error_ShowReport(text, abort, nullptr); }

void Error_ShowReport(const char* text, bool abort, void (*after)()) {
  if (g_ErrorAborting) return;
  if (g_AbortOnAllErrors) abort = true;
  LeaveFullScreen();
  if (g_ErrorHooks.refreshDebugWindow != nullptr) g_ErrorHooks.refreshDebugWindow();

  if (g_ShowErrorForm) {
    const OpenForm outer = g_OpenForm;
    g_OpenForm = {true, text, after};
    if (abort) {
      Error_Dialog_Fill(text, false);
    } else {
      abort = Error_Dialog_Fill(text, true);
    }
    g_OpenForm = outer;
  }
  FinishShown(text, abort);
}

bool Error_AbortOpenForm() {
  if (!g_OpenForm.open) return false;
  const OpenForm form = g_OpenForm;
  g_OpenForm = {};
  FinishShown(form.text, true);
  if (form.after != nullptr) form.after();
  return true;
}

char* Error_Dialog_FormatText(const char* text) {
  std::string out = "\r\n";
  out.append(43, '_');
  out += "\r\n";
  if (text != nullptr) {
    for (const char* p = text; *p != '\0'; ++p) {
      char c = *p;
      if (c == '\r' || c == '\n') {
        char pair = c == '\r' ? '\n' : '\r';
        if (p[1] == pair) ++p;  // CR LF and LF CR end one line
        out += "\r\n";
      } else if (c == '\t') {
        out.append(7, ' ');
      } else {
        out += c;
      }
    }
  }
  return Text_Copy(out.c_str());
}

bool Error_Dialog_Fill(const char* text, bool ignoreAllowed) {
  char* formatted = Error_Dialog_FormatText(text);
  bool abort;
  if (g_ErrorHooks.errorForm != nullptr) {
    abort = g_ErrorHooks.errorForm(formatted, ignoreAllowed);
  } else {
    // Headless, the dialog layer logs the text and answers Abort at once.
    abort = Dialog_ErrorForm(formatted, "Code Error...", ignoreAllowed) != DialogAnswer::Ignore;
  }
  QX_FREE(formatted);
  return abort;
}

TErrStreamConsole::TErrStreamConsole() : m_capacity(102400) {
  m_pText = static_cast<char*>(QX_ALLOC(m_capacity, true));
}

TErrStreamConsole::~TErrStreamConsole() { QX_FREE(m_pText); }

void TErrStreamConsole::Output(const char* format, ...) {
  if (format == nullptr) return;
  static char s_scratch[16384];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int needed = vsnprintf(s_scratch, sizeof s_scratch, format, args);
  va_end(args);
  if (needed < 0) {
    va_end(again);
    return;
  }
  // A piece longer than the scratch text is formatted into a block of its own, whole.
  const char* piece = s_scratch;
  char* big = nullptr;
  if (static_cast<size_t>(needed) >= sizeof s_scratch) {
    big = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(needed) + 1, false));
    vsnprintf(big, static_cast<size_t>(needed) + 1, format, again);
    piece = big;
  }
  va_end(again);

  size_t used = strlen(m_pText);
  size_t length = static_cast<size_t>(needed);
  if (used + length + 2 >= m_capacity) {
    m_capacity += static_cast<uint32_t>(length) + 1024;
    m_pText = static_cast<char*>(QX_REALLOC(m_pText, m_capacity));
  }
  memcpy(m_pText + used, piece, length + 1);
  QX_FREE(big);
}
