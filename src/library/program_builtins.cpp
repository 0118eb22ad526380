// Program and system services: debug overlay, program priority, window title and handle,
// the clipboard, and the win8_* names (which do nothing here). Also the "Misc.." group's
// registrar.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "library/library_builtins.h"
#include "library/library_report.h"
#include "library/program_services.h"
#include "os/window/main_window.h"
#include "os/window/window.h"
#include "base/game_config.h"
#include "base/console.h"
#include "base/number.h"
#include "script/function_table.h"

ProgramPriority Program_PriorityFor(int level) {
  switch (level) {
    case -3:
      return {0, -15, 19};
    case -2:
      return {1, -2, 4};
    case -1:
      return {1, -1, 2};
    case 1:
      return {1, 1, -2};
    case 2:
      return {2, 2, -10};
    case 3:
      return {2, 15, -15};
    default:
      return {1, 0, 0};
  }
}

bool Program_SetPriority(int level) {
  ProgramPriority p = Program_PriorityFor(level);
  // On Linux the nice value belongs to each thread; the calling (main) thread is the one that
  // runs the game.
  pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), p.nice) != 0) {
    g_pDebugConsole->Output("set_program_priority: the system refused priority %d (%s)\n", level,
                            strerror(errno));
    return false;
  }
  return true;
}

// The clipboard goes through the window layer, which knows the system's clipboard.
bool Clipboard_HasText() {
  std::string text;
  const oswin::WindowBackend& backend = oswin::Window_Backend();
  return backend.GetClipboardText != nullptr && backend.GetClipboardText(&text);
}

std::string Clipboard_GetText() {
  std::string text;
  const oswin::WindowBackend& backend = oswin::Window_Backend();
  if (backend.GetClipboardText == nullptr || !backend.GetClipboardText(&text)) return std::string();
  return text;
}

void Clipboard_SetText(const char* text) {
  const oswin::WindowBackend& backend = oswin::Window_Backend();
  if (backend.SetClipboardText != nullptr) backend.SetClipboardText(text != nullptr ? text : "");
}

namespace {

#define PROGRAM_BUILTIN(name) \
  void F_##name(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg)

PROGRAM_BUILTIN(show_debug_overlay) {
  (void)Result;
  if (argc != 1 || !Library_IsReal(arg[0])) return;
  if (Library_Real(arg[0]) > 0.5)
    g_CommandLineFlags.debugOverlayFlags |= 2u;
  else
    g_CommandLineFlags.debugOverlayFlags &= ~2u;
}

PROGRAM_BUILTIN(set_program_priority) {
  (void)Result;
  Program_SetPriority(argc >= 1 ? Real_RoundToInt32(Library_Real(arg[0])) : 0);
}

// The window layer takes UTF-8 titles, so the script's text is shown as it is.
PROGRAM_BUILTIN(set_application_title) {
  (void)Result;
  if (argc < 1 || !Library_IsString(arg[0])) return;
  const oswin::WindowBackend& backend = oswin::Window_Backend();
  if (backend.SetTitle != nullptr) backend.SetTitle(Library_Text(arg[0]));
}

// Window handles are not numbers here: the game window is handle 1, no window 0.
PROGRAM_BUILTIN(window_handle) {
  (void)argc;
  (void)arg;
  Result.kind = VALUE_REAL;
  Result.val = GameWindow_Exists() ? 1.0 : 0.0;
}

PROGRAM_BUILTIN(clipboard_has_text) {
  (void)argc;
  (void)arg;
  Result.val = Clipboard_HasText() ? 1.0 : 0.0;
}

PROGRAM_BUILTIN(clipboard_get_text) {
  (void)argc;
  (void)arg;
  std::string text = Clipboard_GetText();
  Library_SetString(Result, text.data(), text.size());
}

PROGRAM_BUILTIN(clipboard_set_text) {
  (void)Result;
  Clipboard_SetText(argc >= 1 ? Library_Text(arg[0]) : "");
}

PROGRAM_BUILTIN(win8_unsupported) {
  (void)argc;
  (void)arg;
  Result.kind = VALUE_REAL;
  Result.val = 0.0;
  g_pDebugConsole->Output("Windows8 functionality not supported\n");
}

struct Win8Name {
  const char* name;
  int argCount;
};

const Win8Name kWin8Names[] = {
    {"win8_livetile_tile_notification", 4},
    {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1},
    {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1},
    {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6},
    {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3},
    {"win8_share_screenshot", 2},
    {"win8_share_file", 3},
    {"win8_share_url", 3},
    {"win8_share_text", 3},
    {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3},
    {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4},
    {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1},
    {"win8_search_enable", 1},
    {"win8_search_disable", 0},
    {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0},
    {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1},
    {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1},
    {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1},
    {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1},
    {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};

}  // namespace

void Misc_RegisterProgram() {
  Function_Add("show_debug_overlay", F_show_debug_overlay, 1);
  Function_Add("set_program_priority", F_set_program_priority, 1);
  Function_Add("set_application_title", F_set_application_title, 1);
  Function_Add("window_handle", F_window_handle, 0);
  Function_Add("clipboard_has_text", F_clipboard_has_text, 0);
  Function_Add("clipboard_get_text", F_clipboard_get_text, 0);
  Function_Add("clipboard_set_text", F_clipboard_set_text, 1);
}

void Misc_RegisterWin8() {
  for (const Win8Name& n : kWin8Names) Function_Add(n.name, F_win8_unsupported, n.argCount);
}

void Misc_Register() {
  Misc_RegisterDates();
  Misc_RegisterVariables();
  Misc_RegisterExternal();
  Misc_RegisterProgram();
  Misc_RegisterWin8();
}
