// Ogg Vorbis data in memory: the decoder's reader over a sound's compressed bytes; the opening
// of such data, which the whole-sound decode uses and with which the game packer checks sound
// files; the whole-sound decode into one OpenAL buffer for sounds marked to be decoded on load.
#include <cstdlib>
#include <cstring>

#include "audio/audio_internal.h"
#include "audio/ogg_image.h"
#include "audio/ogg_stream.h"
#include "base/console.h"

size_t OggMem_Read(void* destination, size_t size, size_t count, void* source) {
  OggMemSource* m = static_cast<OggMemSource*>(source);
  if (m == nullptr || m->position > m->size) return 0;
  // The decoder reads with an item size of 1; a product past the data is cut to what is left.
  uint64_t want = static_cast<uint64_t>(size) * static_cast<uint64_t>(count);
  uint64_t left = m->size - m->position;
  size_t n = static_cast<size_t>(want < left ? want : left);
  if (n > 0) memcpy(destination, m->data + m->position, n);
  m->position += static_cast<uint32_t>(n);
  return n;
}

int OggMem_Seek(void* source, ogg_int64_t offset, int whence) {
  OggMemSource* m = static_cast<OggMemSource*>(source);
  if (m == nullptr) return -1;
  int64_t target;
  switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = static_cast<int64_t>(m->position) + offset; break;
    case SEEK_END: target = static_cast<int64_t>(m->size) + offset; break;
    default: return -1;
  }
  if (target < 0) return -1;
  if (target > static_cast<int64_t>(m->size)) {
    m->position = m->size;
    return -1;
  }
  m->position = static_cast<uint32_t>(target);
  return 0;
}

int OggMem_Close(void*) { return 0; }

long OggMem_Tell(void* source) {
  OggMemSource* m = static_cast<OggMemSource*>(source);
  return m != nullptr ? static_cast<long>(m->position) : -1;
}

const ov_callbacks g_OggMemCallbacks = {OggMem_Read, OggMem_Seek, OggMem_Close, OggMem_Tell};

int64_t Ogg_ExpectedBytes(OggVorbis_File* vf, int channels) {
  ogg_int64_t total = ov_pcm_total(vf, -1);
  if (total < 0 || channels < 1 || channels > 2) return -1;
  int64_t bytes = static_cast<int64_t>(total) * 2 * channels;
  if (total > 0x7FFFFFFFll || bytes > 0x7FFFFFFFll) return -1;
  return bytes;
}

namespace {

const char* OpenFailure(int code) {
  switch (code) {
    case OV_ENOTVORBIS: return "not Ogg Vorbis data";
    case OV_EBADHEADER: return "its Vorbis headers are broken";
    case OV_EVERSION: return "its Vorbis version is not one the player decodes";
    case OV_EREAD: return "it cannot be read";
    default: return "its Ogg stream is broken";
  }
}

}  // namespace

bool Ogg_OpenMemory(OggMemSource* memory, OggVorbis_File* vf, std::string* why) {
  // An Ogg stream the decoder finds no Vorbis headers in (cut short, or of another codec) is told
  // apart from data that is no Ogg stream at all.
  const uint8_t* at = memory->data + memory->position;
  bool oggPages = memory->size - memory->position >= 4 && std::memcmp(at, "OggS", 4) == 0;
  int r = ov_open_callbacks(memory, vf, nullptr, 0, g_OggMemCallbacks);
  if (r < 0) {
    *why = r == OV_ENOTVORBIS && oggPages ? "its Ogg pages hold no whole set of Vorbis headers" : OpenFailure(r);
    return false;
  }
  vorbis_info* info = ov_info(vf, -1);
  int channels = info != nullptr ? info->channels : 0;
  if (channels < 1 || channels > 2) {
    // Only mono and stereo have an OpenAL format here; more would play as garbled stereo.
    *why = "it has " + std::to_string(channels) + " channels: only mono and stereo are played";
    ov_clear(vf);
    return false;
  }
  return true;
}

bool Ogg_CheckImage(const uint8_t* data, size_t size, std::string* why) {
  if (size > UINT32_MAX) {
    *why = "it is longer than 4 GiB";
    return false;
  }
  OggMemSource memory{data, static_cast<uint32_t>(size), 0};
  OggVorbis_File vf;
  if (!Ogg_OpenMemory(&memory, &vf, why)) return false;
  ov_clear(&vf);
  return true;
}

ALuint DecompressOgg(CAudioSound* sound) {
  if (sound == nullptr || sound->compressedData == nullptr || sound->compressedSize == 0) return 0;
  g_pDebugConsole->Output("Decoding ogg %s ...\n", sound->name.c_str());
  OggMemSource memory{sound->compressedData, sound->compressedSize, 0};
  OggVorbis_File vf;
  std::string why;
  if (!Ogg_OpenMemory(&memory, &vf, &why)) {
    g_pDebugConsole->Output("Sound %s: %s: not loaded\n", sound->resourceName.c_str(), why.c_str());
    return 0;
  }
  vorbis_info* info = ov_info(&vf, -1);
  int channels = info->channels;
  ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  int64_t expected = Ogg_ExpectedBytes(&vf, channels);
  if (expected < 0) {
    g_pDebugConsole->Output("Ogg sound %s has an unusable length\n", sound->name.c_str());
    ov_clear(&vf);
    return 0;
  }
  char* pcm = static_cast<char*>(malloc(expected > 0 ? static_cast<size_t>(expected) : 1));
  if (pcm == nullptr) {
    g_pDebugConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", static_cast<int>(expected),
                            sound->name.c_str());
    ov_clear(&vf);
    return 0;
  }
  int64_t total = 0;
  int bitstream = 0;
  while (total < expected) {
    int64_t left = expected - total;
    long got = ov_read(&vf, pcm + total, static_cast<int>(left < 65536 ? left : 65536), &bitstream);
    if (got < 1) {
      if (got < 0) g_pDebugConsole->Output("ov_read error: %d\n", static_cast<int>(got));
      break;
    }
    total += got;
  }
  if (total != expected)
    g_pDebugConsole->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", static_cast<int>(total),
                            static_cast<int>(expected));
  ALuint buffer = 0;
  alGetError();
  alGenBuffers(1, &buffer);
  alBufferData(buffer, format, pcm, static_cast<ALsizei>(total), static_cast<ALsizei>(info->rate));
  Audio_CheckALError("DecompressOgg: alBufferData");
  free(pcm);
  ov_clear(&vf);
  return buffer;
}
