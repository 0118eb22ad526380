// CD audio over the media layer's "cdaudio" device, and the game's own media command strings.
// The CD functions keep no state beyond their reply and command buffers and ignore the layer's
// error codes: without a drive every reply is empty and every result neutral.
#include "audio/cd_audio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/media/media.h"

namespace {

// Drives the CD device by sending text commands and reading the text replies. Send overwrites this
// one reply buffer each time, so a reply must be read before the next command, and CD_Present,
// which sends commands itself, has to run before the query whose answer is wanted. The device also
// keeps its time format between commands: functions that need milliseconds switch to them and go
// back to tmsf (track, minute, second, frame) before returning.
char g_Reply[20];
char g_Command[256];

uint32_t Send(const char* command) { return Media_SendString(command, g_Reply, sizeof g_Reply); }

uint32_t SendFormatted(const char* format, int32_t a) {
  snprintf(g_Command, sizeof g_Command, format, a);
  return Send(g_Command);
}

// An empty or non-numeric reply gives 0, which is how a failed query becomes a neutral result.
int32_t ReplyInt() { return static_cast<int32_t>(strtol(g_Reply, nullptr, 10)); }

// Two reply characters from `at` as a number (0 when the reply is shorter).
int32_t ReplyField(size_t at) {
  if (strlen(g_Reply) < at + 2) return 0;
  char digits[3] = {g_Reply[at], g_Reply[at + 1], 0};
  return static_cast<int32_t>(strtol(digits, nullptr, 10));
}

}  // namespace

// Closing first drops a device left open earlier. Only the result of the open is returned, so a
// failing close does not matter.
uint32_t CD_Init() {
  Send("close cdaudio");
  return Send("open cdaudio");
}

bool CD_Present() {
  Send("open cdaudio");
  Send("status cdaudio media present");
  return strcmp(g_Reply, "true") == 0;
}

int32_t CD_Number() {
  Send("open cdaudio");
  if (!CD_Present()) return 0;
  Send("status cdaudio number of tracks");
  return ReplyInt();
}

bool CD_Playing() {
  Send("open cdaudio");
  if (!CD_Present()) return false;
  Send("status cdaudio mode");
  return strcmp(g_Reply, "playing") == 0;
}

bool CD_Paused() {
  Send("open cdaudio");
  if (!CD_Present()) return false;
  Send("status cdaudio mode");
  return strcmp(g_Reply, "paused") == 0 || strcmp(g_Reply, "stopped") == 0;
}

// In tmsf format the position starts with the two-digit track, so a reply of "03:01:25:10" gives
// 3.
int32_t CD_Track() {
  Send("open cdaudio");
  Send("set cdaudio time format tmsf wait");
  if (!CD_Present()) return 0;
  Send("status cdaudio position");
  return ReplyField(0);
}

int32_t CD_Length() {
  Send("open cdaudio");
  Send("set cdaudio time format ms wait");
  int32_t length = 0;
  if (CD_Present()) {
    Send("status cdaudio length wait");
    length = ReplyInt();
  }
  // Sent even without a disc, so the format is restored on both paths.
  Send("set cdaudio time format tmsf wait");
  return length;
}

int32_t CD_TrackLength(int32_t track) {
  Send("open cdaudio");
  // CD_Number is 0 without a disc, so any track is then out of range.
  if (track < 1 || track > CD_Number()) return 0;
  Send("set cdaudio time format milliseconds wait");
  int32_t length = 0;
  if (CD_Present()) {
    SendFormatted("status cdaudio length track %d", track);
    length = ReplyInt();
  }
  Send("set cdaudio time format tmsf wait");
  return length;
}

int32_t CD_Position() {
  Send("open cdaudio");
  Send("set cdaudio time format milliseconds wait");
  int32_t position = 0;
  if (CD_Present()) {
    Send("status cdaudio position");
    position = ReplyInt();
  }
  Send("set cdaudio time format tmsf wait");
  return position;
}

// Time within the current track, in whole seconds: "03:01:25:10" gives (25 + 1 * 60) * 1000 =
// 85000, the 10 frames being dropped.
int32_t CD_TrackPosition() {
  Send("open cdaudio");
  Send("set cdaudio time format tmsf wait");
  if (!CD_Present()) return 0;
  Send("status cdaudio position");
  // The tmsf reply is "tt:mm:ss:ff": minutes at 3, seconds at 6.
  return (ReplyField(6) + ReplyField(3) * 60) * 1000;
}

uint32_t CD_Play(int32_t first, int32_t last) {
  if (!CD_Present()) return 0;
  Send("set cdaudio time format tmsf wait");
  if (last < first) return 0;
  if (first < 1) first = 1;
  // There is no following track to stop at, so the disc plays to its end.
  if (last >= CD_Number()) return SendFormatted("play cdaudio from %d", first);
  // The end point is where playing stops, so it names the track after the last: tracks 2 to 4 of
  // 10 become "from 2 to 5".
  snprintf(g_Command, sizeof g_Command, "play cdaudio from %d to %d", first, last + 1);
  return Send(g_Command);
}

void CD_Stop() {
  if (CD_Present()) Send("stop cdaudio");
}

void CD_Pause() {
  if (CD_Present()) Send("pause cdaudio");
}

// Play without a start point goes on from the current position.
void CD_Resume() {
  if (CD_Present()) Send("play cdaudio");
}

void CD_SetPosition(int32_t ms) {
  if (!CD_Present()) return;
  Send("set cdaudio time format milliseconds wait");
  // A playing disc keeps playing from the new position; otherwise the position only moves.
  SendFormatted(CD_Playing() ? "play cdaudio from %d" : "seek cdaudio to %d", ms);
  Send("set cdaudio time format tmsf");
}

void CD_SetTrackPosition(int32_t ms) {
  if (!CD_Present()) return;
  int32_t track = CD_Track();
  // Without a known track there is nothing to count the time from.
  if (track < 1) return;
  char position[64];
  // For track 3, 85000 ms becomes "3:1:25"; the part below a second is dropped.
  snprintf(position, sizeof position, "%d:%d:%d", track, ms / 60000, (ms % 60000) / 1000);
  Send("set cdaudio time format tmsf wait");
  // CD_Playing overwrites g_Reply but not g_Command, and the track is already in position, so it
  // can be asked this late.
  snprintf(g_Command, sizeof g_Command, "%s%s", CD_Playing() ? "play cdaudio from " : "seek cdaudio to ", position);
  Send(g_Command);
  Send("set cdaudio time format tmsf");
}

// No disc is asked for, since the door must also open on an empty drive.
void CD_OpenDoor() {
  Send("open cdaudio");
  Send("set cdaudio door open");
}

void CD_CloseDoor() {
  Send("open cdaudio");
  Send("set cdaudio door closed");
}

std::string MCI_Command(const char* text) {
  char reply[256];
  // The call is given 255 of the 256 bytes, so the zero in the last one always ends the text. The
  // local buffer leaves g_Reply alone.
  memset(reply, 0, sizeof reply);
  Media_SendString(text, reply, 255);
  return reply;
}
