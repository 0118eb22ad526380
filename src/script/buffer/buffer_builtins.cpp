// The buffer_* built-in functions: argument checks and messages around the IBuffer operations.
#include <cstring>

#include "base/memory_manager.h"
#include "base/number.h"
#include "script/buffer/buffer.h"
#include "script/buffer/buffer_private.h"
#include "script/ds/ds_report.h"
#include "script/function_table.h"

namespace {

bool IsReal(const RValue& v) { return RValue_GetKind(&v) == VALUE_REAL; }
bool IsText(const RValue& v) { return RValue_GetKind(&v) == VALUE_STRING; }
int Int(const RValue& v) { return Real_ToInt32(v.val); }

void SetReal(RValue& r, double d) {
  RValue_Free(&r);
  r.kind = VALUE_REAL;
  r.val = d;
}

void Fail(const char* message) { DS_ReportRuntime(message, false); }

// The common checks: argument count, then kinds ('N' number, 'T' text, '*' any), then the
// buffer index of argument 0 when `bufferArg` is set. Returns the buffer or null after a report.
bool CheckArgs(int argc, RValue* arg, const char* kinds) {
  int want = static_cast<int>(std::strlen(kinds));
  if (argc != want) {
    Fail("Illegal argument count");
    return false;
  }
  for (int i = 0; i < want; ++i) {
    if ((kinds[i] == 'N' && !IsReal(arg[i])) || (kinds[i] == 'T' && !IsText(arg[i]))) {
      Fail("Illegal argument type");
      return false;
    }
  }
  return true;
}

IBuffer* CheckBuffer(const RValue& v) {
  IBuffer* b = Buffer_Get(Int(v));
  if (b == nullptr) Fail("Illegal Buffer Index");
  return b;
}

// A new buffer that `fill` fills takes a slot and its index is the result; when `fill` fails,
// the buffer is dropped and the failure reported (the result is left alone).
template <typename Fill>
void AddFilledBuffer(RValue& Result, Fill fill) {
  IBuffer* b = new Buffer_Standard();
  if (!fill(b)) {
    delete b;
    Fail("Cannot load buffer file");
    return;
  }
  SetReal(Result, Buffer_Add(b));
}

IBuffer* Check(int argc, RValue* arg, const char* kinds) {
  if (!CheckArgs(argc, arg, kinds)) return nullptr;
  return CheckBuffer(arg[0]);
}

void F_buffer_create(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, -1);
  if (argc != 3) {
    Fail("Illegal argument count");
    return;
  }
  if (!IsReal(arg[0]) || !IsReal(arg[1]) || !IsReal(arg[2])) {
    Fail("buffer_create: Illegal argument type");
    return;
  }
  int size = Int(arg[0]);
  int kind = Int(arg[1]);
  int alignment = Int(arg[2]);
  if (size < 1 || size > BUFFER_MAX_SIZE) {
    Fail("buffer_create: Illegal size");
    return;
  }
  // Alignments above 512 cannot be honoured (the largest is 512); refuse them.
  if (alignment < 1 || alignment > 512) {
    Fail("buffer_create: Illegal alignment size");
    return;
  }
  SetReal(Result, Buffer_Create(size, kind, alignment));
}

void F_buffer_delete(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  if (!CheckArgs(argc, arg, "N")) return;
  Buffer_Delete(Int(arg[0]));
}

void F_buffer_write(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, -1);
  IBuffer* b = Check(argc, arg, "NN*");
  if (b == nullptr) return;
  int type = Int(arg[1]);
  bool ok = type == BUFFER_STRING ? IsText(arg[2]) : IsReal(arg[2]);
  if (!ok) {
    Fail("Wrong qxl type for buffer type");
    return;
  }
  SetReal(Result, b->Write(type, &arg[2]));
}

void F_buffer_read(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NN");
  if (b == nullptr) return;
  b->Read(Int(arg[1]), &Result);
}

void F_buffer_peek(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NNN");
  if (b == nullptr) return;
  b->Peek(Int(arg[1]), Int(arg[2]), &Result);
}

void F_buffer_poke(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NNNN");
  if (b == nullptr) return;
  b->Poke(Int(arg[1]), Int(arg[2]), &arg[3]);
}

void F_buffer_seek(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, -1);
  IBuffer* b = Check(argc, arg, "NNN");
  if (b == nullptr) return;
  SetReal(Result, b->Seek(Int(arg[1]), Int(arg[2])));
}

void F_buffer_save(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NT");
  if (b == nullptr) return;
  b->Save(arg[1].str, 0, -1);
}

void F_buffer_save_ext(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NTNN");
  if (b == nullptr) return;
  b->Save(arg[1].str, Int(arg[2]), Int(arg[3]));
}

void F_buffer_load(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, -1);
  if (!CheckArgs(argc, arg, "T")) return;
  AddFilledBuffer(Result, [&](IBuffer* b) { return b->Load(arg[0].str, 0, -1, 0); });
}

void F_buffer_load_ext(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NTN");
  if (b == nullptr) return;
  b->Load(arg[1].str, 0, -1, Int(arg[2]));
}

void F_buffer_copy(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  if (!CheckArgs(argc, arg, "NNNNN")) return;
  IBuffer* src = Buffer_Get(Int(arg[0]));
  IBuffer* dst = Buffer_Get(Int(arg[3]));
  if (src == nullptr || dst == nullptr) {
    Fail("Illegal Source Buffer Index");
    return;
  }
  if (src == dst) {
    Fail("Source and Destination buffers can't be the same");
    return;
  }
  src->Copy(Int(arg[1]), Int(arg[2]), dst, Int(arg[4]));
}

void F_buffer_fill(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NNNNN");
  if (b == nullptr) return;
  int type = Int(arg[2]);
  b->Fill(Int(arg[1]), Int(arg[4]), type, &arg[3], -1, true);
}

void F_buffer_get_size(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, -1);
  IBuffer* b = Check(argc, arg, "N");
  if (b == nullptr) return;
  SetReal(Result, b->m_Size);
}

void F_buffer_tell(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, -1);
  IBuffer* b = Check(argc, arg, "N");
  if (b == nullptr) return;
  SetReal(Result, b->m_Cursor);
}

void F_buffer_resize(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NN");
  if (b == nullptr) return;
  // Resize refuses sizes below 1: a buffer never becomes empty or negative in size.
  b->Resize(Int(arg[1]));
}

void SetNoText(RValue& r) {
  RValue_Free(&r);
  r.kind = VALUE_STRING;
  r.str = nullptr;
}

void F_buffer_md5(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetNoText(Result);
  IBuffer* b = Check(argc, arg, "NNN");
  if (b == nullptr) return;
  b->MD5(&Result, Int(arg[1]), Int(arg[2]));
}

void F_buffer_sha1(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetNoText(Result);
  IBuffer* b = Check(argc, arg, "NNN");
  if (b == nullptr) return;
  b->SHA1(&Result, Int(arg[1]), Int(arg[2]));
}

void F_buffer_base64_encode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, -1);
  IBuffer* b = Check(argc, arg, "NNN");
  if (b == nullptr) return;
  b->Base64Encode(&Result, Int(arg[1]), Int(arg[2]));
}

void F_buffer_base64_decode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, -1);
  if (!CheckArgs(argc, arg, "T")) return;
  AddFilledBuffer(Result, [&](IBuffer* b) { return b->Base64Decode(arg[0].str, 0, -1); });
}

void F_buffer_base64_decode_ext(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  IBuffer* b = Check(argc, arg, "NTN");
  if (b == nullptr) return;
  b->Base64Decode(arg[1].str, Int(arg[2]), -1);
}

void F_buffer_sizeof(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, -1);
  if (!CheckArgs(argc, arg, "N")) return;
  SetReal(Result, Buffer_SizeOf(Int(arg[0])));
}

void F_buffer_get_address(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SetReal(Result, 0);
  if (argc != 1) {
    Fail("Illegal argument count");
    return;
  }
  if (!IsReal(arg[0])) {
    Fail("buffer_get_address: Illegal argument type");
    return;
  }
  if (Buffer_Get(Int(arg[0])) == nullptr) {
    Fail("buffer_get_address: Illegal Buffer Index");
    return;
  }
  SetReal(Result, Buffer_AddressId(Int(arg[0])));
}

void F_buffer_get_surface(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  SetReal(Result, -1);
  Fail("Error in buffer_get_surface(): Not yet implemented.");
}

void F_buffer_set_surface(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  SetReal(Result, -1);
  Fail("Error in buffer_set_surface(): Not yet implemented.");
}

}  // namespace

void Buffer_Register() {
  Function_Add("buffer_create", F_buffer_create, 3);
  Function_Add("buffer_delete", F_buffer_delete, 1);
  Function_Add("buffer_write", F_buffer_write, 3);
  Function_Add("buffer_read", F_buffer_read, 2);
  Function_Add("buffer_peek", F_buffer_peek, 3);
  Function_Add("buffer_poke", F_buffer_poke, 4);
  Function_Add("buffer_seek", F_buffer_seek, 3);
  Function_Add("buffer_save", F_buffer_save, 2);
  Function_Add("buffer_save_ext", F_buffer_save_ext, 4);
  Function_Add("buffer_load", F_buffer_load, 1);
  Function_Add("buffer_load_ext", F_buffer_load_ext, 3);
  Function_Add("buffer_copy", F_buffer_copy, 5);
  Function_Add("buffer_fill", F_buffer_fill, 5);
  Function_Add("buffer_get_size", F_buffer_get_size, 1);
  Function_Add("buffer_tell", F_buffer_tell, 1);
  Function_Add("buffer_resize", F_buffer_resize, 2);
  Function_Add("buffer_md5", F_buffer_md5, 3);
  Function_Add("buffer_sha1", F_buffer_sha1, 3);
  Function_Add("buffer_base64_encode", F_buffer_base64_encode, 3);
  Function_Add("buffer_base64_decode", F_buffer_base64_decode, 1);
  Function_Add("buffer_base64_decode_ext", F_buffer_base64_decode_ext, 3);
  Function_Add("buffer_sizeof", F_buffer_sizeof, 1);
  Function_Add("buffer_get_address", F_buffer_get_address, 1);
  Function_Add("buffer_get_surface", F_buffer_get_surface, 5);
  Function_Add("buffer_set_surface", F_buffer_set_surface, 5);
}
