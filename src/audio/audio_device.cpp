// The program's one OpenAL device and context: freealut started without a context of its own,
// then the default device with a context asking for enough sources (each older-layer sample
// holds four), or, for tests, an OpenAL Soft loopback device rendered on request.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "audio/sound.h"
#include "base/console.h"

namespace {

constexpr ALCint kMonoSources = 2048;
constexpr ALCint kStereoSources = 16;

ALCdevice* g_Device = nullptr;
ALCcontext* g_Context = nullptr;
bool g_AlutStarted = false;
int32_t g_LoopbackFrequency = 0;
LPALCRENDERSAMPLESSOFT g_Render = nullptr;

ALCdevice* OpenLoopback(ALCint* attributes) {
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  g_Render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (open == nullptr || g_Render == nullptr) return nullptr;
  ALCdevice* device = open(nullptr);
  if (device == nullptr) return nullptr;
  const ALCint format[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                           ALC_FREQUENCY, g_LoopbackFrequency, ALC_HRTF_SOFT, ALC_FALSE,
                           ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE};
  for (ALCint v : format) *attributes++ = v;
  return device;
}

// While alive, standard error goes nowhere: opening the default device probes every back end
// (PulseAudio, ALSA, OSS, ...), and on a machine without sound each failed probe writes lines of
// its own. The player says it once in its own words instead. A user who set ALSOFT_LOGLEVEL
// asked for OpenAL's log and keeps it.
class QuietStandardError {
 public:
  QuietStandardError() {
    if (std::getenv("ALSOFT_LOGLEVEL") != nullptr) return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) Restore();
    if (null >= 0) close(null);
  }
  ~QuietStandardError() { Restore(); }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
};

bool OpenDeviceAndContext();

}  // namespace

void AudioDevice_UseLoopback(int32_t frequency) { g_LoopbackFrequency = frequency > 0 ? frequency : 0; }

bool AudioDevice_Open() {
  if (g_Context != nullptr) return true;
  bool opened;
  {
    QuietStandardError quiet;
    opened = OpenDeviceAndContext();
  }
  if (!opened && g_LoopbackFrequency <= 0) {
    std::fputs("no sound device: running silent\n", stderr);
    std::fflush(stderr);
  }
  return opened;
}

namespace {

bool OpenDeviceAndContext() {
  if (!g_AlutStarted) {
    if (!alutInitWithoutContext(nullptr, nullptr)) {
      g_pDebugConsole->Output("ALUT Error : %s\n", alutGetErrorString(alutGetError()));
      return false;
    }
    g_AlutStarted = true;
  }
  ALCint attributes[16] = {0};
  ALCint* at = attributes;
  if (g_LoopbackFrequency > 0) {
    g_Device = OpenLoopback(attributes);
    at += 10;
  } else {
    g_Device = alcOpenDevice(nullptr);
  }
  if (g_Device == nullptr) {
    g_pDebugConsole->Output("OpenAL: no audio device could be opened\n");
    return false;
  }
  *at++ = ALC_MONO_SOURCES;
  *at++ = kMonoSources;
  *at++ = ALC_STEREO_SOURCES;
  *at++ = kStereoSources;
  *at = 0;
  g_Context = alcCreateContext(g_Device, attributes);
  if (g_Context == nullptr || !alcMakeContextCurrent(g_Context)) {
    g_pDebugConsole->Output("OpenAL: no context could be made (%d)\n", static_cast<int>(alcGetError(g_Device)));
    if (g_Context != nullptr) alcDestroyContext(g_Context);
    g_Context = nullptr;
    alcCloseDevice(g_Device);
    g_Device = nullptr;
    return false;
  }
  return true;
}

}  // namespace

void AudioDevice_Close() {
  if (g_Context != nullptr) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(g_Context);
    g_Context = nullptr;
  }
  if (g_Device != nullptr) alcCloseDevice(g_Device);
  g_Device = nullptr;
  if (g_AlutStarted) alutExit();
  g_AlutStarted = false;
}

bool AudioDevice_IsOpen() { return g_Context != nullptr; }

bool AudioDevice_Render(float* interleavedStereo, int32_t frames) {
  if (g_LoopbackFrequency <= 0 || g_Device == nullptr || g_Render == nullptr || frames < 0) return false;
  g_Render(g_Device, interleavedStereo, frames);
  return true;
}
