// The room table (every room definition by index, with its name) and the room order (the room
// indexes the game runs through: its first room starts the game; next and previous follow it).
#pragma once

#include <cstdint>

#include "base/game_file.h"

class CRoom;

void Room_Init();
// The ROOM chunk reader.
bool Room_Load(const GameChunk& chunk);
bool Room_Exists(int index);  // index in range and slot not empty
CRoom* Room_Data(int index);  // null when out of range or empty
int Room_Count();
// "<undefined>" for an index out of range or an empty slot.
const char* Room_Name(int index);
int Room_Find(const char* name);
int Room_Add();
// Both give the placed instances of the new definition fresh ids; they fail (-1, false) when the
// source is missing or the instance id counter has too few ids left.
int Room_Duplicate(int index);
bool Room_Assign(int destination, int source);
void Room_FreeAll();
// Puts a definition into the table at index (taking ownership; tests and run-time rooms).
void Room_Set(int index, CRoom* room, const char* name);

// The room order, set from the general header.
void Room_SetOrder(const int32_t* rooms, int count);
int Room_OrderCount();
int Room_First();  // -1 when the order is empty
int Room_Last();
int Room_Previous(int room);  // -1 when none
int Room_Next(int room);
// The current room index named by the general header (before the game starts).
void Room_SetCurrentIndex(int index);
