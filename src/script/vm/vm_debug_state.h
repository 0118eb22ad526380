// Reply writers for the remote debugger: the VM's paused state, variables, instances and data
// structures, written into a reply buffer with the buffer's typed writes: u32, 4-byte floats for
// instance values, f64 for the reals of values. Addresses are the debugger ids of vm_debug_ids.h.
#pragma once

class IBuffer;
class ScriptInstance;
class CVariableList;
struct RValue;

// A text as a u32 length (its bytes plus 1), the bytes and a NUL (null is written as "").
void Debug_WriteString(IBuffer* buffer, const char* text);
void Debug_WriteRValue(IBuffer* buffer, const RValue* value);
void Debug_WriteVariableList(IBuffer* buffer, CVariableList* list);
void Debug_WriteInstance(IBuffer* buffer, ScriptInstance* inst);
void Debug_WriteLists(IBuffer* buffer);
void Debug_WriteStacks(IBuffer* buffer);
void Debug_WriteQueues(IBuffer* buffer);
void Debug_WritePriorities(IBuffer* buffer);
void Debug_WriteGrids(IBuffer* buffer);
void Debug_WriteMaps(IBuffer* buffer);
// The body of the reply to the debugger's state request. pendingOutput is the console text
// captured since the last request (null for none).
void Debug_WriteState(IBuffer* buffer, const char* pendingOutput);
