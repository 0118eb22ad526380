// The vertex_format_* and vertex_* built-ins. Format errors are reported and the call goes on
// or stops harmlessly; every buffer error is fatal. The element writers, vertex_submit and
// vertex_freeze come in two forms: the checked ones below and the fast ones of release mode,
// which check only that the buffer exists and is being written (or is finished).
#include <cstring>
#include <string>

#include "graphics/batcher.h"
#include "graphics/colour.h"
#include "graphics/graphics_builtins.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"

using namespace builtin_args;

namespace {

// --- Formats ------------------------------------------------------------------------------------

void FormatReport(const char* name, const char* what) {
  // Passing false reports the error without ending the run, unlike Fatal below, which passes true.
  std::string text = std::string(name) + "(): " + what;
  Builtin_ReportRuntime(text.c_str(), false);
}

// Adds one element; each add reports under its own name.
void AddElement(RValue& Result, const char* name, int argc, int expected, int32_t type, int32_t usage) {
  // The result is -1 whether or not the element was added, so a script learns of a refusal only
  // through the report.
  SetReal(Result, -1);
  if (argc != expected) return FormatReport(name, kIllegalArgumentCount);
  switch (VertexFormat_Add(type, usage)) {
    case VertexFormatAdd::kNotStarted: return FormatReport(name, "haven't started a new format.");
    case VertexFormatAdd::kTooMany: return FormatReport(name, "Too many elements");
    case VertexFormatAdd::kBadType: return FormatReport(name, "illegal types");
    case VertexFormatAdd::kBadUsage: return FormatReport(name, "illegal usage");
    case VertexFormatAdd::kAdded: return;
  }
}

BUILTIN(vertex_format_begin) {
  SetReal(Result, -1);
  if (argc != 0) return FormatReport("vertex_format_begin", kIllegalArgumentCount);
  if (!VertexFormat_Begin())
    FormatReport("vertex_format_begin", "Can't start a new format, still creating another one.");
}
BUILTIN(vertex_format_add_position) { AddElement(Result, "vertex_format_add_position", argc, 0, VET_FLOAT2, VEU_POSITION); }
BUILTIN(vertex_format_add_position_3d) {
  AddElement(Result, "vertex_format_add_position_3d", argc, 0, VET_FLOAT3, VEU_POSITION);
}
BUILTIN(vertex_format_add_normal) { AddElement(Result, "vertex_format_add_normal", argc, 0, VET_FLOAT3, VEU_NORMAL); }
BUILTIN(vertex_format_add_colour) { AddElement(Result, "vertex_format_add_colour", argc, 0, VET_COLOUR, VEU_COLOUR); }
BUILTIN(vertex_format_add_textcoord) {
  AddElement(Result, "vertex_format_add_textcoord", argc, 0, VET_FLOAT2, VEU_TEXCOORD);
}
BUILTIN(vertex_format_add_custom) {
  static const char* kName = "vertex_format_add_custom";
  SetReal(Result, -1);
  if (argc != 2) return FormatReport(kName, kIllegalArgumentCount);
  // This report does not stop the call: both arguments are still converted, and VertexFormat_Add
  // then tests them against its ranges, which can produce a second report.
  if (!IsReal(arg[0]) || !IsReal(arg[1])) FormatReport(kName, "incorrect formats.");
  int32_t type = Trunc(argc, arg, 0), usage = Trunc(argc, arg, 1);
  AddElement(Result, kName, argc, 2, type, usage);
}
BUILTIN(vertex_format_end) {
  SetReal(Result, -1);
  if (argc != 0) return FormatReport("vertex_format_end", kIllegalArgumentCount);
  int64_t handle = VertexFormat_End();
  if (handle < 0) return FormatReport("vertex_format_end", "Can't end format, you haven't started one yet.");
  // A handle is an unsigned 32-bit number, which a double holds exactly, so vertex_begin can turn
  // the script's value back into the same handle.
  SetReal(Result, static_cast<double>(handle));
}

// --- Buffers -----------------------------------------------------------------------------------

void Fatal(const char* message) { Builtin_ReportRuntime(message, true); }

bool AllReal(int argc, const RValue* arg) {
  for (int i = 0; i < argc; ++i)
    if (!IsReal(arg[i])) return false;
  return true;
}

// Argument 0 as a buffer index (rounded); null for a bad index or an empty slot, and for a
// frozen buffer unless `frozenToo`.
ScriptVertexBuffer* BufferArg(int argc, const RValue* arg, bool frozenToo) {
  // VertexBuilder_Get answers null for negative and too large indices, so the index needs no range
  // test here. Callers that write or freeze pass false for `frozenToo`, because a frozen buffer no
  // longer has any data in memory; only submission passes true.
  ScriptVertexBuffer* b = VertexBuilder_Get(Nearest(argc, arg, 0));
  return b != nullptr && (frozenToo || !b->frozen) ? b : nullptr;
}

BUILTIN(vertex_create_buffer) {
  SetReal(Result, -1);
  if (argc != 0) return Fatal("vertex_create_buffer: Illegal argument count");
  // A failed allocation is not reported here: the script receives the -1 that VertexBuilder_Create
  // returns.
  SetReal(Result, VertexBuilder_Create(kVertexBufferDefaultBytes));
}
BUILTIN(vertex_create_buffer_ext) {
  SetReal(Result, -1);
  if (argc != 1) return Fatal("vertex_create_buffer: Illegal argument count");
  if (!IsReal(arg[0])) return Fatal("vertex_create_buffer: Illegal argument type");
  // The size goes on unchecked because VertexBuilder_Create settles the limits: 100 or -5 gives a
  // 256-byte buffer, and more than 2 GiB gives -1.
  SetReal(Result, VertexBuilder_Create(Real_ToInt64(arg[0].val)));
}
BUILTIN(vertex_delete_buffer) {
  SetReal(Result, -1);
  if (argc != 1) return Fatal("vertex_delete_buffer: Illegal argument count");
  if (!IsReal(arg[0])) return Fatal("vertex_delete_buffer: Illegal argument type");
  // The index goes straight to the table rather than through BufferArg, so frozen buffers and ones
  // still being written can be deleted too.
  if (!VertexBuilder_Delete(Nearest(argc, arg, 0))) Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
}
BUILTIN(vertex_begin) {
  SetReal(Result, -1);
  if (argc != 2) return Fatal("vertex_begin: Illegal argument count");
  if (!AllReal(argc, arg)) return Fatal("vertex_begin: Illegal argument type");
  // A buffer that is already being written is accepted, and beginning again discards what was
  // written so far. A frozen one is refused.
  ScriptVertexBuffer* b = BufferArg(argc, arg, false);
  if (b == nullptr) return Fatal("vertex_begin: Illegal vertex buffer specified.");
  int64_t handle = Real_ToInt64(arg[1].val);
  // The range is tested on the 64-bit value before narrowing; otherwise a number above UINT32_MAX
  // could wrap round to the handle of some other format.
  VertexFormat* f = handle >= 0 && handle <= UINT32_MAX ? VertexFormat_Get(static_cast<uint32_t>(handle)) : nullptr;
  if (f == nullptr) return Fatal("vertex_create_buffer: Illegal vertex format specified");
  VertexBuilder_Begin(b, f);
  SetReal(Result, 0);
}
BUILTIN(vertex_end) {
  SetReal(Result, -1);
  if (argc != 1) return Fatal("vertex_end: Illegal argument count");
  if (!IsReal(arg[0])) return Fatal("vertex_end: Illegal argument type");
  ScriptVertexBuffer* b = BufferArg(argc, arg, false);
  // Ending twice is fatal, since the first successful end clears `writing`.
  if (b == nullptr || b->writing == nullptr) return Fatal("vertex_end: Illegal vertex buffer specified.");
  // On this failure the buffer is still in the writing state, with its partial vertex in place.
  if (!VertexBuilder_End(b)) return Fatal("vertex_end: Must finish writing vertex before end.");
  SetReal(Result, 0);
}

BUILTIN(vertex_submit) {
  SetReal(Result, -1);
  if (argc != 3) return Fatal("vertex_submit: Illegal argument count");
  if (!AllReal(argc, arg)) return Fatal("vertex_submit: Illegal argument type");
  ScriptVertexBuffer* b = BufferArg(argc, arg, true);
  if (b == nullptr) return Fatal("vertex_submit: Illegal vertex buffer specified.");
  // `contents` is null until the first successful vertex_end, so this also catches a buffer that
  // was created but never filled. One that was ended with no vertices passes, and
  // VertexBuilder_Submit then draws nothing.
  if (b->writing != nullptr || b->contents == nullptr)
    return Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
  int32_t primitive = Nearest(argc, arg, 1);
  if (primitive < kPrimPointList || primitive > kPrimTriangleStrip) return Fatal("vertex_submit: Primitive type error.");
  VertexBuilder_Submit(b, primitive, Real_ToInt64(arg[2].val));
}
// Bad calls are ignored instead of reported. There is no test for null `contents` because
// VertexBuilder_Submit returns on that itself.
BUILTIN(vertex_submit_release) {
  SetReal(Result, -1);
  ScriptVertexBuffer* b = BufferArg(argc, arg, true);
  int32_t primitive = Nearest(argc, arg, 1);
  if (b == nullptr || b->writing != nullptr || primitive < kPrimPointList || primitive > kPrimTriangleStrip) return;
  VertexBuilder_Submit(b, primitive, Real_ToInt64(Real(argc, arg, 2)));
}
BUILTIN(vertex_freeze) {
  SetReal(Result, -1);
  if (argc != 1) return Fatal("vertex_freeze: Illegal argument count");
  if (!IsReal(arg[0])) return Fatal("vertex_freeze: Illegal argument type");
  // Frozen buffers are filtered out here, so freezing the same buffer twice is a fatal error in
  // the checked form and does nothing in the fast one.
  ScriptVertexBuffer* b = BufferArg(argc, arg, false);
  if (b == nullptr) return Fatal("vertex_freeze: Illegal vertex buffer specified.");
  if (b->writing != nullptr) return Fatal("vertex_freeze: must end the vertex builder first");
  // The answer is dropped on purpose of neither form reporting it: if no device buffer can be
  // made, the contents stay in memory and later submissions go on copying them into the batch.
  VertexBuilder_Freeze(b);
}
BUILTIN(vertex_freeze_release) {
  SetReal(Result, -1);
  ScriptVertexBuffer* b = BufferArg(argc, arg, false);
  if (b != nullptr && b->writing == nullptr) VertexBuilder_Freeze(b);
}

// --- Element writers ----------------------------------------------------------------------------

constexpr const char* kBuilderCount = "VERTEX BUILDER: Illegal argument count";
constexpr const char* kBuilderType = "VERTEX BUILDER: Illegal argument type";
constexpr const char* kBuilderBuffer = "VERTEX BUILDER: Illegal vertex buffer specified.";
constexpr const char* kBuilderNotBegun = "VERTEX BUILDER: Must use vertex_begin() before writing to buffer";
constexpr const char* kBuilderNoElement = "VERTEX BUILDER: Vertex format does not contain selected type.\n\n";
constexpr const char* kBuilderWritten =
    "VERTEX BUILDER: element already written, must write the whole vertex first\n\n";

// One element's bytes from the arguments after the buffer.
struct ElementBytes {
  // Sixteen bytes fit the largest element, a FLOAT4. Only the fast writer uses `size`; the checked
  // one copies VertexFormat_TypeSize(type) bytes, so the two must agree for each writer defined
  // below.
  uint8_t bytes[16];
  int32_t size;
};
// `n` may be at most 4, or the copies would run past `bytes`. Argument 0 is the buffer, so
// component i comes from argument i + 1: for n = 2, arguments 1 and 2 fill bytes 0 to 3 and 4 to
// 7.
ElementBytes Floats(int argc, const RValue* arg, int n) {
  ElementBytes e{{}, n * 4};
  for (int i = 0; i < n; ++i) {
    float f = Float(argc, arg, i + 1);
    std::memcpy(e.bytes + 4 * i, &f, 4);
  }
  return e;
}
ElementBytes Word(uint32_t w) {
  ElementBytes e{{}, 4};
  std::memcpy(e.bytes, &w, 4);
  return e;
}
// Argument 1 is the colour and argument 2 the alpha; both are packed into the single 32-bit word
// that a VET_COLOUR element holds.
ElementBytes Colour(int argc, const RValue* arg) {
  return Word(ColourAlphaToARGB(ColourArg(argc, arg, 1), Float(argc, arg, 2)));
}
ElementBytes Argb(int argc, const RValue* arg) {
  // Going through a 64-bit integer keeps words with the top bit set: 4278190335 (0xFF0000FF) is
  // too large for a signed 32-bit integer but arrives intact here.
  return Word(static_cast<uint32_t>(Real_ToInt64(Real(argc, arg, 1))));
}
ElementBytes Ubyte4(int argc, const RValue* arg) {
  ElementBytes e{{}, 4};
  // Each value keeps only its low eight bits and is not clamped, so 255 stays 255, 256 becomes 0
  // and 300 becomes 44.
  for (int i = 0; i < 4; ++i) e.bytes[i] = static_cast<uint8_t>(Real_ToInt64(Real(argc, arg, i + 1)));
  return e;
}

// The checked write: the arguments, the buffer, then the element of that usage (0: any) and type.
void WriteChecked(RValue& Result, int argc, const RValue* arg, int expected, int32_t usage, int32_t type,
                  const ElementBytes& e) {
  SetReal(Result, 0);
  if (argc != expected) return Fatal(kBuilderCount);
  if (!AllReal(argc, arg)) return Fatal(kBuilderType);
  ScriptVertexBuffer* b = BufferArg(argc, arg, false);
  if (b == nullptr) return Fatal(kBuilderBuffer);
  if (b->writing == nullptr) return Fatal(kBuilderNotBegun);
  switch (VertexBuilder_WriteChecked(b, usage, type, e.bytes)) {
    case VertexWrite::kNoSuchElement: return Fatal(kBuilderNoElement);
    case VertexWrite::kAlreadyWritten: return Fatal(kBuilderWritten);
    case VertexWrite::kWritten: return;
  }
}
// The fast write: only a buffer being written takes the bytes.
void WriteFast(RValue& Result, int argc, const RValue* arg, const ElementBytes& e) {
  SetReal(Result, 0);
  ScriptVertexBuffer* b = BufferArg(argc, arg, false);
  // Neither the argument count nor the element type is looked at, and a call on a missing, frozen
  // or unbegun buffer has no effect. The script has to write the elements in the order of the
  // format.
  if (b != nullptr && b->writing != nullptr) VertexBuilder_WriteFast(b, e.bytes, e.size);
}

// Each writer in its checked and fast form: name, argument count, usage (0: any), type, bytes.
#define VERTEX_WRITER(name, count, usage, type, bytes)                                           \
  BUILTIN(name) { WriteChecked(Result, argc, arg, count, usage, type, bytes); }                 \
  BUILTIN(name##_release) { WriteFast(Result, argc, arg, bytes); }

// The counts include the buffer, so vertex_position takes 3 arguments: buffer, x and y. Writers
// with usage 0 match on type alone, so vertex_float2 can fill a position or a texcoord, whichever
// FLOAT2 comes first and is still free. vertex_colour and vertex_argb fill the same kind of
// element and differ only in how the word is made.
VERTEX_WRITER(vertex_position, 3, VEU_POSITION, VET_FLOAT2, Floats(argc, arg, 2))
VERTEX_WRITER(vertex_position_3d, 4, VEU_POSITION, VET_FLOAT3, Floats(argc, arg, 3))
VERTEX_WRITER(vertex_colour, 3, VEU_COLOUR, VET_COLOUR, Colour(argc, arg))
VERTEX_WRITER(vertex_argb, 2, VEU_COLOUR, VET_COLOUR, Argb(argc, arg))
VERTEX_WRITER(vertex_texcoord, 3, VEU_TEXCOORD, VET_FLOAT2, Floats(argc, arg, 2))
VERTEX_WRITER(vertex_normal, 4, VEU_NORMAL, VET_FLOAT3, Floats(argc, arg, 3))
VERTEX_WRITER(vertex_float1, 2, 0, VET_FLOAT1, Floats(argc, arg, 1))
VERTEX_WRITER(vertex_float2, 3, 0, VET_FLOAT2, Floats(argc, arg, 2))
VERTEX_WRITER(vertex_float3, 4, 0, VET_FLOAT3, Floats(argc, arg, 3))
VERTEX_WRITER(vertex_float4, 5, 0, VET_FLOAT4, Floats(argc, arg, 4))
VERTEX_WRITER(vertex_ubyte4, 5, 0, VET_UBYTE4, Ubyte4(argc, arg))
#undef VERTEX_WRITER

// The thirteen built-ins with two forms: name, checked form, fast form.
struct SwitchedBuiltin {
  const char* name;
  TRoutine checked;
  TRoutine fast;
};
// SWITCHED(vertex_argb) becomes {"vertex_argb", F_vertex_argb, F_vertex_argb_release}, so a
// built-in listed here needs both functions defined and a name spelled as in kVertexBuiltins.
#define SWITCHED(name) {#name, F_##name, F_##name##_release}
const SwitchedBuiltin kSwitched[] = {
    SWITCHED(vertex_position), SWITCHED(vertex_position_3d), SWITCHED(vertex_colour), SWITCHED(vertex_argb),
    SWITCHED(vertex_texcoord), SWITCHED(vertex_normal),      SWITCHED(vertex_float1), SWITCHED(vertex_float2),
    SWITCHED(vertex_float3),   SWITCHED(vertex_float4),      SWITCHED(vertex_ubyte4), SWITCHED(vertex_submit),
    SWITCHED(vertex_freeze),
};
#undef SWITCHED

// The checked forms are the ones registered, and the fast forms have no script names of their own.
// The number repeats the argument count that each checked function tests for, so the two have to
// be changed together.
const BuiltinSpec kVertexBuiltins[] = {
    {"vertex_format_begin", F_vertex_format_begin, 0},
    {"vertex_format_add_position", F_vertex_format_add_position, 0},
    {"vertex_format_add_position_3d", F_vertex_format_add_position_3d, 0},
    {"vertex_format_add_normal", F_vertex_format_add_normal, 0},
    {"vertex_format_add_colour", F_vertex_format_add_colour, 0},
    {"vertex_format_add_textcoord", F_vertex_format_add_textcoord, 0},
    {"vertex_format_add_custom", F_vertex_format_add_custom, 2},
    {"vertex_format_end", F_vertex_format_end, 0},
    {"vertex_create_buffer", F_vertex_create_buffer, 0},
    {"vertex_create_buffer_ext", F_vertex_create_buffer_ext, 1},
    {"vertex_delete_buffer", F_vertex_delete_buffer, 1},
    {"vertex_begin", F_vertex_begin, 2},
    {"vertex_end", F_vertex_end, 1},
    {"vertex_position", F_vertex_position, 3},
    {"vertex_position_3d", F_vertex_position_3d, 4},
    {"vertex_colour", F_vertex_colour, 3},
    {"vertex_argb", F_vertex_argb, 2},
    {"vertex_texcoord", F_vertex_texcoord, 3},
    {"vertex_normal", F_vertex_normal, 4},
    {"vertex_float1", F_vertex_float1, 2},
    {"vertex_float2", F_vertex_float2, 3},
    {"vertex_float3", F_vertex_float3, 4},
    {"vertex_float4", F_vertex_float4, 5},
    {"vertex_ubyte4", F_vertex_ubyte4, 5},
    {"vertex_submit", F_vertex_submit, 3},
    {"vertex_freeze", F_vertex_freeze, 1},
};

}  // namespace

void VertexBuilder_SetChecked(bool checked) {
  // The swap goes by name, so it relies on the entries that Vertex_RegisterBuiltins adds. Buffers
  // and formats are not touched, and the same call with the other value swaps the functions back.
  for (const SwitchedBuiltin& s : kSwitched) Function_Replace(s.name, checked ? s.checked : s.fast);
}

void Vertex_RegisterBuiltins() { Function_AddAll(kVertexBuiltins); }
