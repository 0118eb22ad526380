// Engine services for maps: engine code (HTTP replies, JSON results, asynchronous events) builds
// filled ds_maps through these and hands their index to scripts.
#pragma once

#include <cstdint>

// One entry of DS_Map_Create: a text key (null: a string value without text) and either a text
// value (when valueText is not null) or the real.
struct DS_MapEntryInit {
  const char* keyText;
  double real;
  const char* valueText;
};

// A new 4096-bucket map holding the entries (a repeated key keeps its first value), stored in the
// lowest free map slot; returns the index.
int DS_Map_CreateFromEntries(int count, const DS_MapEntryInit* entries);
// Same with an argument list: count, then count times {const char* key, double real,
// const char* valueText}. Pass the real as a double (write 0.0, not 0).
int DS_Map_Create(int count, ...);
// Adds a string key with a real / text value to the map at index; false when the key exists or
// the map does not.
bool DS_Map_AddReal(int index, const char* key, double value);
bool DS_Map_AddString(int index, const char* key, const char* value);
// Destroys the map at index (as ds_map_destroy).
void DS_Map_Destroy(int index);
// Empties the map at index (as ds_map_clear); reports a missing map.
void DS_Map_Clear(int index);
// A new empty map in the lowest free slot.
int DS_Map_CreateEmpty(int buckets = 4096);
