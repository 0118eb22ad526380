// The mplay_* built-ins without a transport: every call answers from the local state.
#include <gtest/gtest.h>

#include "net/mplay_builtins.h"
#include "net_test_util.h"

namespace {

using namespace nettest;

// Calls the mplay_* built-ins by name through Call and checks the kind and value of what comes
// back, with no session or peer set up first. The fixture makes sure the functions are registered
// before a test and clears their state after it. One test walks a table of calls in order; the
// other goes past the script layer for its checks and reads the session mode and the value bounds
// from the C++ functions.
class MPlay : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    int id;
    // An earlier test in the same process may have registered the names already, so registration
    // runs only when the lookup fails.
    if (!Function_Find("mplay_init_ipx", &id)) MPlay_Register();
  }
  void TearDown() override {
    MPlay_Clear();
    NetTest::TearDown();
  }
};

TEST_F(MPlay, EveryFunctionAnswersFromTheLocalState) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* text;  // null: the result is the real `real`
    double real;
  };
  // The rows share one state and run in order: mplay_data_read of index 5 still expects 0 right
  // after mplay_data_write put 3 there.
  const Case cases[] = {
      {"mplay_init_ipx", {}, nullptr, 0},
      {"mplay_init_tcpip", {T("")}, nullptr, 0},
      {"mplay_connect_status", {}, nullptr, 0},
      {"mplay_init_modem", {T("ATZ"), T("555")}, nullptr, 0},
      {"mplay_init_serial", {R(1), R(9600), R(1), R(0), R(0)}, nullptr, 0},
      {"mplay_end", {}, nullptr, 0},
      {"mplay_session_create", {T("s"), R(4), T("me")}, nullptr, 0},
      {"mplay_session_find", {}, nullptr, 0},
      {"mplay_session_name", {R(0)}, "", 0},
      {"mplay_session_join", {R(0), T("me")}, nullptr, 0},
      {"mplay_session_status", {}, nullptr, 0},
      {"mplay_session_end", {}, nullptr, 0},
      {"mplay_player_find", {}, nullptr, 0},
      {"mplay_player_name", {R(0)}, "", 0},
      {"mplay_player_id", {R(0)}, nullptr, 0},
      {"mplay_data_write", {R(5), R(3)}, nullptr, 0},
      {"mplay_data_read", {R(5)}, nullptr, 0},
      {"mplay_data_mode", {R(1)}, nullptr, 0},
      {"mplay_message_send", {R(0), R(1), R(2)}, nullptr, 0},
      {"mplay_message_send_guaranteed", {T("bob"), R(1), T("x")}, nullptr, 0},
      {"mplay_message_receive", {R(0)}, nullptr, 0},
      {"mplay_message_id", {}, nullptr, 0},
      {"mplay_message_value", {}, nullptr, 0},
      {"mplay_message_player", {}, nullptr, 0},
      {"mplay_message_name", {}, "(unknown)", 0},
      {"mplay_message_count", {R(0)}, nullptr, 0},
      {"mplay_message_clear", {R(0)}, nullptr, 0},
      {"mplay_ipaddress", {}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RValue& r = Call(c.name, c.args);
    if (c.text != nullptr) {
      // The assertion ends the test on a wrong kind, so r.str is read only from a string result.
      ASSERT_EQ(RValue_GetKind(&r), static_cast<int>(VALUE_STRING));
      EXPECT_STREQ(r.str, c.text);
    } else {
      ASSERT_EQ(RValue_GetKind(&r), static_cast<int>(VALUE_REAL));
      EXPECT_EQ(r.val, c.real);
    }
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(MPlay, SessionModeAndSharedValueBounds) {
  Call("mplay_session_mode", {R(1)});
  EXPECT_TRUE(MPlay_SessionMode());
  Call("mplay_session_mode", {R(0)});
  EXPECT_FALSE(MPlay_SessionMode());
  RValue v = R(2);
  // The upper bound is inclusive: index 1000000 is stored, 1000001 is refused.
  EXPECT_TRUE(MPlay_StoreValue(1000000, &v));
  EXPECT_FALSE(MPlay_StoreValue(1000001, &v));
  EXPECT_FALSE(MPlay_StoreValue(-1, &v));
}

}  // namespace
