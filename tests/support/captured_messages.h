// Run-time reports and debug console lines captured while a test runs, for the fixtures of the
// built-in families. A family's SetErrorSink routes its reports here; fatal ones are kept with
// "FATAL:" in front.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"

namespace testvalues {

using ReportSink = void (*)(const char* message, bool fatal);
using SetReportSink = void (*)(ReportSink sink);

inline std::vector<std::string>& CapturedReports() {
  static std::vector<std::string> reports;
  return reports;
}
inline std::vector<std::string>& CapturedConsoleLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Empties both lists and points the family's report sink and the console capture at them.
inline void StartCapture(SetReportSink setSink) {
  CapturedReports().clear();
  CapturedConsoleLines().clear();
  setSink([](const char* m, bool fatal) {
    CapturedReports().push_back(std::string(fatal ? "FATAL:" : "") + m);
  });
  Console_SetCaptureSink([](const char* text) { CapturedConsoleLines().push_back(text); });
}

inline void StopCapture(SetReportSink setSink) {
  setSink(nullptr);
  Console_SetCaptureSink(nullptr);
}

}  // namespace testvalues
