// Ogg Vorbis data from games and their files, checked as the player opens it for decoding.
//
// The check is the decoder's own opening of the data in memory: its first page, the three Vorbis
// headers and, the data being seekable, its last page (for its length); then its channels, since
// only mono and stereo have an OpenAL format here. A sound decoded whole at start opens so
// (Ogg_OpenMemory, ogg_stream.h), the streaming threads open theirs with the same decoder calls
// and refuse the same channels, and the game packer refuses a sound file that fails it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// True when the data opens as a stream the player decodes; otherwise false with *why ("not Ogg
// Vorbis data", "its Ogg pages hold no whole set of Vorbis headers", "it has 3 channels: only
// mono and stereo are played", ...).
bool Ogg_CheckImage(const uint8_t* data, size_t size, std::string* why);
