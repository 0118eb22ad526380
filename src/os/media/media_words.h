// The words of a media command, shared by the command parser and the devices it drives.
#pragma once

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// A command word, case ignored.
inline bool Media_Is(const std::string& token, const char* word) { return strcasecmp(token.c_str(), word) == 0; }
// "wait" and "notify" may end any command; they change nothing here.
inline bool Media_IsWaitOrNotify(const std::string& token) {
  return Media_Is(token, "wait") || Media_Is(token, "notify");
}
// A whole non-negative decimal number of at most 18 digits.
inline bool Media_ParseInteger(const std::string& text, int64_t* out) {
  if (text.empty() || text.size() > 18) return false;
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, 10);
  if (end == nullptr || *end != 0 || v < 0) return false;
  *out = v;
  return true;
}

// The "cdaudio" device (media_cdaudio.cpp). Open gives the layer's error code (the device is
// not installed when there is no drive); Command serves every verb but open and close on the
// device's alias.
uint32_t CdAudio_Open(const std::string& alias, uint32_t deviceId);
bool CdAudio_IsOpen();
bool CdAudio_IsAlias(const std::string& name);
void CdAudio_Close();
uint32_t CdAudio_Command(const std::vector<std::string>& tokens, std::string* reply);
