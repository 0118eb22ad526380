// The input recording of -record and -playback: one record of the step side per step, no header,
// little-endian, 2939 bytes, in this order: lastChar (2), the text's 1025 units as held (2050),
// lastKey, currentKey (4 each), keyDown, keyReleased, keyPressed (256 each), lastButton[5],
// currentButton[5] (20 each), buttonDown, buttonReleased, buttonPressed (15 each), wheelUp[5],
// wheelDown[5], the cursor's x and y (8), mouseX, mouseY (4 each). The recording is written
// unbuffered and flushed every step, so a run that ends badly keeps every step it made.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/game_config.h"
#include "input/input_private.h"
#include "input/input_text.h"

namespace {

FILE* g_File = nullptr;
bool g_Playing = false;
bool g_Recording = false;
bool g_PlaybackEnded = false;

class Writer {
 public:
  explicit Writer(uint8_t* out) : p_(out) {}
  void U8s(const uint8_t* v, int n) {
    memcpy(p_, v, static_cast<size_t>(n));
    p_ += n;
  }
  void U16(uint16_t v) {
    *p_++ = static_cast<uint8_t>(v);
    *p_++ = static_cast<uint8_t>(v >> 8);
  }
  void I32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) *p_++ = static_cast<uint8_t>(u >> (8 * i));
  }

 private:
  uint8_t* p_;
};

class Reader {
 public:
  explicit Reader(const uint8_t* in) : p_(in) {}
  // Flags read as 0 or 1 whatever byte was stored.
  void Flags(uint8_t* v, int n) {
    for (int i = 0; i < n; ++i) v[i] = *p_++ != 0 ? 1 : 0;
  }
  uint16_t U16() {
    uint16_t v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
  }
  int32_t I32() {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p_[i]) << (8 * i);
    p_ += 4;
    return static_cast<int32_t>(u);
  }

 private:
  const uint8_t* p_;
};

int32_t InRange(int32_t v, int32_t last) { return v >= 0 && v <= last ? v : 0; }

// The end of a playback: whatever was held is let go, as a real release would.
void ReleaseHeld(StepInput* s) {
  for (int k = 0; k < IO_KEYS; ++k) {
    if (s->keyDown[k]) s->keyReleased[k] = 1;
    s->keyDown[k] = 0;
  }
  for (int b = 0; b < IO_BUTTONS; ++b) {
    if (s->buttonDown[b]) s->buttonReleased[b] = 1;
    s->buttonDown[b] = 0;
  }
  s->currentKey = 0;
  for (int d = 0; d < IO_MOUSE_DEVICES; ++d) s->currentButton[d] = 0;
}

}  // namespace

void IO_Record_Encode(const StepInput& s, uint8_t out[IO_RECORD_SIZE]) {
  Writer w(out);
  w.U16(s.lastChar);
  for (uint16_t unit : s.inputString) w.U16(unit);
  w.I32(s.lastKey);
  w.I32(s.currentKey);
  w.U8s(s.keyDown, IO_KEYS);
  w.U8s(s.keyReleased, IO_KEYS);
  w.U8s(s.keyPressed, IO_KEYS);
  for (int32_t v : s.lastButton) w.I32(v);
  for (int32_t v : s.currentButton) w.I32(v);
  w.U8s(s.buttonDown, IO_BUTTONS);
  w.U8s(s.buttonReleased, IO_BUTTONS);
  w.U8s(s.buttonPressed, IO_BUTTONS);
  w.U8s(s.wheelUp, IO_MOUSE_DEVICES);
  w.U8s(s.wheelDown, IO_MOUSE_DEVICES);
  w.I32(s.cursorX);
  w.I32(s.cursorY);
  w.I32(s.mouseX);
  w.I32(s.mouseY);
}

void IO_Record_Decode(const uint8_t in[IO_RECORD_SIZE], StepInput* s) {
  Reader r(in);
  s->lastChar = r.U16();
  for (uint16_t& unit : s->inputString) unit = r.U16();
  s->inputString[IO_INPUT_STRING_MAX] = 0;
  s->lastKey = InRange(r.I32(), IO_KEYS - 1);
  s->currentKey = InRange(r.I32(), IO_KEYS - 1);
  r.Flags(s->keyDown, IO_KEYS);
  r.Flags(s->keyReleased, IO_KEYS);
  r.Flags(s->keyPressed, IO_KEYS);
  for (int32_t& v : s->lastButton) v = InRange(r.I32(), 3);
  for (int32_t& v : s->currentButton) v = InRange(r.I32(), 3);
  r.Flags(s->buttonDown, IO_BUTTONS);
  r.Flags(s->buttonReleased, IO_BUTTONS);
  r.Flags(s->buttonPressed, IO_BUTTONS);
  r.Flags(s->wheelUp, IO_MOUSE_DEVICES);
  r.Flags(s->wheelDown, IO_MOUSE_DEVICES);
  s->cursorX = r.I32();
  s->cursorY = r.I32();
  s->mouseX = s->deviceX[0] = r.I32();
  s->mouseY = s->deviceY[0] = r.I32();
  // The high half of a pair typed last stands just before it in the text.
  s->lastCharHigh = 0;
  if (UTF16_IsLow(s->lastChar)) {
    int n = 0;
    while (n < IO_INPUT_STRING_MAX && s->inputString[n] != 0) ++n;
    if (n >= 2 && s->inputString[n - 1] == s->lastChar && UTF16_IsHigh(s->inputString[n - 2]))
      s->lastCharHigh = s->inputString[n - 2];
  }
}

// A playback that plays nothing, or not all of its file, says so on standard error: the game
// itself sees only the real input, or none, and a person who mistyped the name or handed over a
// file that is no recording would not be told why. f is the opened file (null when it could
// not be opened, with openError the system's reason).
static void NoticePlayback(const std::string& file, FILE* f, int openError) {
  const long long step = IO_RECORD_SIZE;
  struct stat st {};
  if (f == nullptr || fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "-playback %s: %s: the game takes the real input\n", file.c_str(),
                 std::strerror(f == nullptr ? openError : S_ISDIR(st.st_mode) ? EISDIR : errno));
    return;
  }
  if (!S_ISREG(st.st_mode)) return;  // a pipe or a device: its length is not known ahead
  const long long size = static_cast<long long>(st.st_size);
  if (size < step)
    std::fprintf(stderr, "-playback %s: %lld bytes, less than one step of a recording (%lld bytes): no input is played back\n",
                 file.c_str(), size, step);
  else if (size % step != 0)
    std::fprintf(stderr, "-playback %s: the last %lld bytes are no whole step of a recording (%lld bytes a step): they are not played back\n",
                 file.c_str(), size % step, step);
}

bool IO_Record_Open() {
  IO_Record_Close();
  const CommandLineFlags& f = g_CommandLineFlags;
  if ((!f.playback && !f.record) || f.recordFile.empty()) return false;
  // Playback wins when both are given, and then the file is only read, never emptied.
  bool playback = f.playback != 0;
  g_File = std::fopen(f.recordFile.c_str(), playback ? "rb" : "w+b");
  if (playback) NoticePlayback(f.recordFile, g_File, errno);
  if (g_File == nullptr) return false;
  setvbuf(g_File, nullptr, _IONBF, 0);
  g_Playing = playback;
  g_Recording = !playback;
  return true;
}

void IO_Record_Close() {
  if (g_File != nullptr) std::fclose(g_File);
  g_File = nullptr;
  g_Playing = g_Recording = g_PlaybackEnded = false;
}

bool IO_Record_Playing() { return g_Playing; }
bool IO_Record_Recording() { return g_Recording; }

bool IO_Record_ReadStep(StepInput* step) {
  if (g_PlaybackEnded || g_File == nullptr) return false;
  uint8_t record[IO_RECORD_SIZE];
  if (std::fread(record, 1, sizeof record, g_File) == sizeof record) {
    IO_Record_Decode(record, step);
    return true;
  }
  g_PlaybackEnded = true;
  ReleaseHeld(step);
  return false;
}

void IO_Record_WriteStep(const StepInput& step) {
  if (g_File == nullptr) return;
  uint8_t record[IO_RECORD_SIZE];
  IO_Record_Encode(step, record);
  if (std::fwrite(record, 1, sizeof record, g_File) != sizeof record) {
    g_pDebugConsole->Output("Input recording: cannot write to %s\n", g_CommandLineFlags.recordFile.c_str());
    IO_Record_Close();
    return;
  }
  std::fflush(g_File);
}
