// Compile and run-time error reporting.
//
// Three reporters serve the whole player: Code_Report_Error records the first compile or
// tree-interpreter error of a piece of code; Error_Show_Runtime builds the run-time report
// (object, event, action, line, script call stack); Error_Show presents an error text once (the
// error form, the program-output console, error_last / error_occurred) and ends the game when
// the user or the error asks for it.
#pragma once

#include <cstdint>

#include "base/console.h"

class CCode;

// Records the first compile or tree-interpreter error of a piece of code.
void Code_Report_Error(CCode* code, int position, const char* message);
// Builds the full run-time report (object, event, line, script call stack) and shows it. `then`,
// when given, is called after the report's variable lists, also when the form goes away
// unanswered (Error_AbortOpenForm): what the caller does next (the virtual machine's fatal
// errors end the process there).
void Error_Show_Runtime(const char* message, bool fatal, void (*then)() = nullptr);
// The run-time report in its shader form ("FATAL ERROR in Vertex/Fragment Shader compilation"),
// naming the shader, always fatal.
void Error_Show_Shader(const char* shaderName, bool fragmentStage, const char* message);
// Presents an error text once: error form, program-output console, error_last/error_occurred.
void Error_Show(const char* text, bool abort);
// Error_Show for a report that goes on after its console line (the run-time report's variable
// lists): `after` is called by Error_AbortOpenForm when the form goes away unanswered; on the
// ordinary way the caller goes on itself once this returns.
void Error_ShowReport(const char* text, bool abort, void (*after)());
// The error form open now went away without an answer (the display's connection lost under it,
// the process about to end): the error is finished as the form's Abort finishes it (its console
// line, what its report prints after that, the game's end) and true is given; false when no
// error form is open.
bool Error_AbortOpenForm();

// --- the code error state -------------------------------------------------------------------
// Cleared by the execution entry points and the compiler passes; set by the first report.
void Code_Error_Clear();
bool Code_Error_IsSet();
void Code_Error_Set();  // the virtual machine's errors set it too
// Text made by the last Code_Report_Error ("" when none). Script_Perform rewrites it.
const char* Code_Error_LastText();
void Code_Error_SetLastText(const char* text);

// --- the shown error state ------------------------------------------------------------------
const char* Error_LastText();  // error_last ("" when none)
void Error_SetLastText(const char* text);
bool Error_Occurred();  // error_occurred
void Error_SetOccurred(bool value);

extern bool g_ErrorAborting;      // an error ended the game: nothing more is shown
extern bool g_ShowErrorForm;      // from the game options; false with -noerrors
extern bool g_AbortOnAllErrors;   // game option: every error counts as fatal
extern bool g_ErrorsCaught;       // the debugger evaluates an expression: no console line
                                  // (the machine's g_VMErrorsCaught counts the same)

// --- what the reports read from the rest of the player ----------------------------------------
// The world, the virtual machine and the variables fill these in when they start; every entry
// may be null and is checked.

// The current event as the world records it.
struct ErrorEventInfo {
  int32_t marker = 0;        // -1 while a shader compiles, 100000 while a time line runs
  int32_t actionIndex = 0;   // reported plus 1
  int32_t timeStep = 0;      // time lines
  const char* objectName = nullptr;
  const char* eventName = nullptr;     // long display name, as "Create Event"
  const char* timeLineName = nullptr;
  const char* shaderName = nullptr;
  bool fragmentStage = false;
};

// One piece of running code: the innermost run, or a script call frame.
struct ErrorCodeFrame {
  const char* name = nullptr;      // the code's name
  const char* lineName = nullptr;  // the "#line" name of the current line, or null
  const char* lineText = nullptr;  // source text of the current line
  int32_t line = 0;
  bool hasCode = true;      // frames: false for a frame of a built-in (only the name shows)
  bool hasLineInfo = true;  // the running code has line information
};

struct ErrorHooks {
  void (*currentEvent)(ErrorEventInfo* info) = nullptr;
  // The innermost running code; false when the virtual machine runs nothing.
  bool (*currentCode)(ErrorCodeFrame* frame) = nullptr;
  int (*callDepth)() = nullptr;
  // Script call frames from the innermost outward (index 0); false when there is none more or
  // the frame has no function.
  bool (*callFrame)(int index, ErrorCodeFrame* frame) = nullptr;
  // Variable lists printed after a run-time report: 0 the running code's locals, 1 self's
  // variables, 2 the globals.
  int (*variableCount)(int list) = nullptr;
  void (*printVariables)(int list, tagIConsole* console) = nullptr;
  // The error form; true = Abort. Absent: the player's dialog layer.
  bool (*errorForm)(const char* text, bool ignoreAllowed) = nullptr;
  // Absent: the game window's own full-screen switch is turned off.
  void (*leaveFullScreen)() = nullptr;
  void (*refreshDebugWindow)() = nullptr;
  void (*clearInput)() = nullptr;
  // The game ends after an aborted error: room-change state -400 and the quit message.
  void (*endGame)() = nullptr;
  // Frees what the running game holds, as a normal end does, just before a fatal exit.
  void (*shutdownBeforeExit)() = nullptr;
};
extern ErrorHooks g_ErrorHooks;

// --- the error form ---------------------------------------------------------------------------
// Lays the text out for the form and runs it; true = Abort.
bool Error_Dialog_Fill(const char* text, bool ignoreAllowed);
// The form's text: "\r\n", 43 '_', "\r\n", then the text with every line ending (CR, LF, CR LF
// or LF CR) written as CR LF and every tab as 7 blanks. New block from MemoryManager.
char* Error_Dialog_FormatText(const char* text);

// --- the console that gathers one run-time report ---------------------------------------------
class TErrStreamConsole : public tagIConsole {
 public:
  TErrStreamConsole();
  ~TErrStreamConsole() override;
  TErrStreamConsole(const TErrStreamConsole&) = delete;
  TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

  bool IsActive() override { return true; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  const char* Text() const { return m_pText; }

  uint32_t m_capacity;
  char* m_pText;
};
