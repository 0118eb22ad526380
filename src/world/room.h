// Rooms: the stage instances live on. Every room exists once as a definition (built from its
// ROOM record or made at run time) and, while it is played or kept persistent, as a live copy
// made from the definition by CRoom::Assign. A room owns its eight background and view slots,
// its tiles and its active and inactive instance lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/game_file.h"

class CInstance;
class CPhysicsWorld;
class CCode;
class IBuffer;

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

// One tile of a live room.
struct RoomTile {
  float x = 0, y = 0;
  int32_t index = -1;  // background
  int32_t xo = 0, yo = 0, w = 0, h = 0;
  float depth = 0;
  int32_t id = 0;
  float xscale = 1, yscale = 1;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  uint8_t visible = 1;
};

// An instance placed in a room definition.
struct RoomInstanceRecord {
  int32_t x = 0, y = 0;
  int32_t object = -1;
  int32_t id = 0;
  std::shared_ptr<CCode> code;  // creation code, shared by copies of the record
  float xscale = 1, yscale = 1;
  uint32_t colour = 0xFFFFFFFF;  // blend in the low 24 bits, alpha x 255 in the high byte
  float angle = 0;
};

// A tile placed in a room definition.
struct RoomTileRecord {
  int32_t x = 0, y = 0, background = -1, left = 0, top = 0, width = 0, height = 0, depth = 0;
  int32_t id = 0;
  float xscale = 1, yscale = 1;
  uint32_t colour = 0xFFFFFFFF;
};

// What a room definition places: its instances and tiles. Read from the file once and owned
// here (the file image is never patched); live copies share their definition's record.
struct RoomRecord {
  std::string name = "NewRoom";
  std::vector<RoomInstanceRecord> instances;
  std::vector<RoomTileRecord> tiles;
};

// The room's active instances in ascending filed depth; equal depths keep insertion order.
struct InstanceActiveList {
  CInstance* first = nullptr;
  CInstance* last = nullptr;
  int32_t count = 0;
  // The instances in list order, remade by ActiveList_Order after any change (the step's walks
  // read this array instead of chasing the links; see instance_walk.h).
  std::vector<CInstance*> order;
  bool orderStale = true;

  void Insert(CInstance* inst);
  void Remove(CInstance* inst);  // unlinks only
  void Append(CInstance* inst);  // at the end, whatever its depth (inactive list)
  void Reset();                  // empties the list (the instances are left alone)
};

class CRoom {
 public:
  CRoom();
  ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // Back to the reset values; deletes the instances and tiles (not the creation code, gravity,
  // scale, physics world or name).
  void Reset();
  // Replaces the caption with a copy of text (null clears it).
  void SetCaption(const char* text);
  void SetName(const char* text);
  // room_set_code: the creation code becomes a compiled copy of text (null or "" removes it).
  // False, with the compile error shown, when the text does not compile; the room then has none.
  bool SetCode(const char* text);
  // Builds a definition from a ROOM record at file offset `rec`. False (with the chunk named in
  // the message) for a record that does not fit the file or lists more than eight backgrounds
  // or views.
  bool LoadFromChunk(const GameChunk& chunk, uint32_t rec);
  // Makes this room a copy of source; with fromRecords the instances and tiles come from the
  // source's record (room start), else from its live lists (room_duplicate).
  void Assign(CRoom* source, bool fromRecords);
  // Gives a room made at run time a record of its own.
  void CreateRecord();
  // The record's new instance or tile takes the next id, which is returned; ROOM_NO_ID (and no
  // record) when the counter has none left.
  int32_t AddInstanceRecord(float x, float y, int32_t object);
  void ClearInstanceRecords();
  int32_t AddTileRecord(int32_t background, int32_t left, int32_t top, int32_t width,
                        int32_t height, int32_t x, int32_t y, int32_t depth, float xscale,
                        float yscale, uint32_t colour);
  // At room start: the drawing area becomes the room's size, or the extent of its shown ports,
  // and the window-to-room mapping takes the room and its views (Room_MapViews).
  void ResizeWindow();
  void ScrollBackgrounds();

  // Instances. A new instance takes the next instance id; null when the counter has none left.
  CInstance* AddInstance(float x, float y, int32_t object);
  void RemoveMarkedInstances();
  // The same, skipping the walk when no instance was marked since the last such sweep.
  void RemoveMarkedInstancesIfAny();
  void DeleteInstance(CInstance* inst);
  void UpdateActivation();
  // Moves each instance into the list its deactivated flag names, as UpdateActivation does;
  // `objectLists` also adds it to or takes it from its object's lists (a room whose instances
  // are not linked yet leaves them alone).
  void FileByActivation(bool objectLists);
  // Enters every instance in the instance-id table and every active one in its object's lists:
  // a kept (persistent or loaded) room becoming the current room.
  void LinkInstances();
  void DeleteActiveInstances();
  void DeleteInactiveInstances();
  void DumpActiveList();

  // Tiles. A tile added takes the next tile id and its index is returned, -1 (nothing added)
  // when the counter has none left; an appended one keeps its id (a saved game's tiles).
  int AddTile(const RoomTile& tile);
  int AppendTile(const RoomTile& tile);
  void DeleteTile(int index);
  void DeleteTilesAt(float x, float y, bool foreground);
  int FindTile(int32_t id);
  int FindTileAt(float x, float y, bool foreground);
  void HideTileLayer(float depth);
  void ShowTileLayer(float depth);
  void ShiftTileLayer(float depth, float dx, float dy);
  int FindTileLayer(float depth, float x, float y);
  void SetTileLayerDepth(float depth, float newDepth);
  void DeleteTileLayer(float depth);
  void DeleteTileLayerAt(float depth, float x, float y);
  void ClearTiles();
  void SortTiles();

  // The room block of a saved game.
  void GameSave(IBuffer* buffer);
  // current: the room being played. Only its instances join the object lists and the id table;
  // the instances of other (persistent) rooms are linked when those rooms start again.
  bool GameLoad(IBuffer* buffer, bool current = true);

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
  std::string m_CreationCodeText;
  std::shared_ptr<CCode> m_pCreationCode;  // shared by a definition and its copies
  uint8_t m_Physics = 0;
  int32_t m_GravityX = 0, m_GravityY = 0;
  float m_PixelsToMeters = 0.1f;
  InstanceActiveList m_Active;
  InstanceActiveList m_Inactive;
  std::vector<int32_t> m_CreatedIds;
  std::shared_ptr<RoomRecord> m_pRecord;
  CPhysicsWorld* m_pPhysicsWorld = nullptr;
  std::vector<RoomTile> m_Tiles;
  int32_t m_TileCount = 0;  // tiles the record places
  std::string m_Name;
};

// The two global id counters (the last id given out).
void Room_SetLastInstanceId(int id);
void Room_SetLastTileId(int id);
int32_t Room_LastInstanceId();
int32_t Room_LastTileId();
// counter + 1, stored back; ROOM_NO_ID (the counter unchanged) once the counter is at INT32_MAX.
constexpr int32_t ROOM_NO_ID = -1;
int32_t Room_NextInstanceId();
int32_t Room_NextTileId();
// Whether `count` more instance ids can be handed out.
bool Room_InstanceIdsLeft(size_t count);
// The run-time errors of a creation refused for want of an id.
constexpr const char* ROOM_NO_INSTANCE_ID_MESSAGE = "No instance id is left for a new instance.";
constexpr const char* ROOM_NO_TILE_ID_MESSAGE = "No tile id is left for a new tile.";
// Starts the count of instance and tile records read from one file again.
void Room_ResetRecordBudget();
// Compiles the creation code of every room and instance record (source form only).
bool Room_Prepare();
