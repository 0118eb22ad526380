// Reply writers for the remote debugger (see vm_debug_state.h).
#include "script/vm/vm_debug_state.h"

#include <cstring>

#include "base/number.h"
#include "script/buffer/buffer.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_grid.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"
#include "script/variables/variables.h"
#include "script/vm/vm_debug_ids.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_state.h"
#include "script/script_instance.h"

namespace {

// Doubles as the first word of the state reply when no code runs. It cannot be mistaken for a code
// id there, since DebugId_OfCode hands out ids below 0x60000000, or 0.
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;

// The buffer's typed write takes an RValue, so the integer travels as a double; a double holds
// each 32-bit value exactly, 0xFFFFFFFF included.
void WriteU32(IBuffer* b, uint32_t v) {
  RValue r;
  r.val = static_cast<double>(v);
  r.kind = VALUE_REAL;
  r.spare = 0;
  b->Write(BUFFER_U32, &r);
}

void WriteF64(IBuffer* b, double v) {
  RValue r;
  r.val = v;
  r.kind = VALUE_REAL;
  r.spare = 0;
  b->Write(BUFFER_F64, &r);
}

void WriteF32(IBuffer* b, double v) {
  RValue r;
  r.val = v;
  r.kind = VALUE_REAL;
  r.spare = 0;
  b->Write(BUFFER_F32, &r);
}

// The 32-bit word of a value of another kind: an array's id (the debugger may ask for its
// contents by it), 0 for anything else; never a memory address.
uint32_t PointerWord(const RValue* v) {
  // Asking for the id has a lasting effect: the array is held from then on until
  // DebugId_ForgetArrays. The word is also 0 once no further array can be held.
  if (RValue_GetKind(v) == VALUE_ARRAY) return DebugId_OfArray(v->pArray);
  return 0;
}

// Slot tables: the slot count, then per slot 0xFFFFFFFF for an empty slot or its contents.
template <typename T, typename Each>
void WriteTable(IBuffer* b, const DS_SlotTable<T>& table, Each&& each) {
  // No slot number is sent; a slot's place in the sequence is its index, so an empty slot must
  // still write its word. Three slots with the middle one empty give 3, contents, 0xFFFFFFFF,
  // contents.
  WriteU32(b, static_cast<uint32_t>(table.count));
  for (int i = 0; i < table.count; ++i) {
    T* item = table.items[i];
    if (item == nullptr) WriteU32(b, kEmptySlot);
    else each(item);
  }
}

// A built-in instance value read through the variable table by name; 0 when the row does not
// exist or has nothing to give (a physics value of an instance without a body).
double ReadBuiltin(ScriptInstance* inst, const char* name, int index) {
  if (inst == nullptr) return 0;
  int row = Variable_BuiltIn_Find(name);
  RValue v;
  v.val = 0;
  v.kind = VALUE_REAL;
  v.spare = 0;
  // A negative row is caught before the variable table is asked for it.
  if (row < 0 || !Variable_GetValue(inst, row, index, &v)) return 0;
  // The number is copied out before the free, which is needed because the getter may have left a
  // string or an array in v. Such a value counts as 0.
  double d = RValue_GetKind(&v) == VALUE_REAL ? v.val : 0;
  RValue_Free(&v);
  return d;
}

// A value as the record's u32: its integer, negative values as their 32-bit pattern.
uint32_t AsU32(double d) { return static_cast<uint32_t>(Real_ToInt32(d)); }

enum Field { U32, F32 };
// A row's position is its position in the record. Neither names nor types are sent, so adding,
// moving or retyping a row changes the format the debugger must read.
struct InstanceField {
  Field field;
  const char* name;
};

// The instance record, in order (before the alarms).
const InstanceField kHead[] = {
    {U32, "id"}, {U32, "object_index"},
    {F32, "x"}, {F32, "y"}, {F32, "direction"}, {F32, "friction"}, {F32, "gravity"},
    {F32, "gravity_direction"}, {F32, "hspeed"}, {F32, "vspeed"}, {F32, "speed"},
    {F32, "xprevious"}, {F32, "yprevious"},
    {U32, "sprite_index"}, {F32, "image_alpha"}, {F32, "image_angle"}, {U32, "image_blend"},
    {F32, "image_index"}, {U32, "image_number"}, {F32, "image_speed"}, {F32, "image_xscale"},
    {F32, "image_yscale"},
};
// After the alarms: the path, the physics block (zeros without a body) and the time line.
const InstanceField kTail[] = {
    {U32, "path_index"}, {F32, "path_position"}, {F32, "path_positionprevious"},
    {U32, "path_endaction"}, {F32, "path_scale"}, {F32, "path_speed"}, {F32, "path_orientation"},
    {U32, "phy_active"}, {U32, "phy_fixed_rotation"}, {F32, "phy_rotation"},
    {F32, "phy_linear_velocity_x"}, {F32, "phy_linear_velocity_y"}, {F32, "phy_speed_x"},
    {F32, "phy_speed_y"}, {F32, "phy_position_x"}, {F32, "phy_position_y"},
    {F32, "phy_angular_velocity"}, {F32, "phy_mass"}, {F32, "phy_inertia"}, {F32, "phy_com_x"},
    {F32, "phy_com_y"},
    {U32, "timeline_index"}, {U32, "timeline_running"}, {F32, "timeline_speed"},
    {F32, "timeline_position"}, {U32, "timeline_loop"},
};

void WriteFields(IBuffer* b, ScriptInstance* inst, const InstanceField* fields, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Index -1 stands for a plain value without an array index; the alarms pass 0 to 11 instead.
    double v = ReadBuiltin(inst, fields[i].name, -1);
    if (fields[i].field == U32) WriteU32(b, AsU32(v));
    else WriteF32(b, v);
  }
}

}  // namespace

void Debug_WriteString(IBuffer* buffer, const char* text) {
  if (text == nullptr) text = "";
  size_t n = std::strlen(text);
  if (n > 0x7FFFFF00u) n = 0;
  // The length counts the closing NUL: "abc" is written as 4, then four bytes.
  WriteU32(buffer, static_cast<uint32_t>(n + 1));
  RValue r;
  r.kind = VALUE_REAL;
  r.spare = 0;
  for (size_t i = 0; i <= n; ++i) {
    // Through uint8_t, a byte such as 0xE9 becomes 233; a signed char would make it negative.
    r.val = static_cast<uint8_t>(text[i]);
    buffer->Write(BUFFER_U8, &r);
  }
}

void Debug_WriteRValue(IBuffer* buffer, const RValue* value) {
  // The kind goes first because the payload's size depends on it: a length and bytes, an 8-byte
  // real, or one 32-bit word.
  WriteU32(buffer, value->kind);
  switch (RValue_GetKind(value)) {
    case VALUE_STRING: Debug_WriteString(buffer, value->str); break;
    case VALUE_REAL: WriteF64(buffer, value->val); break;
    default: WriteU32(buffer, PointerWord(value)); break;
  }
}

void Debug_WriteVariableList(IBuffer* buffer, CVariableList* list) {
  // The count is known only after the walk, so a zero holds its place and is overwritten at the
  // end. The place is kept as an offset into the buffer, not a pointer. A null list leaves a count
  // of 0.
  int placeholder = buffer->m_Cursor;
  WriteU32(buffer, 0);
  uint32_t count = 0;
  if (list != nullptr) {
    list->ForEach([&](VariableNode* n) {
      WriteU32(buffer, static_cast<uint32_t>(n->id));
      Debug_WriteRValue(buffer, &n->value);
      ++count;
    });
  }
  RValue c;
  c.val = count;
  c.kind = VALUE_REAL;
  c.spare = 0;
  buffer->Poke(placeholder, BUFFER_U32, &c);
}

void Debug_WriteInstance(IBuffer* buffer, ScriptInstance* inst) {
  // Without an instance (code run for none) the values are written as zeros.
  WriteFields(buffer, inst, kHead, sizeof kHead / sizeof kHead[0]);
  // Without an instance each alarm goes out as -1, the word 0xFFFFFFFF, unlike the zeros of the
  // other fields. Head, alarms and tail make 22 + 12 + 26 = 60 values of four bytes before the
  // variable list.
  for (int alarm = 0; alarm < 12; ++alarm) WriteU32(buffer, AsU32(inst ? ReadBuiltin(inst, "alarm", alarm) : -1));
  WriteFields(buffer, inst, kTail, sizeof kTail / sizeof kTail[0]);
  Debug_WriteVariableList(buffer, inst != nullptr ? inst->GetVariables() : nullptr);
}

void Debug_WriteLists(IBuffer* buffer) {
  WriteTable(buffer, g_DSLists, [&](CDS_List* l) {
    WriteU32(buffer, static_cast<uint32_t>(l->m_Count));
    for (int i = 0; i < l->m_Count; ++i) Debug_WriteRValue(buffer, &l->m_pValues[i]);
  });
}

void Debug_WriteStacks(IBuffer* buffer) {
  WriteTable(buffer, g_DSStacks, [&](CDS_Stack* st) {
    WriteU32(buffer, static_cast<uint32_t>(st->m_Count));
    // Last stored value first: entries 0, 1, 2 go out as 2, 1, 0.
    for (int i = st->m_Count - 1; i >= 0; --i) Debug_WriteRValue(buffer, &st->m_pValues[i]);
  });
}

void Debug_WriteQueues(IBuffer* buffer) {
  WriteTable(buffer, g_DSQueues, [&](CDS_Queue* q) {
    WriteU32(buffer, static_cast<uint32_t>(q->Size()));
    // The live values lie from m_Head up to, not including, m_Tail: head 2 and tail 5 give three.
    // Size() must equal that difference, or the reader loses its place.
    for (int i = q->m_Head; i < q->m_Tail; ++i) Debug_WriteRValue(buffer, &q->m_pValues[i]);
  });
}

void Debug_WritePriorities(IBuffer* buffer) {
  WriteTable(buffer, g_DSPriorities, [&](CDS_Priority* p) {
    WriteU32(buffer, static_cast<uint32_t>(p->m_Count));
    for (int i = 0; i < p->m_Count; ++i) {
      Debug_WriteRValue(buffer, &p->m_pValues[i]);
      // The priority is a bare f64 with no kind word before it, and one that is not a real is sent
      // as 0. Pairs go in storage order, not sorted by priority.
      WriteF64(buffer, RValue_GetKind(&p->m_pPriorities[i]) == VALUE_REAL ? p->m_pPriorities[i].val : 0);
    }
  });
}

void Debug_WriteGrids(IBuffer* buffer) {
  WriteTable(buffer, g_DSGrids, [&](CDS_Grid* g) {
    WriteU32(buffer, static_cast<uint32_t>(g->Width()));
    WriteU32(buffer, static_cast<uint32_t>(g->Height()));
    // Column by column: a grid 2 wide and 3 high sends (0,0), (0,1), (0,2), then (1,0), (1,1),
    // (1,2).
    for (int x = 0; x < g->Width(); ++x)
      for (int y = 0; y < g->Height(); ++y) Debug_WriteRValue(buffer, g->Cell(x, y));
  });
}

void Debug_WriteMaps(IBuffer* buffer) {
  WriteTable(buffer, g_DSMaps, [&](CDS_Map* m) {
    WriteU32(buffer, static_cast<uint32_t>(m->Size()));
    // The guard ends the walk after Size() pairs, so it never writes more than the count
    // announced, even if FindNext kept returning nodes.
    int guard = m->Size();
    for (DS_MapNode* n = m->FindFirst(); n != nullptr && guard-- > 0; n = m->FindNext(&n->key)) {
      Debug_WriteRValue(buffer, &n->key);
      Debug_WriteRValue(buffer, &n->value);
    }
  });
}

void Debug_WriteState(IBuffer* buffer, const char* pendingOutput) {
  VMExecState* s = g_pCurrentExec;
  if (s == nullptr) {
    WriteU32(buffer, kEmptySlot);
  } else {
    int32_t selfId = s->self != nullptr ? s->self->GetID() : 0;
    int32_t otherId = s->other != nullptr ? s->other->GetID() : 0;
    // The running code is known only by its words, so the live codes are searched for them; 0
    // means none matched.
    WriteU32(buffer, DebugId_OfWords(s->code.words));
    // A byte offset: added to the base id it names an instruction. VM_DoBreak moves pc back onto
    // the break before it pauses, so the offset then points at the instruction to run next.
    WriteU32(buffer, static_cast<uint32_t>(s->pc));
    WriteU32(buffer, static_cast<uint32_t>(selfId));
    WriteU32(buffer, static_cast<uint32_t>(otherId));
    Debug_WriteVariableList(buffer, s->locals);
    Debug_WriteInstance(buffer, s->self);
  }
  Debug_WriteVariableList(buffer, Variable_Global_List());
  Debug_WriteString(buffer, pendingOutput != nullptr ? pendingOutput : "");
  // No tag separates the tables, so this order is part of the format: maps come before queues.
  Debug_WriteLists(buffer);
  Debug_WriteStacks(buffer);
  Debug_WriteMaps(buffer);
  Debug_WriteQueues(buffer);
  Debug_WritePriorities(buffer);
  Debug_WriteGrids(buffer);
}
