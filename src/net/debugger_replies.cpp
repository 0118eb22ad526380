// The replies of the remote debugger: status, the game description, instances, watches, the
// paused state and arrays. Requests are untrusted: every count and length is checked against the
// bytes received, and addresses are the debugger ids of vm_debug_ids.h, never dereferenced.
#include <cstring>
#include <string>

#include "base/game_file.h"
#include "net/debugger.h"
#include "net/framing.h"
#include "script/buffer/buffer.h"
#include "script/builtin_args.h"
#include "script/code.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "script/variables/variable_names.h"
#include "script/variables/variables.h"
#include "script/vm/vm.h"
#include "script/vm/vm_debug_ids.h"
#include "script/vm/vm_debug_state.h"

namespace {

constexpr uint32_t kTagVersion = 0x5645525Fu;  // 'VER_'
constexpr uint32_t kTagCode = 0x434F4445u;     // 'CODE'
constexpr uint32_t kTagObjects = 0x4F424A5Fu;  // 'OBJ_'
constexpr uint32_t kTagScripts = 0x53435254u;  // 'SCRT'
constexpr uint32_t kTagNames = 0x46554E43u;    // 'FUNC'
// Stands in for the id of an instance that is not found, and for the code index of an event
// without code.
constexpr uint32_t kMissing = 0xFFFFFFFFu;

// Callers cast signed fields to unsigned first, so a parent of -1 goes out as 0xFFFFFFFF.
void U32(IBuffer* b, uint32_t v) {
  RValue r{};
  r.kind = VALUE_REAL;
  r.val = v;
  b->Write(BUFFER_U32, &r);
}

// Replies go on appending after a patch, so this relies on Poke leaving m_Cursor where it was.
void PatchU32(IBuffer* b, int at, uint32_t v) {
  RValue r{};
  r.kind = VALUE_REAL;
  r.val = v;
  b->Poke(at, BUFFER_U32, &r);
}

// A count written as 0 first and patched once its entries are written.
int Placeholder(IBuffer* b) {
  int at = b->m_Cursor;
  U32(b, 0);
  return at;
}

// u32 length, the bytes, zero bytes up to a multiple of 4.
void Bytes(IBuffer* b, const uint8_t* data, int length) {
  // The length leaves out the padding: 5 bytes go out as the word 5, the five bytes and three
  // zeros, and a reader must round up to find the next field.
  U32(b, static_cast<uint32_t>(length));
  RValue r{};
  r.kind = VALUE_REAL;
  for (int i = 0; i < length; ++i) {
    r.val = data[i];
    b->Write(BUFFER_U8, &r);
  }
  r.val = 0;
  for (int i = length; i % 4 != 0; ++i) b->Write(BUFFER_U8, &r);
}

// These two words take 8 bytes, which fixes the offsets patched later: in a counted reply the
// command is at 8, the total length at 12 and the count at 16.
void Header(IBuffer* b) {
  U32(b, kCommandMagic);
  U32(b, kCommandSize);
}

// --- game description ------------------------------------------------------------------------
void WriteCode(IBuffer* b, CCode* c) {
  U32(b, static_cast<uint32_t>(c->GetIndex()));
  Debug_WriteString(b, c->GetName());
  Bytes(b, c->m_pVM->m_pBuffer, c->m_pVM->m_size);
}

// WriteCode follows m_pVM without a check, so both list walks must test this first.
bool HasBytecode(const CCode* c) { return c->m_pVM != nullptr && c->m_pVM->m_pBuffer != nullptr && c->m_pVM->m_size > 0; }

// The code list (the game's code table), then the other live code with bytecode (code compiled
// from text: events and scripts of a game without bytecode, creation code).
void WriteCodes(IBuffer* b) {
  U32(b, kTagCode);
  int count = Placeholder(b);
  uint32_t n = 0;
  for (CCode* c = Code_List_First(); c != nullptr; c = c->m_pNext) {
    if (!HasBytecode(c)) continue;
    WriteCode(b, c);
    ++n;
  }
  for (CCode* c = Code_Live_First(); c != nullptr; c = c->m_pLiveNext) {
    // An index of 0 or more is taken to mean that the code belongs to the table walked above, and
    // skipping it here keeps it from being sent twice.
    if (c->GetIndex() >= 0 || !HasBytecode(c)) continue;
    WriteCode(b, c);
    ++n;
  }
  PatchU32(b, count, n);
}

void WriteObjects(IBuffer* b) {
  U32(b, kTagObjects);
  int count = Placeholder(b);
  uint32_t n = 0;
  const DebuggerHooks& h = g_DebuggerHooks;
  int objects = h.objectCount != nullptr ? h.objectCount() : 0;
  for (int i = 0; i < objects; ++i) {
    // Made afresh for each object, so the event lists of the previous one cannot carry over.
    DebugObjectInfo o;
    // Indexes without an object are left out and not counted: of three indexes with 1 missing, the
    // count is 2 and the entries carry 0 and 2.
    if (h.objectInfo == nullptr || !h.objectInfo(i, &o)) continue;
    U32(b, static_cast<uint32_t>(o.index));
    U32(b, o.flags);
    U32(b, static_cast<uint32_t>(o.sprite));
    U32(b, static_cast<uint32_t>(o.mask));
    U32(b, static_cast<uint32_t>(o.depth));
    U32(b, static_cast<uint32_t>(o.parent));
    Debug_WriteString(b, o.name);
    for (const auto& events : o.events) {
      // The size is written even for an empty list, because the event type is told only by the
      // position among the 11 lists.
      U32(b, static_cast<uint32_t>(events.size()));
      for (const DebugEventInfo& e : events) {
        U32(b, static_cast<uint32_t>(e.sub));
        U32(b, e.code != nullptr ? static_cast<uint32_t>(e.code->GetIndex()) : kMissing);
        U32(b, DebugId_OfCode(e.code));
        Debug_WriteString(b, e.code != nullptr ? e.code->GetName() : "");
      }
    }
    ++n;
  }
  PatchU32(b, count, n);
}

void WriteScripts(IBuffer* b) {
  U32(b, kTagScripts);
  int count = Placeholder(b);
  uint32_t n = 0;
  for (int i = 0; i < Script_Count(); ++i) {
    CScript* s = Script_Data(i);
    // Skipped scripts make the number of entries smaller than Script_Count(), hence the patched
    // count.
    if (s == nullptr || s->m_codeIndex < 0) continue;
    U32(b, static_cast<uint32_t>(s->m_codeIndex));
    U32(b, DebugId_OfCode(s->GetCode()));
    Debug_WriteString(b, s->GetName());
    ++n;
  }
  PatchU32(b, count, n);
}

void WriteNames(IBuffer* b) {
  U32(b, kTagNames);
  U32(b, static_cast<uint32_t>(Function_Count()));
  for (int i = 0; i < Function_Count(); ++i) Debug_WriteString(b, Function_Record(i)->name);
  // The count goes out before the names and must match them, so the rows are counted first,
  // stopping at a null row if one comes before Variable_BuiltIn_Count().
  int rows = 0;
  while (rows < Variable_BuiltIn_Count() && Variable_BuiltIn_Row(rows) != nullptr) ++rows;
  U32(b, static_cast<uint32_t>(rows));
  for (int i = 0; i < rows; ++i) Debug_WriteString(b, Variable_BuiltIn_Name(i));
  U32(b, static_cast<uint32_t>(Code_Variable_Count()));
  for (int i = 0; i < Code_Variable_Count(); ++i) {
    const char* name = Code_Variable_GetName(100000 + i);
    // The id sent is the one looked up by name, not the position in this loop.
    U32(b, static_cast<uint32_t>(Code_Variable_Find(name)));
    Debug_WriteString(b, name);
  }
  U32(b, kDebugStringTableId);
  U32(b, GameFile_StringCount());
  for (uint32_t i = 0; i < GameFile_StringCount(); ++i) {
    U32(b, DebugId_OfString(i));
    Debug_WriteString(b, GameFile_String(i));
  }
}

// --- requests with entries -------------------------------------------------------------------
// Reads a request's words and strings, never past its end.
struct RequestReader {
  const uint8_t* data;
  size_t length;
  // Must never pass length: the checks subtract it from length without a sign, and the difference
  // would wrap to a huge number.
  size_t at;
  // Cleared by the first read that does not fit and never set again, so it tells a real 0 from a
  // failed Word().
  bool ok = true;
  uint32_t Word() {
    if (length - at < 4) {
      ok = false;
      return 0;
    }
    uint32_t v = Wire_U32(data + at);
    at += 4;
    return v;
  }
  std::string Text() {
    uint32_t n = Word();
    if (!ok || n > length - at) {
      ok = false;
      return std::string();
    }
    std::string s(reinterpret_cast<const char*>(data + at), n);
    // Moves past all n bytes before the text is cut at its NUL, so the next entry is read from the
    // right place: 6 bytes holding "hp", a NUL and three more give "hp" but advance by 6.
    at += n;
    // The text ends at its NUL (the length counts it).
    size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    return s;
  }
};

// Opens a reply with a count: header, command, total length (patched at the end), N. The count
// is bounded by what the request can hold (each entry at least `entryBytes`).
uint32_t OpenCounted(IBuffer* b, uint32_t command, RequestReader* r, size_t entryBytes) {
  Header(b);
  U32(b, command);
  U32(b, 0);
  r->at = 16;
  uint32_t n = r->Word();
  // For a 40-byte watch request, 20 bytes remain after the count, room for 2 entries of at least 8
  // bytes (id and text length), so a claimed count of 1000 becomes 2.
  size_t room = (r->length - r->at) / entryBytes;
  if (n > room) n = static_cast<uint32_t>(room);
  U32(b, n);
  return n;
}

void Instances(IBuffer* b, RequestReader* r) {
  uint32_t n = OpenCounted(b, 7, r, 4);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = r->Word();
    ScriptInstance* inst =
        g_DebuggerHooks.findInstance != nullptr ? g_DebuggerHooks.findInstance(static_cast<int32_t>(id)) : nullptr;
    // An unknown id is answered by the single word kMissing with no body, so the answers keep the
    // order of the request.
    if (inst == nullptr) {
      U32(b, kMissing);
      continue;
    }
    U32(b, id);
    Debug_WriteInstance(b, inst);
  }
}

void Watches(IBuffer* b, RequestReader* r) {
  uint32_t n = OpenCounted(b, 9, r, 8);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = r->Word();
    std::string text = r->Text();
    if (!r->ok) {
      // A damaged entry ends the list; the count says how many were answered.
      PatchU32(b, 16, i);
      return;
    }
    // Written only once the whole entry has been read, so a damaged one leaves no half answer
    // behind the patched count.
    U32(b, id);
    RValue value{};
    Debug_ExecuteScript(text.c_str(), "execute_debug_script", &value);
    Debug_WriteRValue(b, &value);
    RValue_Free(&value);
  }
}

void Arrays(IBuffer* b, RequestReader* r) {
  uint32_t n = OpenCounted(b, 11, r, 4);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t address = r->Word();
    ValueArray* a = DebugId_FindArray(address);
    // An unknown address or an empty array still gets an entry, its address with 0 rows, so the
    // number of entries matches N.
    int32_t rows = a != nullptr && a->rows != nullptr && a->rowCount > 0 ? a->rowCount : 0;
    U32(b, address);
    U32(b, static_cast<uint32_t>(rows));
    for (int32_t row = 0; row < rows; ++row) {
      const ValueArrayRow& line = a->rows[row];
      // Rows can differ in length, so each one carries its own count.
      int32_t length = line.items != nullptr && line.length > 0 ? line.length : 0;
      U32(b, static_cast<uint32_t>(length));
      for (int32_t k = 0; k < length; ++k) Debug_WriteRValue(b, &line.items[k]);
    }
  }
}

bool Paused() { return g_DebuggerHooks.isPaused != nullptr && g_DebuggerHooks.isPaused(); }

}  // namespace

bool Debug_WriteReply(IBuffer* out, const uint8_t* request, size_t length) {
  // The command word sits at bytes 8 to 11, so anything shorter cannot be told apart.
  if (length < 12) return false;
  const uint32_t command = Wire_U32(request + 8);
  RequestReader reader{request, length, 0};
  switch (command) {
    case 1:
      Header(out);
      U32(out, Paused() ? 1 : 0);
      Debug_WriteString(out, Debug_RelayText());
      // Cleared only after the text has been written, so console output is sent once, by whichever
      // of commands 1 and 10 comes first.
      Debug_RelayClear();
      return true;
    case 2:
      Header(out);
      U32(out, 2);
      U32(out, kTagVersion);
      U32(out, 1);
      WriteCodes(out);
      WriteObjects(out);
      WriteScripts(out);
      WriteNames(out);
      return true;
    case 7:
    case 9:
    case 11:
      if (length < kCommandHeaderWithCount) return false;
      if (command == 7) Instances(out, &reader);
      else if (command == 9) Watches(out, &reader);
      else Arrays(out, &reader);
      // The cursor equals the total length only because the reply starts at the beginning of the
      // buffer.
      PatchU32(out, 12, static_cast<uint32_t>(out->m_Cursor));
      return true;
    case 10:
      Header(out);
      // While the game runs the reply is the bare header, and the relay text is kept for a later
      // reply.
      if (Paused()) {
        Debug_WriteState(out, Debug_RelayText());
        Debug_RelayClear();
      }
      return true;
    default:
      return false;
  }
}

void Debug_ExecuteScript(const char* text, const char* codeName, RValue* value) {
  ScriptInstance* self = g_DebuggerHooks.watchInstance != nullptr ? g_DebuggerHooks.watchInstance() : nullptr;
  // The old content is released here, so the caller must pass an initialised value; the 0 that
  // follows is the result of code that returns nothing.
  RValue_Free(value);
  value->kind = VALUE_REAL;
  value->val = 0;
  // The expression runs inside a game that may have its own error state, so all four flags are
  // saved and put back after the run.
  const bool savedCaught = g_VMErrorsCaught, savedErrorsCaught = g_ErrorsCaught;
  const bool savedForm = g_ShowErrorForm, savedOccurred = g_VMErrorOccurred;
  g_VMErrorsCaught = true;
  g_ErrorsCaught = true;
  g_ShowErrorForm = false;
  // Cleared so that the test after the run sees only errors raised by this expression.
  g_VMErrorOccurred = false;
  bool ok = false;
  {
    // The inner block destroys the temporary code while errors are still caught, before the flags
    // are restored.
    CCode code(text != nullptr ? text : "", 1);
    if (code.Compile(codeName)) ok = Code_Execute(self, self, &code, value) && !g_VMErrorOccurred;
  }
  Code_Error_Clear();
  g_VMErrorsCaught = savedCaught;
  g_ErrorsCaught = savedErrorsCaught;
  g_ShowErrorForm = savedForm;
  g_VMErrorOccurred = savedOccurred;
  // Replaces whatever a failed run may have left in the value.
  if (!ok) builtin_args::SetString(*value, "Unable to evaluate");
}
