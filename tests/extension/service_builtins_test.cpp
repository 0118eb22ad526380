// The service built-ins: their checks and texts (as a table), virtual keys, the release switch,
// URL opening with a fake opener, the cloud built-ins, purchases and callbacks posted from other
// threads, and the cloud result map.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "extension/achievement_cache.h"
#include "extension/platform_services.h"
#include "extension_test_util.h"
#include "script/ds/ds.h"
#include "script/ds/ds_map.h"
#include "script/ds/ds_map_class.h"
#include "base/memory_manager.h"
#include "script/arguments.h"
#include "script/script.h"
#include "service_test_util.h"
#include "input/virtual_keys.h"
#include "net/http_requests.h"
#include "world/script_links.h"

namespace {

using exttest::Real;
using exttest::Text;
using exttest::TextOf;

// Runs service built-ins by name through the fixture's Call and compares the returned value with
// the reports and console lines captured since the last clear. Where a built-in hands work to the
// platform, a test puts a recording function into g_ServiceHooks, or a script into PATH, and
// checks what arrived there. The hooks, PATH, the virtual key table, the achievement queue and the
// script list belong to the whole process, so a test that changes one puts it back or empties it
// at its end. Work posted from a second thread is joined first and only then dispatched on the
// test's own thread.
class ServiceBuiltinsTest : public exttest::ServiceTest {};

// Each row: a call, the result it gives, and the report or console text it leaves (whole).
TEST_F(ServiceBuiltinsTest, ChecksResultsAndTextsOfTheRows) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    std::string result;  // "real:<n>" or the text
    std::string report;
    std::string console;
  };
  const std::string count = "Illegal argument count", type = "Illegal argument type";
  const std::string slot = "Illegal advertising slot number";
  const std::string malformed = "malformed analytics parameter must be string, number pair\n";
  const std::string notHere = "Windows Phone functionality not supported on this platform\n";
  // The argument checks are strict: ads_enable refuses the text "2" where a real belongs, and
  // ads_move takes slot 4 but refuses 5. For analytics_event_ext the arguments after the event
  // name must form whole string and number pairs, so "k", 1, "j" fails for its odd third item.
  const Case cases[] = {
      {"achievement_login", {Real(1)}, "real:0", count, ""},
      {"Brindle_LoginAchievements", {}, "real:0", "", ""},
      {"achievement_available", {}, "real:0", "", ""},
      {"achievement_post", {Real(1), Real(2)}, "real:0", type, ""},
      {"achievement_post_score", {Text("a")}, "real:0", count, ""},
      {"achievement_event", {Text("e")}, "real:0", "", "Calling F_Brindle_AchievementEvent\n"},
      {"achievement_map_leaderboard", {Real(1)}, "real:0", count, ""},
      {"openfeint_send_result", {Real(1), Real(2)}, "real:0", "", ""},
      {"Brindle_OF_SendChallengeResult", {}, "real:0", count, ""},
      {"facebook_post_message", std::vector<RValue>(6, Real(0)), "real:0", count, ""},
      {"facebook_status", {}, "IDLE", "", ""},
      {"facebook_user_id", {}, "", "", ""},
      {"facebook_accesstoken", {Real(1)}, "real:0", count, ""},
      {"ads_enable", {Real(1), Text("2"), Real(3)}, "real:0", type, ""},
      {"ads_move", {Real(1), Real(2), Real(5)}, "real:0", slot, ""},
      {"ads_move", {Real(1), Real(2), Real(4)}, "real:0", "", ""},
      {"ads_disable", {Real(7)}, "real:0", slot, ""},
      {"Brindle_EnableAds", {Real(1), Real(2)}, "real:0", count, ""},
      {"ads_event", {}, "real:0", count, ""},
      {"shop_leave_rating", {Text("a"), Text("b"), Text("c"), Real(1)}, "real:0", type, ""},
      {"Brindle_GetDevice", {}, "real:-1", "", ""},
      {"Brindle_GetPlatform", {Real(1)}, "real:0", count, ""},
      {"device_ios_get_image", {Real(1)}, "real:0", count, ""},
      {"device_is_keypad_open", {}, "real:0", "", ""},
      {"url_get_domain", {Real(0)}, "localhost", "", ""},
      {"url_open", {}, "real:0", count, ""},
      {"url_open", {Real(3)}, "real:0", type, ""},
      {"iap_status", {}, "real:-1", "", ""},
      {"iap_store_status", {}, "Not Available", "", ""},
      {"iap_product_status", {Text("p")}, "Unavailable", "", ""},
      {"cloud_string_save", {Text("a"), Real(1)}, "real:0", type, ""},
      {"cloud_file_save", {Text("a")}, "real:0", count, ""},
      {"analytics_event_ext", {Text("ev")}, "real:0", "", ""},
      {"analytics_event_ext", {Text("ev"), Text("k"), Real(1), Text("j"), Real(2)}, "real:0", "", ""},
      {"analytics_event_ext", {Text("ev"), Text("k"), Text("1")}, "real:0", "", malformed},
      {"analytics_event_ext", {Text("ev"), Text("k")}, "real:0", "", malformed},
      {"analytics_event_ext", {Text("ev"), Text("k"), Real(1), Text("j")}, "real:0", "", malformed},
      {"winphone_tile_title", {Real(1)}, "real:0", "", "incorrect arguments to winphone_tile_title( title )\n"},
      {"winphone_tile_title", {Text("t")}, "real:0", "", notHere},
      {"winphone_tile_count", {Text("t")}, "real:0", "", "incorrect arguments to winphone_tile_count( count )\n"},
      {"winphone_tile_wide_content", {Text("t")}, "real:0", "", "incorrect arguments to winphone_tile_wide_content( content, index )\n"},
      {"winphone_tile_cycle_images", {}, "real:0", "", "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n"},
      {"winphone_tile_cycle_images", {Text("a"), Text("b")}, "real:0", "", notHere},
      {"immersion_play_effect", {}, "real:0", "Too few arguments to immersion_play()", ""},
      {"immersion_play_effect", {Real(3)}, "real:0", "", ""},
      {"virtual_key_add", {Real(1), Real(2), Real(3), Real(4)}, "real:0", count, ""},
      {"virtual_key_add", {Real(1), Real(2), Text("3"), Real(4), Real(5)}, "real:0", type, ""},
      {"virtual_key_delete", {Real(0)}, "real:0", "Illegal virtual key handle", ""},
      {"virtual_key_delete", {Text("1")}, "real:0", "Illegal argument", ""},
      {"os_is_paused", {Real(1)}, "real:0", count, ""},
      {"get_timer", {Real(1)}, "real:0", count, ""},
      {"device_get_tilt_x", {}, "real:0", "", ""},
      {"code_is_compiled", {Real(1)}, "real:0", count, ""},
      {"window_has_focus", {}, "real:1", "", ""},
      {"os_get_info", {}, "real:-1", "", ""},
      {"display_get_dpi_y", {}, "real:96", "", ""},
      {"device_mouse_raw_x", {Real(5)}, "real:0", "", ""},
  };
  for (const Case& c : cases) {
    // Both captures grow from call to call, so without these clears the text of one row would fail
    // the rows after it.
    Reports().clear();
    Console().clear();
    RValue& r = Call(c.name, c.args);
    // The cast drops any fraction, so the table can tell whole reals apart but not 0 from 0.4.
    // Non-real results are compared as their text.
    const std::string got = RValue_GetKind(&r) == VALUE_REAL ? "real:" + std::to_string(static_cast<int>(r.val)) : TextOf(r);
    EXPECT_EQ(got, c.result) << c.name;
    // Joined puts no separator between entries, so an unexpected second report shows up as extra
    // text and fails the row.
    EXPECT_EQ(Joined(Reports()), c.report) << c.name;
    EXPECT_EQ(Joined(Console()), c.console) << c.name;
  }
}

// A `Brindle_` name shares the function of its plain name.
TEST_F(ServiceBuiltinsTest, AliasesShareTheFunctionOfTheirName) {
  const std::pair<const char*, const char*> pairs[] = {
      {"virtual_key_add", "Brindle_AddVirtualKey"}, {"url_open", "Brindle_OpenURL"},
      {"url_open_full", "Brindle_OpenURL_full"}, {"ads_disable", "Brindle_DisableAds"},
      {"device_mouse_check_button_released", "Brindle_MouseCheckButtonReleased"},
      {"device_mouse_y", "Brindle_MouseY"}, {"os_is_paused", "Brindle_OSPauseEvent"},
      {"get_timer", "Brindle_GetTimer"}, {"device_get_tilt_z", "Brindle_GetTiltZ"},
      {"device_mouse_raw_y", "Brindle_MouseYRaw"}, {"shop_leave_rating", "Brindle_LeaveRating"},
  };
  for (const auto& [name, alias] : pairs) {
    int a = -1, b = -1;
    // An ASSERT, because a name that was not found would leave the index unusable for
    // Function_Record below.
    ASSERT_TRUE(Function_Find(name, &a)) << name;
    ASSERT_TRUE(Function_Find(alias, &b)) << alias;
    // Compares the function pointers and not the indices, as two names may have separate entries
    // in the table. The argument counts must agree as well, or one name would accept calls that
    // the other refuses.
    EXPECT_EQ(Function_Record(a)->function, Function_Record(b)->function) << alias;
    EXPECT_EQ(Function_GetArgCount(a), Function_GetArgCount(b)) << alias;
  }
}

// Handle n names slot n - 1 of the key table, which leaves 0 free to mean that no key was made.
TEST_F(ServiceBuiltinsTest, VirtualKeysAreCountedFromOneAndFreedByHandle) {
  // The table outlives a test; it must be empty here for the first key to land in slot 0 and get
  // handle 1.
  IO_VirtualKey_ClearAll();
  IO_VirtualKey_Get(0)->button = 2;  // left by a freed mouse button: a key button drives no button
  EXPECT_EQ(Call("virtual_key_add", {Real(10), Real(20), Real(30), Real(40), Real(65)}).val, 1);
  EXPECT_EQ(Call("Brindle_AddVirtualKey", {Real(0), Real(0), Real(1), Real(1), Real(66)}).val, 2);
  // Handle 1 is slot 0. The pointer goes into the table itself, so the checks after later calls
  // see the current state of that slot.
  const VirtualKey* key = IO_VirtualKey_Get(0);
  EXPECT_EQ(key->x1, 10);
  EXPECT_EQ(key->y1, 20);
  // The built-in takes a position and a size, and the key stores the far corner too: x2 is 10 + 30
  // = 40 and y2 is 20 + 40 = 60.
  EXPECT_EQ(key->x2, 40);
  EXPECT_EQ(key->y2, 60);
  EXPECT_EQ(key->w, 30);
  EXPECT_EQ(key->h, 40);
  EXPECT_EQ(key->key, 65);
  EXPECT_EQ(key->button, 0);
  EXPECT_EQ(key->used, 1);
  Call("virtual_key_show", {Real(1)});
  // Showing adds 4 to the 1 that marks the slot as taken, and hiding removes just that 4. Deleting
  // brings the whole field to 0.
  EXPECT_EQ(key->used, 5);
  Call("virtual_key_hide", {Real(1)});
  EXPECT_EQ(key->used, 1);
  Call("virtual_key_delete", {Real(1)});
  EXPECT_EQ(key->used, 0);
  EXPECT_TRUE(Reports().empty());
  // A handle naming a free or a missing key touches nothing.
  Call("virtual_key_delete", {Real(1)});
  Call("virtual_key_delete", {Real(500)});
  Call("virtual_key_show", {Real(1)});
  EXPECT_EQ(key->used, 0);
  // The second key, in slot 1, must survive the deletion of its neighbour and the calls with bad
  // handles.
  EXPECT_EQ(IO_VirtualKey_Get(1)->used, 1);
  // Three calls with bad handles leave two reports, so one of them is turned down in silence. The
  // list is compared whole, which would also catch a third report.
  EXPECT_EQ(Reports(), std::vector<std::string>(2, "Illegal virtual key handle"));
  // Slot 1 is still taken, so this many adds are more than enough to fill the table, whichever
  // free slot is chosen first. The next add must then return 0, which is no valid handle.
  for (int i = 0; i < IO_VIRTUAL_KEYS; ++i) Call("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(1)});
  EXPECT_EQ(Call("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(1)}).val, 0);
  IO_VirtualKey_ClearAll();
}

// The hook below captures nothing, so what it records has to live outside the test body.
bool g_Checked = false;
int g_Switches = 0;

// One real switches; anything else reports and picks the checked forms.
TEST_F(ServiceBuiltinsTest, TheReleaseSwitchTakesOneRealElseTheCheckedForms) {
  // The whole hook table is copied and put back at the end; otherwise later tests would still call
  // the lambda set here.
  const ServiceHooks saved = g_ServiceHooks;
  g_ServiceHooks.setFastFunctions = [](bool checked) {
    g_Checked = checked;
    ++g_Switches;
  };
  // The flag is the reverse of the argument: release mode on means checked is false. The switch
  // point lies just above one half, as 0.5 still picks the checked forms and 0.6 does not.
  struct Case {
    std::vector<RValue> args;
    bool checked;
    bool reported;
  } const cases[] = {
      {{Real(1)}, false, false}, {{Real(0.5)}, true, false}, {{Real(0.6)}, false, false},
      {{Text("1")}, true, true}, {{}, true, true}, {{Real(1), Real(1)}, true, true},
  };
  for (const Case& c : cases) {
    Reports().clear();
    g_Switches = 0;
    // Starts from the opposite of the expected value, so a hook that was never called cannot pass
    // by leaving an old value behind.
    g_Checked = !c.checked;
    Call("qxl_release_mode", c.args);
    // The hook runs exactly once even when the arguments are wrong; the report does not replace
    // the switch.
    EXPECT_EQ(g_Switches, 1);
    EXPECT_EQ(g_Checked, c.checked);
    EXPECT_EQ(Reports(), c.reported ? std::vector<std::string>{"Too few arguments to qxl_release_mode()"}
                                    : std::vector<std::string>{});
  }
  g_ServiceHooks = saved;
}

// url_open hands an address with a scheme to the opener, one argument, never a local file.
TEST_F(ServiceBuiltinsTest, UrlsGoToTheOpenerWholeButNeverLocalFiles) {
  exttest::GameFolder folder;
  const std::string bin = folder.root + "/bin";
  mkdir(bin.c_str(), 0755);
  const std::string log = folder.root + "/opened.txt";
  exttest::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + log + "'\n");
  // A search through PATH runs only files with execute permission, so the script needs it.
  chmod((bin + "/xdg-open").c_str(), 0755);
  // Copied into a string at once, because the pointer from getenv may no longer be valid after
  // setenv changes the variable.
  const std::string oldPath = std::getenv("PATH");
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  // These run before the address that may open, so a line from any of them would also end up in
  // the log that is compared whole below.
  for (const char* refused : {"file:///etc/passwd", "FILE:/x", "File:relative", "no-scheme.html", "/abs/path", ":x", ""})
    Call("url_open", {Text(refused)});
  // The space and the $(id) would be split or expanded if the address went through a shell
  // unquoted; it must arrive unchanged as a single argument.
  Call("url_open_full", {Text("https://example.invalid/a b?c=$(id)"), Text("_blank"), Text("x")});
  std::string opened;
  // The opener runs as a process of its own, so the log is polled, 500 times 10 ms or about 5
  // seconds at most.
  for (int i = 0; i < 500 && opened.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    opened = testfiles::ReadFile(log);
  }
  // Leaves time for a wrongly started second opener to write its line before the log is compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(testfiles::ReadFile(log), "1|https://example.invalid/a b?c=$(id)\n");
  setenv("PATH", oldPath.c_str(), 1);
  // A scheme must start with a letter and may go on with digits, plus, minus and dot: "a+b-c.d:x"
  // passes while "1http:x" does not. The scheme file is refused in any mix of case.
  const struct {
    const char* url;
    bool may;
  } cases[] = {{"http://x", true}, {"mailto:a@b", true}, {"a+b-c.d:x", true}, {"file:x", false},
               {"fIlE://x", false}, {"1http:x", false}, {"www.example.com", false}};
  for (const auto& c : cases) EXPECT_EQ(Url_MayOpen(c.url), c.may) << c.url;
}

TEST_F(ServiceBuiltinsTest, CloudSavesReturnTheNextRequestIdAndReadFilesByTheSaveAreaRule) {
  exttest::GameFolder folder;
  // Static, so that the hook lambda can write to it without a capture.
  static std::string handed;
  const ServiceHooks saved = g_ServiceHooks;
  g_ServiceHooks.cloudSave = [](const char* data, const char* description) { handed = std::string(data) + "|" + description; };
  exttest::WriteFile(folder.game + "/save.txt", "from the game directory");
  EXPECT_EQ(Call("cloud_file_save", {Text("save.txt"), Text("d")}).val, Http_NextRequestId());
  EXPECT_EQ(handed, "from the game directory|d");
  // The same name now exists in both places, and the save area must win over the game directory.
  exttest::WriteFile(folder.SaveArea() + "save.txt", "from the save area");
  Call("cloud_file_save", {Text("save.txt"), Text("e")});
  EXPECT_EQ(handed, "from the save area|e");
  // Emptied so that the last console line checked below can come only from the call with the
  // missing file.
  Console().clear();
  result_ = Real(9);
  Call("cloud_file_save", {Text("missing.txt"), Text("e")});
  EXPECT_EQ(result_.val, 0);
  // (The save-area resolver logs where it looked; the built-in's own line follows.)
  ASSERT_FALSE(Console().empty());
  EXPECT_EQ(Console().back(), "ERROR!!! :: Failed to open file: missing.txt\n");
  Call("cloud_string_save", {Text("text"), Text("desc")});
  EXPECT_EQ(handed, "text|desc");
  g_ServiceHooks = saved;
}

TEST_F(ServiceBuiltinsTest, AchievementPostsAreQueuedOnlyWhileTheQueueIsOn) {
  exttest::GameFolder folder;
  AchievementCache_Clear();
  // Posted while the queue is off, so it is dropped and does not turn up when the queue is
  // switched on later.
  Call("achievement_post", {Text("a"), Real(50)});
  EXPECT_TRUE(AchievementCache_Entries().empty());
  AchievementCache_SetEnabled(true);
  // Switching the queue on also makes achievements available; the table of rows above expects 0
  // for the same call.
  EXPECT_EQ(Call("achievement_available", {}).val, 1);
  Call("achievement_post", {Text("a"), Real(50)});
  Call("achievement_post_score", {Text("s"), Real(12.7)});
  const std::vector<AchievementEntry> entries = AchievementCache_Entries();
  ASSERT_EQ(entries.size(), 2u);
  float f;
  // The value field holds four raw bytes. For an achievement they are the bits of the float 50, so
  // they are copied into a float and not converted as a number.
  memcpy(&f, &entries[0].value, 4);
  EXPECT_EQ(f, 50.0f);
  EXPECT_EQ(entries[1].kind, ACHIEVEMENT_SCORE);
  // A score is kept as a whole number with its fraction cut off and not rounded: 12.7 becomes 12.
  EXPECT_EQ(entries[1].value, 12u);
  // The queue state is global, and a later test that expects achievement_available to give 0 needs
  // it off again.
  AchievementCache_SetEnabled(false);
  AchievementCache_Clear();
}

int g_OtherEvents = 0;

// A purchase posted from another thread raises "other" event 66 once, and its value waits in the
// game's purchase-event queue.
TEST_F(ServiceBuiltinsTest, PurchaseEventsFromAnotherThreadRaiseOneEvent) {
  const ServiceHooks saved = g_ServiceHooks;
  g_ServiceHooks.dispatchOtherEvent = [](int sub) {
    if (sub == 66) ++g_OtherEvents;
  };
  g_OtherEvents = 0;
  // With nothing posted, a dispatch must raise no event.
  IAP_DispatchEvent();
  EXPECT_EQ(g_OtherEvents, 0);
  // The thread is joined before the dispatch, so both posts are already waiting when the main
  // thread looks.
  std::thread([] {
    IAP_PostEvent(7);
    const double values[] = {1, 2};
    IAP_PostEventList(3, 2, values);
  }).join();
  IAP_DispatchEvent();
  // The first dispatch has taken both posts, so the second must add no event.
  IAP_DispatchEvent();
  EXPECT_EQ(g_OtherEvents, 1);
  const int queue = static_cast<int>(Call("iap_event_queue", {}).val);
  ASSERT_GE(queue, 0);
  std::vector<double> values;
  while (DS_Queue_Size(queue) > 0) {
    RValue v{};
    DS_Queue_Dequeue(queue, &v);
    values.push_back(v.val);
  }
  // The single event gives 7. The list gives its event number 3, its length 2 and then its values
  // 1 and 2, so a reader can tell where the list ends.
  EXPECT_EQ(values, (std::vector<double>{7, 3, 2, 1, 2}));
  g_ServiceHooks = saved;
}

// Callbacks posted from another thread run on the main thread, in order, with their arguments.
TEST_F(ServiceBuiltinsTest, QueuedCallbacksRunTheirScriptsInOrder) {
  static std::vector<std::string> seen;
  // The static list keeps its lines if the test runs again in the same process.
  seen.clear();
  World_InstallScriptLinks();  // built-in calls go through the world's link
  // The built-in reads the script's argument values as the script sees them.
  Function_Add("record_callback", [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) {
    std::string line;
    for (int i = 0; i < g_ArgumentCount; ++i) {
      char* t = RValue_ToText(&g_Arguments[i]);
      line += std::string(i ? "," : "") + t;
      // RValue_ToText hands over a text that the caller has to free through the memory manager.
      MemoryManager::Free(t);
    }
    seen.push_back(line);
    r.kind = VALUE_REAL;
    r.val = 0;
  }, -1);
  // Emptied first so that the script added next gets index 0, the one that the posts below name.
  Script_Clear();
  Script_Add("callback", "record_callback()", -1);
  ASSERT_TRUE(Script_Compile());
  std::thread([] {
    char text[] = "two";
    // This array is gone once the thread ends, before any callback runs, so posting has to keep
    // the argument values itself.
    RValue args[2] = {Real(1), Text(text)};
    Callbacks_Post(0, 2, args);
    Callbacks_Post(-1, 0, nullptr);  // no script: dropped
    RValue one[1] = {Real(3)};
    Callbacks_Post(0, 1, one);
  }).join();
  RunQueuedScriptCallbacks();
  EXPECT_EQ(seen, (std::vector<std::string>{"1,two", "3"}));
  // The first run has emptied the queue; a second must not run the same callbacks again.
  RunQueuedScriptCallbacks();
  EXPECT_EQ(seen.size(), 2u);
  Script_Clear();
}

TEST_F(ServiceBuiltinsTest, TheCloudResultMapHoldsTheEntriesThatApply) {
  // A zero byte separates the result text from the description. The length passed below leaves out
  // the literal's own closing zero, so the description ends by length alone.
  const char ok[] = "result text\0description";
  const int map = Cloud_MakeResultMap(4, 0, reinterpret_cast<const uint8_t*>(ok), sizeof ok - 1);
  auto entry = [](int m, const char* key) {
    CDS_Map* dsMap = DS_Map_Get(m);
    RValue k = Text(key);
    DS_MapNode* n = dsMap->Find(&k);
    return n == nullptr ? std::string("<none>") : RValue_GetKind(&n->value) == VALUE_REAL ? "real:" + std::to_string(static_cast<int>(n->value.val)) : TextOf(n->value);
  };
  EXPECT_EQ(entry(map, "id"), "real:4");
  EXPECT_EQ(entry(map, "status"), "real:0");
  EXPECT_EQ(entry(map, "resultString"), "result text");
  EXPECT_EQ(entry(map, "description"), "description");
  EXPECT_EQ(entry(map, "errorString"), "real:0");
  const char failed[] = "it failed";
  // With a negative status the same bytes are taken as the error text, and resultString becomes 0
  // in its place.
  const int bad = Cloud_MakeResultMap(5, -1, reinterpret_cast<const uint8_t*>(failed), sizeof failed - 1);
  EXPECT_EQ(entry(bad, "errorString"), "it failed");
  EXPECT_EQ(entry(bad, "resultString"), "real:0");
  // The maps stay in the global map list until they are destroyed by index, which falls to the
  // caller here.
  DS_Map_Destroy(map);
  DS_Map_Destroy(bad);
}

}  // namespace
