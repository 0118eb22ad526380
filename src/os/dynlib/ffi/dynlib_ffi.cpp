// The real shared-library back end: the system's dynamic loader (dlopen, dlsym, dlclose) and
// libffi. Each bound function gets one prepared call interface (ffi_cif) for its argument kinds
// and result kind, so a call only gathers the argument pointers and jumps. The commonest forms,
// up to four doubles returning a double, are called directly through a typed pointer: the same
// C call, without libffi's generic argument marshalling.
#include <dlfcn.h>
#include <ffi.h>

#include "os/dynlib/dynlib.h"

struct DynCallForm {
  ffi_cif cif;
  ffi_type* types[DYNLIB_MAX_ARGUMENTS];
  bool textArgs[DYNLIB_MAX_ARGUMENTS];
  int argc;
  bool textResult;
  int directReals;  // 0..4: a direct call of that many doubles returning a double; -1: libffi
};

namespace {

void* Open(const char* path) {
  if (path == nullptr || path[0] == 0) return nullptr;
  // Local binding: a game's libraries must not lend their names to the player or to each other.
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void Close(void* module) {
  if (module != nullptr) dlclose(module);
}

void* Symbol(void* module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

DynCallForm* MakeForm(int argc, const bool* textArgs, bool textResult) {
  if (argc < 0 || argc > DYNLIB_MAX_ARGUMENTS) return nullptr;
  DynCallForm* form = new DynCallForm{};
  form->argc = argc;
  form->textResult = textResult;
  for (int i = 0; i < argc; ++i) {
    form->textArgs[i] = textArgs != nullptr && textArgs[i];
    form->types[i] = form->textArgs[i] ? &ffi_type_pointer : &ffi_type_double;
  }
  bool allReal = !textResult && argc <= 4;
  for (int i = 0; i < argc; ++i) allReal = allReal && !form->textArgs[i];
  form->directReals = allReal ? argc : -1;
  ffi_type* result = textResult ? &ffi_type_pointer : &ffi_type_double;
  if (ffi_prep_cif(&form->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(argc), result, form->types) != FFI_OK) {
    delete form;
    return nullptr;
  }
  return form;
}

void FreeForm(DynCallForm* form) { delete form; }

void Call(const DynCallForm* form, void* entry, const double* reals, const char* const* texts,
          DynCallResult* out) {
  *out = DynCallResult{};
  if (form == nullptr || entry == nullptr) return;
  switch (form->directReals) {
    case 0:
      out->real = reinterpret_cast<double (*)()>(entry)();
      return;
    case 1:
      out->real = reinterpret_cast<double (*)(double)>(entry)(reals[0]);
      return;
    case 2:
      out->real = reinterpret_cast<double (*)(double, double)>(entry)(reals[0], reals[1]);
      return;
    case 3:
      out->real = reinterpret_cast<double (*)(double, double, double)>(entry)(reals[0], reals[1], reals[2]);
      return;
    case 4:
      out->real = reinterpret_cast<double (*)(double, double, double, double)>(entry)(reals[0], reals[1], reals[2], reals[3]);
      return;
    default:
      break;
  }
  // libffi reads each argument through a pointer to its storage: the doubles and the text
  // pointers are copied here, where they stay put for the call.
  double realArgs[DYNLIB_MAX_ARGUMENTS];
  const char* textArgs[DYNLIB_MAX_ARGUMENTS];
  void* values[DYNLIB_MAX_ARGUMENTS];
  for (int i = 0; i < form->argc; ++i) {
    if (form->textArgs[i]) {
      textArgs[i] = texts[i];
      values[i] = &textArgs[i];
    } else {
      realArgs[i] = reals[i];
      values[i] = &realArgs[i];
    }
  }
  auto function = reinterpret_cast<void (*)()>(entry);
  if (form->textResult) {
    void* text = nullptr;
    ffi_call(const_cast<ffi_cif*>(&form->cif), function, &text, values);
    out->text = static_cast<const char*>(text);
  } else {
    double real = 0;
    ffi_call(const_cast<ffi_cif*>(&form->cif), function, &real, values);
    out->real = real;
  }
}

const DynlibBackend kFfi = {"ffi", Open, Close, Symbol, MakeForm, FreeForm, Call};

}  // namespace

const DynlibBackend& Dynlib_FfiBackend() { return kFfi; }
