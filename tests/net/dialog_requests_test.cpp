// The asynchronous dialog queue: ids from the request counter, one dialog at a time, the oldest
// first, and the maps of event 63, with a scripted dialog back end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "net/dialog_requests.h"
#include "os/dialog/dialog.h"
#include "os/dialog/dialog_form.h"
#include "script/ds/ds.h"
#include "script/ds/ds_map_class.h"
#include "support/capture_console.h"

namespace {

// The back end: answers from a list, recording what each dialog showed.
std::vector<std::string> g_Shown;
std::vector<std::string> g_Replies;  // "cancel", "ok <text>", "yes", "no", "login <u> <p>"

// Replies are used up from the front, in the order the dialogs ask for them. An empty list means
// cancel, so a test that sets no replies has every question, text and login dialog refused.
std::string NextReply() {
  if (g_Replies.empty()) return "cancel";
  std::string r = g_Replies.front();
  g_Replies.erase(g_Replies.begin());
  return r;
}

// Takes nothing from g_Replies, so a message between two questions does not shift their answers.
DialogAnswer Box(const char* text, const char*) {
  g_Shown.push_back(std::string("message:") + text);
  return DialogAnswer::Ok;
}
bool Ask(const char* text, const char*) {
  g_Shown.push_back(std::string("question:") + text);
  return NextReply() == "yes";
}
bool Input(const char*, const char* prompt, const char* def, std::string* text) {
  g_Shown.push_back(std::string("text:") + prompt + "[" + def + "]");
  std::string r = NextReply();
  // rfind from position 0 matches only at the very start: "ok 12.5" passes and leaves "12.5",
  // while "cancel" returns false with *text untouched.
  if (r.rfind("ok ", 0) != 0) return false;
  *text = r.substr(3);
  return true;
}
bool Login(const char*, std::string* user, std::string* password) {
  // Recorded before the reply is read, because user and password come in holding the defaults and
  // are overwritten below.
  g_Shown.push_back("login:" + *user + "/" + *password);
  std::string r = NextReply();
  if (r.rfind("login ", 0) != 0) return false;
  // The search starts at 6, just past "login ". In "login ann " the space is at 9, so the user is
  // the 3 characters from 6 and the password is the empty rest. With no space, the count stays
  // huge and the user takes everything.
  size_t space = r.find(' ', 6);
  *user = r.substr(6, space - 6);
  *password = space == std::string::npos ? "" : r.substr(space + 1);
  return true;
}

// Filled by position, so the order has to follow the fields of DialogBackend; the null entries are
// calls this script does not answer.
const DialogBackend kScripted = {"scripted", Box, nullptr, nullptr, Ask, Input, Login, nullptr, nullptr};

struct Event {
  int number;
  std::map<std::string, std::string> map;  // reals written with %g
};

// Runs one dispatch and returns the events it raised. The lambda captures nothing, so the vector
// travels through the context pointer, and each map is copied out while its callback runs.
std::vector<Event> Step() {
  std::vector<Event> events;
  Http_DispatchDone(
      [](HTTP_REQ_CONTEXT*, int event, int32_t asyncLoad, void* context) {
        Event e{event, {}};
        if (CDS_Map* m = DS_Map_Get(asyncLoad)) {
          for (DS_MapNode* n = m->FindFirst(); n != nullptr; n = m->FindNext(&n->key)) {
            char real[64];
            // Formatted for every value but used only when the value is not a string; %g turns 1
            // into "1" and 12.5 into "12.5", which the tests compare as text.
            std::snprintf(real, sizeof real, "%g", n->value.val);
            e.map[n->key.str] = RValue_GetKind(&n->value) == VALUE_STRING ? n->value.str : real;
          }
        }
        static_cast<std::vector<Event>*>(context)->push_back(e);
      },
      &events);
  return events;
}

class DialogRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    // The queue and the request list are global, so whatever an earlier test left is dropped
    // before the scripted back end goes in.
    Http_Shutdown();
    Dialog_SetBackend(&kScripted);
    g_Shown.clear();
    g_Replies.clear();
  }
  void TearDown() override {
    Http_Shutdown();
    Dialog_SetBackend(nullptr);
  }
  DebugConsoleCapture console;
};

TEST_F(DialogRequests, ThreeMessagesOneAtATimeInOrder) {
  // Reading the counter does not advance it: the first request below gets this same number.
  int32_t first = Http_NextRequestId();
  int32_t a = InputQuery_ShowMessageAsync("cap", "one");
  int32_t b = InputQuery_ShowMessageAsync("cap", "two");
  int32_t c = InputQuery_ShowMessageAsync("cap", "three");
  EXPECT_EQ(a, first);
  EXPECT_EQ(b, first + 1);
  EXPECT_EQ(c, first + 2);
  // No step has run yet, so the first dialog was shown from within the call that queued it.
  EXPECT_EQ(g_Shown, std::vector<std::string>{"message:one"});  // only the oldest is up
  std::vector<int32_t> ids;
  // More steps than dialogs, so that a surplus event would show up as an extra id.
  for (int step = 0; step < 5; ++step)
    for (const Event& e : Step()) {
      EXPECT_EQ(e.number, 63);
      EXPECT_EQ(e.map.at("status"), "1");
      ids.push_back(std::stoi(e.map.at("id")));
    }
  EXPECT_EQ(ids, (std::vector<int32_t>{a, b, c}));
  EXPECT_EQ(g_Shown, (std::vector<std::string>{"message:one", "message:two", "message:three"}));
  EXPECT_EQ(InputQuery_Queue(), nullptr);
}

TEST_F(DialogRequests, AnswersBecomeTheEventMaps) {
  // One reply for each dialog below, in the same order; the space that ends "login ann " makes the
  // password empty.
  g_Replies = {"ok 12.5", "cancel", "login ann ", "yes", "no"};
  InputQuery_ShowStringAsync("c", "number?", "5");
  InputQuery_ShowStringAsync("c", "name?", "x");
  InputQuery_ShowLoginAsync("u0", "p0");
  InputQuery_ShowQuestionAsync("c", "sure?");
  InputQuery_ShowQuestionAsync("c", "really?");
  std::vector<Event> all;
  for (int step = 0; step < 8; ++step)
    for (const Event& e : Step()) all.push_back(e);
  ASSERT_EQ(all.size(), 5u);
  using M = std::map<std::string, std::string>;
  std::string id0 = all[0].map.at("id");
  // A text answer is given twice, as typed and as a number. On cancel the result is empty and the
  // value 0, not the default "x".
  EXPECT_EQ(all[0].map, (M{{"id", id0}, {"result", "12.5"}, {"value", "12.5"}, {"status", "1"}}));
  EXPECT_EQ(all[1].map, (M{{"id", all[1].map.at("id")}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
  EXPECT_EQ(all[2].map, (M{{"id", all[2].map.at("id")}, {"username", "ann"}, {"password", ""}, {"status", "1"}}));
  EXPECT_EQ(all[3].map.at("status"), "1");
  EXPECT_EQ(all[4].map.at("status"), "0");
  EXPECT_EQ(g_Shown[0], "text:number?[5]");
  EXPECT_EQ(g_Shown[2], "login:u0/p0");
  EXPECT_NE(console.console.text.find("Finished dialog - IDOK\n"), std::string::npos);
  EXPECT_NE(console.console.text.find("Finished dialog - IDCANCEL\n"), std::string::npos);
}

TEST_F(DialogRequests, ACompletionForAnIdNoLongerPendingIsIgnored) {
  g_Replies = {"ok first"};
  // The scripted back end answers during this call, so the request is finished before either
  // completion below arrives.
  int32_t id = InputQuery_ShowStringAsync("c", "p", "");
  InputQuery_Complete(id, 0, "again");  // already answered: ignored
  InputQuery_Complete(id + 100, 1, "nobody");
  std::vector<Event> events = Step();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].map.at("result"), "first");
  EXPECT_EQ(events[0].map.at("status"), "1");
}

// With a game window, text and login forms are shown over the game and answer later.
struct Opened {
  DialogForm form;
  DialogFormDone done;
  void* user;
};
// SetUp does not clear these two lists; the test that uses them does.
std::vector<Opened> g_Opened;
std::vector<void*> g_Closed;

// Opening a form only records it and returns true without calling done, so the request stays
// pending until the test answers it.
const DialogWindowForms kOverTheGame = {
    [] { return true; }, [](DialogForm*) { return DialogFormState::Cancel; },
    [](const DialogForm& form, DialogFormDone done, void* user) {
      g_Opened.push_back({form, done, user});
      return true;
    },
    [](void* user) { g_Closed.push_back(user); }};

TEST_F(DialogRequests, FormsOverTheGameAnswerWhenTyped) {
  // Replaces the scripted back end that SetUp installed; g_Replies plays no part in this test.
  Dialog_SetBackend(Dialog_SDL2Backend());
  Dialog_SetWindowForms(&kOverTheGame);
  g_Opened.clear();
  g_Closed.clear();
  int32_t text = InputQuery_ShowStringAsync("c", "name?", "x");
  int32_t login = InputQuery_ShowLoginAsync("u0", "p0");
  ASSERT_EQ(g_Opened.size(), 1u);  // one form at a time
  EXPECT_EQ(g_Opened[0].form.prompt, "name?");
  EXPECT_EQ(g_Opened[0].form.fields[0].text, "x");
  EXPECT_TRUE(Step().empty());  // the game goes on while the form is open
  // Edits a copy of the opened form, as a player would, and hands it back through the recorded
  // callback with the same user pointer.
  DialogForm typed = g_Opened[0].form;
  typed.fields[0].text = "bob";
  g_Opened[0].done(DialogFormState::Ok, typed, g_Opened[0].user);
  std::vector<Event> events = Step();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].map.at("id"), std::to_string(text));
  EXPECT_EQ(events[0].map.at("result"), "bob");
  EXPECT_EQ(events[0].map.at("status"), "1");
  // The login form opens once the first answer is dispatched.
  ASSERT_EQ(g_Opened.size(), 2u);
  EXPECT_EQ(g_Opened[1].form.fields[0].text, "u0");
  EXPECT_EQ(g_Opened[1].form.fields[1].text, "p0");
  DialogForm signedIn = g_Opened[1].form;
  signedIn.fields[0].text = "ann";
  signedIn.fields[1].text = "pw#1";
  g_Opened[1].done(DialogFormState::Ok, signedIn, g_Opened[1].user);
  events = Step();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].map.at("id"), std::to_string(login));
  EXPECT_EQ(events[0].map.at("username"), "ann");
  EXPECT_EQ(events[0].map.at("password"), "pw#1");
  // A form still open when its request goes away (the game ends) is taken down.
  InputQuery_ShowStringAsync("c", "left open", "");
  ASSERT_EQ(g_Opened.size(), 3u);
  Http_Shutdown();
  // Only the third form is listed: the two that were answered are not closed through this call.
  EXPECT_EQ(g_Closed, std::vector<void*>{g_Opened[2].user});
  // TearDown resets the back end but not the window forms, which would otherwise stay set for
  // later tests.
  Dialog_SetWindowForms(nullptr);
}

}  // namespace
