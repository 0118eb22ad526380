// Ogg Vorbis sounds of the audio layer: streamed on four threads into pairs of OpenAL buffers
// queued on the voice's source, or decoded whole into one buffer (DecompressOgg).
//
// Source s is served by thread s mod 4, channel s / 4 of that thread. The main thread only posts
// requests (play, loop, stop) into a channel's request slot under the thread's lock "OggMutex";
// each pass of a thread takes its requests out under the lock, acts on them, keeps its open
// channels fed and sleeps so that a pass takes 16 ms.
#pragma once

#include <AL/al.h>
#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/thread.h"

struct CAudioSound;
struct CAudioVoice;

constexpr int OGG_THREAD_COUNT = 4;
constexpr uint32_t OGG_BUFFER_BYTES = 32768;

// Request bits of a channel.
constexpr uint8_t OGG_REQUEST_PLAY = 1;
constexpr uint8_t OGG_REQUEST_LOOP = 2;
constexpr uint8_t OGG_REQUEST_PAUSED = 4;
constexpr uint8_t OGG_REQUEST_STOP = 8;

// Channel states.
constexpr uint32_t OGG_CLOSED = 0, OGG_OPEN = 1, OGG_LOOPING = 2, OGG_AT_END = 3;

// The decoder's view of Ogg data in memory.
struct OggMemSource {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t position = 0;
};
extern const ov_callbacks g_OggMemCallbacks;
size_t OggMem_Read(void* destination, size_t size, size_t count, void* source);
int OggMem_Seek(void* source, ogg_int64_t offset, int whence);
int OggMem_Close(void* source);
long OggMem_Tell(void* source);

// The bytes of 16-bit PCM a stream decodes to (pcm total × 2 × channels), or -1 when the
// stream's total is negative or the bytes would pass 2^31 - 1.
int64_t Ogg_ExpectedBytes(OggVorbis_File* vf, int channels);

// Opens the Ogg Vorbis data of `memory` in *vf (ov_clear it after) and checks that it has one or
// two channels; false with *why ("not Ogg Vorbis data", "it has 3 channels: only mono and stereo
// are played", ...) when it does not, *vf then closed.
bool Ogg_OpenMemory(OggMemSource* memory, OggVorbis_File* vf, std::string* why);

// Decodes a compressed sound whole into a new OpenAL buffer; 0 on any failure.
ALuint DecompressOgg(CAudioSound* sound);

struct SOggChannel {
  OggVorbis_File vf{};
  vorbis_info* info = nullptr;
  ALuint buffers[2] = {0, 0};
  bool haveBuffers = false;
  ALuint source = 0;
  int32_t sourceIndex = -1;
  CAudioSound* sound = nullptr;
  OggMemSource memory;
  uint32_t state = OGG_CLOSED;
  uint64_t bytesDecoded = 0;  // since the last start (tests and benchmarks read it)
  // Shared with the main thread, under the thread's lock:
  uint8_t busy = 0;
  uint8_t request = 0;
  CAudioSound* requestedSound = nullptr;
};

class COggThread {
 public:
  COggThread() = default;
  ~COggThread() { Teardown(); }
  COggThread(const COggThread&) = delete;
  COggThread& operator=(const COggThread&) = delete;

  // Makes the channels (channel j serves source number + 4j when it is below sourceCount), the
  // decode buffer, the command slots and the lock, then starts the thread unless `startThread`
  // is false (passes are then run by RunPass). False when the thread cannot be started.
  bool Setup(int number, int channelCount, const ALuint* sources, int sourceCount, bool startThread);
  // Asks the thread to quit, waits for it, and frees everything (channels with their buffers).
  void Teardown();
  bool Started() const { return started_; }

  void RequestPlay(int channel, CAudioSound* sound, bool loop);
  void RequestStop(int channel);
  void MarkPaused(int channel, bool on);
  bool IsBusy(int channel);
  // Writes pending messages to the debug console, "(%d): " and the text.
  void FlushMessages();

  // One pass: takes the requests, acts on them and services the open channels. False when quit
  // was requested.
  bool RunPass();
  bool Suspended() const { return suspended_.load() != 0; }
  int ChannelCount() const { return static_cast<int>(channels_.size()); }
  SOggChannel* Channel(int index) { return index >= 0 && index < ChannelCount() ? &channels_[index] : nullptr; }

 private:
  static int32_t Run(Thread* thread);
  void StartChannel(SOggChannel& ch, bool loop);
  void StopChannel(SOggChannel& ch);
  void ServiceChannel(SOggChannel& ch, bool loop);
  int32_t FillBuffer(ALuint buffer, bool loop, SOggChannel& ch);
  // The channel has closed: its busy flag is cleared unless a new request already waits.
  void ReleaseChannel(SOggChannel& ch);
  void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));

  char messages_[2048] = {0};
  uint8_t messagePending_ = 0;
  uint8_t quitRequested_ = 0;
  bool started_ = false;
  bool threadRunning_ = false;
  std::vector<SOggChannel> channels_;
  int number_ = 0;
  std::vector<char> decode_;
  std::vector<uint8_t> commands_;
  Mutex* lock_ = nullptr;
  Thread thread_;
  std::atomic<uint8_t> running_{0};
  std::atomic<uint8_t> suspended_{0};
};

class COggAudio {
 public:
  // Set up for `sourceCount` sources (the last is the music source); threads start lazily.
  void Init(const ALuint* sources, int sourceCount, int reservedIndex);
  bool PlaySound(int source, CAudioSound* sound, bool loop);
  void StopSound(int source);
  void PauseSound(int source);
  void ResumeSound(int source);
  void Update(std::vector<CAudioVoice*>& voices, CAudioVoice* music);
  void Suspend();
  void Resume();
  void Shutdown();

  // The thread object and channel serving a source, setting the thread up first; null when the
  // source is outside the pool or the thread cannot be started.
  COggThread* ChannelFor(int source, int* channel);
  SOggChannel* ChannelOf(int source);  // without setting anything up (tests)

  // Tests and benchmarks: threads are set up without starting them, and RunPasses runs one pass
  // of each set-up thread on the caller's thread.
  static void SetManualPasses(bool manual);
  void RunPasses();

 private:
  COggThread threads_[OGG_THREAD_COUNT];
  std::vector<ALuint> sources_;
  int roundedCount_ = 0;
  int reservedIndex_ = -1;
};

// The global streaming-suspend flag, polled by every thread at the start of a pass.
extern std::atomic<uint8_t> g_OggSuspend;
