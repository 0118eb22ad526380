// CRC-32 over bytes and strings: the hash behind every string- or byte-keyed hash table.
// The register starts at 0xffffffff and is returned without the final inversion, so the
// value of "123456789" is 0x340bc6d9; callers and stored tables rely on that form.
#pragma once

#include <cstdint>

// Fills the process-wide table (reflected polynomial 0xedb88320). Called once at start-up;
// the Calc/Update functions work correctly even before it is called.
void InitCRC32Table();
// 1 when the stored table equals a fresh computation, else 0.
int CheckCRC32Table();
// Entry n of the table (n & 0xff).
uint32_t CRC32_TableEntry(int n);

// CRC from 0xffffffff; a length below 1 yields 0xffffffff.
uint32_t CalcCRC(const void* bytes, int32_t length);
// CRC of the bytes of a zero-terminated string (terminator excluded); null or "" gives 0xffffffff.
uint32_t CalcCRC_string(const char* text);
// Continues a CRC from `crc`; a length below 1 returns it unchanged.
uint32_t UpdateCRC(const void* bytes, int32_t length, uint32_t crc);
uint32_t UpdateCRC_string(const char* text, uint32_t crc);
