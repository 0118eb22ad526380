// The numbered binary and text files of the file built-ins, and the older single-file interface
// (text entry 0). Every name goes through the save-area rule of file_tables.h once; the path it
// gives is then opened as it stands. Nothing is ever written into the game directory: a file
// found only there is copied into the save area before it is written.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "base/console.h"
#include "library/file_group.h"
#include "library/file_tables.h"

using namespace builtin_args;
using namespace file_group;

namespace {

constexpr int LINE_LIMIT = 1024;  // bytes of a line read by the readln functions

// --- Binary files --------------------------------------------------------------------------------

BinaryFileSlot* OpenBinary(int argc, RValue* arg) {
  int id = Nearest(argc, arg, 0);
  if (id < 1 || id >= FILE_SLOT_COUNT || !g_BinaryFiles[id].inUse) return nullptr;
  return &g_BinaryFiles[id];
}

BinaryFileSlot* OpenBinaryOrReport(int argc, RValue* arg, const char* message) {
  BinaryFileSlot* slot = OpenBinary(argc, arg);
  if (slot == nullptr) Builtin_ReportRuntime(message, false);
  return slot;
}

// A read-write stream changes between reading and writing only through a positioning call.
void Direction(BinaryFileSlot& slot, int op) {
  if (slot.stream != nullptr && slot.lastOp != 0 && slot.lastOp != op) fseek(slot.stream, 0, SEEK_CUR);
  slot.lastOp = op;
}

BUILTIN(file_bin_open) {
  SetReal(Result, -1);
  int id = File_FreeBinaryId();
  if (id < 0) {
    Builtin_ReportRuntime("Cannot open another file (maximum exceeded).", false);
    return;
  }
  BinaryFileSlot& slot = g_BinaryFiles[id];
  File_CloseBinary(slot);
  const char* name = ArgText(argc, arg, 0);
  int mode = Nearest(argc, arg, 1);
  int32_t kind = mode == 0 ? FILE_KIND_READ : mode == 1 ? FILE_KIND_WRITE : FILE_KIND_READ_WRITE;
  std::string path;
  if (kind == FILE_KIND_READ) {
    File_Resolve(name, &path);
    slot.memory = path.empty() ? nullptr : FileHandle_OpenPath(path.c_str(), "rb");
  } else {
    // Writing keeps the contents of a game-directory file only for the read-write mode: "wb"
    // empties the file anyway.
    path = File_WritablePath(name, kind == FILE_KIND_READ_WRITE);
    if (kind == FILE_KIND_WRITE) {
      slot.stream = File_OpenStream(path, "wb");
    } else {
      FILE* probe = File_OpenStream(path, "rb");
      if (probe != nullptr) fclose(probe);
      slot.stream = File_OpenStream(path, probe != nullptr ? "r+b" : "w+b");
    }
  }
  if (slot.memory == nullptr && slot.stream == nullptr) {
    g_pDebugConsole->Output("Error opening binary file %s\n", name);
    return;
  }
  slot.inUse = true;
  slot.kind = kind;
  slot.path = path;
  slot.name = name;
  SetReal(Result, id);
}

BUILTIN(file_bin_rewrite) {
  BinaryFileSlot* slot = OpenBinaryOrReport(argc, arg, "Trying to rewrite unopened file.");
  if (slot == nullptr) return;
  std::string name = slot->name;
  if (slot->memory != nullptr) FileHandle_Close(slot->memory);
  if (slot->stream != nullptr) fclose(slot->stream);
  slot->memory = nullptr;
  slot->stream = nullptr;
  slot->lastOp = 0;
  // A file read from the game directory is rewritten in the save area.
  std::string path = File_WritablePath(name.c_str(), false);
  slot->stream = File_OpenStream(path, "wb+");
  if (slot->stream == nullptr) {
    g_pDebugConsole->Output("Error opening binary file %s\n", name.c_str());
    File_CloseBinary(*slot);
    return;
  }
  slot->path = path;
  slot->kind = FILE_KIND_READ_WRITE;
}

BUILTIN(file_bin_close) {
  BinaryFileSlot* slot = OpenBinaryOrReport(argc, arg, "Trying to close unopened file.");
  if (slot != nullptr) File_CloseBinary(*slot);
}

BUILTIN(file_bin_seek) {
  BinaryFileSlot* slot = OpenBinaryOrReport(argc, arg, "File is not opened.");
  if (slot == nullptr) return;
  int position = Nearest(argc, arg, 1);
  if (slot->memory != nullptr) {
    FileHandle_Seek(slot->memory, position, 0);
  } else if (position >= 0) {
    fseek(slot->stream, position, SEEK_SET);
    slot->lastOp = 0;
  }
}

BUILTIN(file_bin_size) {
  BinaryFileSlot* slot = OpenBinaryOrReport(argc, arg, "File is not opened.");
  if (slot == nullptr) return;
  if (slot->memory != nullptr) {
    SetReal(Result, slot->memory->size);
    return;
  }
  long here = ftell(slot->stream);
  fseek(slot->stream, 0, SEEK_END);
  long size = ftell(slot->stream);
  fseek(slot->stream, here, SEEK_SET);
  slot->lastOp = 0;
  SetReal(Result, static_cast<double>(size));
}

BUILTIN(file_bin_position) {
  BinaryFileSlot* slot = OpenBinaryOrReport(argc, arg, "File is not opened.");
  if (slot == nullptr) return;
  SetReal(Result, slot->memory != nullptr ? slot->memory->position
                                          : static_cast<double>(ftell(slot->stream)));
}

BUILTIN(file_bin_read_byte) {
  BinaryFileSlot* slot = OpenBinaryOrReport(argc, arg, "File is not opened.");
  if (slot == nullptr) return;
  int byte = -1;
  if (slot->kind != FILE_KIND_WRITE) {
    if (FileHandle* h = slot->memory) {
      if (h->position >= 0 && h->position < h->size) byte = h->data[h->position++];
    } else {
      Direction(*slot, 1);
      byte = fgetc(slot->stream);
    }
  }
  if (byte < 0) {
    Builtin_ReportRuntime("Error reading byte.", false);
    return;
  }
  SetReal(Result, byte);
}

BUILTIN(file_bin_write_byte) {
  BinaryFileSlot* slot = OpenBinaryOrReport(argc, arg, "File is not opened.");
  if (slot == nullptr || slot->stream == nullptr) return;
  Direction(*slot, 2);
  fputc(Nearest(argc, arg, 1) & 0xFF, slot->stream);
}

// --- Text files ----------------------------------------------------------------------------------

TextFileSlot* TextSlot(int argc, RValue* arg, int32_t state, const char* message) {
  int id = Nearest(argc, arg, 0);
  if (id < 1 || id >= FILE_SLOT_COUNT || g_TextFiles[id].state != state) {
    Builtin_ReportRuntime(message, false);
    return nullptr;
  }
  return &g_TextFiles[id];
}

TextReader* Reader(int argc, RValue* arg) {
  TextFileSlot* slot = TextSlot(argc, arg, TEXT_READING, "File is not opened for reading.");
  return slot != nullptr ? &slot->reader : nullptr;
}

FILE* Writer(int argc, RValue* arg) {
  TextFileSlot* slot = TextSlot(argc, arg, TEXT_WRITING, "File not opened for writing.");
  return slot != nullptr ? slot->stream : nullptr;
}

// The common start of the text opens: a free id, else the report; -1 preset.
int TakeTextId(RValue& Result) {
  SetReal(Result, -1);
  int id = File_FreeTextId();
  if (id < 0) Builtin_ReportRuntime("Cannot open another file (maximum exceeded).", false);
  else File_CloseText(g_TextFiles[id]);
  return id;
}

// The start of the two opens for reading: a free id, and the argument a string; -1 otherwise.
int TakeTextIdForString(RValue& Result, int argc, RValue* arg) {
  int id = TakeTextId(Result);
  if (id < 0 || IsStringArg(argc, arg, 0)) return id;
  g_pDebugConsole->Output("ERROR!!! :: wrong type for filename\n");
  return -1;
}

void StartReading(RValue& Result, int id, const std::string& path) {
  TextFileSlot& slot = g_TextFiles[id];
  slot.state = TEXT_READING;
  slot.path = path;
  SetReal(Result, id);
}

BUILTIN(file_text_open_read) {
  int id = TakeTextIdForString(Result, argc, arg);
  if (id < 0) return;
  const char* name = Text(arg[0]);
  std::string path;
  if (File_Resolve(name, &path) == FilePlace::None) {
    g_pDebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  // A byte-order mark at the start is not part of the text.
  if (!TextReader_OpenPath(&g_TextFiles[id].reader, path.c_str(), true)) {
    g_pDebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    return;
  }
  StartReading(Result, id, path);
}

void OpenTextForWriting(RValue& Result, int argc, RValue* arg, bool append) {
  int id = TakeTextId(Result);
  if (id < 0) return;
  std::string path = File_WritablePath(ArgText(argc, arg, 0), append);
  if (!append) g_pDebugConsole->Output("Output file is %s\n", path.c_str());
  FILE* f = File_OpenStream(path, append ? "a+" : "w");
  if (f == nullptr) return;
  TextFileSlot& slot = g_TextFiles[id];
  slot.state = TEXT_WRITING;
  slot.stream = f;
  slot.path = path;
  SetReal(Result, id);
}

BUILTIN(file_text_open_write) { OpenTextForWriting(Result, argc, arg, false); }
BUILTIN(file_text_open_append) { OpenTextForWriting(Result, argc, arg, true); }

// The text itself becomes the contents of an in-memory file.
BUILTIN(file_text_open_from_string) {
  int id = TakeTextIdForString(Result, argc, arg);
  if (id < 0) return;
  const char* text = Text(arg[0]);
  if (TextReader_OpenMemory(&g_TextFiles[id].reader, text, std::strlen(text))) StartReading(Result, id, text);
}

BUILTIN(file_text_close) {
  int id = Nearest(argc, arg, 0);
  if (id < 1 || id >= FILE_SLOT_COUNT) {
    Builtin_ReportRuntime("Trying to close unexisting text file.", false);
    return;
  }
  File_CloseText(g_TextFiles[id]);
}

BUILTIN(file_text_eof) {
  if (TextReader* r = Reader(argc, arg)) SetReal(Result, TextReader_AtEnd(r) ? 1 : 0);
}

// The result becomes the next `length` bytes of the window, which are taken.
void SetLine(RValue& Result, TextReader* r, size_t length) {
  RValue line = TextReader_TakeText(r, length);
  RValue_Free(&Result);
  Result = line;
}

// 1 at a line break and at the end of the file.
BUILTIN(file_text_eoln) {
  if (TextReader* r = Reader(argc, arg)) {
    int c = TextReader_Peek(r);
    SetReal(Result, c < 0 || c == 13 || c == 10 ? 1 : 0);
  }
}

// The rest of the line without its break; the break stays unread (eoln then reports 1).
BUILTIN(file_text_read_string) {
  TextReader* r = Reader(argc, arg);
  if (r == nullptr) return SetString(Result, "", 0);
  SetLine(Result, r, TextReader_LineLength(r));
}

BUILTIN(file_text_read_real) {
  TextReader* r = Reader(argc, arg);
  if (r == nullptr) return;
  TextReader_SkipSpace(r);
  if (TextReader_AtEnd(r)) return;
  double value = 0;
  size_t span = TextReader_NumberSpan(r);
  r->pos += Text_ReadDecimal(reinterpret_cast<const char*>(r->data + r->pos), span, &value);
  SetReal(Result, value);
}

// Up to and including the next line feed (at most 1024 bytes), as it was read.
BUILTIN(file_text_readln) {
  TextReader* r = Reader(argc, arg);
  if (r == nullptr) return SetString(Result, "", 0);
  SetLine(Result, r, TextReader_LineWithFeed(r, LINE_LIMIT));
}

BUILTIN(file_text_write_string) {
  FILE* f = Writer(argc, arg);
  if (f != nullptr && IsStringArg(argc, arg, 1)) fputs(Text(arg[1]), f);
}

BUILTIN(file_text_write_real) {
  if (FILE* f = Writer(argc, arg)) fprintf(f, "%g ", Real(argc, arg, 1));
}

BUILTIN(file_text_writeln) {
  if (FILE* f = Writer(argc, arg)) fputc('\n', f);
}

// --- The older single-file interface (text entry 0) ---------------------------------------------

TextFileSlot& Single() { return g_TextFiles[0]; }

FILE* SingleStream(int32_t state, const char* message) {
  if (Single().state != state || Single().stream == nullptr) {
    Builtin_ReportRuntime(message, false);
    return nullptr;
  }
  return Single().stream;
}

// Reads one byte as text mode does: carriage return and line feed together are one line feed.
int TextModeGetc(FILE* f) {
  int c = fgetc(f);
  if (c == 13) {
    int next = fgetc(f);
    if (next == 10) return 10;
    if (next != EOF) ungetc(next, f);
  }
  return c;
}

void OpenSingle(const char* name, int32_t state, bool append) {
  File_CloseText(Single());
  std::string path;
  FILE* f = nullptr;
  if (state == TEXT_READING) {
    if (File_Resolve(name, &path) != FilePlace::None) f = File_OpenStream(path, "rb");
  } else {
    path = File_WritablePath(name, append);
    f = File_OpenStream(path, append ? "a+" : "w+");
  }
  if (f == nullptr) return;
  Single().state = state;
  Single().stream = f;
  Single().path = path;
}

BUILTIN(file_open_read) { OpenSingle(ArgText(argc, arg, 0), TEXT_READING, false); }
BUILTIN(file_open_write) { OpenSingle(ArgText(argc, arg, 0), TEXT_WRITING, false); }
BUILTIN(file_open_append) { OpenSingle(ArgText(argc, arg, 0), TEXT_WRITING, true); }
BUILTIN(file_close) { File_CloseText(Single()); }

BUILTIN(file_eof) {
  if (FILE* f = SingleStream(TEXT_READING, "File is not opened for reading.")) SetReal(Result, feof(f) ? 1 : 0);
}

// Reads a line of at most 1024 bytes. As a text (withBreak false): up to a carriage return,
// line feed or the end, the break consumed and not returned. As read (withBreak true): up to and
// including the next line feed.
void ReadSingleLine(RValue& Result, bool withBreak) {
  FILE* f = SingleStream(TEXT_READING, "File not opened for reading.");
  std::string line;
  while (f != nullptr && line.size() < static_cast<size_t>(LINE_LIMIT)) {
    int c = TextModeGetc(f);
    if (c == EOF || (!withBreak && (c == 13 || c == 10))) break;
    line.push_back(static_cast<char>(c));
    if (c == 10) break;
  }
  SetString(Result, line.data(), line.size());
}

BUILTIN(file_read_string) { ReadSingleLine(Result, false); }
BUILTIN(file_readln) { ReadSingleLine(Result, true); }

// One number in decimal notation after white space; what follows it stays unread.
BUILTIN(file_read_real) {
  FILE* f = SingleStream(TEXT_READING, "File not opened for reading.");
  if (f == nullptr) return;
  int c = fgetc(f);
  while (c == ' ' || (c >= 9 && c <= 13)) c = fgetc(f);
  std::string number;
  auto part = [&](char ch) { return (ch >= '0' && ch <= '9') || ch == '.' || ch == '+' || ch == '-' || ch == 'e' || ch == 'E'; };
  while (c != EOF && part(static_cast<char>(c)) && number.size() < 512) {
    number.push_back(static_cast<char>(c));
    c = fgetc(f);
  }
  if (c != EOF) ungetc(c, f);
  double value = 0;
  Text_ReadDecimal(number.data(), number.size(), &value);
  SetReal(Result, value);
}

BUILTIN(file_write_string) {
  if (FILE* f = SingleStream(TEXT_WRITING, "File not opened for writing.")) fputs(ArgText(argc, arg, 0), f);
}

BUILTIN(file_write_real) {
  if (FILE* f = SingleStream(TEXT_WRITING, "File not opened for writing.")) fprintf(f, "%10.4f", Real(argc, arg, 0));
}

BUILTIN(file_writeln) {
  if (FILE* f = SingleStream(TEXT_WRITING, "File not opened for writing.")) fputc('\n', f);
}

const BuiltinSpec kFileFunctions[] = {
    {"file_bin_open", F_file_bin_open, 2},
    {"file_bin_rewrite", F_file_bin_rewrite, 1},
    {"file_bin_close", F_file_bin_close, 1},
    {"file_bin_seek", F_file_bin_seek, 2},
    {"file_bin_size", F_file_bin_size, 1},
    {"file_bin_position", F_file_bin_position, 1},
    {"file_bin_read_byte", F_file_bin_read_byte, 1},
    {"file_bin_write_byte", F_file_bin_write_byte, 2},
    {"file_text_open_read", F_file_text_open_read, 1},
    {"file_text_open_write", F_file_text_open_write, 1},
    {"file_text_open_append", F_file_text_open_append, 1},
    {"file_text_open_from_string", F_file_text_open_from_string, 1},
    {"file_text_close", F_file_text_close, 1},
    {"file_text_eof", F_file_text_eof, 1},
    {"file_text_eoln", F_file_text_eoln, 1},
    {"file_text_read_string", F_file_text_read_string, 1},
    {"file_text_read_real", F_file_text_read_real, 1},
    {"file_text_readln", F_file_text_readln, 1},
    {"file_text_write_string", F_file_text_write_string, 2},
    {"file_text_write_real", F_file_text_write_real, 2},
    {"file_text_writeln", F_file_text_writeln, 1},
    {"file_open_read", F_file_open_read, 1},
    {"file_open_write", F_file_open_write, 1},
    {"file_open_append", F_file_open_append, 1},
    {"file_close", F_file_close, 0},
    {"file_eof", F_file_eof, 0},
    {"file_read_string", F_file_read_string, 0},
    {"file_read_real", F_file_read_real, 0},
    {"file_readln", F_file_readln, 0},
    {"file_write_string", F_file_write_string, 1},
    {"file_write_real", F_file_write_real, 1},
    {"file_writeln", F_file_writeln, 0},
};

}  // namespace

void File_RegisterBuiltins() {
  File_ClearTables();
  Function_AddAll(kFileFunctions);
  FileSystem_RegisterBuiltins();
  Ini_RegisterBuiltins();
  Json_RegisterBuiltins();
  Http_RegisterBuiltins();
}
