// The in-game debug window of debug mode: a toolbar (pause, step, restart, stop, watches), the
// watch list, the globals and instances panes, the messages pane fed by the debug console, and up
// to ten locals windows each showing one instance's variables. The model lives here; a view of
// os/debugform draws it (headless: a dummy view, and tests read the model). Its layout and
// contents are kept between runs in "Debug.ini".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IniFile;
class ScriptInstance;
struct RValue;

// What the form reads of the game and the commands it gives (installed by start-up; null
// entries give empty answers and do nothing).
struct DebugFormHooks {
  bool (*roomExists)() = nullptr;
  int (*roomSpeed)() = nullptr;
  int (*fps)() = nullptr;
  int (*textureSwaps)() = nullptr;
  int (*vertexBatches)() = nullptr;
  int (*instanceCount)() = nullptr;  // instances of the room
  // The room's instances that are neither deactivated nor marked, in order.
  void (*instances)(std::vector<ScriptInstance*>* out) = nullptr;
  const char* (*objectName)(ScriptInstance* inst) = nullptr;  // null when it has none
  bool (*paused)() = nullptr;  // the game is paused: the toolbar offers Run in Pause's place
  void (*pause)() = nullptr;
  void (*run)() = nullptr;  // ends a pause
  void (*step)() = nullptr;
  void (*restart)() = nullptr;
  void (*stop)() = nullptr;
  void (*setFpsOverlay)(bool on) = nullptr;
};
extern DebugFormHooks g_DebugFormHooks;
void Debug_Form_SetHooks(const DebugFormHooks& hooks);

constexpr int kLocalsWindows = 10;
constexpr int kGlobalsBuiltinRows = 24;
constexpr int kLocalsBuiltinRows = 49;

struct DebugFormRow {
  std::string name;
  std::string value;
};

struct DebugLocalsWindow {
  bool shown = false;
  int32_t id = 0;
  std::string title;
  std::vector<DebugFormRow> rows;
  int left = 0, right = 0, bottom = 0;  // placement kept in the ini file
  int scroll = 0;
  bool raise = false;  // asked for again: its window is brought forward at the next drawing
};

// Toolbar buttons, in order.
enum DebugFormButton {
  DEBUG_BUTTON_PAUSE,  // "Run" while the game is paused
  DEBUG_BUTTON_STEP,
  DEBUG_BUTTON_RESTART,
  DEBUG_BUTTON_STOP,
  DEBUG_BUTTON_ADD_WATCH,
  DEBUG_BUTTON_CHANGE_WATCH,
  DEBUG_BUTTON_DELETE_WATCH,
  DEBUG_BUTTON_CLEAR_WATCHES,
  DEBUG_BUTTON_COUNT,
};
extern const char* const kDebugFormButtons[DEBUG_BUTTON_COUNT];
extern const char* const kDebugFormRunLabel;
// The state the toolbar shows after its buttons.
extern const char* const kDebugFormRunningLabel;
extern const char* const kDebugFormPausedLabel;

// Panes of the debug window, in order; the locals windows are windows of their own.
enum DebugFormPane { DEBUG_PANE_WATCHES, DEBUG_PANE_GLOBALS, DEBUG_PANE_INSTANCES, DEBUG_PANE_MESSAGES };

struct DebugForm {
  std::vector<std::string> watches;     // expressions, in the order added
  std::vector<DebugFormRow> watchRows;  // expression and value
  std::vector<DebugFormRow> globals;
  std::vector<std::string> instances;  // "(%d).%s"
  std::vector<std::string> titleLines;
  std::vector<std::string> messages;
  DebugLocalsWindow locals[kLocalsWindows];
  bool iniRead = false;
  bool fpsVisible = true;
  bool shown = false;
  int selected[4] = {-1, -1, -1, -1};  // selected line per pane
  int scroll[4] = {0, 0, 0, 0};        // first line shown per pane, as last drawn
  int caret[4] = {-1, -1, -1, -1};     // a line to bring into view at the next drawing, -1 none
  bool viewOpen = false;

  void Refresh();
  void RefreshWatches();
  void RefreshGlobals();
  void RefreshInstances();
  void RefreshLocals(DebugLocalsWindow* w);
  void ReadSettings(IniFile* ini);
  void WriteSettings(IniFile* ini);
  // A locals window for an instance id or an object name; its index, or -1 when nothing matches
  // or all ten are open. An instance shown already keeps its one window, which is brought
  // forward.
  int OpenLocals(const std::string& idOrName);
  void AddWatch(const std::string& expression);
  void DeleteWatch(int index);
  // A toolbar button pressed: the first one pauses a running game and runs a paused one.
  void Command(int button);
  // Appends a line to the messages pane and moves the caret to it: the pane shows it at its next
  // drawing, the selection staying where it is (Ctrl+C copies it).
  void AddMessage(const char* text);
};

// The text of a value in the panes: near-integers as integers, else the fewest of 2, 4, 6 or 8
// decimals that show the value, else "%10.10f"; strings as their text.
std::string Debug_Form_ValueText(const RValue& value);

void Debug_Form_Init();
DebugForm* Debug_Form_Create();
void Debug_Form_Update(DebugForm* form);
void Debug_Form_Show(DebugForm* form, bool show);
void Debug_Form_SaveAndClose(DebugForm* form);
// The debug console's output, into the messages pane of the open form (nothing without one).
void Debug_Form_OutputText(const char* text);
// Input from the view (tests hand it in directly).
void Debug_Form_HandleInput(DebugForm* form, const struct DebugFormInput& input);
