// Compile and run-time error reporting.
#pragma once

class CCode;

// Records the first compile or tree-interpreter error of a piece of code.
void Code_Report_Error(CCode* code, int position, const char* message);
// Builds the full run-time report (object, event, line, script call stack) and shows it.
void Error_Show_Runtime(const char* message, bool fatal);
// Presents an error text once: error form, program-output console, error_last/error_occurred.
void Error_Show(const char* text, bool abort);
