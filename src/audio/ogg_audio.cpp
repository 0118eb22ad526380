// The main thread's side of streaming: which thread and channel serve a source, posting
// requests, reaping the voices whose channel has gone idle, suspend and shutdown.
#include "audio/audio_internal.h"
#include "audio/ogg_stream.h"
#include "base/console.h"
#include "base/timing.h"

namespace {
// Maps each source to a streaming thread and channel and passes play and stop requests to it,
// returning without waiting for the sound. Init stores the sources, ChannelFor sets a thread up on
// first use, and a regular Update finishes voices whose channel is no longer busy. Pausing acts on
// the OpenAL source itself when it can and otherwise leaves a mark on the channel. This flag makes
// threads be set up without running, with RunPasses doing their work.
bool g_ManualPasses = false;
}  // namespace

// Read when a thread is set up and again in Suspend, so it must be set before the first sound
// plays.
void COggAudio::SetManualPasses(bool manual) { g_ManualPasses = manual; }

void COggAudio::Init(const ALuint* sources, int sourceCount, int reservedIndex) {
  // Threads of an earlier setup work on the old source list, so they must end before it is
  // replaced.
  Shutdown();
  sources_.assign(sources, sources + (sourceCount > 0 ? sourceCount : 0));
  // Rounded up so that the threads get equal channel counts: 30 sources give 33 / 4 * 4 = 32, or 8
  // channels each. Channels past the real sources have none to serve.
  roundedCount_ = (static_cast<int>(sources_.size()) + OGG_THREAD_COUNT - 1) / OGG_THREAD_COUNT * OGG_THREAD_COUNT;
  reservedIndex_ = reservedIndex;
}

// Source 13 goes to thread 13 % 4 = 1, channel 13 / 4 = 3. *channel is written only on success.
COggThread* COggAudio::ChannelFor(int source, int* channel) {
  if (source < 0 || source >= static_cast<int>(sources_.size())) return nullptr;
  COggThread& t = threads_[source % OGG_THREAD_COUNT];
  if (!t.Started() && !t.Setup(source % OGG_THREAD_COUNT, roundedCount_ / OGG_THREAD_COUNT, sources_.data(),
                               static_cast<int>(sources_.size()), !g_ManualPasses))
    return nullptr;
  *channel = source / OGG_THREAD_COUNT;
  return &t;
}

SOggChannel* COggAudio::ChannelOf(int source) {
  if (source < 0 || source >= static_cast<int>(sources_.size())) return nullptr;
  return threads_[source % OGG_THREAD_COUNT].Channel(source / OGG_THREAD_COUNT);
}

bool COggAudio::PlaySound(int source, CAudioSound* sound, bool loop) {
  if (sound == nullptr) return false;
  if (sound->streamed && sound->streamPath.empty()) {
    g_pDebugConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n", sound->name.c_str());
    return false;
  }
  int channel = 0;
  COggThread* t = ChannelFor(source, &channel);
  if (t == nullptr) return false;
  // Only posts the request, so true means accepted, not yet audible.
  t->RequestPlay(channel, sound, loop);
  return true;
}

void COggAudio::StopSound(int source) {
  int channel = 0;
  if (COggThread* t = ChannelFor(source, &channel)) t->RequestStop(channel);
}

void COggAudio::PauseSound(int source) {
  if (source < 0 || source >= static_cast<int>(sources_.size())) return;
  // Starts as neither playing nor paused, so a failed query takes the path that marks the channel.
  ALint state = 0;
  alGetSourcei(sources_[static_cast<size_t>(source)], AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) {
    alSourcePause(sources_[static_cast<size_t>(source)]);
  } else if (state != AL_PAUSED) {
    int channel = 0;
    // The source is not playing yet, for instance because its play request still waits. Pausing it
    // now would do nothing, so the channel carries the mark.
    if (COggThread* t = ChannelFor(source, &channel)) t->MarkPaused(channel, true);
  }
}

void COggAudio::ResumeSound(int source) {
  if (source < 0 || source >= static_cast<int>(sources_.size())) return;
  ALint state = 0;
  alGetSourcei(sources_[static_cast<size_t>(source)], AL_SOURCE_STATE, &state);
  if (state == AL_PAUSED) {
    alSourcePlay(sources_[static_cast<size_t>(source)]);
  } else if (state != AL_PLAYING) {
    int channel = 0;
    // Takes back a mark set before the source began to play.
    if (COggThread* t = ChannelFor(source, &channel)) t->MarkPaused(channel, false);
  }
}

void COggAudio::Update(std::vector<CAudioVoice*>& voices, CAudioVoice* music) {
  for (int t = 0; t < OGG_THREAD_COUNT; ++t) {
    COggThread& thread = threads_[t];
    if (!thread.Started()) continue;
    thread.FlushMessages();
    for (int j = 0; j < thread.ChannelCount(); ++j) {
      int source = thread.Channel(j)->sourceIndex;
      // Voices are created as needed, so a channel's source may not have a voice yet.
      if (source < 0 || source >= static_cast<int>(voices.size())) continue;
      CAudioVoice* v = voices[static_cast<size_t>(source)];
      // The busy flag, not the source state, decides the end. It stays set while a new request
      // waits, so a restarted voice is not finished by its previous sound.
      if (v != nullptr && v->active && v->streamed && !thread.IsBusy(j)) Audio_FinishVoice(v);
    }
  }
  // The music voice is not in voices, so the loop above misses it and it is checked through its
  // reserved source.
  if (music != nullptr && music->active && music->streamed && reservedIndex_ >= 0 &&
      reservedIndex_ < static_cast<int>(sources_.size())) {
    COggThread& thread = threads_[reservedIndex_ % OGG_THREAD_COUNT];
    if (!thread.Started() || !thread.IsBusy(reservedIndex_ / OGG_THREAD_COUNT)) Audio_FinishVoice(music);
  }
}

void COggAudio::Suspend() {
  // Set before the waiting starts, so the threads suspend side by side while the loop below waits
  // for one after another.
  g_OggSuspend.store(1);
  for (int t = 0; t < OGG_THREAD_COUNT; ++t) {
    if (!threads_[t].Started()) continue;
    // A thread without a pass of its own (manual passes) is suspended by its next pass; a real
    // one answers within a pass, and a bound keeps a stuck one from hanging the game.
    if (!g_ManualPasses) {
      // The time limit is taken anew for each thread.
      int64_t until = Timing_Time() + 2000000;
      while (!threads_[t].Suspended() && Timing_Time() < until) Thread::Sleep(1);
    }
    g_pDebugConsole->Output("Ogg thread %d suspended\n", t);
  }
}

// Only clears the flag; the threads see it at their next poll, and nothing waits for them.
void COggAudio::Resume() { g_OggSuspend.store(0); }

void COggAudio::Shutdown() {
  for (COggThread& t : threads_)
    if (t.Started()) t.Teardown();
}

void COggAudio::RunPasses() {
  for (COggThread& t : threads_)
    if (t.Started()) t.RunPass();
}
