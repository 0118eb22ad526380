// Drawing the current room by views and depth (the step calls Room_Draw once per frame).
#pragma once

#include <cstdint>

class CRoom;
struct RoomView;

void Room_Draw(CRoom* room);
// Moves the views that follow an instance, then Room_MapViews.
void Room_UpdateViews(CRoom* room);
// Hands the room's size and its shown views to the window-to-room mapping (graphics/
// window_mapping.h); a null room clears it. Room start, a loaded game and every drawing call it.
void Room_MapViews(CRoom* room);
void Room_DrawView(CRoom* room, int32_t left, int32_t top, int32_t right, int32_t bottom);
void Room_DrawByDepth(CRoom* room, int32_t left, int32_t top, int32_t right, int32_t bottom);
void Room_DrawGUI(CRoom* room, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The room area a view shows (left, top, right, bottom), widened when the view is rotated.
void Room_ViewDrawRectangle(const RoomView& view, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// Starts a room transition of a built-in kind: the room as it stands is drawn into the old
// picture's surface, and drawing moves to the new picture's surface for the next frame
// (GR_Transition_Finish shows the steps). An unknown kind, or a surface that cannot be made,
// leaves no surface behind (kind -1 for the latter).
void Transition_Start(int32_t kind);

// The particle systems as the depth merge sees them: the highest depth of the systems drawn
// automatically (-1e9 when none), the next lower such depth after a depth, and drawing those at
// a depth. The room uses the particle systems' own (particles/particle_system.h); a caller (a
// test) may supply others.
struct ParticleDepthSource {
  float (*maxDrawDepth)();
  float (*nextDrawDepth)(float depth);
  void (*drawAtDepth)(float depth);
};
void Room_DrawByDepthWith(CRoom* room, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          const ParticleDepthSource& particles);
