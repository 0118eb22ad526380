// JSON texts to and from trees of maps and lists: the work of json_decode and json_encode.
#pragma once

#include <cstdint>
#include <string>

// How a text is read.
enum class JsonReader {
  // Straight from the text into maps and lists. What this reader does not take as it stands
  // (json-c's leniencies: comments, single quotes, trailing commas, other spellings of the
  // literals, numbers beyond 64 bits, duplicate keys, deep nesting, ...) goes to json-c, so that
  // every text gives json-c's answer.
  kDirect,
  // json-c's object model, then maps and lists made from it.
  kJsonC,
};

// json_decode of a text: a text that is an object becomes a new map, a bare array the list of a
// new map's "default" entry, and anything else (a text json-c refuses included) the string of
// "default". Gives the new map's index; -1, with one line on the debug console and nothing
// made, when an object or array in the text has more members than one map or list can hold.
int Json_DecodeText(const char* text, JsonReader reader = JsonReader::kDirect);

// The most members one object or array of a decoded text may have: the data structures' bound
// unless tests lower it (0 restores it; it is never raised past it).
void Json_SetMemberBound(int64_t bound);

// The map as JSON text in json-c's layout, into *out; false when the index names no map, or when
// the text would be longer than the encode limit (the writing stops as soon as it passes it).
bool Json_EncodeMap(int index, std::string* out);

// The longest text Json_EncodeMap writes: the data structures' bound on values, as bytes, unless
// tests lower it (0 restores it; it is never raised past it).
void Json_SetEncodeLimit(int64_t limit);
