// The forty-one built-ins of the store client's services. Each (but steam_initialised) presets
// its result (-1, or "" for the two string functions), checks its argument count and kinds, and
// answers the preset while the client is not started. Arguments of kind I are rounded to the
// nearest integer (halves to even) before the service sees them.
#include <cstring>

#include "base/memory_manager.h"
#include "extension/steam.h"
#include "script/builtin_args.h"
#include "script/function_table.h"

using namespace builtin_args;

namespace {

// Makes the store client's services callable from scripts. A built-in checks its arguments and
// whether the client runs, turns the script values into C strings and doubles, calls one service
// and stores the answer in Result. Services of the same shape share a template that takes the
// service as its parameter; those that need clamping, another conversion or a string result are
// written out as built-ins of their own. The table at the end ties script names to these
// functions, and the registrar starts the client before it adds them.
constexpr uint32_t R = VALUE_REAL;
constexpr uint32_t S = VALUE_STRING;

// The preset -1, the kinds checked, the client started: true when the service may run.
template <size_t N>
bool Ready(RValue& Result, int argc, RValue* arg, const uint32_t (&kinds)[N]) {
  // Written before the checks, so a wrong argument or a stopped client leaves -1 as the script's
  // answer.
  SetReal(Result, -1);
  // N comes from the length of the kinds array, so that array alone fixes how many arguments are
  // accepted.
  return CheckArgTypes(argc, arg, static_cast<int>(N), kinds) && Steam_IsInitialised();
}
// Ready for services without arguments: C++ has no arrays of length zero, so the template cannot
// deduce N = 0.
bool Ready0(RValue& Result, int argc, RValue* arg) {
  SetReal(Result, -1);
  return CheckArgTypes(argc, arg, 0, nullptr) && Steam_IsInitialised();
}

// With halves going to even, 2.5 becomes 2 and 3.5 becomes 4. The whole number goes back into a
// double because the services take doubles.
double Rounded(const RValue& v) { return static_cast<double>(Nearest(v)); }

// A service without arguments.
template <double (*Service)()>
void NoArgs(RValue& Result, ScriptInstance*, ScriptInstance*, int argc, RValue* arg) {
  // Each service used as template argument yields a function of its own, whose address the table
  // can store.
  if (Ready0(Result, argc, arg)) SetReal(Result, Service());
}

// A service of one name.
template <double (*Service)(const char*)>
void OneName(RValue& Result, ScriptInstance*, ScriptInstance*, int argc, RValue* arg) {
  static constexpr uint32_t kinds[] = {S};
  if (Ready(Result, argc, arg, kinds)) SetReal(Result, Service(Text(arg[0])));
}

// A service of one rounded real.
template <double (*Service)(double)>
void OneInteger(RValue& Result, ScriptInstance*, ScriptInstance*, int argc, RValue* arg) {
  static constexpr uint32_t kinds[] = {R};
  if (Ready(Result, argc, arg, kinds)) SetReal(Result, Service(Rounded(arg[0])));
}

// A service of a name and two rounded reals.
template <double (*Service)(const char*, double, double)>
void NameTwoIntegers(RValue& Result, ScriptInstance*, ScriptInstance*, int argc, RValue* arg) {
  static constexpr uint32_t kinds[] = {S, R, R};
  if (Ready(Result, argc, arg, kinds)) SetReal(Result, Service(Text(arg[0]), Rounded(arg[1]), Rounded(arg[2])));
}

// A reset: the result stays -1 whatever the service answers.
template <double (*Service)()>
void Reset(RValue& Result, ScriptInstance*, ScriptInstance*, int argc, RValue* arg) {
  // The service's answer is dropped, so a script cannot tell a reset that ran from one refused
  // because the client is not started.
  if (Ready0(Result, argc, arg)) Service();
}

BUILTIN(steam_activate_overlay) {
  static constexpr uint32_t kinds[] = {R};
  // The page goes through Trunc, not Rounded like the other whole-number arguments; swapping them
  // could open another page for a fractional value. The service itself refuses pages outside its
  // list.
  if (Ready(Result, argc, arg, kinds)) SetReal(Result, Steam_ActivateOverlay(Trunc(arg[0])));
}

BUILTIN(steam_get_persona_name) {
  // Ready0 would preset the real -1, so the string functions set "" and repeat the two checks by
  // hand.
  SetString(Result, "");
  if (!CheckArgTypes(argc, arg, 0, nullptr) || !Steam_IsInitialised()) return;
  const char* name = Steam_GetPersonaName();
  SetString(Result, name != nullptr ? name : "");
}

// Needs no preset: a stopped client is a proper answer here (0), and arguments are not looked at.
BUILTIN(steam_initialised) { SetReal(Result, Steam_IsInitialised() ? 1 : 0); }

BUILTIN(steam_file_write) {
  static constexpr uint32_t kinds[] = {S, S, R};
  if (!Ready(Result, argc, arg, kinds)) return;
  // Only the string's own bytes are read: the size is kept within 0 .. its length.
  const char* data = Text(arg[1]);
  // The text ends at its first zero byte, so for "hello" a size of 10 becomes 5, -3 becomes 0 and
  // 2 stays 2.
  const double length = static_cast<double>(std::strlen(data));
  double size = Rounded(arg[2]);
  if (size < 0) size = 0;
  if (size > length) size = length;
  SetReal(Result, Steam_FileWrite(Text(arg[0]), data, size));
}

BUILTIN(steam_file_write_file) {
  static constexpr uint32_t kinds[] = {S, S};
  if (Ready(Result, argc, arg, kinds)) SetReal(Result, Steam_FileWriteLocal(Text(arg[0]), Text(arg[1])));
}

BUILTIN(steam_file_read) {
  SetString(Result, "");
  static constexpr uint32_t kinds[] = {S};
  if (!CheckArgTypes(argc, arg, 1, kinds) || !Steam_IsInitialised()) return;
  // The block belongs to this function, which must free it, and only after SetString has read it.
  // Null leaves the preset "", so a script sees the same answer for a missing file and an empty
  // one.
  char* text = Steam_FileRead(Text(arg[0]));
  if (text == nullptr) return;
  SetString(Result, text);
  QX_FREE(text);
}

// A 1 means that the upload was begun; whether the publish succeeded is known later and goes to
// the console.
BUILTIN(steam_publish_workshop_file) {
  static constexpr uint32_t kinds[] = {S, S, S, S};
  if (Ready(Result, argc, arg, kinds))
    SetReal(Result, Steam_PublishWorkshopFile(Text(arg[0]), Text(arg[1]), Text(arg[2]), Text(arg[3])));
}

BUILTIN(steam_send_screenshot) {
  static constexpr uint32_t kinds[] = {S, R, R};
  if (Ready(Result, argc, arg, kinds))
    SetReal(Result, Steam_SendScreenshot(Text(arg[0]), Rounded(arg[1]), Rounded(arg[2])));
}

BUILTIN(steam_set_stat_int) {
  static constexpr uint32_t kinds[] = {S, R};
  if (Ready(Result, argc, arg, kinds)) SetReal(Result, Steam_SetStatInt(Text(arg[0]), Rounded(arg[1])));
}

BUILTIN(steam_set_stat_float) {
  static constexpr uint32_t kinds[] = {S, R};
  // The value is passed unrounded, unlike in steam_set_stat_int; reading val directly relies on
  // the kind check having accepted a real.
  if (Ready(Result, argc, arg, kinds)) SetReal(Result, Steam_SetStatFloat(Text(arg[0]), arg[1].val));
}

// Both numbers keep their fractions, since neither goes through Rounded.
BUILTIN(steam_set_stat_avg_rate) {
  static constexpr uint32_t kinds[] = {S, R, R};
  if (Ready(Result, argc, arg, kinds))
    SetReal(Result, Steam_SetStatAvgRate(Text(arg[0]), arg[1].val, arg[2].val));
}

BUILTIN(steam_upload_score) {
  static constexpr uint32_t kinds[] = {S, R};
  if (Ready(Result, argc, arg, kinds)) SetReal(Result, Steam_UploadScore(Text(arg[0]), Rounded(arg[1])));
}

// A row holds the script's name, the function and its argument count, which must agree with the
// kinds array the function checks. Some script names differ from the service behind them:
// steam_user_owns_dlc asks Steam_IsSubscribedApp.
const BuiltinSpec kSteamBuiltins[] = {
    {"steam_activate_overlay", F_steam_activate_overlay, 1},
    {"steam_is_overlay_enabled", NoArgs<Steam_IsOverlayEnabled>, 0},
    {"steam_is_overlay_activated", NoArgs<Steam_IsOverlayActivated>, 0},
    {"steam_get_persona_name", F_steam_get_persona_name, 0},
    {"steam_initialised", F_steam_initialised, 0},
    {"steam_is_cloud_enabled_for_app", NoArgs<Steam_IsCloudEnabledForApp>, 0},
    {"steam_is_cloud_enabled_for_account", NoArgs<Steam_IsCloudEnabledForAccount>, 0},
    {"steam_file_persisted", OneName<Steam_FilePersisted>, 1},
    {"steam_get_quota_total", NoArgs<Steam_GetQuotaTotal>, 0},
    {"steam_get_quota_free", NoArgs<Steam_GetQuotaFree>, 0},
    {"steam_file_write", F_steam_file_write, 3},
    {"steam_file_write_file", F_steam_file_write_file, 2},
    {"steam_file_read", F_steam_file_read, 1},
    {"steam_file_delete", OneName<Steam_FileDelete>, 1},
    {"steam_file_exists", OneName<Steam_FileExists>, 1},
    {"steam_file_size", OneName<Steam_FileSize>, 1},
    {"steam_file_share", OneName<Steam_FileShare>, 1},
    {"steam_publish_workshop_file", F_steam_publish_workshop_file, 4},
    {"steam_is_screenshot_requested", NoArgs<Steam_ScreenshotRequested>, 0},
    {"steam_send_screenshot", F_steam_send_screenshot, 3},
    {"steam_is_user_logged_on", NoArgs<Steam_IsLoggedOn>, 0},
    {"steam_get_user_steam_id", NoArgs<Steam_GetUserSteamId>, 0},
    {"steam_user_owns_dlc", OneInteger<Steam_IsSubscribedApp>, 1},
    {"steam_user_installed_dlc", OneInteger<Steam_IsDlcInstalled>, 1},
    {"steam_set_achievement", OneName<Steam_SetAchievement>, 1},
    {"steam_get_achievement", OneName<Steam_GetAchievement>, 1},
    {"steam_clear_achievement", OneName<Steam_ClearAchievement>, 1},
    {"steam_set_stat_int", F_steam_set_stat_int, 2},
    {"steam_set_stat_float", F_steam_set_stat_float, 2},
    {"steam_set_stat_avg_rate", F_steam_set_stat_avg_rate, 3},
    {"steam_get_stat_int", OneName<Steam_GetStatInt>, 1},
    {"steam_get_stat_float", OneName<Steam_GetStatFloat>, 1},
    {"steam_get_stat_avg_rate", OneName<Steam_GetStatAvgRate>, 1},
    {"steam_reset_all_stats", Reset<Steam_ResetAllStats>, 0},
    {"steam_reset_all_stats_achievements", Reset<Steam_ResetAllStatsAchievements>, 0},
    {"steam_stats_ready", NoArgs<Steam_StatsReady>, 0},
    {"steam_create_leaderboard", NameTwoIntegers<Steam_CreateLeaderboard>, 3},
    {"steam_upload_score", F_steam_upload_score, 2},
    {"steam_download_scores_around_user", NameTwoIntegers<Steam_DownloadScoresAroundUser>, 3},
    {"steam_download_scores", NameTwoIntegers<Steam_DownloadScores>, 3},
    {"steam_download_friends_scores", OneName<Steam_DownloadFriendsScores>, 1},
};
// Adding or dropping a row stops the build until this number is changed too.
static_assert(sizeof(kSteamBuiltins) / sizeof(kSteamBuiltins[0]) == 41);

}  // namespace

// The table is added whether or not the client started, so scripts can still call these names and
// get the presets.
void RegisterSteamFunctions() {
  Steam_Init();
  Function_AddAll(kSteamBuiltins);
}
