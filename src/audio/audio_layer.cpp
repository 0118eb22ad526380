// The audio layer's sound table (SOND and AUDO while the layer is on), its start, its source
// pool and its end.
#include <cstring>

#include "audio/audio_internal.h"
#include "audio/ogg_stream.h"
#include "audio/wave_image.h"
#include "base/console.h"
#include "base/files.h"
#include "base/game_config.h"

#include <AL/alut.h>

// Holds the layer's global state and takes it from loading to shutdown. Audio_Load builds the
// sound records, Audio_WAVs points them at their bytes, and Audio_Prepare makes buffers from plain
// sounds and readies compressed ones, so the three depend on that order. Audio_CreateSources
// builds the source pool and gives its last source to the music voice. A change of channel count
// and the shutdown both stop the voices and the Ogg player before the sources and voices are
// deleted.
AudioLayer g_Audio;

namespace {

// Audio_Load reads fields at offsets up to 32, the last one four bytes long, so 36 bytes cover
// them.
constexpr uint32_t SOUND_ENTRY_BYTES = 36;

// Kinds 1 to 100 are both streamed and compressed, 102 is compressed only, and 103 is decoded at
// load. Any other value, such as 0 or 101, leaves a plain sound, whose bytes Audio_Prepare checks
// as a WAVE image.
void SetStorageFlags(CAudioSound* s, int32_t kind) {
  if (kind == 0) return;
  if ((kind >= 1 && kind <= 99) || kind == 100) {
    s->streamed = 1;
    s->compressed = 1;
  } else if (kind == 102) {
    s->compressed = 1;
  } else if (kind == 103) {
    s->decodeOnLoad = 1;
  }
}

void StopEverything() {
  for (CAudioVoice* v : g_Audio.voices) Audio_StopVoice(v);
  // A music still waiting to start is dropped too, or a later tick would play it once the music
  // voice is inactive.
  g_Audio.pending = 0;
  g_Audio.pendingSound = -1;
  if (g_Audio.music != nullptr) Audio_StopVoice(g_Audio.music);
}

void DeleteSources() {
  for (ALuint s : g_Audio.sources) alSourcei(s, AL_BUFFER, 0);
  if (!g_Audio.sources.empty()) alDeleteSources(static_cast<ALsizei>(g_Audio.sources.size()), g_Audio.sources.data());
  g_Audio.sources.clear();
  delete g_Audio.music;
  g_Audio.music = nullptr;
  for (CAudioVoice* v : g_Audio.voices) delete v;
  g_Audio.voices.clear();
}

}  // namespace

// Audio_Init clears this option when the audio flag is off, so the answer can change during
// start-up.
bool Audio_LayerOn() { return g_GameOptions.newAudio != 0; }
bool Audio_System() { return Audio_LayerOn(); }

CAudioSound* Audio_Sound(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(g_Audio.sounds.size())) return nullptr;
  return g_Audio.sounds[static_cast<size_t>(index)];
}

void Audio_CheckALError(const char* label) {
  ALenum e = alGetError();
  if (e == AL_NO_ERROR) return;
  if (label != nullptr) g_pDebugConsole->Output("OpenAL error: %d (%s)\n", static_cast<int>(e), label);
  else g_pDebugConsole->Output("OpenAL error: %d\n", static_cast<int>(e));
}

void Audio_FreeSounds() {
  for (CAudioSound* s : g_Audio.sounds) {
    if (s == nullptr) continue;
    if (s->buffer != 0 && alIsBuffer(s->buffer)) alDeleteBuffers(1, &s->buffer);
    delete s;
  }
  g_Audio.sounds.clear();
}

// Keeps the file's numbering: an entry with offset 0 leaves a null record, so a sound's index
// equals its place in the list. Loading stops at the first malformed entry, and the records built
// before it stay until the next Audio_FreeSounds.
bool Audio_Load(const GameChunk& chunk) {
  g_pDebugConsole->Output("Audio_Load()\n");
  Audio_FreeSounds();
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad sound list");
  g_Audio.sounds.assign(list.count, nullptr);
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t at = 0;
    if (!chunk.payload.ReadListEntry(list, i, &at)) return GameFile_Error(chunk, "bad sound list entry %u", i);
    if (at == 0) continue;
    // One check for the whole entry, which is why the five field reads below do not test their
    // results.
    if (!chunk.payload.Contains(at, SOUND_ENTRY_BYTES)) return GameFile_Error(chunk, "sound %u lies outside the chunk", i);
    uint32_t resourceName = 0, fileName = 0;
    int32_t kind = 0, audioIndex = -1;
    float volume = 1.0f;
    chunk.payload.ReadU32(at, &resourceName);
    chunk.payload.ReadI32(at + 4, &kind);
    chunk.payload.ReadU32(at + 12, &fileName);
    chunk.payload.ReadF32(at + 20, &volume);
    chunk.payload.ReadI32(at + 32, &audioIndex);
    const char *resource = nullptr, *name = nullptr;
    if (!chunk.image.ReadText(resourceName, &resource)) return GameFile_Error(chunk, "sound %u has a bad name", i);
    if (!chunk.image.ReadText(fileName, &name)) return GameFile_Error(chunk, "sound %u has a bad file name", i);
    CAudioSound* s = new CAudioSound;
    // Either text may still be null here, and a std::string cannot be built from a null pointer.
    s->resourceName = resource != nullptr ? resource : "<undefined>";
    s->name = name != nullptr ? name : "";
    s->gain = volume;
    s->audioIndex = audioIndex;
    SetStorageFlags(s, kind);
    g_Audio.sounds[i] = s;
  }
  return true;
}

bool Audio_ReadWaveEntry(const GameChunk& chunk, const GameFileList& list, int32_t index, const uint8_t** bytes,
                         uint32_t* size) {
  *bytes = nullptr;
  *size = 0;
  if (index < 0 || static_cast<uint32_t>(index) >= list.count) return true;
  uint32_t at = 0, length = 0;
  if (!chunk.payload.ReadListEntry(list, static_cast<uint32_t>(index), &at)) return GameFile_Error(chunk, "bad audio list entry");
  if (at == 0) return true;
  // An entry is a 32-bit length followed by that many bytes: a length of 1000 at offset 200 needs
  // bytes 204 to 1203 inside the payload.
  if (!chunk.payload.ReadU32(at, &length) || !chunk.payload.Contains(at + 4, length))
    return GameFile_Error(chunk, "audio entry %d lies outside the chunk", index);
  *bytes = chunk.payload.Bytes(at + 4, length);
  *size = length;
  return true;
}

// The records do not own these bytes and Audio_FreeSounds does not free them, so the bytes must
// outlive the records. Sounds with the same audioIndex share one entry.
bool Audio_WAVs(const GameChunk& chunk) {
  g_pDebugConsole->Output("Audio_WAVs()\n");
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad audio list");
  for (CAudioSound* s : g_Audio.sounds) {
    if (s == nullptr) continue;
    if (!Audio_ReadWaveEntry(chunk, list, s->audioIndex, &s->wave, &s->waveSize)) return false;
  }
  return true;
}

void Audio_Prepare() {
  if (!Audio_LayerOn()) return;
  for (CAudioSound* s : g_Audio.sounds) {
    // Streamed sounds play from a file, so kinds 1 to 100 stop here even though they are also
    // flagged compressed.
    if (s == nullptr || s->wave == nullptr || s->streamed) continue;
    if (s->decodeOnLoad || s->compressed) {
      s->compressedData = s->wave;
      s->compressedSize = s->waveSize;
      if (s->decodeOnLoad) s->buffer = DecompressOgg(s);
      continue;
    }
    // Only a WAVE image that passed the check, rebuilt from what it holds, reaches the library.
    std::vector<uint8_t> image;
    std::string why;
    WaveCheck check = Wave_Check(s->wave, s->waveSize, &image, &why);
    if (check != WaveCheck::Good) {
      g_pDebugConsole->Output("Sound %s: %s: not loaded\n", s->resourceName.c_str(), Wave_RefusalText(check, why).c_str());
      continue;
    }
    // Clears both libraries' errors, so that what is read after the call belongs to this image.
    alutGetError();
    alGetError();
    ALuint b = alutCreateBufferFromFileImage(image.data(), static_cast<ALsizei>(image.size()));
    ALenum alutError = alutGetError();
    ALenum alError = alGetError();
    // On failure the record keeps buffer 0, and a buffer made in spite of the error is deleted,
    // not leaked.
    if (alutError == ALUT_ERROR_NO_ERROR && alError == AL_NO_ERROR) s->buffer = b;
    else if (b != 0 && alIsBuffer(b)) alDeleteBuffers(1, &b);
  }
}

// Matches a file name without its extension, case included: "shot" finds "shot.wav" but not
// "shotgun.wav", because a dot must follow. Requiring a longer name keeps the index n valid. The
// first match wins, and -1 means none.
int Audio_Find(const char* name) {
  if (name == nullptr) return -1;
  size_t n = strlen(name);
  for (size_t i = 0; i < g_Audio.sounds.size(); ++i) {
    const CAudioSound* s = g_Audio.sounds[i];
    if (s != nullptr && s->name.size() > n && s->name.compare(0, n, name) == 0 && s->name[n] == '.')
      return static_cast<int>(i);
  }
  return -1;
}

void Audio_Init(SoundHardware* hardware) {
  // Stored even when the layer is off, because pausing and resuming music then go to this object.
  g_Audio.legacy = hardware;
  if (!g_CommandLineFlags.audio) {
    g_GameOptions.newAudio = 0;
    return;
  }
  if (!Audio_LayerOn()) return;
  if (g_Audio.listener == nullptr) g_Audio.listener = new CAudioListener;
  Audio_CreateSources(g_Audio.lastIndex + 1);
  alDistanceModel(AL_INVERSE_DISTANCE);
  alListener3f(AL_POSITION, 0, 0, 0);
  const float orientation[6] = {0, 0, 1, 0, 1, 0};
  alListenerfv(AL_ORIENTATION, orientation);
  Audio_CheckALError("Audio_Init");
}

void Audio_CreateSources(int32_t count) {
  if (count < 1) count = 1;
  alGetError();
  // This only forgets the names, so sources still alive must have been deleted before.
  g_Audio.sources.clear();
  // One at a time, so that a count past what the device grants keeps a working pool of the
  // sources it did grant.
  while (static_cast<int32_t>(g_Audio.sources.size()) < count) {
    ALuint s = 0;
    alGenSources(1, &s);
    if (ALenum e = alGetError(); e != AL_NO_ERROR) {
      g_pDebugConsole->Output("Error creating audio sources %d\n", static_cast<int>(e));
      break;
    }
    g_Audio.sources.push_back(s);
  }
  int32_t granted = static_cast<int32_t>(g_Audio.sources.size());
  g_Audio.sourceCount = granted;
  // The last granted source is the reserved one: if 128 are asked for and 100 granted, both
  // indexes are 99. With none granted both are -1, which marks a voice without a source.
  g_Audio.lastIndex = granted - 1;
  g_Audio.reservedIndex = granted - 1;
  if (granted > 0) {
    ALuint r = g_Audio.sources.back();
    // Placed at the listener's own position and moving with it, so music sounds the same wherever
    // the listener goes.
    alSourcei(r, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(r, AL_POSITION, 0, 0, 0);
    alSource3f(r, AL_VELOCITY, 0, 0, 0);
    alSourcef(r, AL_GAIN, 1.0f);
  }
  delete g_Audio.music;
  g_Audio.music = new CAudioVoice;
  g_Audio.music->source = g_Audio.reservedIndex;
  g_Audio.music->id = AUDIO_VOICE_ID_BASE;
  g_Audio.pending = 0;
  g_Audio.pendingSound = -1;
  g_Audio.ogg.Init(g_Audio.sources.data(), granted, g_Audio.reservedIndex);
  Audio_CheckALError("Audio_CreateSources");
}

// The minimum is two because the last source belongs to music. The comparison uses the granted
// count, so after a shortfall the same request tries again.
void Audio_SetChannelCount(int32_t count) {
  if (count < 2) count = 2;
  if (count == g_Audio.sourceCount) return;
  g_pDebugConsole->Output("Audio setting channel count to %d\n", count);
  StopEverything();
  g_Audio.ogg.Shutdown();
  DeleteSources();
  Audio_CreateSources(count);
}

void Audio_Shutdown() {
  StopEverything();
  g_Audio.ogg.Shutdown();
  // The emitters outlive the shutdown, and their lists point at voices that DeleteSources is about
  // to delete.
  for (CAudioEmitter* e : g_Audio.emitters)
    if (e != nullptr) e->voices.clear();
  // Sources go before sounds, because OpenAL refuses to delete a buffer that a source still holds.
  DeleteSources();
  Audio_FreeSounds();
}

void Audio_Suspend() {
  g_pDebugConsole->Output("Suspending Audio...\n");
  // While this is set Audio_Tick returns at once, so fades, gains and emitter positions stand
  // still until Audio_Resume.
  g_Audio.suspended = 1;
  g_Audio.ogg.Suspend();
  g_pDebugConsole->Output("Audio Suspended\n");
}

void Audio_Resume() {
  if (!g_Audio.suspended) return;
  g_Audio.suspended = 0;
  g_Audio.ogg.Resume();
}
