// The service built-ins of the maker-named group: virtual keys, achievements, social, cloud,
// URLs, advertising, purchases, analytics, live tiles, haptics, device input and the release
// switch. Most services have nothing behind them on this platform: their built-ins check what
// their rows say and answer 0 (or the neutral text).
//
// Every `Brindle_` name is an alias sharing the function of a plain name.
#include <cstdio>
#include <string>

#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"
#include "extension/achievement_cache.h"
#include "extension/platform_services.h"
#include "graphics/window_mapping.h"
#include "input/input_state.h"
#include "input/virtual_keys.h"
#include "net/http_requests.h"
#include "os/process/process.h"
#include "script/builtin_args.h"
#include "script/function_table.h"

using namespace builtin_args;

namespace {

// --- shared checks ---------------------------------------------------------------------------

// A built-in whose service is empty: only the argument count is checked.
template <int N>
void CountOnly(RValue&, ScriptInstance*, ScriptInstance*, int argc, RValue*) {
  // N is the count that the function's own table row must also give, since a template argument
  // cannot read the row. Result is left as the caller set it, so a call with the right count and
  // one with the wrong count differ only in the report.
  if (argc != N) Builtin_ReportRuntime(kIllegalArgumentCount, false);
}

// A built-in whose service is empty and that checks nothing.
BUILTIN(Nothing) {}

// The virtual key of a script handle (slot + 1), or null.
VirtualKey* KeyOfHandle(int argc, RValue* arg) {
  // The count is tested before arg[0] is looked at, so a call without arguments yields null
  // instead of reading past the list.
  if (argc < 1 || !IsReal(arg[0])) return nullptr;
  // Handles are slot + 1, so handle 1 is slot 0 and virtual_key_add never hands out 0 for a key it
  // made. The same - 1 is applied again in virtual_key_delete; the two must stay in step.
  VirtualKey* key = IO_VirtualKey_Get(Trunc(arg[0]) - 1);
  // Bit 0 of used marks a record as taken. The record of a deleted key can still be reached by its
  // old number, so the bit decides whether the handle is live. Once the slot is taken again, an
  // old handle names the new key.
  return key != nullptr && (key->used & 1) != 0 ? key : nullptr;
}

// --- virtual keys ----------------------------------------------------------------------------

BUILTIN(virtual_key_add) {
  // The five numbers are x, y, width, height and the key code, in that order. The check comes
  // before a slot is looked for, so a refused call changes no record.
  if (!CheckArgs(argc, arg, "NNNNN")) return;
  const int slot = IO_VirtualKey_FindFree();
  VirtualKey* key = IO_VirtualKey_Get(slot);
  // With no record to fill, the function leaves before SetReal, so the script gets no new handle.
  if (key == nullptr) return;
  const int32_t x = Trunc(arg[0]), y = Trunc(arg[1]);
  key->w = Trunc(arg[2]);
  key->h = Trunc(arg[3]);
  key->x1 = x;
  key->y1 = y;
  // The sum is made in 64 bits and then narrowed, because adding two large int32_t values directly
  // could overflow, which is undefined for signed integers. With x = 100 and w = 50, x2 is 150.
  // The corner is stored beside the width, so code that moves or resizes a key must update both.
  key->x2 = static_cast<int32_t>(static_cast<int64_t>(x) + key->w);
  key->y2 = static_cast<int32_t>(static_cast<int64_t>(y) + key->h);
  key->key = Trunc(arg[4]);
  key->button = 0;  // a record freed before may have driven a mouse button
  // Plain assignment, not |=, so flags left by an earlier owner of the record are dropped. The new
  // key is in use but lacks flag 4 until virtual_key_show sets it.
  key->used = 1;
  // The handle is given out only after the record is complete, and it is one more than the slot:
  // slot 0 becomes handle 1.
  SetReal(Result, slot + 1);
}

// Stricter than show and hide: a bad argument and a dead handle are each reported here, with
// different messages, while those two ignore them silently. Deleting the same key twice therefore
// reports the second time, unless the slot has been taken again in between.
BUILTIN(virtual_key_delete) {
  if (argc < 1 || !IsReal(arg[0])) {
    Builtin_ReportRuntime("Illegal argument", false);
    return;
  }
  // A handle that names no key in use touches nothing.
  if (KeyOfHandle(argc, arg) == nullptr) {
    Builtin_ReportRuntime("Illegal virtual key handle", false);
    return;
  }
  // KeyOfHandle has already proved that arg[0] is a real naming a record in use, so the conversion
  // to a slot can be repeated without further tests.
  IO_VirtualKey_Delete(Trunc(arg[0]) - 1);
}

BUILTIN(virtual_key_show) {
  // Flag 4 is added beside the in-use bit: used goes from 1 to 5. Showing a key that is already
  // shown changes nothing.
  if (VirtualKey* key = KeyOfHandle(argc, arg)) key->used |= 4;
}

BUILTIN(virtual_key_hide) {
  // The mask clears flag 4 alone, so 5 goes back to 1 and the key keeps its slot and handle. The
  // cast narrows the complement to the 16 bits of the mask, 0xFFFB.
  if (VirtualKey* key = KeyOfHandle(argc, arg)) key->used &= static_cast<uint16_t>(~4u);
}

// --- achievements ----------------------------------------------------------------------------

BUILTIN(achievement_available) {
  if (argc != 0) {
    Builtin_ReportRuntime(kIllegalArgumentCount, false);
    return;
  }
  // This reports the switch of the pending queue, the same one that Post tests.
  // RegisterBrindleFunctions turns it off, so the answer is 0 unless something turns it on later.
  SetReal(Result, AchievementCache_Enabled() ? 1 : 0);
}

// The posts go to the pending queue, which hands them to the service; with no service the queue
// is off and nothing is queued.
void Post(int argc, RValue* arg, uint32_t kind, bool integer) {
  // The arguments are checked first, so the check runs even while the queue is off. A text (the
  // name) and a number are expected.
  if (!CheckArgs(argc, arg, "TN") || !AchievementCache_Enabled()) return;
  uint32_t value;
  if (integer) {
    // A score is stored as a whole number. The conversion to unsigned keeps the bit pattern of a
    // negative score, so -1 is stored as 4294967295 and reads back as -1 when taken as int32_t.
    value = static_cast<uint32_t>(Trunc(arg[1]));
  } else {
    // The queue holds one 32-bit value per entry, so a non-score number is reduced to float
    // precision and its bits are stored. A value of 50 is stored as 0x42480000 here, but as 0x32
    // by the integer branch.
    const float f = static_cast<float>(Real(arg[1]));
    static_assert(sizeof f == sizeof value);
    // Copying the bytes keeps the float's bits. An assignment would convert the number instead and
    // turn 0.75 into 0, and reading the float through an integer pointer would break the aliasing
    // rules.
    __builtin_memcpy(&value, &f, sizeof value);
  }
  // Nothing in the value itself says whether it is an integer or float bits; the kind does.
  // Whoever reads an entry back must decode it by kind, so the pairing of kind and integer flag in
  // the three callers below must not change alone.
  AchievementCache_Add(kind, Text(arg[0]), value);
}

// Posts and increments carry fractions and pass false; scores pass true. Changing the flag for a
// kind would also change the meaning of entries already waiting in the queue.
BUILTIN(achievement_post) { Post(argc, arg, ACHIEVEMENT_POST, false); }
BUILTIN(achievement_increment) { Post(argc, arg, ACHIEVEMENT_INCREMENT, false); }
BUILTIN(achievement_post_score) { Post(argc, arg, ACHIEVEMENT_SCORE, true); }

// Neither the count nor the types of the arguments are looked at; the log line is the whole
// effect.
BUILTIN(achievement_event) { g_pDebugConsole->Output("Calling F_Brindle_AchievementEvent\n"); }

// --- cloud -------------------------------------------------------------------------------------

BUILTIN(cloud_file_save) {
  if (!CheckArgs(argc, arg, "TT")) return;
  const char* name = Text(arg[0]);
  char path[FILE_PATH_CAPACITY];
  uint32_t size = 0;
  // path is not initialised, so it may be read only when Services_FindFile says it filled it. A
  // file found nowhere and a file that could not be read both end as a null pointer and share the
  // message below.
  uint8_t* data = Services_FindFile(name, path, sizeof path) ? LoadSave_ReadFileWhole(path, &size) : nullptr;
  if (data == nullptr) {
    g_pDebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  // The file's bytes carry a length, while the hook takes a zero-terminated text. The std::string
  // copy supplies the terminator.
  std::string text(reinterpret_cast<const char*>(data), size);
  // The buffer from LoadSave_ReadFileWhole belongs to this function. It can be released before the
  // hook runs because text holds its own copy; the failed path above has nothing to free.
  QX_FREE(data);
  if (g_ServiceHooks.cloudSave != nullptr) g_ServiceHooks.cloudSave(text.c_str(), Text(arg[1]));
  // A request id is drawn even when no hook is installed, so a script that stores the id works the
  // same with or without a service. The failed path returns earlier and uses up no id.
  SetReal(Result, Http_NextRequestId());
}

BUILTIN(cloud_string_save) {
  if (!CheckArgs(argc, arg, "TT")) return;
  // The first argument is the data itself, not a file name, so no file is looked for and the hook
  // gets the script's text directly.
  if (g_ServiceHooks.cloudSave != nullptr) g_ServiceHooks.cloudSave(Text(arg[0]), Text(arg[1]));
  SetReal(Result, Http_NextRequestId());
}

BUILTIN(cloud_synchronise) {
  // The arguments are not checked, unlike in the two saves above, and an id is returned whether or
  // not the hook is set.
  if (g_ServiceHooks.cloudSynchronise != nullptr) g_ServiceHooks.cloudSynchronise();
  SetReal(Result, Http_NextRequestId());
}

// --- URLs --------------------------------------------------------------------------------------

// Hands the first argument to the desktop's opener; the others are not used.
void OpenUrl(int argc, RValue* arg) {
  // Count, then type, then content: Text must not be asked for arg[0] until it is known to exist
  // and to be a string.
  if (argc < 1) {
    Builtin_ReportRuntime(kIllegalArgumentCount, false);
    return;
  }
  if (!IsString(arg[0])) {
    Builtin_ReportRuntime(kIllegalArgumentType, false);
    return;
  }
  const char* url = Text(arg[0]);
  // The text comes from the game and goes to a program outside it, so this test has to stay ahead
  // of Execute_Open. A bare "page.html" is turned away for having no scheme, and "FILE:" is turned
  // away as well as "file:". A refusal is logged, not raised as a script error.
  if (!Url_MayOpen(url)) {
    g_pDebugConsole->Output("url_open: '%s' not opened (no scheme, or a local file)\n", url);
    return;
  }
  Execute_Open(url, nullptr);
}

BUILTIN(url_open) {
  // Exactly one argument is required here. OpenUrl alone would accept more, which url_open_more
  // relies on.
  if (argc != 1) {
    Builtin_ReportRuntime(kIllegalArgumentCount, false);
    return;
  }
  OpenUrl(argc, arg);
}
// This serves both the two-argument and the three-argument names, so the count is left to their
// table rows; OpenUrl itself insists only on the first argument.
BUILTIN(url_open_more) { OpenUrl(argc, arg); }

// A fixed answer that does not depend on where the game was started.
BUILTIN(url_get_domain) { SetString(Result, "localhost"); }

// --- advertising -------------------------------------------------------------------------------

constexpr int kAdSlots = 5;

// (x, y, slot) or (slot) as reals; the slot must be 0..4.
bool AdSlotCheck(int argc, RValue* arg, const char* kinds) {
  if (!CheckArgs(argc, arg, kinds)) return false;
  // The slot is the last argument in both forms: arg[2] of (x, y, slot) and arg[0] of (slot).
  // CheckArgs has already matched the count, so argc - 1 is a valid index. Slot 4 passes and slot
  // 5 is reported.
  if (Trunc(arg[argc - 1]) >= kAdSlots) {
    Builtin_ReportRuntime("Illegal advertising slot number", false);
    return false;
  }
  return true;
}

// For these functions the check is the whole work, so its result is dropped. The rows for the
// display width and height also use the single-slot form and so never set a size.
BUILTIN(ads_enable) { CheckArgs(argc, arg, "NNN"); }
BUILTIN(ads_move) { AdSlotCheck(argc, arg, "NNN"); }
BUILTIN(ads_slot) { AdSlotCheck(argc, arg, "N"); }
BUILTIN(Brindle_EnableAds) { CheckArgs(argc, arg, "NNNNN"); }
BUILTIN(shop_leave_rating) { CheckArgs(argc, arg, "TTTT"); }

// --- platform and device -------------------------------------------------------------------

BUILTIN(Brindle_GetDevice) {
  if (argc != 0) {
    Builtin_ReportRuntime(kIllegalArgumentCount, false);
    return;
  }
  SetReal(Result, -1);
}

// The desktop has no on-screen keypad.
BUILTIN(device_is_keypad_open) { SetReal(Result, 0); }

// mouse_check_button's rule on a given device.
template <bool (*Test)(int button, int device)>
void MouseCheck(RValue& Result, ScriptInstance*, ScriptInstance*, int argc, RValue* arg) {
  // Scripts pass (device, button) but IO_Mouse_Button_Check wants the button first, so the indexes
  // are crossed on purpose: 1, then 0. Test is a template argument so that each of the three
  // states gets a plain function the table can point to.
  SetReal(Result, IO_Mouse_Button_Check(Nearest(argc, arg, 1), Nearest(argc, arg, 0), Test) ? 1 : 0);
}

// The argument is the device number, as in MouseCheck, and the position comes from the view
// mapping of the window layer.
BUILTIN(device_mouse_x) { SetReal(Result, GR_Window_Views_Mouse_Get_X(Nearest(argc, arg, 0))); }
BUILTIN(device_mouse_y) { SetReal(Result, GR_Window_Views_Mouse_Get_Y(Nearest(argc, arg, 0))); }

// --- social and purchases ------------------------------------------------------------------

BUILTIN(facebook_status) { SetString(Result, "IDLE"); }

// Shared by the user id and the access token, which are both texts, so a script can go on treating
// the answer as a string.
BUILTIN(facebook_empty_text) {
  if (argc != 0) {
    Builtin_ReportRuntime(kIllegalArgumentCount, false);
    return;
  }
  SetString(Result, "");
}

// No store here: there is no store-status map.
BUILTIN(iap_status) { SetReal(Result, -1); }
BUILTIN(iap_store_status) { SetString(Result, "Not Available"); }
BUILTIN(iap_product_status) { SetString(Result, "Unavailable"); }
BUILTIN(iap_event_queue) { SetReal(Result, IAP_EventQueue()); }

// (name, then string and number pairs); nothing is read past the arguments.
BUILTIN(analytics_event_ext) {
  // After the name the arguments must come in pairs. With argc 3 the remainder is 0 and one pair
  // is checked; with argc 2 it is 1 and the call is malformed. A name alone passes with no pairs.
  bool wellFormed = (argc - 1) % 2 == 0;
  // i stands on the string of each pair and i + 1 on its number; the loop stops at the first bad
  // pair. The name in arg[0] is not type-checked.
  for (int i = 1; wellFormed && i + 1 < argc; i += 2) wellFormed = IsString(arg[i]) && IsReal(arg[i + 1]);
  if (argc < 1 || !wellFormed) g_pDebugConsole->Output("malformed analytics parameter must be string, number pair\n");
}

// --- live tiles ----------------------------------------------------------------------------

// One live-tile function: its name and parameter list for the message, and the kinds it takes.
struct TileFunction {
  // The name is used only in the message. It is a separate copy of the name in the registration
  // table, so a renamed function has to be changed in both places.
  const char* name;
  const char* parameters;
  // One letter for each argument: T for a string, N for a real. Its length is also the required
  // argument count, so "TN" means two.
  const char* kinds;
};

// The position in this array is the number given to TileBuiltin in the registration table: entry
// 13 is the wide content and entry 14 the small background image. Add new entries at the end;
// inserting one in the middle would make the later functions check and name the wrong tile.
const TileFunction kTiles[] = {
    {"winphone_tile_title", "title", "T"},
    {"winphone_tile_count", "count", "N"},
    {"winphone_tile_back_title", "title", "T"},
    {"winphone_tile_back_content", "content", "T"},
    {"winphone_tile_back_content_wide", "content", "T"},
    {"winphone_tile_front_image", "filename", "T"},
    {"winphone_tile_front_image_small", "filename", "T"},
    {"winphone_tile_front_image_wide", "filename", "T"},
    {"winphone_tile_back_image", "filename", "T"},
    {"winphone_tile_back_image_wide", "filename", "T"},
    {"winphone_tile_background_color", "colour", "N"},
    {"winphone_tile_icon_image", "filename", "T"},
    {"winphone_tile_small_icon_image", "filename", "T"},
    {"winphone_tile_wide_content", "content, index", "TN"},
    {"winphone_tile_small_background_image", "filename", "T"},
};

void Tile(int which, int argc, RValue* arg) {
  const TileFunction& t = kTiles[which];
  // The count is settled first, which keeps the loop below from running past either the kinds text
  // or the argument list.
  bool ok = argc == static_cast<int>(std::char_traits<char>::length(t.kinds));
  // Any letter other than T is treated as a number, so a new kind would need its own case here.
  for (int i = 0; ok && i < argc; ++i) ok = t.kinds[i] == 'T' ? IsString(arg[i]) : IsReal(arg[i]);
  if (!ok)
    g_pDebugConsole->Output("incorrect arguments to %s( %s )\n", t.name, t.parameters);
  else
    g_pDebugConsole->Output("Windows Phone functionality not supported on this platform\n");
}

// The table needs a function with the common built-in signature, which has no room for an index.
// The template fixes the index at compile time, giving each tile its own function over the shared
// Tile. Which is not range-checked.
template <int Which>
void TileBuiltin(RValue&, ScriptInstance*, ScriptInstance*, int argc, RValue* arg) {
  Tile(Which, argc, arg);
}

BUILTIN(winphone_tile_cycle_images) {
  // One to nine file names, all strings. The number varies, so this function cannot use the fixed
  // kinds text of the other tiles and has its own check.
  bool ok = argc >= 1 && argc <= 9;
  for (int i = 0; ok && i < argc; ++i) ok = IsString(arg[i]);
  if (!ok)
    g_pDebugConsole->Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
  else
    g_pDebugConsole->Output("Windows Phone functionality not supported on this platform\n");
}

// --- haptics and the release switch ------------------------------------------------------------

BUILTIN(immersion_play_effect) {
  // Only the presence of an argument is tested; its type and value are not read.
  if (argc < 1) Builtin_ReportRuntime("Too few arguments to immersion_play()", false);
}

// Chooses between the checked and unchecked built-ins through the application's hook. A malformed
// call still reaches the hook with true, so it switches checking back on even if an earlier call
// had switched it off.
BUILTIN(qxl_release_mode) {
  bool checked = true;
  if (argc == 1 && IsReal(arg[0])) {
    // Above 0.5 means release mode, so 1 gives unchecked forms while 0 and exactly 0.5 keep the
    // checks. The negated comparison matters for NaN: it is not greater than 0.5, so checks stay
    // on, whereas writing <= 0.5 would turn them off.
    checked = !(Real(arg[0]) > 0.5);
  } else {
    // Anything but one real keeps the checked forms: a string or array has no number to read.
    Builtin_ReportRuntime("Too few arguments to qxl_release_mode()", false);
  }
  if (g_ServiceHooks.setFastFunctions != nullptr) g_ServiceHooks.setFastFunctions(checked);
}

// Each row is the script name, the function and the argument count. For CountOnly the template
// number must equal the row's count, or correct calls would be reported. The rows with -1 are the
// two functions that take a varying number of arguments and judge the count themselves. An alias
// must keep the same function and count as its plain name.
const BuiltinSpec kServiceBuiltins[] = {
    {"virtual_key_add", F_virtual_key_add, 5},
    {"Brindle_AddVirtualKey", F_virtual_key_add, 5},
    {"virtual_key_delete", F_virtual_key_delete, 1},
    {"Brindle_DeleteVirtualKey", F_virtual_key_delete, 1},
    {"virtual_key_show", F_virtual_key_show, 1},
    {"Brindle_ShowVirtualKey", F_virtual_key_show, 1},
    {"virtual_key_hide", F_virtual_key_hide, 1},
    {"Brindle_HideVirtualKey", F_virtual_key_hide, 1},
    {"achievement_login", CountOnly<0>, 0},
    {"Brindle_LoginAchievements", CountOnly<0>, 0},
    {"achievement_logout", CountOnly<0>, 0},
    {"Brindle_LogoutAchievements", CountOnly<0>, 0},
    {"achievement_available", F_achievement_available, 0},
    {"Brindle_AchievementsAvailable", F_achievement_available, 0},
    {"achievement_post", F_achievement_post, 2},
    {"Brindle_PostAchievement", F_achievement_post, 2},
    {"achievement_increment", F_achievement_increment, 2},
    {"achievement_post_score", F_achievement_post_score, 2},
    {"Brindle_PostScore", F_achievement_post_score, 2},
    {"achievement_event", F_achievement_event, 1},
    {"achievement_show", F_Nothing, 2},
    {"achievement_load_leaderboard", F_Nothing, 4},
    {"achievement_get_pic", F_Nothing, 1},
    {"achievement_get_info", F_Nothing, 1},
    {"achievement_show_challenge_notifications", F_Nothing, 3},
    {"achievement_show_achievements", F_Nothing, 0},
    {"achievement_show_leaderboards", F_Nothing, 0},
    {"achievement_load_friends", F_Nothing, 0},
    {"achievement_load_progress", F_Nothing, 0},
    {"achievement_send_challenge", F_Nothing, 5},
    {"achievement_get_challenges", F_Nothing, 0},
    {"achievement_reset", F_Nothing, 0},
    {"achievement_map_achievement", CountOnly<2>, 2},
    {"Brindle_OF_AddAchievement", CountOnly<2>, 2},
    {"achievement_map_leaderboard", CountOnly<3>, 3},
    {"Brindle_OF_AddLeaderboard", CountOnly<3>, 3},
    {"achievement_login_status", CountOnly<0>, 0},
    {"Brindle_OF_IsOnline", CountOnly<0>, 0},
    {"openfeint_start", CountOnly<0>, 0},
    {"Brindle_OF_StartDashboard", CountOnly<0>, 0},
    {"openfeint_send_challenge", CountOnly<3>, 3},
    {"Brindle_OF_SendChallenge", CountOnly<3>, 3},
    {"openfeint_send_invite", CountOnly<1>, 1},
    {"Brindle_OF_SendInvite", CountOnly<1>, 1},
    {"openfeint_send_social", CountOnly<3>, 3},
    {"Brindle_OF_SendSocial", CountOnly<3>, 3},
    {"openfeint_set_url", CountOnly<1>, 1},
    {"Brindle_OF_SetURL", CountOnly<1>, 1},
    {"openfeint_accept_challenge", CountOnly<0>, 0},
    {"Brindle_OF_AcceptChallenge", CountOnly<0>, 0},
    {"openfeint_send_result", CountOnly<2>, 2},
    {"Brindle_OF_SendChallengeResult", CountOnly<2>, 2},
    {"cloud_file_save", F_cloud_file_save, 2},
    {"cloud_string_save", F_cloud_string_save, 2},
    {"cloud_synchronise", F_cloud_synchronise, 0},
    {"url_open", F_url_open, 1},
    {"Brindle_OpenURL", F_url_open, 1},
    {"url_open_ext", F_url_open_more, 2},
    {"Brindle_OpenURL_ext", F_url_open_more, 2},
    {"url_open_full", F_url_open_more, 3},
    {"Brindle_OpenURL_full", F_url_open_more, 3},
    {"url_get_domain", F_url_get_domain, 1},
    {"ads_enable", F_ads_enable, 3},
    {"ads_move", F_ads_move, 3},
    {"ads_disable", F_ads_slot, 1},
    {"Brindle_DisableAds", F_ads_slot, 1},
    {"ads_get_display_width", F_ads_slot, 1},
    {"ads_get_display_height", F_ads_slot, 1},
    {"Brindle_EnableAds", F_Brindle_EnableAds, 5},
    {"ads_event", CountOnly<1>, 1},
    {"ads_event_preload", CountOnly<1>, 1},
    {"ads_interstitial_available", F_Nothing, 0},
    {"ads_interstitial_display", F_Nothing, 0},
    {"ads_engagement_available", F_Nothing, 1},
    {"ads_engagement_launch", F_Nothing, 1},
    {"ads_engagement_active", F_Nothing, 1},
    {"ads_setup", F_Nothing, 2},
    {"ads_set_reward_callback", F_Nothing, 1},
    {"playhaven_add_notification_badge", F_Nothing, 5},
    {"playhaven_hide_notification_badge", F_Nothing, 0},
    {"playhaven_update_notification_badge", F_Nothing, 0},
    {"playhaven_position_notification_badge", F_Nothing, 4},
    {"pocketchange_display_reward", F_Nothing, 0},
    {"pocketchange_display_shop", F_Nothing, 0},
    {"clickable_add", F_Nothing, 6},
    {"clickable_add_ext", F_Nothing, 8},
    {"clickable_change", F_Nothing, 4},
    {"clickable_change_ext", F_Nothing, 5},
    {"clickable_delete", F_Nothing, 1},
    {"clickable_exists", F_Nothing, 1},
    {"shop_leave_rating", F_shop_leave_rating, 4},
    {"Brindle_LeaveRating", F_shop_leave_rating, 4},
    {"Brindle_GetPlatform", CountOnly<0>, 0},
    {"Brindle_GetDevice", F_Brindle_GetDevice, 0},
    {"Brindle_GetCPUDetails", CountOnly<0>, 0},
    {"device_ios_get_imagename", CountOnly<0>, 0},
    {"Brindle_SelectPicture", CountOnly<0>, 0},
    {"device_ios_get_image", CountOnly<0>, 0},
    {"Brindle_GetPictureSprite", CountOnly<0>, 0},
    {"device_is_keypad_open", F_device_is_keypad_open, 0},
    {"Brindle_IsKeypadOpen", F_device_is_keypad_open, 0},
    {"Brindle_GetSessionKey", F_Nothing, 0},
    {"device_mouse_check_button", MouseCheck<IO_Mouse_Button_Down>, 2},
    {"Brindle_MouseCheckButton", MouseCheck<IO_Mouse_Button_Down>, 2},
    {"device_mouse_check_button_pressed", MouseCheck<IO_Mouse_Button_Pressed>, 2},
    {"Brindle_MouseCheckButtonPressed", MouseCheck<IO_Mouse_Button_Pressed>, 2},
    {"device_mouse_check_button_released", MouseCheck<IO_Mouse_Button_Released>, 2},
    {"Brindle_MouseCheckButtonReleased", MouseCheck<IO_Mouse_Button_Released>, 2},
    {"device_mouse_x", F_device_mouse_x, 1},
    {"Brindle_MouseX", F_device_mouse_x, 1},
    {"device_mouse_y", F_device_mouse_y, 1},
    {"Brindle_MouseY", F_device_mouse_y, 1},
    {"facebook_init", CountOnly<0>, 0},
    {"facebook_login", CountOnly<1>, 1},
    {"facebook_graph_request", CountOnly<4>, 4},
    {"facebook_dialog", CountOnly<3>, 3},
    {"facebook_launch_offerwall", CountOnly<1>, 1},
    {"facebook_post_message", CountOnly<7>, 7},
    {"facebook_send_invite", CountOnly<5>, 5},
    {"facebook_logout", CountOnly<0>, 0},
    {"facebook_status", F_facebook_status, 0},
    {"facebook_user_id", F_facebook_empty_text, 0},
    {"facebook_accesstoken", F_facebook_empty_text, 0},
    {"ossifordLogin", F_Nothing, 2},
    {"ossifordSave", F_Nothing, 2},
    {"ossifordLoad", F_Nothing, 1},
    {"ossifordIsLoggedIn", F_Nothing, 0},
    {"ossifordIsLoaded", F_Nothing, 0},
    {"iap_activate", F_Nothing, 1},
    {"iap_acquire", F_Nothing, 1},
    {"iap_consume", F_Nothing, 1},
    {"iap_restore_all", F_Nothing, 0},
    {"iap_files_purchased", F_Nothing, 0},
    {"iap_is_purchased", F_Nothing, 1},
    {"iap_is_downloaded", F_Nothing, 1},
    {"iap_product_details", F_Nothing, 2},
    {"iap_product_files", F_Nothing, 2},
    {"iap_status", F_iap_status, 0},
    {"iap_store_status", F_iap_store_status, 0},
    {"iap_product_status", F_iap_product_status, 1},
    {"iap_event_queue", F_iap_event_queue, 0},
    {"analytics_event", F_Nothing, 1},
    {"analytics_event_ext", F_analytics_event_ext, -1},
    {"winphone_tile_title", TileBuiltin<0>, 1},
    {"winphone_tile_count", TileBuiltin<1>, 1},
    {"winphone_tile_back_title", TileBuiltin<2>, 1},
    {"winphone_tile_back_content", TileBuiltin<3>, 1},
    {"winphone_tile_back_content_wide", TileBuiltin<4>, 1},
    {"winphone_tile_front_image", TileBuiltin<5>, 1},
    {"winphone_tile_front_image_small", TileBuiltin<6>, 1},
    {"winphone_tile_front_image_wide", TileBuiltin<7>, 1},
    {"winphone_tile_back_image", TileBuiltin<8>, 1},
    {"winphone_tile_back_image_wide", TileBuiltin<9>, 1},
    {"winphone_tile_background_color", TileBuiltin<10>, 1},
    {"winphone_tile_icon_image", TileBuiltin<11>, 1},
    {"winphone_tile_small_icon_image", TileBuiltin<12>, 1},
    {"winphone_tile_wide_content", TileBuiltin<13>, 2},
    {"winphone_tile_cycle_images", F_winphone_tile_cycle_images, -1},
    {"winphone_tile_small_background_image", TileBuiltin<14>, 1},
    {"immersion_play_effect", F_immersion_play_effect, 1},
    {"immersion_stop", F_Nothing, 0},
    {"qxl_release_mode", F_qxl_release_mode, 1},
};

}  // namespace

void RegisterBrindleFunctions() {
  // Two of the hooks stay null; the third supplies a fixed player name. The lambda captures
  // nothing, so it can serve as a plain function pointer, and the literal it returns lives as long
  // as the program.
  AchievementCache_SetHooks({nullptr, nullptr, [] { return "player"; }});
  AchievementCache_Load();
  // No achievement service on this platform: the queue is kept, never posted.
  AchievementCache_SetEnabled(false);
  // The group is spread over three registrations, and this function is the place that joins them.
  // A caller needs just this one call to get the service, digest and system-query names.
  Function_AddAll(kServiceBuiltins);
  Brindle_RegisterDigests();
  Brindle_RegisterOSFunctions();
}
