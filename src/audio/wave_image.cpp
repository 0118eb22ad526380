// The check and rebuild of WAVE file images (see wave_image.h).
#include "audio/wave_image.h"

#include <cstring>

namespace {

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>* out, const char* tag) { out->insert(out->end(), tag, tag + 4); }

// The sub-format of an extensible format is a GUID whose first two bytes are the format tag.
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct Format {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
};

WaveCheck Fail(std::string* why, const char* text) {
  if (why != nullptr) *why = text;
  return WaveCheck::Broken;
}

// Reads the "fmt " chunk's body; false with *why when it cannot be used.
bool ReadFormat(const uint8_t* body, uint32_t length, Format* f, std::string* why) {
  if (length < 16) {
    *why = "its format chunk is shorter than 16 bytes";
    return false;
  }
  f->tag = U16(body);
  f->channels = U16(body + 2);
  f->rate = U32(body + 4);
  f->bits = U16(body + 14);
  if (f->tag == WAVE_FORMAT_EXTENSIBLE) {
    // cbSize (2), valid bits (2), channel mask (4), then the sub-format GUID (16).
    if (length < 40 || std::memcmp(body + 26, kGuidTail, sizeof kGuidTail) != 0) {
      *why = "its extensible format names no known sub-format";
      return false;
    }
    f->tag = U16(body + 24);
    if (f->tag != WAVE_FORMAT_PCM) {
      *why = "its extensible format is not linear PCM";
      return false;
    }
  }
  if (f->tag != WAVE_FORMAT_PCM && f->tag != WAVE_FORMAT_MULAW) {
    *why = "its samples are neither linear PCM nor mu-law";
    return false;
  }
  if (f->channels != 1 && f->channels != 2) {
    *why = "it has neither one channel nor two";
    return false;
  }
  bool bitsOk = f->tag == WAVE_FORMAT_PCM ? (f->bits == 8 || f->bits == 16) : f->bits == 8;
  if (!bitsOk) {
    *why = "its sample size is not one the player decodes";
    return false;
  }
  if (f->rate == 0 || f->rate > 1000000) {
    *why = "its sample rate is out of range";
    return false;
  }
  return true;
}

}  // namespace

bool Wave_LooksLikeWave(const uint8_t* data, size_t size) {
  return data != nullptr && size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

std::string Wave_RefusalText(WaveCheck check, const std::string& why) {
  return check == WaveCheck::NotWave ? "not WAV data" : "broken WAV data, " + why;
}

WaveCheck Wave_Check(const uint8_t* data, size_t size, std::vector<uint8_t>* image, std::string* why) {
  if (!Wave_LooksLikeWave(data, size)) {
    // Four bytes of "RIFF" cut before the form type are a broken WAVE file all the same.
    if (data != nullptr && size >= 4 && std::memcmp(data, "RIFF", 4) == 0 && size < 12)
      return Fail(why, "it ends inside its header");
    return WaveCheck::NotWave;
  }
  std::string reason;
  Format format;
  bool haveFormat = false;
  const uint8_t* samples = nullptr;
  uint32_t sampleBytes = 0;
  // Every chunk lies wholly inside the bytes there are; an odd-sized chunk is followed by a pad
  // byte when there is one. The walk ends at the end of the bytes (a few stray bytes after the
  // last chunk are no chunk) or once the format and the samples are both found.
  size_t at = 12;
  while (size - at >= 8 && !(haveFormat && samples != nullptr)) {
    uint32_t length = U32(data + at + 4);
    const uint8_t* body = data + at + 8;
    if (length > size - at - 8) return Fail(why, "a chunk runs past the end of the file");
    if (std::memcmp(data + at, "fmt ", 4) == 0) {
      if (haveFormat) return Fail(why, "it has two format chunks");
      if (!ReadFormat(body, length, &format, &reason)) return Fail(why, reason.c_str());
      haveFormat = true;
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      if (samples != nullptr) return Fail(why, "it has two data chunks");
      samples = body;
      sampleBytes = length;
    }
    at += 8 + static_cast<size_t>(length);
    if ((length & 1) != 0 && at < size) ++at;
  }
  if (!haveFormat) return Fail(why, "it has no format chunk");
  if (samples == nullptr) return Fail(why, "it has no data chunk");
  if (sampleBytes > 0x7FFF0000u) return Fail(why, "its data chunk is too large");
  uint32_t frameBytes = static_cast<uint32_t>(format.channels) * (format.bits / 8u);
  // A last frame cut short is left out: the library takes whole frames only.
  sampleBytes -= sampleBytes % frameBytes;
  if (sampleBytes == 0) return Fail(why, "it holds no samples");
  if (image != nullptr) {
    image->clear();
    image->reserve(44 + static_cast<size_t>(sampleBytes));
    PutTag(image, "RIFF");
    Put32(image, 36 + sampleBytes);
    PutTag(image, "WAVE");
    PutTag(image, "fmt ");
    Put32(image, 16);
    Put16(image, format.tag);
    Put16(image, format.channels);
    Put32(image, format.rate);
    Put32(image, format.rate * frameBytes);
    Put16(image, static_cast<uint16_t>(frameBytes));
    Put16(image, format.bits);
    PutTag(image, "data");
    Put32(image, sampleBytes);
    image->insert(image->end(), samples, samples + sampleBytes);
  }
  return WaveCheck::Good;
}
