// The run-time error report: which object, event and action failed, at which line of which
// code, and the script call stack that led there. Built-in functions and the virtual machine
// call Error_Show_Runtime; the report is shown through Error_Show and the variables in scope
// are printed on the program-output console afterwards.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/error.h"
#include "base/console.h"

namespace {

constexpr size_t kReportLimit = 32767;
constexpr int kRuleWidth = 92;

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }
const char* OrUndefined(const char* text) { return text != nullptr ? text : "<undefined>"; }

// Code named "qxl_Object..." belongs to an action of an object; the digits that end its name
// are the action number the report shows.
void ApplyActionName(const char* name, int* actionNumber) {
  if (name == nullptr || strncmp(name, "qxl_Object", 10) != 0) return;
  size_t length = strlen(name);
  size_t start = length;
  while (start > 10 && isdigit(static_cast<unsigned char>(name[start - 1]))) --start;
  if (start == length) return;
  // At most 9 digits, so that the number fits.
  if (length - start > 9) start = length - 9;
  *actionNumber = atoi(name + start);
}

std::string Rule(char c) { return std::string(kRuleWidth, c) + "\n"; }

// Set while Error_Show_Shader reports: the report takes the shader form.
struct ShaderReport {
  bool active = false;
  const char* name = nullptr;
  bool fragment = false;
};
ShaderReport g_shaderReport;

// What follows the report being shown: its caller's next step (Error_Show_Runtime's `then`).
void (*g_reportThen)() = nullptr;

// After a run-time report: the variables in scope, each list that holds any.
void PrintVariables() {
  static const char* const kListTitles[3] = {"Local Variables : \n", "Self Variables : \n",
                                             "Global Variables : \n"};
  if (g_ErrorHooks.variableCount == nullptr || g_ErrorHooks.printVariables == nullptr) return;
  ConsoleErrorScope toErrors;  // the variable lists belong to the report
  for (int list = 0; list < 3; ++list) {
    if (g_ErrorHooks.variableCount(list) < 1) continue;
    g_pOutputConsole->Output("%s", Rule('-').c_str());
    g_pOutputConsole->Output("%s", kListTitles[list]);
    g_ErrorHooks.printVariables(list, g_pOutputConsole);
  }
}

// The report finished without its form's answer: the variables, then the caller's next step.
void AfterUnansweredForm() {
  PrintVariables();
  if (g_reportThen != nullptr) g_reportThen();
}

}  // namespace

void Error_Show_Shader(const char* shaderName, bool fragmentStage, const char* message) {
  g_shaderReport = {true, shaderName, fragmentStage};
  Error_Show_Runtime(message, true);
  g_shaderReport = ShaderReport{};
}

void Error_Show_Runtime(const char* message, bool fatal, void (*then)()) {
  const char* prefix = fatal ? "FATAL " : "";
  message = OrEmpty(message);

  ErrorEventInfo event;
  if (g_ErrorHooks.currentEvent != nullptr) g_ErrorHooks.currentEvent(&event);
  if (g_shaderReport.active) {
    event.marker = -1;
    event.shaderName = g_shaderReport.name;
    event.fragmentStage = g_shaderReport.fragment;
  }
  int actionNumber = event.actionIndex + 1;

  ErrorCodeFrame current;
  bool running = g_ErrorHooks.currentCode != nullptr && g_ErrorHooks.currentCode(&current);
  if (running) ApplyActionName(current.lineName, &actionNumber);
  // The texts a hook hands out may live in one scratch buffer that the next hook call (a call
  // frame below) overwrites: the running code's are kept before the frames are walked.
  const std::string currentName = OrEmpty(current.name);
  const std::string currentLineName = OrEmpty(current.lineName);
  const std::string currentLineText = OrEmpty(current.lineText);
  const bool hasLineName = current.lineName != nullptr;

  // The call stack text, gathered while the frames are walked.
  TErrStreamConsole stack;
  int depth = g_ErrorHooks.callDepth != nullptr ? g_ErrorHooks.callDepth() : 0;
  if (running && depth > 0) {
    stack.Output("%s", Rule('-').c_str());
    stack.Output("stack frame is\n%s (line %d)\n",
                 hasLineName ? currentLineName.c_str() : currentName.c_str(), current.line);
    ErrorCodeFrame frame;
    // Frames are walked at most to the call depth: the walk cannot run away on a bad chain.
    for (int i = 0; i < depth && g_ErrorHooks.callFrame != nullptr; ++i) {
      frame = ErrorCodeFrame{};
      if (!g_ErrorHooks.callFrame(i, &frame)) break;
      if (frame.hasCode) {
        ApplyActionName(frame.name, &actionNumber);
        stack.Output("called from - %s (line %d) - %s\n", OrEmpty(frame.name), frame.line,
                     OrEmpty(frame.lineText));
      } else {
        stack.Output("%s\n", OrEmpty(frame.name));
      }
    }
  }

  TErrStreamConsole report;
  report.Output("%s", Rule('#').c_str());
  if (event.marker == -1) {
    report.Output("FATAL ERROR in %s Shader compilation\n\nShaderName: %s\n\n\n%s\n",
                  event.fragmentStage ? "Fragment" : "Vertex", OrEmpty(event.shaderName),
                  message);
  } else if (event.marker == 100000) {
    report.Output("%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix,
                  actionNumber, event.timeStep, OrUndefined(event.timeLineName), message);
  } else {
    report.Output("%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                  actionNumber, OrUndefined(event.eventName), OrUndefined(event.objectName),
                  message);
  }
  report.Output("\n");
  if (running) {
    if (current.hasLineInfo) {
      report.Output(" at %s (line %d) - %s\n", currentName.c_str(), current.line,
                    currentLineText.c_str());
    } else {
      report.Output("at %s\n", currentName.c_str());
    }
  }
  report.Output("%s", Rule('#').c_str());
  report.Output("%s", stack.Text());

  std::string text = report.Text();
  if (text.size() > kReportLimit) text.resize(kReportLimit);
  void (*const outer)() = g_reportThen;
  g_reportThen = then;
  Error_ShowReport(text.c_str(), fatal, AfterUnansweredForm);
  g_reportThen = outer;
  PrintVariables();
  if (then != nullptr) then();
}
