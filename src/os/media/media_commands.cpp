// The command strings of the media layer: a bounded tokenizer, the table of open devices by
// alias, and the verbs open, close, play, pause, resume, stop, seek, status, set and setaudio.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "os/media/media.h"
#include "os/media/media_words.h"

namespace {

// Takes a command string from text to result: Media_SendString empties the reply, Tokenize splits
// the words, and Dispatch routes them. Open and Close manage the device table, names of the CD go
// to the CD code, and the other verbs act on the player of the Device found by alias. Handlers
// return an error code and write any answer to a string that is copied out on success alone. The
// table, the id counter and the forced back end are globals without a lock, so calls must not
// overlap between threads.
constexpr size_t MAX_COMMAND_LENGTH = 2048;
constexpr size_t MAX_TOKENS = 32;

// Owns its player, so removing the entry from the table deletes the player. For the same reason it
// can be moved but not copied.
struct Device {
  std::string alias;
  uint32_t id = 0;
  std::unique_ptr<MediaPlayer> player;
};

std::vector<Device> g_Devices;
// Files and the CD share this counter. It advances after a successful open, and closing a device
// does not give its number back.
uint32_t g_NextDeviceId = 1;
// Null means the OpenAL back end.
const MediaBackend* g_Forced = nullptr;

bool Is(const std::string& token, const char* word) { return Media_Is(token, word); }

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  size_t n = strlen(suffix);
  // The size test comes first, as a shorter string would put the pointer before its start.
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// Words separated by blanks; a double-quoted part is one word without its quotes.
uint32_t Tokenize(const char* command, std::vector<std::string>* out) {
  // Reads at most one character past the limit: 2048 characters pass, and a longer string is
  // refused without being scanned to its end.
  size_t length = strnlen(command, MAX_COMMAND_LENGTH + 1);
  if (length > MAX_COMMAND_LENGTH) return MEDIA_ERR_PARAM_OVERFLOW;
  const char* p = command;
  const char* end = command + length;
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    if (p >= end) break;
    // Tested when a further word begins, so 32 words followed by blanks are still accepted.
    if (out->size() >= MAX_TOKENS) return MEDIA_ERR_PARAM_OVERFLOW;
    std::string token;
    // A quote has this meaning only at the start of a word; inside one it is an ordinary
    // character. An empty pair of quotes gives an empty word, and text right after the closing
    // quote begins a new word.
    if (*p == '"') {
      // If the opening quote is the last character, the search length is 0 and the result is null.
      const char* close = static_cast<const char*>(memchr(p + 1, '"', static_cast<size_t>(end - p - 1)));
      if (close == nullptr) return MEDIA_ERR_NO_CLOSING_QUOTE;
      token.assign(p + 1, close);
      p = close + 1;
    } else {
      const char* start = p;
      while (p < end && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
      token.assign(start, p);
    }
    out->push_back(token);
  }
  // A command of nothing but blanks counts as no command.
  return out->empty() ? MEDIA_ERR_MISSING_COMMAND_STRING : MEDIA_OK;
}

bool ParseInteger(const std::string& text, int64_t* out) { return Media_ParseInteger(text, out); }

// The pointer refers into g_Devices and is valid only until a device is added or removed.
Device* FindDevice(const std::string& alias) {
  for (Device& d : g_Devices)
    if (strcasecmp(d.alias.c_str(), alias.c_str()) == 0) return &d;
  return nullptr;
}

void SetReply(char* reply, uint32_t replyLength, const std::string& text) {
  if (reply == nullptr || replyLength == 0) return;
  // One place is kept for the zero: a length of 5 cuts "stopped" to "stop".
  size_t n = text.size() < replyLength - 1 ? text.size() : replyLength - 1;
  memcpy(reply, text.data(), n);
  reply[n] = 0;
}

bool IsWaitOrNotify(const std::string& token) { return Media_IsWaitOrNotify(token); }

uint32_t Open(const std::vector<std::string>& t, std::string* reply) {
  if (t.size() < 2) return MEDIA_ERR_MISSING_PARAMETER;
  const std::string& element = t[1];
  // Without an alias the file name serves as one, so "open a.mp3" can be followed by "play a.mp3".
  std::string type, alias = element;
  for (size_t i = 2; i < t.size(); ++i) {
    if (Is(t[i], "type") || Is(t[i], "alias")) {
      if (i + 1 >= t.size()) return MEDIA_ERR_MISSING_PARAMETER;
      (Is(t[i], "type") ? type : alias) = t[i + 1];
      // Steps over the value, so an alias that is itself a keyword, as in "alias type", is not
      // read as one.
      ++i;
    } else if (!Is(t[i], "shareable") && !IsWaitOrNotify(t[i])) {
      return MEDIA_ERR_UNRECOGNIZED_KEYWORD;
    }
  }
  // The CD drive: one device, opened once.
  if (Is(element, "cdaudio") || Is(type, "cdaudio")) {
    // Covers both a CD that is already open and a file that already uses the alias.
    if (CdAudio_IsOpen() || FindDevice(alias) != nullptr) return MEDIA_ERR_DUPLICATE_ALIAS;
    uint32_t id = g_NextDeviceId;
    uint32_t error = CdAudio_Open(alias, id);
    if (error != MEDIA_OK) return error;
    // A failed open returns above, so it uses up no number.
    ++g_NextDeviceId;
    *reply = std::to_string(id);
    return MEDIA_OK;
  }
  // The extension decides only when no type was given; an explicit type wins, whatever the file is
  // called.
  if (type.empty()) {
    if (EndsWithNoCase(element, ".mp3")) type = "mpegvideo";
    else if (EndsWithNoCase(element, ".mid") || EndsWithNoCase(element, ".midi") || EndsWithNoCase(element, ".rmi"))
      type = "sequencer";
  }
  MediaKind kind;
  if (Is(type, "mpegvideo")) kind = MediaKind::Mp3;
  else if (Is(type, "sequencer")) kind = MediaKind::Midi;
  else return MEDIA_ERR_INVALID_DEVICE_NAME;
  // Checked before the back end opens the file, so there is no player to release on this path.
  if (FindDevice(alias) != nullptr) return MEDIA_ERR_DUPLICATE_ALIAS;
  uint32_t error = MEDIA_ERR_CANNOT_LOAD_DRIVER;
  MediaPlayer* player = Media_CurrentBackend()->Open(kind, element.c_str(), &error);
  // Guards against a back end that returns null but leaves the code at success; the caller must
  // not take that for an open device.
  if (player == nullptr) return error != MEDIA_OK ? error : MEDIA_ERR_CANNOT_LOAD_DRIVER;
  Device d;
  d.alias = alias;
  d.id = g_NextDeviceId++;
  // The table entry becomes the owner of the back end's player.
  d.player.reset(player);
  *reply = std::to_string(d.id);
  g_Devices.push_back(std::move(d));
  return MEDIA_OK;
}

uint32_t Close(const std::vector<std::string>& t) {
  if (t.size() < 2) return MEDIA_ERR_MISSING_PARAMETER;
  // Tested before the aliases, so "close all" closes everything even if a device is called "all".
  if (Is(t[1], "all")) {
    g_Devices.clear();
    CdAudio_Close();
    return MEDIA_OK;
  }
  if (CdAudio_IsAlias(t[1])) {
    CdAudio_Close();
    return MEDIA_OK;
  }
  for (size_t i = 0; i < g_Devices.size(); ++i)
    if (strcasecmp(g_Devices[i].alias.c_str(), t[1].c_str()) == 0) {
      // Erasing deletes the player and shifts the later entries, so the loop must end here.
      g_Devices.erase(g_Devices.begin() + static_cast<std::ptrdiff_t>(i));
      return MEDIA_OK;
    }
  return MEDIA_ERR_INVALID_DEVICE_NAME;
}

uint32_t Play(Device* d, const std::vector<std::string>& t) {
  // -1 is what the player takes for "current position" and "end".
  int64_t from = -1, to = -1;
  bool repeat = false;
  for (size_t i = 2; i < t.size(); ++i) {
    if (Is(t[i], "from") || Is(t[i], "to")) {
      if (i + 1 >= t.size()) return MEDIA_ERR_MISSING_PARAMETER;
      if (!ParseInteger(t[i + 1], Is(t[i], "from") ? &from : &to)) return MEDIA_ERR_BAD_INTEGER;
      ++i;
    } else if (Is(t[i], "repeat")) {
      repeat = true;
    } else if (!IsWaitOrNotify(t[i])) {
      return MEDIA_ERR_UNRECOGNIZED_KEYWORD;
    }
  }
  int64_t length = d->player->LengthMs();
  // A length of 0 skips the first test. "from 5000 to 3000" is refused here; a "to" without a
  // "from" is left for the player to judge, since its start is the current position.
  if ((from > length && length > 0) || (to >= 0 && from >= 0 && to < from)) return MEDIA_ERR_OUTOFRANGE;
  return d->player->Play(from, to, repeat) ? MEDIA_OK : MEDIA_ERR_OUTOFRANGE;
}

uint32_t Seek(Device* d, const std::vector<std::string>& t) {
  if (t.size() < 4 || !Is(t[2], "to")) return t.size() < 3 ? MEDIA_ERR_MISSING_PARAMETER : MEDIA_ERR_UNRECOGNIZED_KEYWORD;
  int64_t at = 0;
  if (Is(t[3], "start")) at = 0;
  else if (Is(t[3], "end")) at = d->player->LengthMs();
  else if (!ParseInteger(t[3], &at)) return MEDIA_ERR_BAD_INTEGER;
  // "end" is passed on as the file's length in milliseconds.
  return d->player->Seek(at) ? MEDIA_OK : MEDIA_ERR_OUTOFRANGE;
}

uint32_t Status(Device* d, const std::vector<std::string>& t, std::string* reply) {
  if (t.size() < 3) return MEDIA_ERR_MISSING_PARAMETER;
  std::string item = t[2];
  // Items may have several words: "status x time format wait" is looked up as "time format".
  for (size_t i = 3; i < t.size(); ++i)
    if (!IsWaitOrNotify(t[i])) item += " " + t[i];
  MediaPlayer* p = d->player.get();
  if (Is(item, "mode")) {
    MediaMode m = p->Mode();
    *reply = m == MediaMode::Playing ? "playing" : m == MediaMode::Paused ? "paused" : "stopped";
  } else if (Is(item, "length")) {
    *reply = std::to_string(p->LengthMs());
  } else if (Is(item, "position")) {
    *reply = std::to_string(p->PositionMs());
  } else if (Is(item, "volume")) {
    *reply = std::to_string(p->Volume());
  } else if (Is(item, "ready")) {
    *reply = "true";
  } else if (Is(item, "time format")) {
    *reply = "milliseconds";
  } else {
    return MEDIA_ERR_UNRECOGNIZED_KEYWORD;
  }
  return MEDIA_OK;
}

uint32_t Set(const std::vector<std::string>& t) {
  // Files keep milliseconds; seeking is always exact; the other settings are accepted.
  if (t.size() < 4) return MEDIA_ERR_MISSING_PARAMETER;
  // No state changes: the command is accepted if it asks for the format that files already use,
  // and any other format is an error.
  if (Is(t[2], "time") && Is(t[3], "format")) {
    if (t.size() < 5) return MEDIA_ERR_MISSING_PARAMETER;
    return Is(t[4], "milliseconds") || Is(t[4], "ms") ? MEDIA_OK : MEDIA_ERR_BAD_TIME_FORMAT;
  }
  if (Is(t[2], "seek") && t.size() >= 5 && Is(t[3], "exactly") && (Is(t[4], "on") || Is(t[4], "off")))
    return MEDIA_OK;
  if (Is(t[2], "audio") && (Is(t[3], "all") || Is(t[3], "left") || Is(t[3], "right"))) return MEDIA_OK;
  return MEDIA_ERR_UNRECOGNIZED_KEYWORD;
}

// The full form is "setaudio x volume to 500", which is why five words are needed.
uint32_t SetAudio(Device* d, const std::vector<std::string>& t) {
  if (t.size() < 5) return MEDIA_ERR_MISSING_PARAMETER;
  if (!Is(t[2], "volume") || !Is(t[3], "to")) return MEDIA_ERR_UNRECOGNIZED_KEYWORD;
  int64_t v = 0;
  if (!ParseInteger(t[4], &v)) return MEDIA_ERR_BAD_INTEGER;
  // Tested while still 64 bits wide, so a huge number cannot shrink into the valid range in the
  // cast below.
  if (v > 1000) return MEDIA_ERR_OUTOFRANGE;
  d->player->SetVolume(static_cast<int32_t>(v));
  return MEDIA_OK;
}

uint32_t Dispatch(const std::vector<std::string>& t, std::string* reply) {
  const std::string& verb = t[0];
  if (Is(verb, "open")) return Open(t, reply);
  if (Is(verb, "close")) return Close(t);
  static const char* const kDeviceVerbs[] = {"play", "pause", "resume", "stop", "seek", "status", "set", "setaudio"};
  bool known = false;
  // An unknown verb is refused before the alias is looked up, so the error names the command and
  // not the device.
  for (const char* v : kDeviceVerbs) known = known || Is(verb, v);
  if (!known) return MEDIA_ERR_UNRECOGNIZED_COMMAND;
  if (t.size() < 2) return MEDIA_ERR_MISSING_PARAMETER;
  // The CD comes before the file table and gets every device verb, including "setaudio", which it
  // does not support.
  if (CdAudio_IsAlias(t[1])) return CdAudio_Command(t, reply);
  Device* d = FindDevice(t[1]);
  if (d == nullptr) return MEDIA_ERR_INVALID_DEVICE_NAME;
  if (Is(verb, "play")) return Play(d, t);
  if (Is(verb, "seek")) return Seek(d, t);
  if (Is(verb, "status")) return Status(d, t, reply);
  if (Is(verb, "set")) return Set(t);
  if (Is(verb, "setaudio")) return SetAudio(d, t);
  // The verbs left are pause, resume and stop, which take nothing but "wait" and "notify".
  // Checking first means a bad word leaves the player as it was.
  for (size_t i = 2; i < t.size(); ++i)
    if (!IsWaitOrNotify(t[i])) return MEDIA_ERR_UNRECOGNIZED_KEYWORD;
  if (Is(verb, "pause")) d->player->Pause();
  else if (Is(verb, "resume")) d->player->Resume();
  else d->player->Stop();
  return MEDIA_OK;
}

struct ErrorText {
  uint32_t code;
  const char* text;
};
// Searched from top to bottom, so the order is free. A new error code needs a row here, or
// Media_GetErrorString reports it as unknown.
const ErrorText kErrorTexts[] = {
    {MEDIA_OK, "The specified command was carried out."},
    {MEDIA_ERR_INVALID_DEVICE_ID, "Invalid device ID."},
    {MEDIA_ERR_UNRECOGNIZED_KEYWORD, "The command contains a word that is not recognized."},
    {MEDIA_ERR_UNRECOGNIZED_COMMAND, "The command is not recognized."},
    {MEDIA_ERR_HARDWARE, "The device reported a hardware problem."},
    {MEDIA_ERR_INVALID_DEVICE_NAME, "The specified device is not open or is not recognized."},
    {MEDIA_ERR_CANNOT_LOAD_DRIVER, "The device driver could not be loaded."},
    {MEDIA_ERR_MISSING_COMMAND_STRING, "No command was given."},
    {MEDIA_ERR_PARAM_OVERFLOW, "The command is too long."},
    {MEDIA_ERR_BAD_INTEGER, "A number in the command is not valid."},
    {MEDIA_ERR_MISSING_PARAMETER, "The command needs a parameter that is missing."},
    {MEDIA_ERR_UNSUPPORTED_FUNCTION, "The device does not support this command."},
    {MEDIA_ERR_FILE_NOT_FOUND, "The file cannot be found."},
    {MEDIA_ERR_OUTOFRANGE, "A value in the command is out of range."},
    {MEDIA_ERR_DUPLICATE_ALIAS, "The alias is already in use."},
    {MEDIA_ERR_BAD_TIME_FORMAT, "The time format is not valid for this device."},
    {MEDIA_ERR_NO_CLOSING_QUOTE, "A closing double quote is missing."},
    {MEDIA_ERR_INVALID_FILE, "The file cannot be played by this device."},
    {MEDIA_ERR_DEVICE_NOT_INSTALLED, "The specified device is not installed on the system."},
};

}  // namespace

uint32_t Media_SendString(const char* command, char* reply, uint32_t replyLength) {
  // Done before any check, so every early return leaves an empty reply instead of the caller's old
  // buffer contents.
  SetReply(reply, replyLength, "");
  if (command == nullptr) return MEDIA_ERR_MISSING_COMMAND_STRING;
  std::vector<std::string> tokens;
  uint32_t error = Tokenize(command, &tokens);
  if (error != MEDIA_OK) return error;
  std::string text;
  error = Dispatch(tokens, &text);
  // Text that a handler wrote before failing is dropped here.
  if (error == MEDIA_OK) SetReply(reply, replyLength, text);
  return error;
}

// Returns whether the code is known even when `text` is null or `length` is 0, because SetReply
// then writes nothing.
bool Media_GetErrorString(uint32_t code, char* text, uint32_t length) {
  const char* found = "Unknown error.";
  bool known = false;
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) found = e.text, known = true;
  SetReply(text, length, found);
  return known;
}

// Deletes the players and the drive at once. New devices can be opened afterwards, and their ids
// continue from the old count.
void Media_CloseAll() {
  g_Devices.clear();
  CdAudio_Close();
}

// Asked at each file open, so a change of back end does not affect players that are already open.
const MediaBackend* Media_CurrentBackend() { return g_Forced != nullptr ? g_Forced : Media_OpenALBackend(); }

void Media_SetBackend(const MediaBackend* backend) { g_Forced = backend; }
