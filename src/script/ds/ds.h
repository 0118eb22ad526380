// Public entry of the data structures for the rest of the engine: registration of the ds_*
// built-ins, the slot tables for the debugger, and services that create and fill structures.
#pragma once

#include <cstdint>

#include "script/ds/ds_classes.h"
#include "script/ds/ds_map.h"
#include "script/rvalue.h"

// Registers the ds_* built-ins (checked grid accessors in place).
void DS_Register();
// Points "ds_grid_set" and "ds_grid_get" at the checked forms (true) or the release forms
// (false), which skip the messages but still refuse cells outside the grid.
void DS_RegisterGridAccessors(bool checked);

// The slot tables, for the debugger's dumps: the array, with the slot count through `count`.
CDS_Stack** DS_GetStacks(int* count);
CDS_Queue** DS_GetQueues(int* count);
CDS_Priority** DS_GetPriorities(int* count);
CDS_Grid** DS_GetGrids(int* count);

// Queue services (engine events): nothing for a negative index.
int DS_Queue_Create();
// Enqueues a real (text null) or a copy of a text.
void DS_Queue_EnqueueValue(int index, double real, const char* text);
// count entries of {double real; const char* text}; nothing for a count below 1.
void DS_Queue_Enqueue(int index, int count, ...);
void DS_Queue_Dequeue(int index, RValue* out);
int DS_Queue_Size(int index);
void DS_Queue_Clear(int index);

// List and stack services.
int DS_List_Create();
void DS_List_AddReal(int index, double value);
void DS_List_AddString(int index, const char* text);
void DS_Stack_Push(int index, const RValue* value);
void DS_Stack_Pop(int index, RValue* out);

// Map lookup by index (null outside the table or for an empty slot).
CDS_Map* DS_Map_Get(int index);

// Grid cell services with the built-ins' checks and messages. The read gives the real 0 after
// the out-of-bounds text.
void DS_Grid_SetCell(int index, int x, int y, const RValue* value);
void DS_Grid_GetCell(int index, int x, int y, RValue* out);

// Destroys every structure of every kind (shutdown, tests).
void DS_DestroyAll();
