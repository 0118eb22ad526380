// Events: the code of one event of an object, the dispatcher that finds the event an instance
// runs (along the parent chain), the nesting guard, the current-event globals and the display
// names of events and keys.
#pragma once

#include <cstdint>

#include "base/game_file.h"

class CCode;
class CInstance;

class CEvent {
 public:
  CEvent() = default;
  virtual ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  // Reads an event body (the two words after a sub-event number: one unused word, then the file
  // offset of the action record) at file offset `body`. False when the body or the action
  // record lies outside the image or names a missing code entry.
  bool Load(const GameFileReader& image, uint32_t body);
  // Makes the event from source text (text kept by reference; it must outlive the event).
  void SetSource(const char* text);
  // Compiles the source under "Object.<object>.<event>.<action>" (nothing for bytecode).
  bool Compile();
  // Runs the code with self and other; errors are reported by the script engine.
  bool Execute(CInstance* self, CInstance* other);

  CCode* m_pCode = nullptr;        // owned
  const char* m_pText = nullptr;   // the source text, "" for bytecode; null until loaded
  bool m_retired = false;          // taken out of its object; never runs again
};

// Takes an event out of use: it never runs again, and it is freed by Event_FreeRetired, since
// the event may be running at that moment, or be held by a dispatch loop that runs it for each
// instance of an object.
void Event_Retire(CEvent* event);
// Frees the retired events (Object_FreeRetired calls it, where no event runs and no dispatch
// loop is under way).
void Event_FreeRetired();
// The number of retired events not yet freed.
int Event_RetiredCount();

// Nesting limit of PerformEvent.
constexpr int EVENT_NESTING_LIMIT = 32;

// The event of objectIndex (or its nearest ancestor) for (type, sub); definingObject receives
// the object in whose table it was found.
CEvent* Event_FindInHierarchy(int objectIndex, int type, int sub, int* definingObject);
void PerformEvent(CInstance* self, CInstance* other, int objectIndex, int type, int sub);
void PerformInstanceEvent(CInstance* inst, CInstance* other, int type, int sub);
// PerformEvent with the event already found (definingObject: where it was found): the
// dispatch loops look an object's event up once and run it for each of its instances.
void PerformFoundEvent(CInstance* self, CInstance* other, CEvent* event, int definingObject,
                       int type, int sub);
// PerformEventAll is declared in world/run_state.h.
int Event_NestingDepth();

// Display names; the texts live in static buffers valid until the next call.
const char* EventName(int type, int sub);
const char* EventShortName(int type, int sub);
const char* KeyName(int key);
const char* MouseEventName(int sub);
const char* OtherEventName(int sub);
const char* AsyncEventName(int sub);
const char* StepPrefix(int kind);
