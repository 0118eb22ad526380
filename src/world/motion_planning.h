// Steering an instance towards a goal step by step: straight ahead (linear), or turning around
// obstacles by a simple potential-field rule; each also in a form that simulates the whole walk
// into a path without moving the instance. "Free" means: with object -3, free of every instance
// (check all) or of solid ones; with an object or id, meeting none of its instances.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

bool Motion_PlaceFree(CInstance* inst, float x, float y, int32_t object, bool checkAll);
// The direction from (x1, y1) to (x2, y2) in degrees, 0 <= d < 360, counter-clockwise on screen.
float Motion_PointDirection(float x1, float y1, float x2, float y2);
// The absolute difference of two directions, 0 to 180.
float Motion_AngleDifference(float a, float b);

// One step of at most stepSize towards the goal when the place is free; true when the step
// reaches the goal.
bool Motion_Linear_Step(CInstance* inst, float xgoal, float ygoal, float stepSize, int32_t object, bool checkAll);
// The linear walk into path; false (the instance where it was) when it gets stuck.
bool Motion_Linear_Path(CInstance* inst, CPath* path, float xgoal, float ygoal, float stepSize, int32_t object,
                        bool checkAll);
// Maximum rotation and rotation step in degrees, look-ahead in steps (each at least 1), and
// whether a blocked instance turns on the spot.
void Motion_Potential_Settings(float maxRotation, float rotationStep, float lookAhead, bool onSpot);
bool Motion_Potential_TryDirection(float direction, CInstance* inst, float stepSize, int32_t object, bool checkAll);
bool Motion_Potential_Step(CInstance* inst, float xgoal, float ygoal, float stepSize, int32_t object, bool checkAll);
// The potential walk into path; false when its path grows longer than factor times the straight
// distance, or when the instance stays stuck for a whole turn.
bool Motion_Potential_Path(CInstance* inst, CPath* path, float xgoal, float ygoal, float stepSize, float factor,
                           int32_t object, bool checkAll);
