// The highscore table: the ten best scores of the game with the players' names, kept in
// "hiscore.dat" in the save area. Read at start-up, written at shutdown when it changed, shown in
// a form in which the player who just made a place types a name.
//
// hiscore.dat (little-endian): "HISC", u32 total size of the file, then ten entries, place 1
// first: u32 name length n (0 for no name), n bytes of name (no terminator), i32 score.
#pragma once

#include <cstdint>
#include <string>

constexpr int SCORE_PLACES = 10;
// Longest name the file holds; a longer stored length ends the reading.
constexpr uint32_t SCORE_MAX_NAME = 256;

// What the highscore form shows besides the table (the highscore_set_* built-ins write it).
struct HighscoreDisplay {
  int32_t background = -1;
  int32_t backColour = 0xFFFFFF;
  int32_t newColour = 0xFF0000;
  int32_t otherColour = 0;
  bool border = true;
  std::string fontName = "Times New Roman";
  int32_t fontSize = 10;
  std::string caption = "Top Ten Players";
  std::string nobody = "<nobody>";
  std::string closeHint = "press <Escape> to close";
};
HighscoreDisplay& Score_Display();

void Score_Init();   // every place "<nobody>", 0
void Score_Clear();  // the same, for highscore_clear (the changed flag stays as it is)
// Replaces place (0..9)'s name with a copy of name ("" for null) and its score.
void Score_Set(int place, const char* name, int32_t score);
// Puts score at the first place whose score is lower (equal scores stay ahead); the places from
// there move down and the tenth is dropped. Sets the place being named and the changed flag.
// -1 when the score makes no place, else the place (0..9).
int Score_Insert(const char* name, int32_t score);
// Place 1..10; 0 and "" outside. A place without a name gives "".
int32_t Score_Value(int place);
const char* Score_Name(int place);
bool Score_Changed();
int Score_Naming();  // the place being named (0..9), -1 when none

// The file image of the table, and its reading (false when the image is foreign: no "HISC" or a
// size field larger than the image). Reading stops at the first entry that does not fit or whose
// name is longer than SCORE_MAX_NAME, leaving that place and the later ones as they were.
std::string Score_Serialize();
bool Score_Deserialize(const uint8_t* data, size_t size);

// Whole files: Save writes a temporary file beside `path` and renames it over; both clear the
// changed flag whatever happens.
void Score_Save(const char* path);
void Score_Load(const char* path);
void Score_LoadFile();  // "hiscore.dat" in the save area, at start-up
void Score_SaveFile();  // the same at shutdown, when the table changed

// The highscore form for a new score: inserts `score` without a name, shows the table, and the
// name typed there becomes that place's name when the form closes (a score that makes no place
// shows the table with no row to name).
void Score_Show(int32_t score);
