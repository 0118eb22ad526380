// Reply writers for the remote debugger (see vm_debug_state.h).
#include "script/vm/vm_debug_state.h"

#include <cstring>

#include "script/buffer/buffer.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_grid.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"
#include "script/variables/variables.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_state.h"
#include "script/script_instance.h"

namespace {

constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;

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

// The 32-bit pointer word of a value of another kind: the debugger only shows it.
uint32_t PointerWord(const RValue* v) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->ptr));
}

// Slot tables: the slot count, then per slot 0xFFFFFFFF for an empty slot or its contents.
template <typename T, typename Each>
void WriteTable(IBuffer* b, const DS_SlotTable<T>& table, Each&& each) {
  WriteU32(b, static_cast<uint32_t>(table.count));
  for (int i = 0; i < table.count; ++i) {
    T* item = table.items[i];
    if (item == nullptr) WriteU32(b, kEmptySlot);
    else each(item);
  }
}

// Built-in instance values the debugger shows, in this order (read through the variable table).
const char* const kInstanceValues[] = {
    "x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction",
    "speed", "friction", "gravity", "gravity_direction", "object_index", "id", "sprite_index",
    "image_index", "image_speed", "image_xscale", "image_yscale", "image_angle", "image_alpha",
    "image_blend", "mask_index", "depth", "visible", "solid", "persistent", "path_index",
    "path_position", "path_speed", "path_scale", "path_orientation", "path_endaction",
    "timeline_index", "timeline_position", "timeline_speed", "timeline_running",
    "timeline_loop", "phy_position_x", "phy_position_y", "phy_rotation", "phy_linear_velocity_x",
    "phy_linear_velocity_y", "phy_angular_velocity", "phy_speed"};

double ReadBuiltin(ScriptInstance* inst, const char* name, int index) {
  int row = Variable_BuiltIn_Find(name);
  RValue v;
  v.val = 0;
  v.kind = VALUE_REAL;
  v.spare = 0;
  if (row < 0 || !Variable_GetValue(inst, row, index, &v)) return 0;
  double d = RValue_GetKind(&v) == VALUE_REAL ? v.val : 0;
  RValue_Free(&v);
  return d;
}

}  // namespace

void Debug_WriteLengthPrefixed(IBuffer* buffer, const char* text) {
  uint32_t n = text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
  WriteU32(buffer, n);
  RValue r;
  r.kind = VALUE_REAL;
  r.spare = 0;
  for (uint32_t i = 0; i < n; ++i) {
    r.val = static_cast<uint8_t>(text[i]);
    buffer->Write(BUFFER_U8, &r);
  }
}

void Debug_WriteRValue(IBuffer* buffer, const RValue* value) {
  WriteU32(buffer, value->kind);
  switch (RValue_GetKind(value)) {
    case VALUE_STRING: Debug_WriteLengthPrefixed(buffer, value->str); break;
    case VALUE_REAL: WriteF64(buffer, value->val); break;
    default: WriteU32(buffer, PointerWord(value)); break;
  }
}

void Debug_WriteVariableList(IBuffer* buffer, CVariableList* list) {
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
  for (const char* name : kInstanceValues) WriteF64(buffer, inst ? ReadBuiltin(inst, name, -1) : 0);
  for (int alarm = 0; alarm < 12; ++alarm)
    WriteF64(buffer, inst ? ReadBuiltin(inst, "alarm", alarm) : 0);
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
    for (int i = st->m_Count - 1; i >= 0; --i) Debug_WriteRValue(buffer, &st->m_pValues[i]);
  });
}

void Debug_WriteQueues(IBuffer* buffer) {
  WriteTable(buffer, g_DSQueues, [&](CDS_Queue* q) {
    WriteU32(buffer, static_cast<uint32_t>(q->Size()));
    for (int i = q->m_Head; i < q->m_Tail; ++i) Debug_WriteRValue(buffer, &q->m_pValues[i]);
  });
}

void Debug_WritePriorities(IBuffer* buffer) {
  WriteTable(buffer, g_DSPriorities, [&](CDS_Priority* p) {
    WriteU32(buffer, static_cast<uint32_t>(p->m_Count));
    for (int i = 0; i < p->m_Count; ++i) {
      Debug_WriteRValue(buffer, &p->m_pValues[i]);
      WriteF64(buffer, RValue_GetKind(&p->m_pPriorities[i]) == VALUE_REAL ? p->m_pPriorities[i].val : 0);
    }
  });
}

void Debug_WriteGrids(IBuffer* buffer) {
  WriteTable(buffer, g_DSGrids, [&](CDS_Grid* g) {
    WriteU32(buffer, static_cast<uint32_t>(g->Width()));
    WriteU32(buffer, static_cast<uint32_t>(g->Height()));
    for (int x = 0; x < g->Width(); ++x)
      for (int y = 0; y < g->Height(); ++y) Debug_WriteRValue(buffer, g->Cell(x, y));
  });
}

void Debug_WriteMaps(IBuffer* buffer) {
  WriteTable(buffer, g_DSMaps, [&](CDS_Map* m) {
    WriteU32(buffer, static_cast<uint32_t>(m->Size()));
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
    WriteU32(buffer, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s->code.words)));
    WriteU32(buffer, static_cast<uint32_t>(s->pc));
    WriteU32(buffer, static_cast<uint32_t>(selfId));
    WriteU32(buffer, static_cast<uint32_t>(otherId));
    Debug_WriteVariableList(buffer, s->locals);
    Debug_WriteInstance(buffer, s->self);
  }
  Debug_WriteVariableList(buffer, Variable_Global_List());
  Debug_WriteLengthPrefixed(buffer, pendingOutput != nullptr ? pendingOutput : "");
  Debug_WriteLists(buffer);
  Debug_WriteStacks(buffer);
  Debug_WriteMaps(buffer);
  Debug_WriteQueues(buffer);
  Debug_WritePriorities(buffer);
  Debug_WriteGrids(buffer);
}
