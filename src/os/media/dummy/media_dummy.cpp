// The dummy media back end: no decoder, so every file open is refused and nothing plays.
#include "os/media/media.h"

namespace {

MediaPlayer* DummyOpen(MediaKind, const char*, uint32_t* error) {
  if (error != nullptr) *error = MEDIA_ERR_CANNOT_LOAD_DRIVER;
  return nullptr;
}

const MediaBackend kDummy = {"dummy", DummyOpen};

}  // namespace

const MediaBackend* Media_DummyBackend() { return &kDummy; }
