// The buffer_* built-in functions: argument checks and messages around the IBuffer operations.
// Numbers are truncated toward zero.
#include "base/memory_manager.h"
#include "script/buffer/buffer.h"
#include "script/buffer/buffer_private.h"
#include "script/builtin_args.h"

namespace {

using namespace builtin_args;

// The built-ins set their result before the first check and return right after calling this, so
// the script gets that preset value.
void Fail(const char* message) { Builtin_ReportRuntime(message, false); }

// Reports a bad index itself, so callers only return on null.
IBuffer* CheckBuffer(const RValue& v) {
  IBuffer* b = Buffer_Get(Trunc(v));
  if (b == nullptr) Fail("Illegal Buffer Index");
  return b;
}

// A new buffer that `fill` fills takes a slot and its index is the result; when `fill` fails,
// the buffer is dropped and the failure reported (the result is left alone).
template <typename Fill>
void AddFilledBuffer(RValue& Result, Fill fill) {
  // The buffer is filled before it gets a slot, so a failed load uses up no index. It must come
  // from new, because Buffer_Add hands it to the table.
  IBuffer* b = new Buffer_Standard();
  if (!fill(b)) {
    delete b;
    Fail("Cannot load buffer file");
    return;
  }
  SetReal(Result, Buffer_Add(b));
}

// arg[0] is read only after the argument check has passed. Built-ins whose first argument is a
// text call CheckArgs directly instead.
IBuffer* Check(int argc, RValue* arg, const char* kinds) {
  if (!CheckArgs(argc, arg, kinds)) return nullptr;
  return CheckBuffer(arg[0]);
}

BUILTIN(buffer_create) {
  SetReal(Result, -1);
  if (argc != 3) {
    Fail(kIllegalArgumentCount);
    return;
  }
  if (!IsReal(arg[0]) || !IsReal(arg[1]) || !IsReal(arg[2])) {
    Fail("buffer_create: Illegal argument type");
    return;
  }
  int size = Trunc(arg[0]);
  int kind = Trunc(arg[1]);
  int alignment = Trunc(arg[2]);
  // Zero is refused here, although buffer_resize accepts it later. The size must be checked before
  // Buffer_Create, as the IBuffer constructor turns a bad size into 0 without a message.
  if (size < 1 || size > BUFFER_MAX_SIZE) {
    Fail("buffer_create: Illegal size");
    return;
  }
  // Requests up to 1024 are accepted; above 512 the low nine bits choose the alignment.
  if (alignment < 1 || alignment > 1024) {
    Fail("buffer_create: Illegal alignment size");
    return;
  }
  SetReal(Result, Buffer_Create(size, kind, alignment));
}

// Skips CheckBuffer, so deleting an index that holds no buffer gives no message.
BUILTIN(buffer_delete) {
  SetReal(Result, 0);
  if (!CheckArgs(argc, arg, "N")) return;
  Buffer_Delete(Trunc(arg[0]));
}

BUILTIN(buffer_write) {
  SetReal(Result, -1);
  IBuffer* b = Check(argc, arg, "NN*");
  if (b == nullptr) return;
  int type = Trunc(arg[1]);
  // The value must match the buffer type here. Further down a mismatch would go unnoticed: a
  // number written as a string would store an empty text, and a string written as a number would
  // store 0.
  bool ok = type == BUFFER_STRING ? IsString(arg[2]) : IsReal(arg[2]);
  if (!ok) {
    Fail("Wrong qxl type for buffer type");
    return;
  }
  // The script gets the code of Write: 0 for success, or a negative value such as -2 for no room.
  SetReal(Result, b->Write(type, &arg[2]));
}

BUILTIN(buffer_read) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NN");
  if (b == nullptr) return;
  // The code of Read is dropped, so the script sees only the value: -3 at the end and 0 for an
  // unsupported type.
  b->Read(Trunc(arg[1]), &Result);
}

BUILTIN(buffer_peek) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NNN");
  if (b == nullptr) return;
  b->Peek(Trunc(arg[1]), Trunc(arg[2]), &Result);
}

BUILTIN(buffer_poke) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NNNN");
  if (b == nullptr) return;
  b->Poke(Trunc(arg[1]), Trunc(arg[2]), &arg[3]);
}

BUILTIN(buffer_seek) {
  SetReal(Result, -1);
  IBuffer* b = Check(argc, arg, "NNN");
  if (b == nullptr) return;
  // Seek never returns a negative cursor, so -1 means that the call itself was refused.
  SetReal(Result, b->Seek(Trunc(arg[1]), Trunc(arg[2])));
}

BUILTIN(buffer_save) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NT");
  if (b == nullptr) return;
  // The outcome of Save is dropped: the result is 0 whether or not the file was written.
  b->Save(arg[1].str, 0, -1);
}

BUILTIN(buffer_save_ext) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NTNN");
  if (b == nullptr) return;
  b->Save(arg[1].str, Trunc(arg[2]), Trunc(arg[3]));
}

// The new buffer comes from the default constructor, so it is a grow buffer with alignment 1. The
// result is its index, or -1 after a failure.
BUILTIN(buffer_load) {
  SetReal(Result, -1);
  if (!CheckArgs(argc, arg, "T")) return;
  AddFilledBuffer(Result, [&](IBuffer* b) { return b->Load(arg[0].str, 0, -1, 0); });
}

BUILTIN(buffer_load_ext) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NTN");
  if (b == nullptr) return;
  // Loads into a buffer that exists already. In contrast to buffer_load, a failed load is not
  // reported.
  b->Load(arg[1].str, 0, -1, Trunc(arg[2]));
}

BUILTIN(buffer_copy) {
  SetReal(Result, 0);
  if (!CheckArgs(argc, arg, "NNNNN")) return;
  IBuffer* src = Buffer_Get(Trunc(arg[0]));
  IBuffer* dst = Buffer_Get(Trunc(arg[3]));
  // One message serves for either missing buffer, the destination included.
  if (src == nullptr || dst == nullptr) {
    Fail("Illegal Source Buffer Index");
    return;
  }
  if (src == dst) {
    Fail("Source and Destination buffers can't be the same");
    return;
  }
  // Scripts pass source, offset, size, destination and destination offset, which is the order Copy
  // takes.
  src->Copy(Trunc(arg[1]), Trunc(arg[2]), dst, Trunc(arg[4]));
}

BUILTIN(buffer_fill) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NNNNN");
  if (b == nullptr) return;
  int type = Trunc(arg[2]);
  // The script order is offset, type, value, size, while Fill wants the size second, so the
  // arguments are rearranged here.
  b->Fill(Trunc(arg[1]), Trunc(arg[4]), type, &arg[3], -1, true);
}

// A refused call gives -1, which keeps it apart from an empty buffer's 0.
BUILTIN(buffer_get_size) {
  SetReal(Result, -1);
  IBuffer* b = Check(argc, arg, "N");
  if (b == nullptr) return;
  SetReal(Result, b->m_Size);
}

BUILTIN(buffer_tell) {
  SetReal(Result, -1);
  IBuffer* b = Check(argc, arg, "N");
  if (b == nullptr) return;
  // This is the cursor before alignment: the next typed read or write may start further on. It
  // equals the size once a fixed buffer is full.
  SetReal(Result, b->m_Cursor);
}

BUILTIN(buffer_resize) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NN");
  if (b == nullptr) return;
  // Any size a buffer can have, 0 included; Resize refuses a negative size or one past the
  // largest block, and the buffer stays as it was.
  if (!b->Resize(Trunc(arg[1]))) Fail("buffer_resize: Illegal size");
}

// The digest built-ins use this as their preset result, so a refused call gives a string value and
// not a number.
void SetNoText(RValue& r) { SetOwnedString(r, nullptr); }

BUILTIN(buffer_md5) {
  SetNoText(Result);
  IBuffer* b = Check(argc, arg, "NNN");
  if (b == nullptr) return;
  b->MD5(&Result, Trunc(arg[1]), Trunc(arg[2]));
}

BUILTIN(buffer_sha1) {
  SetNoText(Result);
  IBuffer* b = Check(argc, arg, "NNN");
  if (b == nullptr) return;
  b->SHA1(&Result, Trunc(arg[1]), Trunc(arg[2]));
}

BUILTIN(buffer_base64_encode) {
  SetReal(Result, -1);
  IBuffer* b = Check(argc, arg, "NNN");
  if (b == nullptr) return;
  b->Base64Encode(&Result, Trunc(arg[1]), Trunc(arg[2]));
}

BUILTIN(buffer_base64_decode) {
  SetReal(Result, -1);
  if (!CheckArgs(argc, arg, "T")) return;
  // Shares the path of buffer_load, so text that cannot be decoded is reported with the same
  // message about a buffer file.
  AddFilledBuffer(Result, [&](IBuffer* b) { return b->Base64Decode(arg[0].str, 0, -1); });
}

BUILTIN(buffer_base64_decode_ext) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NTN");
  if (b == nullptr) return;
  // Decodes into an existing buffer at the given offset, and a failure is not reported.
  b->Base64Decode(arg[1].str, Trunc(arg[2]), -1);
}

BUILTIN(buffer_sizeof) {
  SetReal(Result, -1);
  if (!CheckArgs(argc, arg, "N")) return;
  // Strings and unknown types give 0; -1 is left for refused arguments.
  SetReal(Result, Buffer_SizeOf(Trunc(arg[0])));
}

// Makes its checks by hand so that the type and index messages carry the function's name.
BUILTIN(buffer_get_address) {
  SetReal(Result, 0);
  if (argc != 1) {
    Fail(kIllegalArgumentCount);
    return;
  }
  if (!IsReal(arg[0])) {
    Fail("buffer_get_address: Illegal argument type");
    return;
  }
  if (Buffer_Get(Trunc(arg[0])) == nullptr) {
    Fail("buffer_get_address: Illegal Buffer Index");
    return;
  }
  SetReal(Result, Buffer_Address(Trunc(arg[0])));
}

// Reports the error and gives -1 whatever the arguments are, as does buffer_set_surface.
BUILTIN(buffer_get_surface) {
  SetReal(Result, -1);
  Fail("Error in buffer_get_surface(): Not yet implemented.");
}

BUILTIN(buffer_set_surface) {
  SetReal(Result, -1);
  Fail("Error in buffer_set_surface(): Not yet implemented.");
}

}  // namespace

// Each row holds the script name, the function and its argument count. The count must agree with
// the check inside the function, so change both together.
const BuiltinSpec kBufferBuiltins[] = {
    {"buffer_create", F_buffer_create, 3},
    {"buffer_delete", F_buffer_delete, 1},
    {"buffer_write", F_buffer_write, 3},
    {"buffer_read", F_buffer_read, 2},
    {"buffer_peek", F_buffer_peek, 3},
    {"buffer_poke", F_buffer_poke, 4},
    {"buffer_seek", F_buffer_seek, 3},
    {"buffer_save", F_buffer_save, 2},
    {"buffer_save_ext", F_buffer_save_ext, 4},
    {"buffer_load", F_buffer_load, 1},
    {"buffer_load_ext", F_buffer_load_ext, 3},
    {"buffer_copy", F_buffer_copy, 5},
    {"buffer_fill", F_buffer_fill, 5},
    {"buffer_get_size", F_buffer_get_size, 1},
    {"buffer_tell", F_buffer_tell, 1},
    {"buffer_resize", F_buffer_resize, 2},
    {"buffer_md5", F_buffer_md5, 3},
    {"buffer_sha1", F_buffer_sha1, 3},
    {"buffer_base64_encode", F_buffer_base64_encode, 3},
    {"buffer_base64_decode", F_buffer_base64_decode, 1},
    {"buffer_base64_decode_ext", F_buffer_base64_decode_ext, 3},
    {"buffer_sizeof", F_buffer_sizeof, 1},
    {"buffer_get_address", F_buffer_get_address, 1},
    {"buffer_get_surface", F_buffer_get_surface, 5},
    {"buffer_set_surface", F_buffer_set_surface, 5},
};

void Buffer_Register() { Function_AddAll(kBufferBuiltins); }
