// Routing of built-in error reports (see ds_report.h).
#include "script/ds/ds_report.h"

#include "script/error.h"

namespace {
DS_ErrorSink g_Sink = nullptr;
}

void DS_SetErrorSink(DS_ErrorSink sink) { g_Sink = sink; }

void DS_ReportRuntime(const char* message, bool fatal) {
  if (g_Sink != nullptr) g_Sink(message, fatal);
  else Error_Show_Runtime(message, fatal);
}
