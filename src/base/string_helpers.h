// Small string helpers shared by the loader, the file layer and the data structures. Every
// block they return comes from MemoryManager and is released with MemoryManager::Free.
#pragma once

#include <cstdint>

// Joins up to ten strings into `target` resized to the total length + 1; null or empty
// arguments are skipped. `target` may be one of the inputs. Returns the (possibly moved)
// block, or null, leaving `target` alone, when there is nothing to join.
char* String_Concat(char* target, const char* s1, const char* s2 = nullptr,
                    const char* s3 = nullptr, const char* s4 = nullptr, const char* s5 = nullptr,
                    const char* s6 = nullptr, const char* s7 = nullptr, const char* s8 = nullptr,
                    const char* s9 = nullptr, const char* s10 = nullptr);

// *target becomes a copy of `text` without leading and trailing blanks (bytes 1 to 32, and
// the control range only: bytes from 0x80 up are text, so UTF-8 is never cut). An all-blank
// text gives "". A null text frees *target and leaves it null. The block is reused when big
// enough; `text` may be *target itself.
void Trim(char** target, const char* text);

// A new zero-terminated 16-bit string, one unit per byte, the byte sign-extended (0x80 to
// 0xFF give 0xFF80 to 0xFFFF). Null gives null.
uint16_t* WidenString(const char* text);
// A new zero-terminated 8-bit string holding the low byte of each unit. Null gives null.
char* NarrowString(const uint16_t* text16);
