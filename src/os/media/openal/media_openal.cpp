// The OpenAL media back end: each open file gets a decoder, an OpenAL source of the current
// context with four queued buffers, and a thread that keeps the queue fed every 10 ms.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "base/thread.h"
#include "os/media/media.h"
#include "os/media/openal/media_decoder.h"

namespace {

// Four chunks of 4096 frames hold about 371 ms at 44100 Hz, so a pump every 10 ms can come late
// many times over before the queue runs dry.
constexpr int kBufferCount = 4;
constexpr int64_t kChunkFrames = 4096;
constexpr uint32_t kPumpMilliseconds = 10;

// Read in Init, so a change affects only players opened afterwards; when it is off, Media_PumpAll
// has to do the feeding.
std::atomic<bool> g_Threaded{true};

class OpenALPlayer;
// Guards g_Players. Media_PumpAll takes each player's lock_ while holding this one, so code that
// holds lock_ must not take it.
std::mutex g_PlayersLock;
std::vector<OpenALPlayer*> g_Players;

class OpenALPlayer : public MediaPlayer {
 public:
  // Takes ownership of the decoder. The buffer fits one stereo chunk, 8192 samples; mono uses
  // half.
  explicit OpenALPlayer(MediaDecoder* decoder) : dec_(decoder), pcm_(static_cast<size_t>(kChunkFrames) * 2) {}

  bool Init() {
    // Clears an error left by earlier OpenAL calls, so the checks below see only their own.
    alGetError();
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) return false;
    alGenBuffers(kBufferCount, buffers_);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteSources(1, &source_);
      source_ = 0;
      return false;
    }
    for (ALuint b : buffers_) free_.push_back(b);
    // Music is heard as it is: at the listener, never attenuated by distance.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0, 0, 0);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0);
    alSourcef(source_, AL_GAIN, 1.0f);
    {
      std::lock_guard<std::mutex> g(g_PlayersLock);
      g_Players.push_back(this);
    }
    if (g_Threaded.load()) {
      quit_.store(false);
      threadStarted_ = thread_.Start(Run, this);
    }
    return true;
  }

  ~OpenALPlayer() override {
    {
      // Leaving the list first keeps Media_PumpAll from reaching a player that is being destroyed.
      std::lock_guard<std::mutex> g(g_PlayersLock);
      for (size_t i = 0; i < g_Players.size(); ++i)
        if (g_Players[i] == this) g_Players.erase(g_Players.begin() + static_cast<std::ptrdiff_t>(i));
    }
    quit_.store(true);
    // Must come before lock_ is taken: the thread may need the lock to finish a Pump, and waiting
    // while holding it would never end.
    if (threadStarted_) thread_.WaitForExit();
    std::lock_guard<std::mutex> g(lock_);
    if (source_ != 0) {
      alSourceStop(source_);
      // Detaches the buffers from the source; OpenAL refuses to delete buffers still in use.
      alSourcei(source_, AL_BUFFER, 0);
      alDeleteSources(1, &source_);
      alDeleteBuffers(kBufferCount, buffers_);
    }
  }

  // A negative fromMs goes on from the current position, and a negative toMs plays to the end of
  // the file. Repeats return to fromMs, or to frame 0 when none was given.
  bool Play(int64_t fromMs, int64_t toMs, bool repeat) override {
    std::lock_guard<std::mutex> g(lock_);
    int64_t position = fromMs >= 0 ? MsToFrame(fromMs) : CurrentFrame();
    int64_t length = dec_->LengthFrames();
    if (fromMs < 0 && length > 0 && position >= length) position = 0;  // played to the end: again
    Drain();
    if (!dec_->SeekFrame(position)) return false;
    decodePos_ = restFrame_ = position;
    loopFrom_ = fromMs >= 0 ? position : 0;
    to_ = toMs >= 0 ? MsToFrame(toMs) : -1;
    repeat_ = repeat;
    ended_ = false;
    mode_ = MediaMode::Playing;
    // Fills the queue and starts the source at once instead of waiting for the next pump.
    PumpLocked();
    return true;
  }
  void Pause() override {
    std::lock_guard<std::mutex> g(lock_);
    if (mode_ != MediaMode::Playing) return;
    alSourcePause(source_);
    mode_ = MediaMode::Paused;
  }
  void Resume() override {
    std::lock_guard<std::mutex> g(lock_);
    if (mode_ != MediaMode::Paused) return;
    mode_ = MediaMode::Playing;
    // The source is still paused in OpenAL, so the pump's alSourcePlay carries on from the same
    // sample.
    PumpLocked();
  }
  void Stop() override {
    std::lock_guard<std::mutex> g(lock_);
    StopLocked();
  }
  bool Seek(int64_t ms) override {
    std::lock_guard<std::mutex> g(lock_);
    // Stopping first empties the queue, so the position is then read from restFrame_, which is set
    // below.
    StopLocked();
    int64_t frame = MsToFrame(ms);
    int64_t length = dec_->LengthFrames();
    if (length >= 0 && frame > length) frame = length;
    if (!dec_->SeekFrame(frame)) return false;
    decodePos_ = restFrame_ = frame;
    return true;
  }
  int64_t PositionMs() override {
    std::lock_guard<std::mutex> g(lock_);
    return FrameToMs(CurrentFrame());
  }
  int64_t LengthMs() override {
    std::lock_guard<std::mutex> g(lock_);
    int64_t n = dec_->LengthFrames();
    return n < 0 ? 0 : FrameToMs(n);
  }
  MediaMode Mode() override {
    std::lock_guard<std::mutex> g(lock_);
    return mode_;
  }
  void SetVolume(int32_t volume) override {
    std::lock_guard<std::mutex> g(lock_);
    // Clamped to 0..1000 and scaled to the gain: 250 gives 0.25.
    volume_ = volume < 0 ? 0 : volume > 1000 ? 1000 : volume;
    alSourcef(source_, AL_GAIN, static_cast<float>(volume_) / 1000.0f);
  }
  int32_t Volume() override {
    std::lock_guard<std::mutex> g(lock_);
    return volume_;
  }

  void Pump() {
    std::lock_guard<std::mutex> g(lock_);
    PumpLocked();
  }

 private:
  struct Queued {
    int64_t start, frames;
  };

  static int32_t Run(Thread* thread) {
    OpenALPlayer* self = static_cast<OpenALPlayer*>(thread->GetArgument());
    while (!self->quit_.load()) {
      self->Pump();
      Thread::Sleep(kPumpMilliseconds);
    }
    return 0;
  }

  // Whole-number division rounds down: 1500 ms at 44100 Hz is frame 66150.
  int64_t MsToFrame(int64_t ms) const { return ms * dec_->Rate() / 1000; }
  int64_t FrameToMs(int64_t frame) const { return frame * 1000 / dec_->Rate(); }

  // The sample offset counts from the first buffer still queued, so with a front chunk starting at
  // 8192 and an offset of 1000 the position is 9192. With nothing queued, restFrame_ holds it.
  int64_t CurrentFrame() {
    if (queued_.empty()) return restFrame_;
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    return queued_.front().start + offset;
  }

  void ReclaimProcessed() {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source_, 1, &b);
      free_.push_back(b);
      if (!queued_.empty()) {
        // queued_ mirrors the OpenAL queue, oldest first, so its front describes the buffer just
        // removed. Its end becomes the position should the queue run empty.
        restFrame_ = queued_.front().start + queued_.front().frames;
        queued_.pop_front();
      }
    }
  }

  // Unqueues everything; the position is kept in restFrame_.
  void Drain() {
    // Read before the stop, which resets the source's offset. Stopping also marks the queued
    // buffers as processed, so they can all be unqueued.
    restFrame_ = CurrentFrame();
    alSourceStop(source_);
    ALint n = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &n);
    while (n-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source_, 1, &b);
    }
    queued_.clear();
    free_.assign(buffers_, buffers_ + kBufferCount);
  }

  void StopLocked() {
    if (mode_ == MediaMode::Stopped && queued_.empty()) return;
    Drain();
    // The decoder has run ahead of the sound by whatever was queued, so it goes back to the frame
    // last heard.
    dec_->SeekFrame(restFrame_);
    decodePos_ = restFrame_;
    ended_ = false;
    mode_ = MediaMode::Stopped;
  }

  // Up to one chunk from the decoder, within the play range; repeats rewind to the loop start.
  // 0 at the end; a rewind that yields nothing again ends too, so an empty range never spins.
  int64_t Decode(int64_t* start) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      int64_t want = kChunkFrames;
      // Cuts the last chunk at the end of the range: from frame 0 with to_ at 10000 the reads are
      // 4096, 4096 and 1808, then want is 0 and the range is over.
      if (to_ >= 0) want = std::min(want, to_ - decodePos_);
      int64_t got = want > 0 ? dec_->Read(pcm_.data(), want) : 0;
      if (got > 0) {
        *start = decodePos_;
        decodePos_ += got;
        return got;
      }
      if (!repeat_ || got < 0 || !dec_->SeekFrame(loopFrom_)) return 0;
      decodePos_ = loopFrom_;
    }
    return 0;
  }

  void PumpLocked() {
    if (source_ == 0) return;
    ReclaimProcessed();
    if (mode_ == MediaMode::Stopped) return;
    while (!ended_ && !free_.empty()) {
      int64_t start = 0;
      int64_t got = Decode(&start);
      if (got <= 0) {
        // Stops further decoding while the chunks already queued play out; Play and StopLocked
        // clear it.
        ended_ = true;
        break;
      }
      ALuint b = free_.front();
      free_.erase(free_.begin());
      ALenum format = dec_->Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
      // OpenAL copies the samples here, so pcm_ is free for the next chunk.
      alBufferData(b, format, pcm_.data(), static_cast<ALsizei>(got * dec_->Channels() * 2), dec_->Rate());
      alSourceQueueBuffers(source_, 1, &b);
      queued_.push_back({start, got});
    }
    // A paused player still gets its queue filled above, but must not be started.
    if (mode_ != MediaMode::Playing) return;
    if (queued_.empty()) {
      if (ended_) mode_ = MediaMode::Stopped;  // the song ended by itself
      return;
    }
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);  // a new start, or the feed ran dry
  }

  std::unique_ptr<MediaDecoder> dec_;
  // Scratch for one decoded chunk, used only under lock_.
  std::vector<int16_t> pcm_;
  std::mutex lock_;
  ALuint source_ = 0;
  ALuint buffers_[kBufferCount] = {};
  std::vector<ALuint> free_;
  std::deque<Queued> queued_;
  MediaMode mode_ = MediaMode::Stopped;
  bool repeat_ = false, ended_ = false;
  // decodePos_ is the next frame to decode and restFrame_ the position when nothing is queued; to_
  // is the end of the range, exclusive, or -1 for none.
  int64_t decodePos_ = 0, restFrame_ = 0, loopFrom_ = 0, to_ = -1;
  int32_t volume_ = 1000;
  Thread thread_;
  bool threadStarted_ = false;
  std::atomic<bool> quit_{false};
};

MediaPlayer* OpenALOpen(MediaKind kind, const char* path, uint32_t* error) {
  // Sources and buffers belong to the current context, so without one nothing can be created.
  if (alcGetCurrentContext() == nullptr) {
    *error = MEDIA_ERR_HARDWARE;
    return nullptr;
  }
  MediaDecoder* d = kind == MediaKind::Mp3 ? MediaDecoder_OpenMp3(path, error) : MediaDecoder_OpenMidi(path, error);
  if (d == nullptr) return nullptr;
  OpenALPlayer* p = new OpenALPlayer(d);
  if (!p->Init()) {
    // Frees the decoder too, as the player owns it.
    delete p;
    *error = MEDIA_ERR_HARDWARE;
    return nullptr;
  }
  return p;
}

const MediaBackend kOpenAL = {"openal", OpenALOpen};

}  // namespace

const MediaBackend* Media_OpenALBackend() { return &kOpenAL; }

void MediaOpenAL_SetThreaded(bool threaded) { g_Threaded.store(threaded); }

void Media_PumpAll() {
  std::lock_guard<std::mutex> g(g_PlayersLock);
  for (OpenALPlayer* p : g_Players) p->Pump();
}
