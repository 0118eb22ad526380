// The older layer's hardware object: samples on four OpenAL sources each, the master volume,
// sample and music fades, and the music through the music player.
#include <AL/alut.h>

#include <cstring>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "audio/sound.h"
#include "audio/wave_image.h"
#include "base/console.h"
#include "base/game_config.h"
#include "os/media/media.h"

namespace {

// Plays the older layer's samples and music and runs the fades of both. Load checks a WAVE image
// and makes one buffer shared by four sources, Play takes those sources in turn, and the volume
// calls only set up a step that Tick applies frame by frame. A sample's gain is its own and is
// multiplied by the master volume when it reaches a source; the music has a single volume, kept
// here across songs. Init must come before Load, and Quit frees the samples reached through the
// media list before it closes the device.
std::vector<SoundMediaEntry> g_Media;
bool g_OpenALFailed = false;
bool g_Initialised = false;
std::string g_CurrentMusic;
float g_MusicVolume = 1.0f;
float g_MusicStep = 0.0f;
int32_t g_MusicFrames = 0;

void CheckAL() {
  ALenum e = alGetError();
  if (e != AL_NO_ERROR) g_pDebugConsole->Output("AL Error : %08x(%d)\n", static_cast<unsigned>(e), static_cast<int>(e));
}

void CheckALUT() {
  ALenum e = alutGetError();
  if (e != ALUT_ERROR_NO_ERROR) g_pDebugConsole->Output("ALUT Error : %s\n", alutGetErrorString(e));
}

void FreeSample(SoundSample* s) {
  if (s == nullptr) return;
  alSourceStopv(4, s->sources);
  // A buffer cannot be deleted while a source holds it, so the sources let go of it and are
  // deleted first.
  for (ALuint src : s->sources) alSourcei(src, AL_BUFFER, 0);
  alDeleteSources(4, s->sources);
  alDeleteBuffers(1, &s->buffer);
  delete s;
}

}  // namespace

std::vector<SoundMediaEntry>& Sound_MediaList() { return g_Media; }
const char* Sound_CurrentMusic() { return g_CurrentMusic.c_str(); }

void SoundHardware::Init() {
  if (!g_CommandLineFlags.audio) return;
  g_Initialised = true;
  g_CurrentMusic.clear();
  g_MusicVolume = 1.0f;
  // Zero frames ends a fade in progress, so the old step needs no reset.
  g_MusicFrames = 0;
  if (g_OpenALFailed) return;
  if (!AudioDevice_Open()) {
    // A failed open is remembered and not tried again; Load then refuses samples, while music
    // calls still go to the player.
    g_OpenALFailed = true;
    return;
  }
  CheckAL();
  CheckALUT();
}

void SoundHardware::Quit() {
  if (!g_CommandLineFlags.audio || g_OpenALFailed || !g_Initialised) return;
  Audio_Shutdown();
  StopMusic();
  Media_CloseAll();
  for (SoundMediaEntry& e : g_Media) {
    FreeSample(e.sample);
    e.sample = nullptr;
  }
  g_Media.clear();
  // Closed last, since freeing the samples needs the OpenAL context.
  AudioDevice_Close();
  g_Initialised = false;
}

SoundSample* SoundHardware::Load(const void* data, uint32_t size, const char* name) {
  // The size limit keeps the length within ALsizei, which is signed.
  if (!g_Initialised || g_OpenALFailed || data == nullptr || size > 0x7FFFFFFFu) return nullptr;
  // Only a WAVE image that passed the check, rebuilt from what it holds, reaches the library.
  std::vector<uint8_t> image;
  std::string why;
  WaveCheck check = Wave_Check(static_cast<const uint8_t*>(data), size, &image, &why);
  if (check != WaveCheck::Good) {
    g_pDebugConsole->Output("Sound %s: %s: not loaded\n", name, Wave_RefusalText(check, why).c_str());
    return nullptr;
  }
  // Both libraries keep an old error until it is read, so they are emptied first and the checks
  // below speak only of this load.
  alutGetError();
  alGetError();
  ALuint buffer = alutCreateBufferFromFileImage(image.data(), static_cast<ALsizei>(image.size()));
  ALenum alutError = alutGetError();
  if (alutError != ALUT_ERROR_NO_ERROR) {
    g_pDebugConsole->Output("ALUT error on load %08x(%d) : %s\n", static_cast<unsigned>(alutError),
                            static_cast<int>(alutError), alutGetErrorString(alutError));
    return nullptr;
  }
  ALenum alError = alGetError();
  if (alError != AL_NO_ERROR) {
    g_pDebugConsole->Output("AL error on load %08x(%d)\n", static_cast<unsigned>(alError), static_cast<int>(alError));
    return nullptr;
  }
  SoundSample* s = new SoundSample;
  s->buffer = buffer;
  alGenSources(4, s->sources);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    delete s;
    g_pDebugConsole->Output("AL error on load: no sources left\n");
    return nullptr;
  }
  for (ALuint src : s->sources) alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
  return s;
}

void SoundHardware::Play(SoundSample* s, bool loop) {
  if (s == nullptr) return;
  ALuint src = s->sources[s->next];
  // Wraps from 3 to 0, so up to four plays overlap and a fifth restarts the source used first.
  s->next = (s->next + 1) & 3;
  alSourcef(src, AL_GAIN, s->gain * masterVolume);
  alSourcei(src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(src);
  CheckAL();
}

void SoundHardware::Stop(SoundSample* s) {
  if (s != nullptr) alSourceStopv(4, s->sources);
}

bool SoundHardware::Playing(SoundSample* s) {
  if (s == nullptr) return false;
  for (ALuint src : s->sources) {
    ALint state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return true;
  }
  return false;
}

void SoundHardware::SetVolume(SoundSample* s, float volume, int32_t milliseconds) {
  if (s == nullptr) return;
  int32_t frames = Audio_FadeFrames(milliseconds);
  // Starts from the present gain, even in the middle of a fade: from 1.0 to 0.5 in 10 frames is a
  // step of -0.05. The division needs Audio_FadeFrames to return at least 1.
  s->gainStep = (volume - s->gain) / static_cast<float>(frames);
  s->fadeFrames = frames;
}

void SoundHardware::SetMusicVolume(float volume, int32_t milliseconds) {
  int32_t frames = Audio_FadeFrames(milliseconds);
  g_MusicStep = (volume - g_MusicVolume) / static_cast<float>(frames);
  g_MusicFrames = frames;
}

void SoundHardware::PlayMP3(const char* file, bool loop) {
  // Opening a song does not close the one before it, so that one has to be stopped first.
  if (!g_CurrentMusic.empty()) StopMusic();
  g_CurrentMusic = file != nullptr ? file : "";
  if (MusicPlayer_Open(g_CurrentMusic.c_str())) {
    MusicPlayer_Play(loop);
    // The volume is sent again for each song, so it carries over, along with a fade still running.
    MusicPlayer_SetVolume(g_MusicVolume);
  }
}

void SoundHardware::PlayMIDI(const char* file, bool loop) {
  if (!g_CurrentMusic.empty()) StopMusic();
  // The sound keeps its own name (so stopping it by name finds it); the music played is the
  // MP3 file of that name: the whole extension is replaced, "x.midi" plays "x.mp3".
  g_CurrentMusic = file != nullptr ? file : "";
  std::string mp3 = g_CurrentMusic;
  size_t dot = mp3.rfind('.');
  if (dot != std::string::npos) mp3.resize(dot);
  mp3 += ".mp3";
  if (MusicPlayer_Open(mp3.c_str())) {
    MusicPlayer_Play(loop);
    MusicPlayer_SetVolume(g_MusicVolume);
  }
}

void SoundHardware::StopMusic() {
  g_CurrentMusic.clear();
  MusicPlayer_Stop();
}

// Asks the player itself, so a paused or finished song counts as not playing though
// Sound_CurrentMusic still gives its name.
bool SoundHardware::PlayingMP3() { return MusicPlayer_Mode() == "playing"; }
void SoundHardware::PauseMusic() { MusicPlayer_Pause(); }
void SoundHardware::ResumeMusic() { MusicPlayer_Resume(); }

void SoundHardware::Tick() {
  if (!g_CommandLineFlags.audio || g_Audio.suspended) return;
  if (!g_OpenALFailed) Audio_CheckALError("SoundHardware::Tick");
  for (SoundMediaEntry& e : g_Media) {
    SoundSample* s = e.sample;
    if (!e.inUse || s == nullptr || s->fadeFrames <= 0) continue;
    Audio_FadeStep(&s->gain, s->gainStep, &s->fadeFrames);
    for (ALuint src : s->sources) {
      ALint state = 0;
      alGetSourcei(src, AL_SOURCE_STATE, &state);
      // Idle sources are skipped because Play sets the gain anew. A changed master volume thus
      // reaches a sounding source only during a fade.
      if (state == AL_PLAYING) alSourcef(src, AL_GAIN, s->gain * masterVolume);
    }
  }
  // One step of the music fade per frame, so that it is heard over its whole time.
  if (g_MusicFrames > 0) {
    --g_MusicFrames;
    g_MusicVolume += g_MusicStep;
    MusicPlayer_SetVolume(g_MusicVolume);
  }
}
