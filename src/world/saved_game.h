// Saved games: the whole run state written into a byte buffer, four blocks one after another
// with no tags or lengths: the run state, the global variables, the live rooms (with their
// tiles and instances) and the virtual keys. game_save writes them to a file of the save area,
// game_save_buffer into a buffer of the game. A load is queued (game_load, game_load_buffer)
// and performed at the start of the next step; it reads every block into new rooms and lists
// first and takes them only when all of them read and check, so a damaged or foreign save is
// refused with a warning on the debug console and leaves the game as it was; so is one that
// puts two instances under one id or gives one an id below the instance ids. An id counter
// below a loaded id is raised to it. A load raises no events.
#pragma once

#include <cstdint>

class IBuffer;

// The version word that begins a saved game (and its virtual-key block).
constexpr int32_t SAVED_GAME_VERSION = 851;
// Initial size of the buffer game_save writes into.
constexpr int SAVED_GAME_BUFFER_SIZE = 131072;

// The writers of the run-state block and the rooms block, at the buffer's position.
void Run_SaveGame(IBuffer* buffer);
void Run_SaveRooms(IBuffer* buffer);
// game_save_buffer: the four blocks at the position of buffer `index`; false when no buffer has
// this index.
bool Run_SaveGameBuffer(int index);
// game_save: the four blocks into the file `name` of the save area. The file is written beside
// its target and renamed over it once every byte is written, so a failed save (reported on the
// debug console, false) leaves an earlier save whole.
bool Run_SaveGameFile(const char* name);

// game_load_buffer: buffer `index` is loaded (from its position) at the start of the next step,
// in place of a load queued before. Refused (false, with a warning) while a file load is
// queued or when no buffer has this index.
bool Run_QueueLoadGame(int index);
// game_load: the file of the save area, else of the game directory, read into a new buffer and
// queued as by Run_QueueLoadGame; the buffer is freed after the load. False (with a warning)
// when the file is missing or the queueing is refused.
bool Run_LoadGameFile(const char* name);
// Performs the queued load, if any (the first thing of a step); true when every block loaded.
bool Run_DoLoadGame();
// The load itself: the four blocks at the buffer's position, taken whole or refused (with a
// warning; the game and the buffer's position unchanged).
bool SavedGame_Load(IBuffer* buffer);

// The readers of the run-state block and the rooms block, each checking its block and then
// putting it in place; false (with a warning, nothing changed) for a damaged block.
bool Run_LoadGameHeader(IBuffer* buffer);
bool Run_LoadRooms(IBuffer* buffer);
// The version word read last.
int32_t Run_SavedGameVersion();

// Forgets a queued load, freeing a buffer read from a file (the game's end, tests).
void Run_ClearQueuedLoad();
