// The system queries: variables, constants, locale, network, pause state and interface size.
#include "extension/os_queries.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/timing.h"
#include "extension/platform_services.h"
#include "graphics/d3d_device.h"
#include "graphics/window_mapping.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "script/variables/builtin_conversions.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"

namespace {

// --- the pause state ---------------------------------------------------------------------------

std::atomic<bool> g_PauseRaised{false};
// Unlike g_PauseRaised this is a plain bool, written by OSPause_Tick and read by
// OSPause_Registered. Those two must therefore run on the same thread; only the raising may come
// from another.
bool g_PauseRegistered = false;

// --- variables ---------------------------------------------------------------------------------

bool Get_os_type(ScriptInstance*, int, RValue* out) {
  builtin_vars::SetReal(out, 0);
  return true;
}
bool Get_os_device(ScriptInstance*, int, RValue* out) {
  // Equals the constant device_ios_unknown.
  builtin_vars::SetReal(out, -1);
  return true;
}
bool Get_os_version(ScriptInstance*, int, RValue* out) {
  utsname name{};
  int major = 0, minor = 0;
  // Both numbers must parse, or the answer is -1. Text after them is ignored, so a release such as
  // "5.15.0-generic" gives 5 and 15.
  if (uname(&name) != 0 || std::sscanf(name.release, "%d.%d", &major, &minor) != 2) {
    builtin_vars::SetReal(out, -1);
    return true;
  }
  // The major number goes above the low 16 bits: 5.15 becomes 5 * 65536 + 15 = 327695. Versions
  // therefore compare in the right order as plain numbers while the minor part stays below 65536.
  builtin_vars::SetReal(out, static_cast<double>(major) * 65536 + minor);
  return true;
}
bool Get_os_browser(ScriptInstance*, int, RValue* out) {
  // Equals browser_not_a_browser in the constant table, which is what scripts compare it with.
  builtin_vars::SetReal(out, -1);
  return true;
}
bool Get_browser_width(ScriptInstance*, int, RValue* out) {
  // Outside a browser the window's own size stands in for it, read afresh at each access.
  builtin_vars::SetReal(out, g_WindowWidth);
  return true;
}
bool Get_browser_height(ScriptInstance*, int, RValue* out) {
  builtin_vars::SetReal(out, g_WindowHeight);
  return true;
}

// --- the language codes the table knows --------------------------------------------------------

// The codes of the system's language table. Khmer is "km" (the ISO code).
const char* const kLanguages[] = {
    "af", "sq", "gsw", "am", "ar", "hy", "as", "az", "ba", "eu", "be", "bn", "br", "bg", "ku",
    "chr", "ca", "zh", "co", "hr", "cs", "da", "prs", "dv", "nl", "en", "et", "fo", "fil", "fi",
    "fr", "fy", "gl", "ka", "de", "el", "kl", "gu", "ha", "haw", "he", "hi", "hu", "is", "ig",
    "id", "iu", "ga", "xh", "zu", "it", "ja", "kn", "kk", "km", "qut", "rw", "kok", "ko", "ky",
    "lo", "lv", "lt", "dsb", "lb", "mk", "ms", "ml", "mt", "mi", "arn", "mr", "moh", "mn", "ne",
    "no", "oc", "or", "ps", "pl", "pt", "ff", "pa", "quz", "ro", "rm", "ru", "sah", "smn", "sa",
    "nso", "tn", "si", "sk", "sl", "es", "sw", "sv", "syr", "tg", "tzm", "ta", "tt", "te", "th",
    "bo", "ti", "tr", "tk", "uk", "hsb", "ur", "ug", "uz", "vi", "cy", "wo", "ii", "yo",
};

// The comparison is exact and case-sensitive, so "EN" is not known while "en" is.
bool KnownLanguage(const std::string& code) {
  for (const char* known : kLanguages)
    if (code == known) return true;
  return false;
}

// The language part of a locale name: up to "_", "." or "@".
std::string LanguagePart(const char* locale) {
  std::string name = locale != nullptr ? locale : "";
  // For "pt_BR.UTF-8" this gives "pt". With none of the three characters present, find_first_of
  // returns npos and the whole name is kept.
  return name.substr(0, name.find_first_of("_.@"));
}

using namespace builtin_args;

// --- functions ---------------------------------------------------------------------------------

// The functions without arguments that report any.
bool NoArguments(int argc) {
  // On a wrong count the error is reported here and the caller leaves Result as it was handed in.
  if (argc == 0) return true;
  Builtin_ReportRuntime(kIllegalArgumentCount, false);
  return false;
}

// With LANG set to "nn_NO.UTF-8" and no variable ahead of it, the language is "no" and the region
// "NO". The temporary strings last until the end of the statement, so the pointers hold for the
// duration of SetString.
BUILTIN(os_get_language) { SetString(Result, OS_LanguageOfLocale(OS_UserLocale().c_str()).c_str()); }
BUILTIN(os_get_region) { SetString(Result, OS_RegionOfLocale(OS_UserLocale().c_str()).c_str()); }
// One fixed value serves both the x and the y name in the table.
BUILTIN(display_get_dpi) { SetReal(Result, 96); }
// The GUI layer's size: the size set, or the drawing area's, over which the GUI is stretched.
BUILTIN(display_set_gui_size) { GR_Window_Set_GUI_Size(Trunc(argc, arg, 0), Trunc(argc, arg, 1)); }
BUILTIN(display_get_gui_width) {
  // The window call delivers both measures at once; the one not asked for is discarded here and in
  // the height function.
  int32_t w, h;
  GR_Window_Get_GUI_Size(&w, &h);
  SetReal(Result, w);
}
BUILTIN(display_get_gui_height) {
  int32_t w, h;
  GR_Window_Get_GUI_Size(&w, &h);
  SetReal(Result, h);
}
BUILTIN(os_is_network_connected) { SetReal(Result, OS_NetworkConnected() ? 1 : 0); }
BUILTIN(os_is_paused) {
  // The answer changes only in OSPause_Tick, so every script that asks between two ticks sees the
  // same state.
  if (NoArguments(argc)) SetReal(Result, OSPause_Registered() ? 1 : 0);
}
BUILTIN(window_has_focus) { SetReal(Result, 1); }
// Only the argument count is checked; Result is not written.
BUILTIN(code_is_compiled) { NoArguments(argc); }
BUILTIN(get_timer) {
  // A double holds whole numbers exactly up to 2 to the power 53; a larger time would be rounded.
  if (NoArguments(argc)) SetReal(Result, static_cast<double>(Timing_Time()));
}
// Nothing on this platform tilts.
BUILTIN(device_get_tilt) { NoArguments(argc); }

// One body serves both axes, with the axis fixed at compile time. The parameter list has to stay
// that of the other handlers, because the table below stores both instances next to them.
template <bool X>
void MouseRaw(RValue& Result, ScriptInstance*, ScriptInstance*, int argc, RValue* arg) {
  // Both start at 0, so a position call that writes nothing makes the result 0.
  int32_t x = 0, y = 0;
  GR_Window_Get_Device_Position(Trunc(argc, arg, 0), &x, &y);
  SetReal(Result, X ? x : y);
}

BUILTIN(os_get_info) { SetReal(Result, -1); }
// Lets scripts call functions that have no effect here; neither the arguments nor Result are
// touched.
BUILTIN(os_nothing) {}

// The last field is the argument count, for example 2 for display_set_gui_size, which reads slots
// 0 and 1. Several names may share one handler, so a change to a handler reaches each of its
// names.
const BuiltinSpec kOSBuiltins[] = {
    {"os_get_language", F_os_get_language, 0},
    {"os_get_region", F_os_get_region, 0},
    {"display_get_dpi_x", F_display_get_dpi, 0},
    {"display_get_dpi_y", F_display_get_dpi, 0},
    {"display_set_gui_size", F_display_set_gui_size, 2},
    {"display_get_gui_width", F_display_get_gui_width, 0},
    {"display_get_gui_height", F_display_get_gui_height, 0},
    {"os_is_network_connected", F_os_is_network_connected, 0},
    {"os_is_paused", F_os_is_paused, 0},
    {"Brindle_OSPauseEvent", F_os_is_paused, 0},
    {"window_has_focus", F_window_has_focus, 0},
    {"code_is_compiled", F_code_is_compiled, 0},
    {"get_timer", F_get_timer, 0},
    {"Brindle_GetTimer", F_get_timer, 0},
    {"device_get_tilt_x", F_device_get_tilt, 0},
    {"Brindle_GetTiltX", F_device_get_tilt, 0},
    {"device_get_tilt_y", F_device_get_tilt, 0},
    {"Brindle_GetTiltY", F_device_get_tilt, 0},
    {"device_get_tilt_z", F_device_get_tilt, 0},
    {"Brindle_GetTiltZ", F_device_get_tilt, 0},
    {"device_mouse_raw_x", MouseRaw<true>, 1},
    {"Brindle_MouseXRaw", MouseRaw<true>, 1},
    {"device_mouse_raw_y", MouseRaw<false>, 1},
    {"Brindle_MouseYRaw", MouseRaw<false>, 1},
    {"os_get_info", F_os_get_info, 0},
    {"os_powersave_enable", F_os_nothing, 1},
    {"os_lock_orientation", F_os_nothing, 1},
};

}  // namespace

// --- locale ------------------------------------------------------------------------------------

std::string OS_LanguageOfLocale(const char* locale) {
  const std::string language = LanguagePart(locale);
  // "C" and "POSIX" name no language and are absent from the table, so without this line they
  // would come out as "--". "C.UTF-8" is covered too, since its ending is already cut off.
  if (language == "C" || language == "POSIX") return "en";
  // The table lists Norwegian only as "no", so its two written forms are mapped to that before the
  // look-up.
  if (language == "nb" || language == "nn") return "no";
  // A code outside the table, or an empty one from a null locale, gives "--".
  return KnownLanguage(language) ? language : "--";
}

std::string OS_RegionOfLocale(const char* locale) {
  std::string name = locale != nullptr ? locale : "";
  const size_t underscore = name.find('_');
  // A locale without a country, such as "en" or "C", has an empty region.
  if (underscore == std::string::npos) return "";
  name = name.substr(underscore + 1);
  // The ending is cut after the underscore part is taken: "sr_RS@latin" becomes "RS@latin" and
  // then "RS".
  return name.substr(0, name.find_first_of(".@"));
}

std::string OS_UserLocale() {
  // This is the order of precedence POSIX gives these variables for messages. One that is set but
  // empty counts as unset, so an empty LC_ALL lets LANG decide.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != 0) return value;
  }
  return "C";
}

// --- network -----------------------------------------------------------------------------------

bool OS_NetworkConnected() {
  ifaddrs* list = nullptr;
  // On failure no list was made, so there is nothing to free.
  if (getifaddrs(&list) != 0) return false;
  bool connected = false;
  for (ifaddrs* a = list; a != nullptr && !connected; a = a->ifa_next) {
    // An interface may have no address at all, so the null test must come before sa_family is
    // read. The loopback interface is left out because it is normally up even on a machine with no
    // network.
    if (a->ifa_addr == nullptr || (a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
    // Entries of other families, such as the link-level ones Linux lists, do not count. True means
    // that some interface is up with an IP address, not that a remote host can be reached.
    connected = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
  }
  // The loop ends through its condition and not through a return, so the list is freed on every
  // path that obtained it.
  freeifaddrs(list);
  return connected;
}

// --- pause -------------------------------------------------------------------------------------

void OSPause_Raise() { g_PauseRaised = true; }
bool OSPause_Registered() { return g_PauseRegistered; }

// Meant to run once per frame. After a raise, the next tick turns the state on and the one after
// turns it off, unless another raise came in between, which keeps it on for a further frame.
void OSPause_Tick() {
  // Reading and clearing in one atomic step means a raise that arrives during the tick is kept for
  // the next one. Several raises between two ticks count as one.
  if (g_PauseRaised.exchange(false)) {
    g_PauseRegistered = true;
    g_pDebugConsole->Output("Pause event has been registered for this frame\n");
  } else if (g_PauseRegistered) {
    g_PauseRegistered = false;
    g_pDebugConsole->Output("Pause event has been unregistered\n");
  }
}

// --- registration ------------------------------------------------------------------------------

void Brindle_RegisterOSFunctions() { Function_AddAll(kOSBuiltins); }

void RegisterOSVariables() {
  // The getters run when a variable is read, so nothing is computed at registration.
  Variable_BuiltIn_Add("os_type", Get_os_type, nullptr);
  Variable_BuiltIn_Add("os_device", Get_os_device, nullptr);
  Variable_BuiltIn_Add("os_version", Get_os_version, nullptr);
  Variable_BuiltIn_Add("os_browser", Get_os_browser, nullptr);
  Variable_BuiltIn_Add("browser_width", Get_browser_width, nullptr);
  Variable_BuiltIn_Add("browser_height", Get_browser_height, nullptr);
}

void DeclareOSConstants() {
  struct Entry {
    const char* name;
    double value;
  };
  // The os_llvm_ values are 65536 plus the plain system number: os_linux is 6 and os_llvm_linux
  // 65542. Values repeat across groups and within them, as with os_win32 and os_windows, so a
  // number cannot be turned back into a single name.
  static const Entry kConstants[] = {
      {"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}, {"os_psp", 2},
      {"os_ios", 3}, {"os_android", 4}, {"os_symbian", 5}, {"os_linux", 6}, {"os_winphone", 7},
      {"os_tizen", 8}, {"os_win8native", 9}, {"os_llvm_win32", 65536},
      {"os_llvm_macosx", 65537}, {"os_llvm_psp", 65538}, {"os_llvm_ios", 65539},
      {"os_llvm_android", 65540}, {"os_llvm_symbian", 65541}, {"os_llvm_linux", 65542},
      {"os_llvm_winphone", 65543}, {"browser_not_a_browser", -1}, {"browser_unknown", 0},
      {"browser_ie", 1}, {"browser_firefox", 2}, {"browser_chrome", 3}, {"browser_safari", 4},
      {"browser_safari_mobile", 5}, {"browser_opera", 6}, {"browser_android_default", 7},
      {"browser_windows_store", 8}, {"browser_tizen", 9}, {"browser_ie_mobile", 10},
      {"device_ios_unknown", -1}, {"device_ios_iphone", 0}, {"device_ios_iphone_retina", 1},
      {"device_ios_ipad", 2}, {"device_ios_ipad_retina", 3}, {"device_ios_iphone5", 4},
      {"device_emulator", 256}, {"device_tablet", 2}, {"of_challenge_win", 0},
      {"of_challenge_lose", 1}, {"of_challenge_tie", 2}, {"leaderboard_type_number", 0},
      {"leaderboard_type_time_mins_secs", 1}, {"achievement_our_info", 1002},
      {"achievement_friends_info", 1003}, {"achievement_leaderboard_info", 1004},
      {"achievement_achievement_info", 1005}, {"achievement_pic_loaded", 1006},
      {"achievement_challenge_completed", 1007},
      {"achievement_challenge_completed_by_remote", 1008},
      {"achievement_challenge_received", 1009}, {"achievement_challenge_list_received", 1010},
      {"achievement_challenge_launched", 1011}, {"achievement_filter_all_players", 0},
      {"achievement_filter_friends_only", 1}, {"achievement_type_achievement_challenge", 0},
      {"achievement_type_achievement_score", 1}, {"asset_unknown", -1}, {"asset_object", 0},
      {"asset_sprite", 1}, {"asset_sound", 2}, {"asset_room", 3}, {"asset_background", 4},
      {"asset_path", 5}, {"asset_script", 6}, {"asset_font", 7}, {"asset_timeline", 8},
      {"ds_type_map", 1}, {"ds_type_list", 2}, {"ds_type_stack", 3}, {"ds_type_queue", 4},
  };
  for (const Entry& e : kConstants) Code_Constant_AddReal(e.name, e.value);
}
