// Room transitions: the settings scripts see (the step count, the script-defined kinds and the
// test whether a kind exists), the two surfaces that hold the old and the new room's picture, the
// drawing of one frame of the 21 built-in kinds, and the finish that shows every step. Starting
// a transition draws the room, so it belongs to the world (Transition_Start); no room change
// starts one in this player (transition_kind always reads 0).
#pragma once

#include <cstdint>

// transition_steps: at least 1.
void GR_Transition_Set_Steps(int32_t steps);
int32_t GR_Transition_Get_Steps();

// True for the built-in kinds 1 to 21; any other kind logs "TransFunctionExists()" and answers
// false (script-defined kinds are not consulted).
bool TransFunctionExists(int32_t kind);
// Finds the function of that name (a script, else an extension function, else a built-in) and
// records it for the kind (kinds 1 to 999,999; others are ignored); false when none is found.
bool Transition_Define(int32_t kind, const char* name);
// The function id recorded for a kind, -1 when none; the name recorded, null when none.
int32_t Transition_Script(int32_t kind);
const char* Transition_Name(int32_t kind);
// Entries of the table of script-defined kinds (it grows to kind + 1000 entries).
int32_t Transition_TableSize();
// Forgets the script-defined kinds and resets the steps (a new game).
void Transition_Reset();

// The transition in progress: its kind (-1 after a failed start) and the surfaces of the old and
// the new room's picture (-1 when none).
struct TransitionState {
  int32_t kind = 0;
  int32_t oldSurface = -1;
  int32_t newSurface = -1;
};
TransitionState& GR_Transition_State();

// Draws one frame of a built-in kind with f the fraction done (0 to 1): the old and the new
// surface mixed over the drawing area. Kinds outside 1..21 draw nothing.
void GR_Transition_Draw(int32_t kind, double f);
// Shows every step of the transition (a frame each, presented), then frees both surfaces.
// Answers the end of the frame for an unknown kind, else false.
bool GR_Transition_Finish();
