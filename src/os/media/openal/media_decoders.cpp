// The two decoders of the OpenAL media back end: MP3 through libmpg123 and MIDI through
// FluidSynth with a General MIDI sound font.
#include <fluidsynth.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "os/media/openal/media_decoder.h"

namespace {

// A missing path, a directory and a file without read permission all give false, so both openers
// can report MEDIA_ERR_FILE_NOT_FOUND before a library touches the path.
bool FileReadable(const char* path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, R_OK) == 0;
}

// --- MP3 --------------------------------------------------------------------------------------

class Mp3Decoder : public MediaDecoder {
 public:
  // Takes over an open handle whose output format is already fixed to this rate and channel count;
  // the destructor closes and deletes it.
  explicit Mp3Decoder(mpg123_handle* h, long rate, int channels) : h_(h), rate_(rate), channels_(channels) {}
  ~Mp3Decoder() override {
    mpg123_close(h_);
    mpg123_delete(h_);
  }
  int32_t Rate() const override { return static_cast<int32_t>(rate_); }
  int32_t Channels() const override { return channels_; }
  int64_t Read(int16_t* out, int64_t frames) override {
    // mpg123 counts bytes while callers count frames: 4096 stereo frames are 4096 * 2 * 2 = 16384
    // bytes. Short reads are topped up until that much is there or the stream ends.
    size_t want = static_cast<size_t>(frames) * static_cast<size_t>(channels_) * 2;
    size_t done = 0;
    while (done < want) {
      size_t got = 0;
      int r = mpg123_read(h_, reinterpret_cast<unsigned char*>(out) + done, want - done, &got);
      done += got;
      if (r == MPG123_DONE) break;
      if (r == MPG123_NEW_FORMAT) continue;  // the format is fixed at open
      // Frames decoded before an error are still handed over; -1 is returned only when this call
      // produced nothing.
      if (r != MPG123_OK) return done > 0 ? static_cast<int64_t>(done / (2 * channels_)) : -1;
      if (got == 0) break;
    }
    return static_cast<int64_t>(done / (2 * static_cast<size_t>(channels_)));
  }
  bool SeekFrame(int64_t frame) override { return mpg123_seek(h_, static_cast<off_t>(frame), SEEK_SET) >= 0; }
  int64_t LengthFrames() override {
    off_t n = mpg123_length(h_);
    return n < 0 ? -1 : static_cast<int64_t>(n);
  }

 private:
  mpg123_handle* h_;
  long rate_;
  int channels_;
};

// call_once keeps the library start-up to a single run even when two threads open files together.
void Mpg123InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// --- MIDI -------------------------------------------------------------------------------------

constexpr int kMidiRate = 44100;

void QuietLog(int, const char*, void*) {}

class MidiDecoder : public MediaDecoder {
 public:
  MidiDecoder(fluid_settings_t* s, fluid_synth_t* synth, const char* path)
      : settings_(s), synth_(synth), path_(path) {}
  ~MidiDecoder() override {
    // The player uses the synth and the synth uses the settings, so they are freed in that order.
    DropPlayer();
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }
  // Builds a fresh player at the start of the file. The reset clears notes and controllers left by
  // the previous run. On failure player_ is null, and Read then gives 0.
  bool StartPlayer() {
    DropPlayer();
    fluid_synth_system_reset(synth_);
    player_ = new_fluid_player(synth_);
    if (player_ == nullptr) return false;
    if (fluid_player_add(player_, path_.c_str()) != FLUID_OK || fluid_player_play(player_) != FLUID_OK) {
      DropPlayer();
      return false;
    }
    return true;
  }
  int32_t Rate() const override { return kMidiRate; }
  int32_t Channels() const override { return 2; }
  int64_t Read(int16_t* out, int64_t frames) override {
    if (player_ == nullptr || fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) return 0;
    int n = static_cast<int>(frames);
    // Left samples go to out[0], out[2] and so on, right ones to out[1], out[3], which makes
    // interleaved stereo. Rendering also moves the song on, as the player's clock is the sample
    // count.
    if (fluid_synth_write_s16(synth_, n, out, 0, 2, out, 1, 2) != FLUID_OK) return -1;
    return n;
  }
  // The sequencer only plays forward: a seek starts the file again and renders up to the frame.
  bool SeekFrame(int64_t frame) override {
    if (!StartPlayer()) return false;
    // The skipped sound is rendered and thrown away, so the cost grows with the target: frame
    // 10000 takes blocks of 4096, 4096 and 1808. A song that ends earlier ends the loop.
    std::vector<int16_t> scratch(4096 * 2);
    while (frame > 0) {
      int64_t step = frame < 4096 ? frame : 4096;
      int64_t got = Read(scratch.data(), step);
      if (got <= 0) break;
      frame -= got;
    }
    return true;
  }
  int64_t LengthFrames() override { return -1; }

 private:
  void DropPlayer() {
    if (player_ == nullptr) return;
    fluid_player_stop(player_);
    delete_fluid_player(player_);
    player_ = nullptr;
  }
  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
  fluid_player_t* player_ = nullptr;
  std::string path_;
};

}  // namespace

const char* MediaOpenAL_SoundFont() {
  static const char* const kPlaces[] = {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                                        "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2"};
  // The first readable font wins, so the order is the preference; null makes the MIDI opener fail.
  for (const char* p : kPlaces)
    if (FileReadable(p)) return p;
  return nullptr;
}

MediaDecoder* MediaDecoder_OpenMp3(const char* path, uint32_t* error) {
  *error = MEDIA_ERR_FILE_NOT_FOUND;
  // *error is set ahead of each step, so a bare return carries the code for that step.
  if (!FileReadable(path)) return nullptr;
  Mpg123InitOnce();
  *error = MEDIA_ERR_INVALID_FILE;
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  if (h == nullptr) return nullptr;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Every rate the decoder knows, always as signed 16-bit samples.
  mpg123_format_none(h);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_open(h, path) != MPG123_OK || mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK ||
      (channels != 1 && channels != 2) || rate <= 0) {
    mpg123_close(h);
    mpg123_delete(h);
    return nullptr;
  }
  // Narrows the accepted formats to the one found, so the stream cannot later depart from the rate
  // and channel count Mp3Decoder reports.
  mpg123_format_none(h);
  mpg123_format(h, rate, channels, MPG123_ENC_SIGNED_16);
  // Walks the whole file once, so that mpg123_length gives a real count rather than an estimate.
  mpg123_scan(h);
  *error = MEDIA_OK;
  return new Mp3Decoder(h, rate, channels);
}

MediaDecoder* MediaDecoder_OpenMidi(const char* path, uint32_t* error) {
  *error = MEDIA_ERR_FILE_NOT_FOUND;
  if (!FileReadable(path)) return nullptr;
  *error = MEDIA_ERR_INVALID_FILE;
  if (!fluid_is_midifile(path)) return nullptr;
  const char* font = MediaOpenAL_SoundFont();
  *error = MEDIA_ERR_CANNOT_LOAD_DRIVER;
  if (font == nullptr) return nullptr;
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    // Errors and panics keep the library's own logging; only these three levels are silenced.
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, QuietLog, nullptr);
  });
  fluid_settings_t* s = new_fluid_settings();
  if (s == nullptr) return nullptr;
  fluid_settings_setnum(s, "synth.sample-rate", kMidiRate);
  // The file's clock is the rendered samples, not the wall clock: playback follows the feed.
  fluid_settings_setstr(s, "player.timing-source", "sample");
  // Turns off the synth's own locking, so calls must not overlap; OpenALPlayer reads and seeks its
  // decoder under lock_.
  fluid_settings_setint(s, "synth.threadsafe-api", 0);
  fluid_synth_t* synth = new_fluid_synth(s);
  if (synth == nullptr || fluid_synth_sfload(synth, font, 1) == FLUID_FAILED) {
    if (synth != nullptr) delete_fluid_synth(synth);
    delete_fluid_settings(s);
    return nullptr;
  }
  MidiDecoder* d = new MidiDecoder(s, synth, path);
  // The decoder owns the settings and the synth by now, so deleting it frees both.
  if (!d->StartPlayer()) {
    delete d;
    *error = MEDIA_ERR_INVALID_FILE;
    return nullptr;
  }
  *error = MEDIA_OK;
  return d;
}
