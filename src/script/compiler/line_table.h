// The line table of a code object: 8-byte entries {code byte offset, source byte position} in
// ascending order of offset. Maps a code offset to a source position, the text of that source
// line and its line number (honouring "#line <name> <number>" directive lines).
#pragma once

#include <cstdint>

struct VMLineEntry {
  int32_t offset;
  int32_t position;
};

// The last entry whose offset is not greater than `offset`; null when there is no table, it is
// empty, or its first entry lies beyond the offset.
const VMLineEntry* VM_FindLine(const int32_t* table, int32_t entryCount, int32_t offset);
// The source line holding the entry's position (counted in characters), in one static buffer
// overwritten by each call; "<unknown source line>" without an entry. The line ends at a carriage
// return or a line feed, after at most 255 bytes.
const char* VM_SourceLineText(const VMLineEntry* entry, const char* source);
// The line number of the entry's position (counted in bytes): -1 without an entry or for a
// negative position. When `outName` is given and a "#line" directive decides the number, it
// receives a copy of the directive's name (free it with MemoryManager); otherwise it is left null.
int32_t VM_SourceLine(const VMLineEntry* entry, const char* source, char** outName);

// The line of a source position in a code object's text (`source` is the CCode), in the form
// the virtual machine's source-line hook takes; -1 when unknown.
int32_t VM_CodeSourceLine(const void* source, int32_t position);
