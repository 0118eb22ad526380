// What the run-time error reports read from the world: the current event (object and event
// names, or the time-line marker), and what an aborted error does to the game (the end state
// -400 and the quit message) and to the input.
#include "base/game_config.h"
#include "os/window/message_pump.h"
#include "script/error.h"
#include "input/input_state.h"
#include "world/event.h"
#include "world/object.h"
#include "world/run_state.h"
#include "world/time_line.h"

namespace {

void CurrentEvent(ErrorEventInfo* info) {
  info->marker = event_type == EVENT_TIMELINE || event_type == -1 ? event_type : 0;
  info->actionIndex = event_action;
  info->objectName = Object_Name(event_object);
  info->eventName = EventName(event_type, event_number);
  if (event_type == EVENT_TIMELINE) {
    info->timeStep = event_number;
    info->timeLineName = TimeLine_Name(event_object);
  }
}

void EndGame() {
  g_RunState.roomChange = ROOM_CHANGE_ABORT;
  PostQuit();
}

void ClearInput() { IO_Clear(); }

}  // namespace

void World_InstallErrorHooks() {
  g_ErrorHooks.currentEvent = CurrentEvent;
  g_ErrorHooks.endGame = EndGame;
  g_ErrorHooks.clearInput = ClearInput;
}
