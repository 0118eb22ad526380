// The network built-ins' rules: ids outside 0..63, free slots and slots of the wrong kind touch
// nothing; argument kinds and counts; server client counts; name resolution; the slot table's
// limit of 64.
#include <gtest/gtest.h>

#include "net_test_util.h"

namespace {

using namespace nettest;

// Calls the network_* built-ins by name and checks their results, the reports they raise and the
// slot table Net_Slots, which the returned ids index. Most cases are refusals, where the call must
// give its failure result and leave the table as it was. Sockets are real and stay on the loopback
// address, except where a test sets the dummy back end; such a test then passes nullptr to return
// to the default one, because the setting outlives the call.
class NetBuiltins : public NetTest {};

TEST_F(NetBuiltins, CallsOnIdsThatNameNoSocketKeepTheirDefaults) {
  int server = static_cast<int>(Num("network_create_server", {R(0), R(FreePort()), R(2)}));
  ASSERT_GE(server, 0);
  int b = Buffer_Create(4, BUFFER_FIXED, 1);
  struct Case {
    const char* name;
    std::vector<RValue> args;
    double expected;
  };
  // -1 and 64 lie just outside the table, 1e12 does not fit a 32-bit int, 63 is in range but free,
  // and the server's own id is a used slot of the wrong kind.
  for (double id : {-1.0, 64.0, 1e12, 63.0, static_cast<double>(server)}) {
    SCOPED_TRACE(id);
    // Rebuilt for each id because the arguments contain it. The destroy row swaps the server's id
    // for 63: destroying a server is a valid call and would free the slot checked after the loop.
    const Case cases[] = {
        {"network_send_packet", {R(id), R(b), R(4)}, -1},
        {"network_send_raw", {R(id), R(b), R(4)}, -1},
        {"network_send_udp", {R(id), T("127.0.0.1"), R(9), R(b), R(4)}, -1},
        {"network_connect", {R(id), T("127.0.0.1"), R(9)}, -1},
        {"network_connect_raw", {R(id), T("127.0.0.1"), R(9)}, -1},
        {"network_destroy", {R(id == server ? 63.0 : id)}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Num(c.name, c.args), c.expected) << c.name;
  }
  EXPECT_TRUE(Net_Slots[server].inUse);
  EXPECT_TRUE(Reports().empty());
  Buffer_Delete(b);
}

TEST_F(NetBuiltins, ArgumentKindsAndCountsAreReported) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* report;
  };
  // No socket is made here, so id 0 names a free slot, yet the bad argument is still reported.
  // Client counts 0 and 1015 fall just outside 1 to 1014.
  const Case cases[] = {
      {"network_create_socket", {T("0")}, "Illegal argument type"},
      {"network_connect", {R(0), R(1), R(2)}, "Illegal argument type"},
      {"network_resolve", {R(1)}, "Illegal argument type"},
      {"network_send_packet", {R(0), R(1)}, "Illegal argument count"},
      {"network_create_server", {R(0), R(4000), R(0)}, "Illegal number of clients for server"},
      {"network_create_server", {R(0), R(4000), R(1015)}, "Illegal number of clients for server"},
      {"network_send_broadcast", {R(0), R(4000), R(99), R(1)}, "Illegal Buffer ID"},
      {"network_receive_packet", {R(0), R(99), R(1)}, "Illegal Buffer ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each row, so the single report expected below can only come from this call.
    Reports().clear();
    Call(c.name, c.args);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], c.report);
  }
  // A full-count failure keeps the default result.
  EXPECT_EQ(Num("network_create_server", {R(0), R(4000), R(0)}), -1);
}

TEST_F(NetBuiltins, ResolveGivesDottedTextOrTheEmptyString) {
  struct Case {
    const char* host;
    const char* text;
  };
  const Case cases[] = {
      {"localhost", "127.0.0.1"},
      {"127.0.0.1", "127.0.0.1"},
      {"10.1.2.3", "10.1.2.3"},
      {"", ""},
      // Other names go to the name lookup: the dummy back end (no network) knows none, so no
      // query leaves this machine.
      {"no.such.host", ""},
      {"256.1.1.1", ""},
  };
  Socket_SetBackend(Socket_DummyBackend());
  for (const Case& c : cases) {
    RValue& r = Call("network_resolve", {T(c.host)});
    ASSERT_EQ(RValue_GetKind(&r), static_cast<int>(VALUE_STRING)) << c.host;
    EXPECT_STREQ(r.str, c.text) << c.host;
  }
  Socket_SetBackend(nullptr);
}

TEST_F(NetBuiltins, SixtyFourSlotsThenNone) {
  std::vector<int> ids;
  for (int i = 0; i < NET_SLOT_COUNT; ++i) ids.push_back(static_cast<int>(Num("network_create_socket", {R(0)})));
  // Slots are handed out lowest first, so the 64 ids are 0 to 63 in order.
  for (int i = 0; i < NET_SLOT_COUNT; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i);
  EXPECT_EQ(Num("network_create_socket", {R(0)}), -1);
  EXPECT_EQ(Num("network_create_server", {R(0), R(FreePort()), R(1)}), -1);
  // Opens a single gap in the full table; the next socket must take id 5, even though it is of the
  // other type.
  Num("network_destroy", {R(5)});
  EXPECT_EQ(Num("network_create_socket", {R(1)}), 5);
}

TEST_F(NetBuiltins, ConnectToAClosedPortFailsAndAResolveFailureIsNotZero) {
  int sock = static_cast<int>(Num("network_create_socket", {R(0)}));
  // Nothing listens on the port FreePort returns, so the connection is refused.
  EXPECT_EQ(Num("network_connect", {R(sock), T("127.0.0.1"), R(FreePort())}), -1);
  Socket_SetBackend(Socket_DummyBackend());
  // Only a nonzero result is required, since 0 is what a successful connect returns.
  EXPECT_NE(Num("network_connect_raw", {R(sock), T("no.such.host"), R(80)}), 0);
  Socket_SetBackend(nullptr);
}

TEST_F(NetBuiltins, ServerFailureFreesItsSlot) {
  int port = FreePort();
  int first = static_cast<int>(Num("network_create_server", {R(0), R(port), R(1)}));
  ASSERT_GE(first, 0);
  // The port is taken: the second server fails and leaves no slot behind.
  EXPECT_EQ(Num("network_create_server", {R(0), R(port), R(1)}), -1);
  // The lowest free slot after the first server is the one the failed call would have used, so it
  // must be free again.
  EXPECT_FALSE(Net_Slots[first + 1].inUse);
  EXPECT_EQ(Num("network_create_server", {R(7), R(port), R(1)}), -1);
}

TEST_F(NetBuiltins, WithoutANetworkNothingIsMadeAndNothingWaits) {
  // Without a network nothing can be made, and nothing waits.
  Socket_SetBackend(Socket_DummyBackend());
  // A socket still gets a slot on the dummy back end, which gives the poll below something to
  // visit; a server, which needs its port, fails.
  int sock = static_cast<int>(Num("network_create_socket", {R(1)}));
  EXPECT_GE(sock, 0);
  Net_PollAll();
  EXPECT_EQ(Num("network_create_server", {R(0), R(4000), R(1)}), -1);
  Socket_SetBackend(nullptr);
}

TEST_F(NetBuiltins, BroadcastGoesToTheLayersBroadcastAddress) {
  // Broadcasts are sent to the loopback address here, never to a real network.
  xjSocket_SetBroadcastAddress(0x7F000001u);
  // TCP and UDP ports are separate, so the free port is looked for among the UDP ones.
  int port = FreePort(SOCK_DGRAM);
  int server = static_cast<int>(Num("network_create_server", {R(1), R(port), R(1)}));
  int sock = static_cast<int>(Num("network_create_socket", {R(1)}));
  int b = Buffer_Create(3, BUFFER_FIXED, 1);
  std::memcpy(Buffer_Get(b)->m_pData, "all", 3);
  // Success is 0 here, not a byte count as with network_send_packet.
  EXPECT_EQ(Num("network_send_broadcast", {R(sock), R(port), R(b), R(3)}), 0);
  ASSERT_TRUE(PumpUntil([] { return !Events().empty(); }));
  EXPECT_EQ(Events()[0].id, server);
  EXPECT_EQ(Events()[0].bytes, "all");
  xjSocket_SetBroadcastAddress(0xFFFFFFFFu);
  Buffer_Delete(b);
}

}  // namespace
