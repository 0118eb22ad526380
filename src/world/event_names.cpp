// Display names of events, keys and sub-events, for error messages and code names. The texts
// that are built live in static buffers valid until the next call.
#include <cstdio>

#include "world/event.h"
#include "world/object.h"

namespace {

// Shared by EventName and EventShortName, so a call to one can overwrite a text returned by the
// other. Copy a name that must outlast the next call.
char g_EventName[512];
// Kept apart from g_EventName because key names are formatted into that buffer, and snprintf must
// not read from the buffer it writes.
char g_KeyName[64];

struct NamedNumber {
  int number;
  const char* name;
};

// Linear search that returns the first match. The fallback is a text and not null, so callers can
// pass the result straight to a %s.
const char* Lookup(const NamedNumber* table, size_t count, int number) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].number == number) return table[i].name;
  return "<unknown>";
}

// The numbering has gaps, such as 12 to 15, 20 and 59; those numbers come out as "<unknown>".
const NamedNumber kMouse[] = {
    {0, "Left Button"},        {1, "Right Button"},         {2, "Middle Button"},
    {3, "No Button"},          {4, "Left Pressed"},         {5, "Right Pressed"},
    {6, "Middle Pressed"},     {7, "Left Released"},        {8, "Right Released"},
    {9, "Middle Released"},    {10, "Mouse Enter"},         {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},   {17, "Joystick 1 Right"},    {18, "Joystick 1 Up"},
    {19, "Joystick 1 Down"},   {21, "Joystick 1 Button 1"}, {22, "Joystick 1 Button 2"},
    {23, "Joystick 1 Button 3"}, {24, "Joystick 1 Button 4"}, {25, "Joystick 1 Button 5"},
    {26, "Joystick 1 Button 6"}, {27, "Joystick 1 Button 7"}, {28, "Joystick 1 Button 8"},
    {31, "Joystick 2 Left"},   {32, "Joystick 2 Right"},    {33, "Joystick 2 Up"},
    {34, "Joystick 2 Down"},   {36, "Joystick 2 Button 1"}, {37, "Joystick 2 Button 2"},
    {38, "Joystick 2 Button 3"}, {39, "Joystick 2 Button 4"}, {40, "Joystick 2 Button 5"},
    {41, "Joystick 2 Button 6"}, {42, "Joystick 2 Button 7"}, {43, "Joystick 2 Button 8"},
    {50, "Glob Left Button"},  {51, "Glob Right Button"},   {52, "Glob Middle Button"},
    {53, "Glob Left Pressed"}, {54, "Glob Right Pressed"},  {55, "Glob Middle Pressed"},
    {56, "Glob Left Released"}, {57, "Glob Right Released"}, {58, "Glob Middle Released"},
    {60, "Mouse Wheel Up"},    {61, "Mouse Wheel Down"},
};

// Holds only the fixed names. The numbered ranges 10 to 25, 40 to 47 and 50 to 57 are built in
// OtherEventName before this table is consulted.
const NamedNumber kOther[] = {
    {0, "Outside Room"}, {1, "Intersect Boundary"}, {2, "Game Start"}, {3, "Game End"},
    {4, "Room Start"},   {5, "Room End"},           {6, "No More Lives"}, {7, "Animation End"},
    {8, "End Of Path"},  {9, "No More Health"},     {30, "Close Button"},
};

// These numbers belong to the same event type as kOther. EventName and EventShortName send
// sub-events from 60 upwards here, so an entry below 60 would not be reached through them.
const NamedNumber kAsync[] = {
    {60, "Image Loaded"}, {61, "Sound Loaded"}, {62, "HTTP"},  {63, "Dialog"},
    {66, "IAP"},          {67, "Cloud"},        {68, "Networking"}, {69, "Steam"},
    {70, "Social"},       {71, "Push"},
};

// Letters, digits, keypad digits and function keys are missing here because KeyName computes them
// from the key code.
const NamedNumber kKeys[] = {
    {0, "<no key>"},   {1, "<any key>"},   {8, "<Backspace>"}, {9, "<Tab>"},
    {13, "<Enter>"},   {16, "<Shift>"},    {17, "<Ctrl>"},     {18, "<Alt>"},
    {27, "<Escape>"},  {32, "<Space>"},    {33, "<Page Up>"},  {34, "<Page Down>"},
    {35, "<End>"},     {36, "<Home>"},     {37, "<Left>"},     {38, "<Up>"},
    {39, "<Right>"},   {40, "<Down>"},     {45, "<Insert>"},   {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"},  {109, "Keypad -"},  {110, "Keypad ."},
    {111, "Keypad /"},
};

// Takes the array by reference so that the compiler supplies its length, and adding a row to a
// table needs no other change.
template <size_t N>
const char* LookupIn(const NamedNumber (&table)[N], int number) {
  return Lookup(table, N, number);
}

}  // namespace

// Kind 1 gives "BeginStep" and kind 2 "EndStep" in EventShortName; any other kind gets no prefix
// and reads plain "Step".
const char* StepPrefix(int kind) {
  if (kind == 1) return "Begin";
  if (kind == 2) return "End";
  return "";
}

const char* KeyName(int key) {
  // These codes equal the character codes of 0 to 9 and A to Z, so the code itself is printed as
  // the character: 65 gives "A-key".
  if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
    snprintf(g_KeyName, sizeof g_KeyName, "%c-key", key);
    return g_KeyName;
  }
  // Code 96 is keypad 0, so 105 gives "Keypad-9".
  if (key >= 96 && key <= 105) {
    snprintf(g_KeyName, sizeof g_KeyName, "Keypad-%d", key - 96);
    return g_KeyName;
  }
  // Subtracting 111 makes the numbering start at 1: 112 gives "F1" and 123 gives "F12".
  if (key >= 112 && key <= 123) {
    snprintf(g_KeyName, sizeof g_KeyName, "F%d", key - 111);
    return g_KeyName;
  }
  return LookupIn(kKeys, key);
}

const char* MouseEventName(int sub) { return LookupIn(kMouse, sub); }

const char* OtherEventName(int sub) {
  // User events count from 0: sub-event 10 gives "User Defined 0" and 25 gives "User Defined 15".
  // Each of the three ranges has its own buffer, so a text from one range is not overwritten by a
  // call for another.
  if (sub >= 10 && sub <= 25) {
    static char user[32];
    snprintf(user, sizeof user, "User Defined %d", sub - 10);
    return user;
  }
  // Views count from 0 as well: 43 gives "Outside View 3".
  if (sub >= 40 && sub <= 47) {
    static char view[32];
    snprintf(view, sizeof view, "Outside View %d", sub - 40);
    return view;
  }
  // Likewise, 57 gives "Boundary View 7".
  if (sub >= 50 && sub <= 57) {
    static char view[32];
    snprintf(view, sizeof view, "Boundary View %d", sub - 50);
    return view;
  }
  return LookupIn(kOther, sub);
}

const char* AsyncEventName(int sub) { return LookupIn(kAsync, sub); }

const char* EventName(int type, int sub) {
  char* b = g_EventName;
  size_t n = sizeof g_EventName;
  switch (type) {
    case EVENT_CREATE: return "Create Event";
    case EVENT_DESTROY: return "Destroy Event";
    case EVENT_ALARM: snprintf(b, n, "Alarm Event for alarm %d", sub); return b;
    case EVENT_STEP: snprintf(b, n, " Step Event%d", sub); return b;
    case EVENT_COLLISION: snprintf(b, n, " Step Event%s", Object_Name(sub)); return b;
    case EVENT_KEYBOARD: snprintf(b, n, "%s%s%s", "Keyboard Event for ", KeyName(sub), " Key"); return b;
    case EVENT_KEYPRESS: snprintf(b, n, "%s%s%s", "Key Press Event for ", KeyName(sub), " Key"); return b;
    case EVENT_KEYRELEASE: snprintf(b, n, "%s%s%s", "Key Release Event for ", KeyName(sub), " Key"); return b;
    case EVENT_MOUSE: snprintf(b, n, "Mouse Event for %s", MouseEventName(sub)); return b;
    case EVENT_OTHER:
      // One event type covers both groups, split at 60: sub-event 7 gives "Other Event: Animation
      // End" and 62 gives "Async Event: HTTP".
      if (sub < 60)
        snprintf(b, n, "Other Event: %s", OtherEventName(sub));
      else
        snprintf(b, n, "Async Event: %s", AsyncEventName(sub));
      return b;
    case EVENT_DRAW: return "Draw Event";
    default: return "<Unknown Event>";
  }
}

// CEvent::Compile puts this text into the code name. The result may be a literal, one of several
// static buffers or the object's own name, so the caller must neither free nor modify it.
const char* EventShortName(int type, int sub) {
  char* b = g_EventName;
  size_t n = sizeof g_EventName;
  switch (type) {
    case EVENT_CREATE: return "Create";
    case EVENT_DESTROY: return "Destroy";
    case EVENT_ALARM: snprintf(b, n, "Alarm %d", sub); return b;
    case EVENT_STEP: snprintf(b, n, "%sStep", StepPrefix(sub)); return b;
    // For a collision the sub-event is the other object's index, so that object's name stands for
    // the event.
    case EVENT_COLLISION: return Object_Name(sub);
    case EVENT_KEYBOARD: return KeyName(sub);
    case EVENT_MOUSE: return MouseEventName(sub);
    case EVENT_OTHER: return sub < 60 ? OtherEventName(sub) : AsyncEventName(sub);
    case EVENT_DRAW: return "Draw";
    // The prefix tells the three key events apart: for code 37 they read "<Left>", "press <Left>"
    // and "release <Left>".
    case EVENT_KEYPRESS: snprintf(b, n, "press %s", KeyName(sub)); return b;
    case EVENT_KEYRELEASE: snprintf(b, n, "release %s", KeyName(sub)); return b;
    // Types without a case, such as a time line's moment, end here, so the code name still gets a
    // usable part.
    default: return "<Unknown Event>";
  }
}
