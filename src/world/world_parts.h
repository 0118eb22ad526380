// What the step and the room changes call in the parts of the game world built elsewhere: room
// drawing, instance motion and collisions, saved games and time lines. Until those parts land,
// src/standin/world_standin.cpp holds simple weak versions (no drawing; friction and gravity
// without paths; bounding-box collisions; no saved games or time lines).
#pragma once

class CInstance;
class CRoom;

void Room_Draw(CRoom* room);
bool Instance_CollisionInstance(CInstance* a, CInstance* b);
bool Instance_CollisionPoint(CInstance* inst, float x, float y);
void Instance_ApplyFrictionAndGravity(CInstance* inst);
// Advances the instance along its path; true when the end of the path was reached.
bool Instance_AdvancePath(CInstance* inst);
// Loads a queued saved game at the start of a step; false when none was queued.
bool Run_DoLoadGame();
void Run_DoTimeLines();
