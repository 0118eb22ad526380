// One streaming thread: its channels, its pass (requests, starts, stops, refills) and its
// messages to the main thread.
#include <cstdarg>
#include <cstring>

#include "audio/audio_internal.h"
#include "audio/ogg_stream.h"
#include "base/console.h"
#include "base/timing.h"

// Streams Ogg Vorbis sound into OpenAL sources from a worker thread, with two buffers per channel.
// The main thread only leaves requests in a channel under the lock; a pass copies them out, then
// stops, opens and refills channels with the lock free, so slow decoding does not hold up the
// callers. The decoder and state of a channel belong to the pass, while request, requestedSound
// and busy are shared and need the lock. busy goes up with a play request and comes down on a
// stop, at the end of the sound or on a failed start.
std::atomic<uint8_t> g_OggSuspend{0};

bool COggThread::Setup(int number, int channelCount, const ALuint* sources, int sourceCount, bool startThread) {
  Teardown();
  number_ = number;
  channels_ = std::vector<SOggChannel>(static_cast<size_t>(channelCount > 0 ? channelCount : 0));
  decode_.assign(OGG_BUFFER_BYTES, 0);
  for (int j = 0; j < channelCount; ++j) {
    SOggChannel& ch = channels_[static_cast<size_t>(j)];
    // Sources are dealt out to the threads in turn: if OGG_THREAD_COUNT were 4, thread 1 would
    // take sources 1, 5 and 9 for its channels 0, 1 and 2.
    int s = number + OGG_THREAD_COUNT * j;
    if (s >= sourceCount) continue;
    ch.source = sources[s];
    Audio_CheckALError("SOggChannel before alGenBuffers");
    alGenBuffers(2, ch.buffers);
    ch.haveBuffers = alGetError() == AL_NO_ERROR;
    if (!ch.haveBuffers) g_pDebugConsole->Output("OpenAL error: %d (%s)\n", 0, "SOggChannel alGenBuffers");
    ch.sourceIndex = s;
  }
  commands_.assign(channels_.size(), 0);
  lock_ = new Mutex("OggMutex");
  quitRequested_ = 0;
  messagePending_ = 0;
  messages_[0] = 0;
  suspended_.store(0);
  running_.store(1);
  if (startThread) {
    if (!thread_.Start(Run, this)) {
      g_pDebugConsole->Output("Error %d creating ogg thread\n", static_cast<int>(thread_.LastError()));
      running_.store(0);
      Teardown();
      return false;
    }
    threadRunning_ = true;
  }
  started_ = true;
  return true;
}

void COggThread::Teardown() {
  // The lock is given back before the wait, since the thread takes it to see the quit flag and
  // again while closing its channels.
  if (lock_ != nullptr && threadRunning_) {
    lock_->Lock();
    quitRequested_ = 1;
    lock_->Unlock();
    thread_.WaitForExit();
  } else {
    // Without a thread of its own the channels are closed here.
    for (SOggChannel& ch : channels_) StopChannel(ch);
  }
  threadRunning_ = false;
  for (SOggChannel& ch : channels_) {
    if (ch.haveBuffers) alDeleteBuffers(2, ch.buffers);
    ch.haveBuffers = false;
  }
  channels_.clear();
  decode_.clear();
  commands_.clear();
  delete lock_;
  lock_ = nullptr;
  started_ = false;
}

void COggThread::RequestPlay(int channel, CAudioSound* sound, bool loop) {
  SOggChannel* ch = Channel(channel);
  if (ch == nullptr || lock_ == nullptr) return;
  lock_->Lock();
  // One slot holds one request, so the latest before a pass wins: a stop followed by a play leaves
  // just the play, and RunPass closes the old stream itself.
  ch->request = loop ? (OGG_REQUEST_PLAY | OGG_REQUEST_LOOP) : OGG_REQUEST_PLAY;
  ch->requestedSound = sound;
  // Raised here and not when the stream opens, so IsBusy is already true while the request waits
  // for a pass.
  ch->busy = 1;
  lock_->Unlock();
}

void COggThread::RequestStop(int channel) {
  SOggChannel* ch = Channel(channel);
  if (ch == nullptr || lock_ == nullptr) return;
  lock_->Lock();
  ch->request = OGG_REQUEST_STOP;
  ch->busy = 0;
  lock_->Unlock();
}

void COggThread::MarkPaused(int channel, bool on) {
  SOggChannel* ch = Channel(channel);
  if (ch == nullptr || lock_ == nullptr) return;
  lock_->Lock();
  if ((ch->request & OGG_REQUEST_PLAY) != 0) {
    if (on) ch->request |= OGG_REQUEST_PAUSED;
    else ch->request &= static_cast<uint8_t>(~OGG_REQUEST_PAUSED);
  }
  lock_->Unlock();
}

bool COggThread::IsBusy(int channel) {
  SOggChannel* ch = Channel(channel);
  if (ch == nullptr || lock_ == nullptr) return false;
  lock_->Lock();
  bool busy = ch->busy != 0;
  lock_->Unlock();
  return busy;
}

void COggThread::Message(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (lock_ == nullptr) return;
  lock_->Lock();
  messagePending_ = 1;
  size_t used = strlen(messages_);
  size_t room = sizeof messages_ - 1 - used;
  size_t n = strlen(text);
  if (n > room) n = room;
  memcpy(messages_ + used, text, n);
  messages_[used + n] = 0;
  lock_->Unlock();
}

void COggThread::FlushMessages() {
  if (lock_ == nullptr) return;
  lock_->Lock();
  if (messagePending_) {
    g_pDebugConsole->Output("(%d): ", number_);
    g_pDebugConsole->Output("%s", messages_);
    messages_[0] = 0;
    messagePending_ = 0;
  }
  lock_->Unlock();
}

int32_t COggThread::Run(Thread* thread) {
  COggThread* self = static_cast<COggThread*>(thread->GetArgument());
  for (;;) {
    int64_t t0 = Timing_Time();
    if (!self->RunPass()) break;
    // Passes start about 16 ms apart: one that took 5000 units of Timing_Time leaves 16 - 5 = 11
    // ms to sleep, and one of 16 ms or more is followed by the next at once.
    int64_t wait = 16 - static_cast<int64_t>(static_cast<double>(Timing_Time() - t0) * 0.001);
    if (wait >= 1) Thread::Sleep(static_cast<uint32_t>(wait));
  }
  for (SOggChannel& ch : self->channels_) {
    if (ch.state != OGG_CLOSED) self->StopChannel(ch);
    self->lock_->Lock();
    ch.busy = 0;
    self->lock_->Unlock();
  }
  self->running_.store(0);
  return 0;
}

bool COggThread::RunPass() {
  uint8_t suspended = g_OggSuspend.load();
  suspended_.store(suspended);
  if (suspended) return true;
  lock_->Lock();
  bool quit = quitRequested_ != 0;
  for (size_t j = 0; j < channels_.size(); ++j) {
    SOggChannel& ch = channels_[j];
    commands_[j] = ch.request;
    ch.sound = ch.requestedSound;
    // Zero marks the request as taken; ReleaseChannel relies on it to notice one that arrives
    // while this pass is working.
    ch.request = 0;
  }
  lock_->Unlock();
  if (quit) return false;
  for (size_t j = 0; j < channels_.size(); ++j) {
    SOggChannel& ch = channels_[j];
    uint8_t command = commands_[j];
    if (command == 0 && ch.state == OGG_CLOSED) continue;
    if (ch.sourceIndex < 0) continue;
    bool play = (command & OGG_REQUEST_PLAY) != 0;
    if ((play || command == OGG_REQUEST_STOP) && ch.state != OGG_CLOSED) StopChannel(ch);
    if (play) StartChannel(ch, (command & OGG_REQUEST_LOOP) != 0);
    if (ch.state != OGG_CLOSED) ServiceChannel(ch, ch.state == OGG_LOOPING);
  }
  return true;
}

void COggThread::ReleaseChannel(SOggChannel& ch) {
  lock_->Lock();
  // A request made since the pass took the last one keeps its own busy value: clearing it here
  // would make a sound just asked for look finished.
  if (ch.request == 0) ch.busy = 0;
  lock_->Unlock();
}

void COggThread::StartChannel(SOggChannel& ch, bool loop) {
  CAudioSound* sound = ch.sound;
  ch.bytesDecoded = 0;
  // Stays -1 when there is no sound, no Ogg data or no file, so these cases share the failure path
  // below.
  int r = -1;
  if (sound != nullptr && sound->streamed) {
    FILE* f = fopen(sound->streamPath.c_str(), "rb");
    if (f == nullptr) {
      Message("Could not open Ogg file %s\n", sound->streamPath.c_str());
    } else if ((r = ov_open(f, &ch.vf, nullptr, 0)) < 0) {
      Message("ov_open error %d\n", r);
      // ov_open takes over the file only on success, after which ov_clear closes it; on failure it
      // is still ours to close.
      fclose(f);
    }
  } else if (sound != nullptr && sound->compressed) {
    ch.memory = OggMemSource{sound->compressedData, sound->compressedSize, 0};
    r = ov_open_callbacks(&ch.memory, &ch.vf, nullptr, 0, g_OggMemCallbacks);
    if (r < 0) Message("ov_open_callbacks error %d\n", r);
  }
  if (r < 0) {
    // The voice on this channel is reaped by the next update instead of playing for ever.
    ReleaseChannel(ch);
    return;
  }
  ch.info = ov_info(&ch.vf, -1);
  if (ch.info == nullptr || ch.info->channels < 1 || ch.info->channels > 2) {
    Message("Ogg sound %s has %d channels: only mono and stereo are played\n", sound->name.c_str(),
            ch.info != nullptr ? ch.info->channels : 0);
    // Cleared directly, because state is still OGG_CLOSED and StopChannel would return at once.
    ov_clear(&ch.vf);
    ReleaseChannel(ch);
    return;
  }
  ch.state = loop ? OGG_LOOPING : OGG_OPEN;
  alGetError();
  alSourcei(ch.source, AL_BUFFER, 0);
  if (ALenum e = alGetError(); e != AL_NO_ERROR) Message("AL Error %x detaching buffer", static_cast<unsigned>(e));
  // Looping is done by rewinding in FillBuffer. A looping source would repeat its queue and never
  // report a buffer as processed, so no refill would happen.
  alSourcei(ch.source, AL_LOOPING, AL_FALSE);
  if (ALenum e = alGetError(); e != AL_NO_ERROR) Message("AL Error %x set looping to false", static_cast<unsigned>(e));
  if (FillBuffer(ch.buffers[0], loop, ch) > 0) {
    int queued = FillBuffer(ch.buffers[1], loop, ch) > 0 ? 2 : 1;
    alSourceQueueBuffers(ch.source, queued, ch.buffers);
    alSourcePlay(ch.source);
  } else {
    StopChannel(ch);
    ReleaseChannel(ch);
  }
}

void COggThread::StopChannel(SOggChannel& ch) {
  if (ch.state == OGG_CLOSED) return;
  // Stopping marks the queued buffers as processed, and only processed buffers can be unqueued.
  alSourceStop(ch.source);
  ALint queued = 0;
  alGetSourcei(ch.source, AL_BUFFERS_QUEUED, &queued);
  for (ALint i = 0; i < queued; ++i) {
    ALuint b = 0;
    alSourceUnqueueBuffers(ch.source, 1, &b);
  }
  ov_clear(&ch.vf);
  ch.state = OGG_CLOSED;
}

int32_t COggThread::FillBuffer(ALuint buffer, bool loop, SOggChannel& ch) {
  uint32_t size = 0;
  bool rewound = false;
  int bitstream = 0;
  while (size < OGG_BUFFER_BYTES) {
    // ov_read hands over a piece at a time, hence the loop. A looped sound of 1000 bytes in a
    // 4096-byte buffer would be rewound four times, the fill ending with 96 bytes of the fifth
    // round.
    long got = ov_read(&ch.vf, decode_.data() + size, static_cast<int>(OGG_BUFFER_BYTES - size), &bitstream);
    if (got == 0) {
      // A stream that yields nothing right after its rewind is empty: the fill ends instead of
      // spinning.
      if (!loop || rewound) break;
      int r = ov_raw_seek(&ch.vf, 0);
      if (r != 0) {
        Message("ov_raw_seek error %d\n", r);
        break;
      }
      rewound = true;
      continue;
    }
    if (got < 0) {
      Message("ov_read error: %d\n", static_cast<int>(got));
      return 0;
    }
    size += static_cast<uint32_t>(got);
    rewound = false;
  }
  if (size >= 1) {
    ALenum format = ch.info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    alBufferData(buffer, format, decode_.data(), static_cast<ALsizei>(size), static_cast<ALsizei>(ch.info->rate));
    ch.bytesDecoded += size;
  }
  return static_cast<int32_t>(size);
}

void COggThread::ServiceChannel(SOggChannel& ch, bool loop) {
  ALint processed = 0;
  alGetSourcei(ch.source, AL_BUFFERS_PROCESSED, &processed);
  for (ALint i = 0; i < processed; ++i) {
    ALuint b = 0;
    alSourceUnqueueBuffers(ch.source, 1, &b);
    // A buffer that gets no data stays out of the queue while the other one may still be playing,
    // so the channel is closed only when the source has stopped.
    if (FillBuffer(b, loop, ch) > 0) alSourceQueueBuffers(ch.source, 1, &b);
    else ch.state = OGG_AT_END;
  }
  ALint state = 0;
  alGetSourcei(ch.source, AL_SOURCE_STATE, &state);
  // A stopped source either played its last data or ran out because refills came late; then the
  // buffers queued above need a new play call. A paused source is left alone.
  if (state == AL_STOPPED) {
    if (ch.state == OGG_AT_END) {
      StopChannel(ch);
      ReleaseChannel(ch);
    } else {
      alSourcePlay(ch.source);  // it had run dry
    }
  }
}
