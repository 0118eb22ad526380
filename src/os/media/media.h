// The media command layer: music files and the CD drive driven by command strings ("open ...
// alias x", "play x", "status x mode", ...), with numeric error codes and error texts in the
// manner of the classic media control interface that games send their strings to.
//
// One front door, Media_SendString, parses the command and drives a device: "mpegvideo" (MP3
// files), "sequencer" (MIDI files) or "cdaudio". The files are played by a back end: the real
// one decodes MP3 with libmpg123 and MIDI with FluidSynth (a General MIDI sound font must be
// installed) into an OpenAL streaming source of the current OpenAL context, each player on its
// own thread; the dummy one opens nothing. "cdaudio" drives the CD drive of cd_drive.h (Linux's
// cdrom ioctls on $QX_CD_DEVICE, else /dev/cdrom); without a drive it answers as a device that is
// not installed.
#pragma once

#include <cstdint>

// Error codes (0 is success). Scripts see them through cd_init's result, so they keep the
// classic numbers.
constexpr uint32_t MEDIA_OK = 0;
constexpr uint32_t MEDIA_ERR_INVALID_DEVICE_ID = 257;
constexpr uint32_t MEDIA_ERR_UNRECOGNIZED_KEYWORD = 259;
constexpr uint32_t MEDIA_ERR_UNRECOGNIZED_COMMAND = 261;
constexpr uint32_t MEDIA_ERR_HARDWARE = 262;
constexpr uint32_t MEDIA_ERR_INVALID_DEVICE_NAME = 263;
constexpr uint32_t MEDIA_ERR_CANNOT_LOAD_DRIVER = 266;
constexpr uint32_t MEDIA_ERR_MISSING_COMMAND_STRING = 267;
constexpr uint32_t MEDIA_ERR_PARAM_OVERFLOW = 268;
constexpr uint32_t MEDIA_ERR_BAD_INTEGER = 270;
constexpr uint32_t MEDIA_ERR_MISSING_PARAMETER = 273;
constexpr uint32_t MEDIA_ERR_UNSUPPORTED_FUNCTION = 274;
constexpr uint32_t MEDIA_ERR_FILE_NOT_FOUND = 275;
constexpr uint32_t MEDIA_ERR_OUTOFRANGE = 282;
constexpr uint32_t MEDIA_ERR_DUPLICATE_ALIAS = 289;
constexpr uint32_t MEDIA_ERR_BAD_TIME_FORMAT = 293;
constexpr uint32_t MEDIA_ERR_NO_CLOSING_QUOTE = 294;
constexpr uint32_t MEDIA_ERR_INVALID_FILE = 296;
constexpr uint32_t MEDIA_ERR_DEVICE_NOT_INSTALLED = 306;

// Sends one command. The reply (when `reply` is not null and `replyLength` is 1 or more) is
// always zero-terminated and cut to replyLength - 1 characters; it is empty after an error.
uint32_t Media_SendString(const char* command, char* reply, uint32_t replyLength);
// The text of an error code, cut to length - 1 characters; false (and a generic text) for a
// code that is not one of the above.
bool Media_GetErrorString(uint32_t code, char* text, uint32_t length);
// Closes every open device (shutdown, tests).
void Media_CloseAll();

// --- back ends ------------------------------------------------------------------------------

enum class MediaKind { Mp3, Midi };
enum class MediaMode { Stopped, Playing, Paused };

// One open music file. Times are milliseconds from the start of the file.
class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;
  // Plays from `fromMs` (-1: the current position) to `toMs` (-1: the end); `repeat` starts
  // again at `fromMs` (or the start) whenever the end is reached. False when the range is bad.
  virtual bool Play(int64_t fromMs, int64_t toMs, bool repeat) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // Stops playing; the position stays where the sound was.
  virtual void Stop() = 0;
  virtual bool Seek(int64_t ms) = 0;  // stops first
  virtual int64_t PositionMs() = 0;
  virtual int64_t LengthMs() = 0;
  virtual MediaMode Mode() = 0;
  virtual void SetVolume(int32_t volume) = 0;  // 0..1000
  virtual int32_t Volume() = 0;
};

struct MediaBackend {
  const char* name;
  // A player for the file, or null with *error set (a missing file, a refused format, no
  // synthesiser).
  MediaPlayer* (*Open)(MediaKind kind, const char* path, uint32_t* error);
};

const MediaBackend* Media_DummyBackend();
const MediaBackend* Media_OpenALBackend();
// The back end in use: the forced one, else the OpenAL one.
const MediaBackend* Media_CurrentBackend();
void Media_SetBackend(const MediaBackend* backend);  // null: back to the default

// The OpenAL back end's players each feed their source from a thread of their own. Tests turn
// the threads off and advance every open player by one feeding pass with Media_PumpAll, so
// that what an OpenAL loopback device renders is exact.
void MediaOpenAL_SetThreaded(bool threaded);
void Media_PumpAll();
// The General MIDI sound font the sequencer loads: the first that exists of the usual Debian
// places; null when none is installed.
const char* MediaOpenAL_SoundFont();
