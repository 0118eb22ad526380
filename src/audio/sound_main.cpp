// Playing the older layer's sounds by file name and hardware id, and the start, per-frame
// update and end of both sound layers.
#include <cstring>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "audio/sound.h"

namespace {

// Routes the older layer's requests either to the hardware's music player or to a loaded sample.
// The file name's ending decides when a sound starts; stopping and querying compare the name with
// the current music, and volume goes by the media entry's kind. Hardware ids are indexes into
// Sound_MediaList(), so Sound_InitHardware has to run before sounds are entered there, because it
// empties that list.
SoundHardware* g_Hardware = nullptr;

bool EndsWith(const char* name, const char* ending) {
  size_t n = strlen(name), e = strlen(ending);
  // Testing n >= e first keeps name + n - e from pointing before the name.
  return n >= e && memcmp(name + n - e, ending, e) == 0;  // lower case only, as stored
}

bool IsMusicFile(const char* name) { return EndsWith(name, ".mp3"); }
bool IsMidiFile(const char* name) { return EndsWith(name, ".mid") || EndsWith(name, ".midi"); }

SoundMediaEntry* Entry(int32_t id) {
  std::vector<SoundMediaEntry>& media = Sound_MediaList();
  if (id < 0 || id >= static_cast<int32_t>(media.size())) return nullptr;
  return &media[static_cast<size_t>(id)];
}

SoundSample* Sample(int32_t id) {
  SoundMediaEntry* e = Entry(id);
  return e != nullptr ? e->sample : nullptr;
}

}  // namespace

SoundHardware* Sound_Hardware() { return g_Hardware; }

void Sound_Play(const char* fileName, int32_t hardwareId, bool loop) {
  if (g_Hardware == nullptr || fileName == nullptr) return;
  // Music is chosen by name alone and ignores hardwareId; "A.MP3" does not match and goes to the
  // sample branch.
  if (IsMusicFile(fileName)) g_Hardware->PlayMP3(fileName, loop);
  else if (IsMidiFile(fileName)) g_Hardware->PlayMIDI(fileName, loop);
  else g_Hardware->Play(Sample(hardwareId), loop);
}

void Sound_Stop(const char* fileName, int32_t hardwareId) {
  if (g_Hardware == nullptr) return;
  const char* music = Sound_CurrentMusic();
  if (fileName != nullptr && music[0] != 0 && strcmp(fileName, music) == 0) g_Hardware->StopMusic();
  else g_Hardware->Stop(Sample(hardwareId));
}

bool Sound_IsPlaying(const char* fileName, int32_t hardwareId) {
  if (g_Hardware == nullptr) return false;
  const char* music = Sound_CurrentMusic();
  if (fileName != nullptr && music[0] != 0 && strcmp(fileName, music) == 0) return g_Hardware->PlayingMP3();
  return g_Hardware->Playing(Sample(hardwareId));
}

void Sound_StopAll() {
  if (g_Hardware == nullptr) return;
  for (SoundMediaEntry& e : Sound_MediaList()) g_Hardware->Stop(e.sample);
  g_Hardware->StopMusic();
}

void Sound_SetVolume(int32_t hardwareId, double volume, int32_t milliseconds) {
  SoundMediaEntry* e = Entry(hardwareId);
  if (g_Hardware == nullptr || e == nullptr) return;
  // CreateHardwareSound stores kind 3 as 1, so both kinds get the music volume here.
  if (e->kind == 1) g_Hardware->SetMusicVolume(static_cast<float>(volume), milliseconds);
  else g_Hardware->SetVolume(e->sample, static_cast<float>(volume), milliseconds);
}

void Sound_PauseAll() {
  for (SoundMediaEntry& e : Sound_MediaList()) {
    if (e.sample == nullptr) continue;
    for (ALuint src : e.sample->sources) {
      ALint state = 0;
      alGetSourcei(src, AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING) continue;
      alSourcePause(src);
      // Set only when a source was playing; a second pause finds none playing and leaves the mark
      // in place.
      e.paused = 1;
    }
  }
}

void Sound_ResumeAll() {
  for (SoundMediaEntry& e : Sound_MediaList()) {
    if (e.sample == nullptr || !e.paused) continue;
    for (ALuint src : e.sample->sources) {
      ALint state = 0;
      alGetSourcei(src, AL_SOURCE_STATE, &state);
      // Only paused sources are started: alSourcePlay on a stopped one would play it again from
      // its beginning.
      if (state == AL_PAUSED) alSourcePlay(src);
    }
    e.paused = 0;
  }
}

void Sound_InitHardware() {
  if (g_Hardware == nullptr) g_Hardware = new SoundHardware;
  g_Hardware->Init();
  Sound_MediaList().clear();
  Audio_Init(g_Hardware);
}

void Sound_Tick() {
  if (g_Hardware != nullptr) g_Hardware->Tick();
  Audio_Tick();
}

void Sound_Quit() {
  // The object is kept, so a later Sound_InitHardware initialises it again instead of making
  // another.
  if (g_Hardware != nullptr) g_Hardware->Quit();
}
