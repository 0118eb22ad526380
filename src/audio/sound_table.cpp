// The older layer's sound resource table: read from SOND and AUDO while the audio layer is off,
// grown and changed at run time by the resource built-ins.
#include <cstring>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "audio/sound.h"
#include "audio/wave_image.h"
#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"
#include "script/variables/constants.h"

namespace {

// Holds the sound resources in a table whose index is the sound's id, and turns them into media
// entries that the playing code addresses by hardware id. Loading goes in order: Sound_Init fills
// the table, Wave_Init attaches the sample bytes to the sounds found there, and Sound_Prepare
// makes entries for the preloaded ones. Other sounds get their entry on the first GetSoundID.
// Sounds added or replaced at run time carry their own copy of the file's bytes instead.
constexpr uint32_t SOUND_ENTRY_BYTES = 36;

// The table owns its sounds. Deleting one leaves a null slot, so that the ids of the others do not
// shift.
std::vector<CSound*> g_Sounds;  // a slot may be empty

std::string Extension(const char* file) {
  const char* dot = file != nullptr ? strrchr(file, '.') : nullptr;
  const char* slash = file != nullptr ? strrchr(file, '/') : nullptr;
  // A dot before the last slash belongs to a directory: "v1.2/boom" has no extension, while
  // "v1.2/boom.wav" gives ".wav".
  if (dot == nullptr || (slash != nullptr && slash > dot)) return "";
  return dot;
}

// The file's name without its directories.
const char* BaseName(const char* file) {
  const char* slash = strrchr(file, '/');
  return slash != nullptr ? slash + 1 : file;
}

void FreeSlot(size_t i) {
  delete g_Sounds[i];
  g_Sounds[i] = nullptr;
}

}  // namespace

// Leaves name, named and audioIndex alone, so a replaced sound is still found under its old name.
void CSound::Reset() {
  kind = -1;
  extension.clear();
  fileName.clear();
  data.clear();
  preload = 1;
  effects = 0;
  volume = 1.0;
  pan = 0.0;
  hardwareId = -1;
  wave = nullptr;
  waveSize = 0;
}

bool CSound::LoadFromFile(const char* file, int32_t newKind, bool newPreload) {
  // Runs before any check, so a failed load leaves the sound empty with kind -1, also when it was
  // called to replace a sound.
  Reset();
  if (file == nullptr || file[0] == 0) return false;
  char path[FILE_PATH_CAPACITY];
  path[0] = 0;
  // A file in the save area takes precedence over a bundled one of the same name.
  if (LoadSave_SaveFileExists(file)) LoadSave_SavePath(path, sizeof path, file);
  else if (LoadSave_BundleFileExists(file)) LoadSave_BundlePath(path, sizeof path, file);
  if (path[0] == 0) return false;
  uint32_t size = 0;
  uint8_t* bytes = LoadSave_ReadFileWhole(path, &size);
  if (bytes == nullptr) return false;
  std::string ext = Extension(file);
  // A WAVE file that is broken is refused like a file that is not there (other kinds of file go
  // on as before: they play as music by their name, or hold no sample).
  std::string why;
  if (Wave_Check(bytes, size, nullptr, &why) == WaveCheck::Broken) {
    g_pDebugConsole->Output("Sound file %s is a broken WAV file (%s): not added\n", file, why.c_str());
    QX_FREE(bytes);
    return false;
  }
  fileName = BaseName(file);
  extension = ext;
  data.assign(bytes, bytes + size);
  QX_FREE(bytes);
  kind = newKind;
  preload = newPreload ? 1 : 0;
  // Has to come after the fields above are set, since CreateHardwareSound reads the kind, the
  // extension and the data.
  if (preload) CreateHardwareSound();
  return true;
}

// Appends a media entry and takes its position as hardwareId. When the kind and data fit no case,
// nothing is added and hardwareId stays -1, so the next GetSoundID tries again.
void CSound::CreateHardwareSound() {
  SoundHardware* hw = Sound_Hardware();
  std::vector<SoundMediaEntry>& media = Sound_MediaList();
  SoundMediaEntry entry;
  entry.inUse = 1;
  entry.kind = kind == 3 ? 1 : kind;
  bool made = false;
  // An MP3 of a kind other than 0 gets an entry without a sample, as it is played by file name.
  // One of kind 0 falls through to the next case and is loaded as a sample.
  if (kind != 0 && extension.compare(0, 4, ".mp3") == 0) {
    made = true;
  } else if (kind >= 0 && kind <= 2 && (wave != nullptr || !data.empty())) {
    made = true;
    if (kind != 1 && hw != nullptr) {
      // Bytes attached by Wave_Init win over bytes read from a file; LoadFromFile clears wave, so
      // a replaced sound uses its new data.
      entry.sample = wave != nullptr ? hw->Load(wave, waveSize, name.c_str())
                                     : hw->Load(data.data(), static_cast<uint32_t>(data.size()), name.c_str());
    }
  } else if (kind == 3) {
    made = true;
  }
  if (!made) return;
  hardwareId = static_cast<int32_t>(media.size());
  media.push_back(entry);
  // Sound_SetVolume looks the entry up by id, so this works only after the push.
  Sound_SetVolume(hardwareId, volume, 0);
}

int32_t CSound::GetSoundID() {
  if (hardwareId == -1) CreateHardwareSound();
  return hardwareId;
}

void CSound::Prepare() {
  if (preload) CreateHardwareSound();
}

bool Sound_Init(const GameChunk& chunk) {
  g_pDebugConsole->Output("Sound_Init()\n");
  Sound_Clear();
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad sound list");
  g_Sounds.assign(list.count, nullptr);
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t at = 0;
    if (!chunk.payload.ReadListEntry(list, i, &at)) return GameFile_Error(chunk, "bad sound list entry %u", i);
    // A zero offset marks an unused id; its slot stays null so that later sounds keep their index.
    if (at == 0) continue;
    // An entry is nine four-byte fields, 36 bytes. This one check covers the reads below, whose
    // results are therefore not tested.
    if (!chunk.payload.Contains(at, SOUND_ENTRY_BYTES)) return GameFile_Error(chunk, "sound %u lies outside the chunk", i);
    uint32_t nameAt = 0, extAt = 0, fileAt = 0, preload = 0;
    int32_t kind = 0, effects = 0, audioIndex = -1;
    float volume = 1.0f, pan = 0.0f;
    chunk.payload.ReadU32(at, &nameAt);
    chunk.payload.ReadI32(at + 4, &kind);
    chunk.payload.ReadU32(at + 8, &extAt);
    chunk.payload.ReadU32(at + 12, &fileAt);
    chunk.payload.ReadI32(at + 16, &effects);
    chunk.payload.ReadF32(at + 20, &volume);
    chunk.payload.ReadF32(at + 24, &pan);
    chunk.payload.ReadU32(at + 28, &preload);
    chunk.payload.ReadI32(at + 32, &audioIndex);
    const char *name = nullptr, *ext = nullptr, *file = nullptr;
    if (!chunk.image.ReadText(nameAt, &name) || !chunk.image.ReadText(extAt, &ext) || !chunk.image.ReadText(fileAt, &file))
      return GameFile_Error(chunk, "sound %u has a bad name", i);
    // Allocated only after the texts have been read, so that the error returns above leave no
    // sound without an owner.
    CSound* s = new CSound;
    s->name = name != nullptr ? name : "";
    // Tells a missing name from an empty one: Sound_Find skips unnamed sounds and Sound_Name gives
    // "<undefined>" for them.
    s->named = name != nullptr;
    s->kind = kind;
    s->extension = ext != nullptr ? ext : "";
    s->fileName = file != nullptr ? file : "";
    s->effects = effects;
    s->volume = volume;
    s->pan = pan;
    s->preload = preload != 0 ? 1 : 0;
    s->audioIndex = audioIndex;
    g_Sounds[i] = s;
  }
  return true;
}

bool Wave_Init(const GameChunk& chunk) {
  g_pDebugConsole->Output("Wave_Init()\n");
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad audio list");
  for (CSound* s : g_Sounds) {
    if (s == nullptr) continue;
    if (!Audio_ReadWaveEntry(chunk, list, s->audioIndex, &s->wave, &s->waveSize)) return false;
  }
  return true;
}

bool Sound_Prepare() {
  for (CSound* s : g_Sounds)
    if (s != nullptr) s->Prepare();
  return true;
}

int32_t Sound_Count() { return static_cast<int32_t>(g_Sounds.size()); }

bool Sound_Exists(int32_t index) { return Sound_Data(index) != nullptr; }

CSound* Sound_Data(int32_t index) {
  if (index < 0 || index >= Sound_Count()) return nullptr;
  return g_Sounds[static_cast<size_t>(index)];
}

// Returns a fresh QX_ALLOC copy on every path, the "<undefined>" text included, so the caller owns
// the result.
char* Sound_Name(int32_t index) {
  const char* text = "<undefined>";
  if (const CSound* s = Sound_Data(index); s != nullptr && s->named) text = s->name.c_str();
  size_t n = strlen(text);
  char* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n + 1), false));
  memcpy(copy, text, n + 1);
  return copy;
}

// Compares case-sensitively and returns the lowest matching index when names are repeated.
int Sound_Find(const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < g_Sounds.size(); ++i)
    if (g_Sounds[i] != nullptr && g_Sounds[i]->named && g_Sounds[i]->name == name) return static_cast<int>(i);
  return -1;
}

int32_t Sound_Add(const char* file, int32_t kind, bool preload) {
  CSound* s = new CSound;
  // The name is the file's name without its directories and extension, given before the file
  // is read so that the lines of its loading name the sound.
  if (file != nullptr) {
    std::string base = BaseName(file);
    // For "sfx/boom.wav" the base has 8 characters and the extension 4, which leaves "boom".
    s->name = base.substr(0, base.size() - Extension(file).size());
    s->named = true;
  }
  if (!s->LoadFromFile(file, kind, preload)) {
    delete s;
    return -1;
  }
  // Goes at the end even when deleted sounds left empty slots, so an old id does not come to mean
  // a new sound.
  g_Sounds.push_back(s);
  return Sound_Count() - 1;
}

bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload) {
  CSound* s = Sound_Data(index);
  if (s == nullptr) return false;
  return s->LoadFromFile(file, kind, preload);
}

bool Sound_Delete(int32_t index) {
  if (Sound_Data(index) == nullptr) return false;
  FreeSlot(static_cast<size_t>(index));
  return true;
}

void Sound_Clear() {
  for (size_t i = 0; i < g_Sounds.size(); ++i) FreeSlot(i);
  g_Sounds.clear();
  // Both finders are set on each clear, and so by Sound_Init too, which starts with one.
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_SOUND, Sound_Find);
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_AUDIO, Audio_Find);
}

void Sound_FreeAll() {
  Sound_Clear();
  Audio_FreeSounds();
  Audio_FreeEmitters();
}
