// Prints bytecode as text, one instruction per line, for the virtual machine's trace mode:
//   00000000 : 05000fc0                push.e    5
#pragma once

#include <cstdint>
#include <string>

struct tagIConsole;
class VMBuffer;

// Text of the instruction at `offset` of `code` (size bytes), with its line feed; *next gets the
// offset of the following instruction. An immediate that runs past the end is cut there.
std::string VM_DisassembleText(const uint8_t* code, int32_t size, int32_t offset, int32_t* next);
// Prints the instruction at `offset` on the console; returns the next offset.
int32_t VM_Disassemble(const uint8_t* code, int32_t size, int32_t offset, tagIConsole* console);
// Prints every instruction of the buffer.
void VM_DisassembleAll(const VMBuffer* code, tagIConsole* console);
// Every instruction of the buffer as one text (tests, traces).
std::string VM_DisassembleAllText(const uint8_t* code, int32_t size);
