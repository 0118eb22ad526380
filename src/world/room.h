// The least of a room that instances and the built-in variables need: size, speed, caption,
// colour, the eight background and eight view slots and the depth-ordered active list. The game
// world builds the room records, tiles, creation code and the room table on this.
#pragma once

#include <cstdint>

class CInstance;
class CPhysicsWorld;

constexpr int ROOM_BACKGROUND_COUNT = 8;
constexpr int ROOM_VIEW_COUNT = 8;

// One background slot of a room.
struct RoomBackground {
  uint8_t visible = 0;
  uint8_t foreground = 0;
  int32_t index = -1;
  float x = 0, y = 0;
  uint8_t htiled = 1, vtiled = 1;
  float hspeed = 0, vspeed = 0;
  float xscale = 1, yscale = 1;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
};

// One view slot of a room.
struct RoomView {
  uint8_t visible = 0;
  int32_t xview = 0, yview = 0, wview = 640, hview = 480;
  int32_t xport = 0, yport = 0, wport = 640, hport = 480;
  float angle = 0;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;  // -1: no limit
  int32_t object = -1;               // object index, or instance id from 100000
  int32_t surface = -1;              // -1: draw to the screen
};

// The room's active instances in ascending filed depth; equal depths keep insertion order.
struct InstanceActiveList {
  CInstance* first = nullptr;
  CInstance* last = nullptr;
  int32_t count = 0;

  void Insert(CInstance* inst);
  void Remove(CInstance* inst);  // unlinks only
};

class CRoom {
 public:
  CRoom();
  ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // Replaces the caption with a copy of text (null clears it).
  void SetCaption(const char* text);

  int32_t m_LastTile = -1;
  char* m_pCaption = nullptr;  // owned
  int32_t m_Speed = 30;
  int32_t m_Width = 640;
  int32_t m_Height = 480;
  uint8_t m_Persistent = 0;
  uint32_t m_Colour = 0xC0C0C0;
  uint8_t m_ShowColour = 1;
  RoomBackground* m_Backgrounds[ROOM_BACKGROUND_COUNT];  // owned
  uint8_t m_EnableViews = 0;
  uint8_t m_ClearDisplayBuffer = 1;
  RoomView* m_Views[ROOM_VIEW_COUNT];  // owned
  CPhysicsWorld* m_pPhysicsWorld = nullptr;
  InstanceActiveList m_Active;
  InstanceActiveList m_Inactive;
};
