// The older layer's music player: one MP3 file at a time under the alias "MediaFile<n>",
// driven by media command strings.
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/sound.h"
#include "base/console.h"
#include "base/files.h"
#include "os/media/media.h"

namespace {

// Plays one song by sending text commands to the media system, each addressed to the alias built
// from g_AliasNumber. MusicPlayer_Open sets that number and the other calls do nothing while it is
// 0, so a successful open has to come before play, volume or pause. MusicPlayer_Stop closes the
// alias and sets the number back to 0; it should run before the next open, which overwrites the
// number. Command errors go to the debug console, and only a failed open is reported to the
// caller.
int32_t g_AliasNumber = 0;
int32_t g_AliasCounter = 0;
std::string g_Path;  // the file of the open alias
char g_ErrorText[1024];

// Sends a command; on an error writes the message with the error's text and returns false.
bool Send(const char* command, char* reply, uint32_t replyLength, const char* format, const char* argument) {
  uint32_t error = Media_SendString(command, reply, replyLength);
  if (error == MEDIA_OK) return true;
  Media_GetErrorString(error, g_ErrorText, sizeof g_ErrorText);
  // With an argument the format needs two %s, first the argument and then the error text; with
  // nullptr it needs just one.
  if (argument != nullptr) g_pDebugConsole->Output(format, argument, g_ErrorText);
  else g_pDebugConsole->Output(format, g_ErrorText);
  return false;
}

std::string Command(const char* format, int32_t alias) {
  // The format must hold exactly one %d. The longest one used here, the time format command, takes
  // 48 characters with a ten-digit alias, so 64 bytes are enough.
  char text[64];
  snprintf(text, sizeof text, format, alias);
  return text;
}

}  // namespace

int32_t MusicPlayer_Alias() { return g_AliasNumber; }

bool MusicPlayer_Open(const char* file) {
  std::string path = file != nullptr ? file : "";
  // A path without a leading slash of either kind is taken relative to the game directory:
  // "music\a.mp3" becomes that directory followed by "music/a.mp3".
  if (path.empty() || (path[0] != '/' && path[0] != '\\')) path = std::string(GetGameDirectory()) + path;
  for (char& c : path)
    if (c == '\\') c = '/';
  g_Path = path;
  // The counter is not set back on close or failure, so a new song does not reuse an earlier
  // song's alias.
  g_AliasNumber = ++g_AliasCounter;
  std::string open = "open \"" + path + "\" type mpegvideo alias " + Command("MediaFile%d", g_AliasNumber);
  if (!Send(open.c_str(), nullptr, 0, "error opening mp3 file %s - %s\n", path.c_str())) {
    g_AliasNumber = 0;
    return false;
  }
  Send(Command("set MediaFile%d time format milliseconds", g_AliasNumber).c_str(), nullptr, 0,
       "error opening set file time format for %s - %s\n", path.c_str());
  Send(Command("set MediaFile%d seek exactly on", g_AliasNumber).c_str(), nullptr, 0,
       "error opening set file seek exactly for %s - %s\n", path.c_str());
  return true;
}

void MusicPlayer_Play(bool loop) {
  if (g_AliasNumber == 0) return;
  std::string play = Command(loop ? "play MediaFile%d repeat" : "play MediaFile%d", g_AliasNumber);
  Send(play.c_str(), nullptr, 0, "error playing file for %s - %s\n", g_Path.c_str());
}

void MusicPlayer_SetVolume(float volume) {
  if (g_AliasNumber == 0) return;
  float clamped = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
  // The command takes whole steps from 0 to 1000: 0.25 gives 250, and 1.7 is first clamped to 1
  // and gives 1000.
  int32_t level = static_cast<int32_t>(clamped * 1000.0f);
  char command[96];
  snprintf(command, sizeof command, "setaudio MediaFile%d volume to %d", g_AliasNumber, level);
  uint32_t error = Media_SendString(command, nullptr, 0);
  if (error != MEDIA_OK) {
    Media_GetErrorString(error, g_ErrorText, sizeof g_ErrorText);
    g_pDebugConsole->Output("error setting mp3 volume to %g(%d) - %s\n", static_cast<double>(volume), level, g_ErrorText);
  }
}

void MusicPlayer_Pause() {
  if (g_AliasNumber != 0)
    Send(Command("pause MediaFile%d", g_AliasNumber).c_str(), nullptr, 0, "error pausing mp3 file - %s\n", nullptr);
}

void MusicPlayer_Resume() {
  if (g_AliasNumber != 0)
    Send(Command("resume MediaFile%d", g_AliasNumber).c_str(), nullptr, 0, "error resuming mp3 file - %s\n", nullptr);
}

std::string MusicPlayer_Mode() {
  if (g_AliasNumber == 0) return "";
  char reply[1024];
  if (!Send(Command("status MediaFile%d mode", g_AliasNumber).c_str(), reply, sizeof reply,
            "error getting mp3 status - %s\n", nullptr))
    return "";
  return reply;
}

void MusicPlayer_Stop() {
  if (g_AliasNumber == 0) return;
  // A failed status query gives "", which skips the seek and stop but still reaches the close.
  std::string mode = MusicPlayer_Mode();
  if (mode == "playing" || mode == "paused") {
    Send(Command("seek MediaFile%d to start", g_AliasNumber).c_str(), nullptr, 0,
         "error stopping mp3 file seeking - %s\n", nullptr);
    Send(Command("stop MediaFile%d", g_AliasNumber).c_str(), nullptr, 0, "error stopping mp3 - %s\n", nullptr);
  }
  // A song that ended by itself is closed too, so that no decoder is left open per song.
  Send(Command("close MediaFile%d", g_AliasNumber).c_str(), nullptr, 0, "error closing mp3 - %s\n", nullptr);
  // Cleared last, because the commands above still need the number.
  g_AliasNumber = 0;
}
