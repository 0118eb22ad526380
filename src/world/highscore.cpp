/*
 * Keeps a fixed table of best scores in memory, stores it in a small binary file and lets the
 * player name a new entry in a dialog. Score_Insert places a score, remembers its row as the one
 * being named and marks the table changed; Score_Show builds on it and undoes the insertion if the
 * dialog goes unanswered. Score_SaveFile writes only a changed table, and loading or saving clears
 * that mark. Insertion relies on the rows being ordered from highest to lowest.
 */
#include "world/highscore.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"
#include "os/dialog/dialog.h"

namespace {

struct Place {
  bool hasName = false;
  std::string name;
  int32_t score = 0;
};

// Row 0 is the best score. Score_Set and Score_Insert use this index, while Score_Value and
// Score_Name count places from 1.
Place g_Places[SCORE_PLACES];
bool g_Changed = false;
// Index of the row waiting for the player's name, or -1 when there is none.
int g_Naming = -1;
HighscoreDisplay g_Display;

constexpr char kMagic[4] = {'H', 'I', 'S', 'C'};
constexpr const char* kFileName = "hiscore.dat";

// Writes the low byte first whatever the machine's byte order, so 258 becomes the bytes 2, 1, 0,
// 0. GetU32 reads the same order.
void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The length of name cut to at most `limit` bytes without splitting a UTF-8 character.
size_t CutAtCharacter(const std::string& name, size_t limit) {
  if (name.size() <= limit) return name.size();
  // UTF-8 continuation bytes have 10 as their top bits, so the cut moves back until it stands at
  // the start of a character. With limit 4 and three letters followed by a two-byte character,
  // byte 4 is a continuation, so the result is 3.
  size_t n = limit;
  while (n > 0 && (static_cast<uint8_t>(name[n]) & 0xC0) == 0x80) --n;
  return n;
}

void ResetPlaces() {
  for (Place& p : g_Places) {
    p.hasName = true;
    p.name = "<nobody>";
    p.score = 0;
  }
}

}  // namespace

HighscoreDisplay& Score_Display() { return g_Display; }

void Score_Init() {
  ResetPlaces();
  g_Naming = -1;
  g_Changed = false;
}

void Score_Clear() {
  ResetPlaces();
  g_Naming = -1;
}

// Overwrites the row in place without sorting, so keeping the order is up to the caller.
void Score_Set(int place, const char* name, int32_t score) {
  if (place < 0 || place >= SCORE_PLACES) return;
  g_Places[place].hasName = true;
  g_Places[place].name = name != nullptr ? name : "";
  g_Places[place].score = score;
}

// An equal score goes below the older ones: adding 40 to 50, 40, 40, 10 lands at index 3. A score
// that beats no row returns -1 and changes nothing, g_Naming included.
int Score_Insert(const char* name, int32_t score) {
  int at = 0;
  while (at < SCORE_PLACES && g_Places[at].score >= score) ++at;
  if (at == SCORE_PLACES) return -1;
  // Moves rows down starting from the bottom, so each is copied before it is overwritten; the last
  // row drops out.
  for (int i = SCORE_PLACES - 1; i > at; --i) g_Places[i] = g_Places[i - 1];
  g_Places[at].hasName = name != nullptr;
  g_Places[at].name = name != nullptr ? name : "";
  g_Places[at].score = score;
  g_Naming = at;
  g_Changed = true;
  return at;
}

int32_t Score_Value(int place) {
  return place >= 1 && place <= SCORE_PLACES ? g_Places[place - 1].score : 0;
}

// The pointer refers to the row's own string and is good only until that row changes.
const char* Score_Name(int place) {
  if (place < 1 || place > SCORE_PLACES) return "";
  return g_Places[place - 1].name.c_str();
}

bool Score_Changed() { return g_Changed; }
int Score_Naming() { return g_Naming; }

// The layout is the four magic bytes, the total size, then for each row the name length, the name
// bytes and the score. A row named "Ann" takes 4 + 3 + 4 = 11 bytes.
std::string Score_Serialize() {
  std::string out(kMagic, 4);
  PutU32(&out, 0);  // the size, filled in at the end
  for (const Place& p : g_Places) {
    if (!p.hasName) {
      PutU32(&out, 0);
      PutU32(&out, 0);
      continue;
    }
    size_t n = CutAtCharacter(p.name, SCORE_MAX_NAME);
    PutU32(&out, static_cast<uint32_t>(n));
    out.append(p.name, 0, n);
    PutU32(&out, static_cast<uint32_t>(p.score));
  }
  uint32_t size = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return out;
}

// A true result means the header was accepted, not that every row was read: reading stops at the
// first entry that is cut short or has too long a name, and the remaining rows keep their values.
bool Score_Deserialize(const uint8_t* data, size_t size) {
  g_Changed = false;
  if (data == nullptr || size < 8 || std::memcmp(data, kMagic, 4) != 0) return false;
  if (GetU32(data + 4) > size) return false;
  size_t at = 8;
  for (Place& p : g_Places) {
    // The whole entry is checked before the place changes.
    if (size - at < 4) break;
    uint32_t n = GetU32(data + at);
    // At least 4 bytes remain here, so the subtraction cannot wrap. After the length, the name and
    // a 4-byte score must still fit: a 3-byte name needs 7 more bytes.
    if (n > SCORE_MAX_NAME || size - at - 4 < static_cast<size_t>(n) + 4) break;
    p.hasName = n > 0;
    p.name.assign(reinterpret_cast<const char*>(data + at + 4), n);
    p.score = static_cast<int32_t>(GetU32(data + at + 4 + n));
    at += 8 + n;
  }
  return true;
}

void Score_Save(const char* path) {
  g_Changed = false;
  if (path == nullptr || path[0] == 0) return;
  std::string image = Score_Serialize();
  std::string temporary = std::string(path) + ".tmp";
  // A file or link left at that name goes first: the bytes go into a new file, never through a
  // link to somewhere else.
  unlink(temporary.c_str());
  FILE* f = File_OpenForWriting(temporary.c_str(), "wb");
  if (f == nullptr) return;
  bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  // fclose writes out what is still buffered, so its failure counts as a failed write. It stands
  // first in the condition so that the file is closed even after a short fwrite.
  written = std::fclose(f) == 0 && written;
  // The finished file replaces the old one by a rename, so a failed write leaves the previous
  // scores in place.
  if (!written || std::rename(temporary.c_str(), path) != 0) {
    g_pDebugConsole->Output("Highscores could not be written to %s\n", path);
    std::remove(temporary.c_str());
  }
}

void Score_Load(const char* path) {
  g_Changed = false;
  uint32_t size = 0;
  uint8_t* data = path != nullptr ? LoadSave_ReadFileWhole(path, &size) : nullptr;
  if (data == nullptr) return;
  Score_Deserialize(data, size);
  QX_FREE(data);
}

void Score_LoadFile() {
  char path[1024];
  LoadSave_SavePath(path, sizeof path, kFileName);
  Score_Load(path);
}

void Score_SaveFile() {
  if (!g_Changed) return;
  char path[1024];
  LoadSave_SavePath(path, sizeof path, kFileName);
  File_CreatePathDirectory(path);  // the save area may not exist yet
  Score_Save(path);
}

void Score_Show(int32_t score) {
  // A form taken down unanswered (the game asked to end while it was open) leaves the table as
  // it was: the score is only inserted for the player to name it.
  Place before[SCORE_PLACES];
  std::copy(std::begin(g_Places), std::end(g_Places), before);
  bool changedBefore = g_Changed;
  // The null name leaves the new row unnamed. When the score does not qualify, Score_Insert does
  // not touch g_Naming, so an earlier value is cleared here and the form just shows the table.
  if (Score_Insert(nullptr, score) < 0) g_Naming = -1;
  DialogHighscoreForm form;
  // The form only borrows these strings and the names below, so g_Display and g_Places must stay
  // unchanged while the dialog is open.
  form.caption = g_Display.caption.c_str();
  form.nobody = g_Display.nobody.c_str();
  form.closeHint = g_Display.closeHint.c_str();
  form.naming = g_Naming;
  for (int i = 0; i < SCORE_PLACES; ++i) {
    // The row being named starts empty: the player types its name.
    form.names[i] = i == g_Naming || !g_Places[i].hasName ? "" : g_Places[i].name.c_str();
    form.scores[i] = g_Places[i].score;
  }
  std::string typed;
  if (!Dialog_Highscore(form, &typed)) {
    std::copy(std::begin(before), std::end(before), g_Places);
    g_Changed = changedBefore;
    g_Naming = -1;
    return;
  }
  // Closing the form without typing keeps the inserted score with an empty name.
  if (g_Naming >= 0 && !typed.empty()) {
    g_Places[g_Naming].hasName = true;
    g_Places[g_Naming].name = typed;
    g_Changed = true;
  }
  g_Naming = -1;
}
