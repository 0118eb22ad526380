// Shared libraries that a game brings along: loading one by path, finding an exported function,
// and calling that function with arguments that are doubles or text pointers and a result that
// is a double or a text pointer.
//
// A back end fills in `DynlibBackend`: the real one loads with the system's dynamic loader and
// builds each call with libffi (one prepared call form per bound function); the dummy one loads
// nothing. On x86-64 there is one C calling convention, so the two conventions a game may name
// (the caller or the callee cleaning the stack) are the same call here.
#pragma once

#include <cstdint>

// At most this many arguments per call.
constexpr int DYNLIB_MAX_ARGUMENTS = 16;

// A prepared call form (opaque; made and freed by the back end that called).
struct DynCallForm;

struct DynCallResult {
  double real = 0;
  const char* text = nullptr;  // the library's own text: never freed here
};

struct DynlibBackend {
  const char* name;
  // The library's module, or null when it cannot be loaded.
  void* (*Open)(const char* path);
  void (*Close)(void* module);
  // The exported function's address, or null when the library does not export that name.
  void* (*Symbol)(void* module, const char* name);
  // A call form for `argc` arguments (0..16; textArgs[i] true: a text pointer, else a double)
  // returning a text pointer (textResult) or a double; null when it cannot be made.
  DynCallForm* (*MakeForm)(int argc, const bool* textArgs, bool textResult);
  void (*FreeForm)(DynCallForm* form);
  // Calls entry through its form: argument i is reals[i] or texts[i] as the form says.
  void (*Call)(const DynCallForm* form, void* entry, const double* reals,
               const char* const* texts, DynCallResult* out);
};

// The back end in use: the forced one (tests), else the real one.
const DynlibBackend& Dynlib_Backend();
// Forces a back end ("ffi", "dummy"); null or an unknown name goes back to the real one.
void Dynlib_SelectBackend(const char* name);

const DynlibBackend& Dynlib_FfiBackend();
const DynlibBackend& Dynlib_DummyBackend();
