// The numbered files of the file built-ins and the rules every file built-in shares: which path
// a game's name stands for, how a file found only in the game directory is brought into the save
// area before it is written, masks of directory listings, attribute bits, decimal numbers.
//
// Binary files and text files have ids 1 to 31; text entry 0 is the one file of the older
// single-file interface. Closing an entry clears its handle and path, so a later open of the
// slot finds nothing to close or free.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/files.h"
#include "library/text_reader.h"

constexpr int FILE_SLOT_COUNT = 32;
// Bytes of a path buffer: a longer path is refused, never cut.
constexpr int FILE_PATH_BUFFER = 1024;

// Kinds of a binary file.
enum : int32_t { FILE_KIND_READ = 0, FILE_KIND_WRITE = 1, FILE_KIND_READ_WRITE = 2 };
// States of a text file.
enum : int32_t { TEXT_FREE = 0, TEXT_READING = 1, TEXT_WRITING = 2 };

struct BinaryFileSlot {
  bool inUse = false;
  int32_t kind = FILE_KIND_READ;
  std::string path;              // the full path it was opened with
  std::string name;              // the name the game gave
  FileHandle* memory = nullptr;  // kind 0: the whole file in memory
  FILE* stream = nullptr;        // kinds 1 and 2
  int lastOp = 0;                // 1 read, 2 write: a stream changes direction through a seek
};

struct TextFileSlot {
  int32_t state = TEXT_FREE;
  std::string path;              // the full path (or the text of an opened string)
  TextReader reader;             // ids 1..31 reading
  FILE* stream = nullptr;        // writing, and entry 0
};

extern BinaryFileSlot g_BinaryFiles[FILE_SLOT_COUNT];
extern TextFileSlot g_TextFiles[FILE_SLOT_COUNT];

// Closes an entry by its kind and clears it (nothing happens to a closed entry).
void File_CloseBinary(BinaryFileSlot& slot);
void File_CloseText(TextFileSlot& slot);
// Closes every entry of both tables and empties them (registration, shutdown).
void File_ClearTables();
// Shutdown: every file of both tables, the open ini file (written when changed), the registry
// and the listing of file_find_first.
void File_CloseAll();
// What the rest of the group keeps until shutdown (ini_builtins.cpp, file_system_builtins.cpp).
void Ini_CloseAtExit();     // writes a changed ini file that is still open, frees it
void Registry_Clear();      // forgets every registry entry
void FileFind_Clear();      // empties the listing of file_find_first

// The first id in 1..31 whose binary / text entry is free, -1 when none is.
int File_FreeBinaryId();
int File_FreeTextId();

// --- Which path a name stands for ---------------------------------------------------------------
enum class FilePlace { None, SaveArea, GameDirectory };
// Full path of a name in the save area / the game directory ("" when the name is refused or the
// path does not fit the 1024-byte buffer).
std::string File_SavePathOf(const char* name);
std::string File_BundlePathOf(const char* name);
// The rule of every file built-in: a file that exists in the save area is used there; else one
// that exists in the game directory is used there; else the save-area path (a new file). *path
// gets the path ("" when refused); the result says where the file was found.
FilePlace File_Resolve(const char* name, std::string* path);
// The save-area path for writing the named file. When `keepContents` and the file exists only in
// the game directory, it is first copied whole into the save area, so the game directory is never
// written. The directories of the path are created. "" when the name is refused or the copy
// fails.
std::string File_WritablePath(const char* name, bool keepContents);
// fopen of a regular file (or of a new one): a directory, device or pipe at the path is refused
// before it is opened, so no open stalls or reads what is not a file; a write never goes through
// a second link to a file elsewhere (File_OpenForWriting).
FILE* File_OpenStream(const std::string& path, const char* mode);
// Copies a file whole ("wb" at the destination); false when either side cannot be opened or the
// copy is short.
bool File_CopyWhole(const std::string& from, const std::string& to);

// --- Directory listings ---------------------------------------------------------------------------
// Attribute bits on this system: 1 not writable, 2 a name starting with ".", 16 a directory, 32
// every regular file (4, system, never).
constexpr int32_t FILE_ATTR_READONLY = 1;
constexpr int32_t FILE_ATTR_HIDDEN = 2;
constexpr int32_t FILE_ATTR_DIRECTORY = 16;
constexpr int32_t FILE_ATTR_ARCHIVE = 32;
constexpr int32_t FILE_ATTR_ANY = 55;
// The bits of the file at `path` whose last component is `name`; -1 when it does not exist.
int32_t File_AttributesOf(const std::string& path, const char* name);
// Whether a name matches a listing mask: "*" any run of characters, "?" one, case ignored for
// ASCII letters; a mask ending in ".*" also matches the name without an extension ("*.*" matches
// every name).
bool File_MaskMatches(const char* mask, const char* name);
// The names of a directory that a listing takes for `attributes` (the rule of file_find_first),
// matching `mask`, sorted case-insensitively; "." and ".." never.
void File_ListDirectory(const std::string& directory, const char* mask, int32_t attributes,
                        std::vector<std::string>* names);

// --- Numbers in text -----------------------------------------------------------------------------
// Reads one decimal number at the start of text[0..length): optional sign, digits, an optional
// fraction and an optional exponent; never hexadecimal, infinities or NaN, and independent of the
// locale. Returns the bytes it took (0 when no number starts there; *value is then 0).
size_t Text_ReadDecimal(const char* text, size_t length, double* value);
// A whole text read as a number after leading white space: 0 for text that is no number.
double Text_ToDecimal(const char* text);
