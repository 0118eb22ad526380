// Program and system services: debug overlay, program priority, window title and handle,
// the clipboard, and the win8_* names (which do nothing here).
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/console.h"
#include "base/game_config.h"
#include "base/number.h"
#include "library/library_builtins.h"
#include "library/program_services.h"
#include "os/window/main_window.h"
#include "os/window/window.h"
#include "script/builtin_args.h"
#include "script/function_table.h"

// Script calls enter through the BUILTIN functions, which check or default their arguments and
// pass the work to plain functions that other code can also call through program_services.h. Title
// and clipboard calls fetch the window backend each time and test the entry they need for null
// first, so a backend without that entry is tolerated. Script names are bound to these functions
// by two tables, which the Misc_Register functions at the end hand to the function table.
ProgramPriority Program_PriorityFor(int level) {
  // The nice value runs against the level, since a lower nice gets more processor time: level 2
  // gives -10, level -2 gives 4. Level 0 and out-of-range levels such as 7 both take the default
  // row.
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

// Of the three values looked up, p.nice is the one passed to the system. Going back up can be
// refused as well: after level -3 (nice 19), level 0 asks for nice 0, which Linux counts as a
// raise.
bool Program_SetPriority(int level) {
  ProgramPriority p = Program_PriorityFor(level);
  // On Linux the nice value belongs to each thread; the calling (main) thread is the one that
  // runs the game.
  pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
  // Given a thread id, PRIO_PROCESS on Linux changes that thread alone; threads it creates later
  // inherit its nice value.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), p.nice) != 0) {
    g_pDebugConsole->Output("set_program_priority: the system refused priority %d (%s)\n", level,
                            strerror(errno));
    return false;
  }
  return true;
}

// The clipboard goes through the window layer, which knows the system's clipboard.
bool Clipboard_HasText() {
  // The fetched text is thrown away; the backend's success flag is the answer, not whether the
  // text is empty.
  std::string text;
  const oswin::WindowBackend& backend = oswin::Window_Backend();
  return backend.GetClipboardText != nullptr && backend.GetClipboardText(&text);
}

// An empty result can mean an empty text, a failed read or a backend without a clipboard;
// Clipboard_HasText tells the first from the other two.
std::string Clipboard_GetText() {
  std::string text;
  const oswin::WindowBackend& backend = oswin::Window_Backend();
  // On failure a fresh empty string is returned, so nothing the backend may have left in text gets
  // out.
  if (backend.GetClipboardText == nullptr || !backend.GetClipboardText(&text)) return std::string();
  return text;
}

// A backend without this entry counts as success, so clipboard_set_text logs no refusal for it. A
// null text is sent as an empty one.
bool Clipboard_SetText(const char* text) {
  const oswin::WindowBackend& backend = oswin::Window_Backend();
  return backend.SetClipboardText == nullptr || backend.SetClipboardText(text != nullptr ? text : "");
}

using namespace builtin_args;

namespace {

BUILTIN(show_debug_overlay) {
  // A wrong argument count or a non-real argument leaves the overlay as it was.
  if (argc != 1 || !IsReal(arg[0])) return;
  // Exactly 0.5 switches the overlay off, and so does NaN, because the comparison is then false.
  // The masks touch a single bit and keep the other overlay flags.
  if (Real(arg[0]) > 0.5)
    g_CommandLineFlags.debugOverlayFlags |= 2u;
  else
    g_CommandLineFlags.debugOverlayFlags &= ~2u;
}

BUILTIN(set_program_priority) {
  // Without an argument this asks for level 0, the normal priority. The returned bool is dropped,
  // so a refusal shows up on the debug console but not in the script.
  Program_SetPriority(argc >= 1 ? Nearest(arg[0]) : 0);
}

// The window layer takes UTF-8 titles, so the script's text is shown as it is.
BUILTIN(set_application_title) {
  // Anything but a string leaves the current title in place.
  if (argc < 1 || !IsString(arg[0])) return;
  const oswin::WindowBackend& backend = oswin::Window_Backend();
  if (backend.SetTitle != nullptr) backend.SetTitle(Text(arg[0]));
}

// Window handles are not numbers here: the game window is handle 1, no window 0.
BUILTIN(window_handle) {
  SetReal(Result, GameWindow_Exists() ? 1.0 : 0.0);
}

BUILTIN(clipboard_has_text) {
  Result.val = Clipboard_HasText() ? 1.0 : 0.0;
}

BUILTIN(clipboard_get_text) {
  std::string text = Clipboard_GetText();
  // The size is passed explicitly, so the length does not depend on finding a terminating zero.
  SetString(Result, text.data(), text.size());
}

// A text the system's clipboard cannot take leaves it empty (clipboard_has_text gives 0), and
// the game goes on.
BUILTIN(clipboard_set_text) {
  // A call without arguments puts an empty text on the clipboard.
  const char* text = argc >= 1 ? Text(arg[0]) : "";
  if (!Clipboard_SetText(text))
    g_pDebugConsole->Output("clipboard_set_text: the clipboard refused a text of %zu bytes and is left empty\n",
                            std::strlen(text));
}

// Arguments are ignored, and each call logs the line again.
BUILTIN(win8_unsupported) {
  SetReal(Result, 0.0);
  g_pDebugConsole->Output("Windows8 functionality not supported\n");
}

// Every win8_* name shares the one function that only logs.
const BuiltinSpec kWin8Builtins[] = {
    {"win8_livetile_tile_notification", F_win8_unsupported, 4},
    {"win8_livetile_tile_clear", F_win8_unsupported, 0},
    {"win8_livetile_badge_notification", F_win8_unsupported, 1},
    {"win8_livetile_badge_clear", F_win8_unsupported, 0},
    {"win8_livetile_queue_enable", F_win8_unsupported, 1},
    {"win8_appbar_enable", F_win8_unsupported, 1},
    {"win8_appbar_add_element", F_win8_unsupported, 6},
    {"win8_appbar_remove_element", F_win8_unsupported, 1},
    {"win8_share_image", F_win8_unsupported, 3},
    {"win8_share_screenshot", F_win8_unsupported, 2},
    {"win8_share_file", F_win8_unsupported, 3},
    {"win8_share_url", F_win8_unsupported, 3},
    {"win8_share_text", F_win8_unsupported, 3},
    {"win8_settingscharm_add_entry", F_win8_unsupported, 2},
    {"win8_settingscharm_add_html_entry", F_win8_unsupported, 3},
    {"win8_settingscharm_add_xaml_entry", F_win8_unsupported, 4},
    {"win8_settingscharm_set_xaml_property", F_win8_unsupported, 4},
    {"win8_settingscharm_get_xaml_property", F_win8_unsupported, 3},
    {"win8_settingscharm_remove_entry", F_win8_unsupported, 1},
    {"win8_search_enable", F_win8_unsupported, 1},
    {"win8_search_disable", F_win8_unsupported, 0},
    {"win8_search_add_suggestions", F_win8_unsupported, 1},
    {"win8_device_touchscreen_available", F_win8_unsupported, 0},
    {"win8_secondarytile_pin", F_win8_unsupported, 8},
    {"win8_secondarytile_delete", F_win8_unsupported, 1},
    {"win8_secondarytile_badge_notification", F_win8_unsupported, 2},
    {"win8_livetile_notification_begin", F_win8_unsupported, 1},
    {"win8_livetile_notification_secondary_begin", F_win8_unsupported, 2},
    {"win8_livetile_notification_expiry", F_win8_unsupported, 1},
    {"win8_livetile_notification_tag", F_win8_unsupported, 1},
    {"win8_livetile_notification_text_add", F_win8_unsupported, 1},
    {"win8_livetile_notification_image_add", F_win8_unsupported, 1},
    {"win8_livetile_notification_end", F_win8_unsupported, 0},
};

}  // namespace

// Each row gives the script name, its function and its argument count; a new built-in needs a row
// here to be registered.
const BuiltinSpec kProgramBuiltins[] = {
    {"show_debug_overlay", F_show_debug_overlay, 1},
    {"set_program_priority", F_set_program_priority, 1},
    {"set_application_title", F_set_application_title, 1},
    {"window_handle", F_window_handle, 0},
    {"clipboard_has_text", F_clipboard_has_text, 0},
    {"clipboard_get_text", F_clipboard_get_text, 0},
    {"clipboard_set_text", F_clipboard_set_text, 1},
};

void Misc_RegisterProgram() { Function_AddAll(kProgramBuiltins); }

// Registering these names lets scripts that use them resolve to the logging function and get 0.
void Misc_RegisterWin8() { Function_AddAll(kWin8Builtins); }
