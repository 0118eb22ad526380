// The compiler's view of the shared error state: every pass clears it before it starts, reports
// only the first error of a compilation, and gives up as soon as one was reported.
#pragma once

class CCode;

// Clears the error flag at the start of a pass.
void Compile_ClearError();
// True once an error was reported since the last clear.
bool Compile_HasError();
// Reports a compile error at a byte position of the code's source text (first one only).
void Compile_Error(CCode* code, int position, const char* message);
// Text of the last error this module reported ("" when none); kept for tools and tests.
const char* Compile_LastMessage();
// Byte position of the last error this module reported.
int Compile_LastPosition();
