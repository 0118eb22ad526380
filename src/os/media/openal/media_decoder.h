// Decoders of the OpenAL media back end: each turns one file into interleaved signed 16-bit
// frames at its own rate (mono or stereo).
#pragma once

#include <cstdint>

#include "os/media/media.h"

class MediaDecoder {
 public:
  virtual ~MediaDecoder() = default;
  virtual int32_t Rate() const = 0;
  virtual int32_t Channels() const = 0;  // 1 or 2
  // Up to `frames` frames into out (room for frames * Channels() samples); 0 at the end, -1 on
  // a decoding error.
  virtual int64_t Read(int16_t* out, int64_t frames) = 0;
  virtual bool SeekFrame(int64_t frame) = 0;
  // Frames in the file; -1 when unknown.
  virtual int64_t LengthFrames() = 0;
};

// Null with *error set when the file cannot be opened or decoded.
MediaDecoder* MediaDecoder_OpenMp3(const char* path, uint32_t* error);
MediaDecoder* MediaDecoder_OpenMidi(const char* path, uint32_t* error);
