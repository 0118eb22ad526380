// Run-time error reports of the data-structure and buffer built-ins. Reports go to
// Error_Show_Runtime; a test may install a sink that receives them instead.
#pragma once

using DS_ErrorSink = void (*)(const char* message, bool fatal);

void DS_ReportRuntime(const char* message, bool fatal);
// Null restores Error_Show_Runtime.
void DS_SetErrorSink(DS_ErrorSink sink);
