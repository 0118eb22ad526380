// The network slot table: allocation order, release, polling and the event map.
#include "script/ds/ds_map_class.h"
#include "script/ds/socket_slots.h"
#include "ds_test_util.h"

using namespace dstest;

namespace {

// Runs the network slot table against fake sockets and servers whose callbacks write to one shared
// log, so a test can check both the table's state and which operations ran in what order. The
// fixture clears the slots, installs the callbacks and only then empties the log, so each test
// starts with no earlier calls in it. The last tests follow the map kept for network events
// through reuse, destruction and the reuse of its index by a script.
struct Log {
  std::vector<std::string> calls;
};
Log g_Log;

// Fake objects: the table only hands their addresses back to the operations.
struct FakeServer {
  int id;
};
struct FakeSocket {
  int id;
  int pending;
};

// The callbacks cast back to the fake type, so a pointer made here may only go into a slot's
// socket field; the server cast below has the same rule.
xjSocket* AsSocket(FakeSocket* s) { return reinterpret_cast<xjSocket*>(s); }
xjServer* AsServer(FakeServer* s) { return reinterpret_cast<xjServer*>(s); }

void InstallFakes() {
  NetSlotOps ops{};
  ops.deleteSocket = [](xjSocket* s) {
    g_Log.calls.push_back("delete socket " + std::to_string(reinterpret_cast<FakeSocket*>(s)->id));
  };
  ops.deleteServer = [](xjServer* s) {
    g_Log.calls.push_back("delete server " + std::to_string(reinterpret_cast<FakeServer*>(s)->id));
  };
  ops.pollServer = [](xjServer* s) {
    g_Log.calls.push_back("poll server " + std::to_string(reinterpret_cast<FakeServer*>(s)->id));
  };
  // Leaves no log entry, so expected logs show deliveries but not the reads that led to them.
  ops.readPending = [](xjSocket* s) { return reinterpret_cast<FakeSocket*>(s)->pending; };
  ops.deliver = [](xjSocket* s, int n) {
    g_Log.calls.push_back("deliver " + std::to_string(reinterpret_cast<FakeSocket*>(s)->id) + " " +
                          std::to_string(n));
  };
  Net_SetSlotOps(ops);
}

class NetSlots : public DSBuiltins {
 protected:
  void SetUp() override {
    DSBuiltins::SetUp();
    Net_ClearSlots();
    InstallFakes();
    g_Log.calls.clear();
  }
  void TearDown() override {
    Net_ClearSlots();
    Net_SetSlotOps(NetSlotOps{});
    // Makes the next test start without a kept map, as the index would otherwise still name one
    // from this test.
    Net_AsyncMapIndex = -1;
    DSBuiltins::TearDown();
  }
};

TEST_F(NetSlots, LowestFreeSlotAndFullTable) {
  EXPECT_EQ(Net_AllocSlot(), 0);
  EXPECT_EQ(Net_AllocSlot(), 1);
  EXPECT_EQ(Net_AllocSlot(), 2);
  FakeSocket s{7, 0};
  // Allocation only reserves the slot; the caller fills it in. Release then finds the slot by the
  // socket's address and frees it, which is why the next allocation gives 1 and not 3.
  Net_Slots[1].socket = AsSocket(&s);
  EXPECT_EQ(Net_ReleaseSocket(AsSocket(&s)), 1);
  EXPECT_EQ(Net_Slots[1].socket, nullptr);
  EXPECT_EQ(Net_AllocSlot(), 1);
  FakeSocket stranger{8, 0};
  // An unknown socket is not deleted either: the log check further down finds only socket 7.
  EXPECT_EQ(Net_ReleaseSocket(AsSocket(&stranger)), -1);
  while (Net_AllocSlot() >= 0) {
  }
  for (const NetSlot& slot : Net_Slots) EXPECT_EQ(slot.inUse, 1);
  EXPECT_EQ(Net_AllocSlot(), -1);
  EXPECT_EQ(g_Log.calls, std::vector<std::string>{"delete socket 7"});
  EXPECT_EQ(Net_GetSlot(64), nullptr);
  EXPECT_EQ(Net_GetSlot(-1), nullptr);
  EXPECT_EQ(Net_GetSlot(63), &Net_Slots[63]);
}

TEST_F(NetSlots, PollAllUsesServersAndDeliversWaitingBytes) {
  FakeServer server{1};
  FakeSocket ignored{2, 50}, quiet{3, 0}, busy{4, 12};
  int a = Net_AllocSlot(), b = Net_AllocSlot(), c = Net_AllocSlot();
  Net_Slots[a].server = AsServer(&server);
  // Its 50 waiting bytes would show up as "deliver 2 50" if the slot's socket were read.
  Net_Slots[a].socket = AsSocket(&ignored);  // a server slot's socket is never read here
  Net_Slots[b].socket = AsSocket(&quiet);
  Net_Slots[c].socket = AsSocket(&busy);
  Net_PollAll();
  EXPECT_EQ(g_Log.calls, (std::vector<std::string>{"poll server 1", "deliver 4 12"}));
  g_Log.calls.clear();
  // The busy socket still reports 12 bytes, so the missing delivery shows that this call handles
  // servers only.
  Net_PollServers();
  EXPECT_EQ(g_Log.calls, std::vector<std::string>{"poll server 1"});
}

TEST_F(NetSlots, AsyncMapIsMadeOnceAndReused) {
  Net_ResetAsyncMap();
  int index = Net_AsyncMapIndex;
  ASSERT_GE(index, 0);
  EXPECT_EQ(DS_Map_Get(index)->BucketCount(), 8);
  DS_Map_AddReal(index, "id", 1);
  Net_ResetAsyncMap();
  EXPECT_EQ(Net_AsyncMapIndex, index);
  EXPECT_EQ(DS_Map_Get(index)->Size(), 0);
  Call("ds_map_destroy", {R(index)});
  // Drops whatever was reported so far, so the check below sees only the reports of the next
  // reset.
  Reports().clear();
  Net_ResetAsyncMap();  // the kept map is gone: a new one, without a report
  EXPECT_TRUE(Reports().empty());
  ASSERT_NE(DS_Map_Get(Net_AsyncMapIndex), nullptr);
  EXPECT_EQ(DS_Map_Get(Net_AsyncMapIndex)->BucketCount(), 8);
}

// A script that destroys the networking map and makes its own at that index keeps its map: the
// next event takes a new one instead of emptying the script's.
TEST_F(NetSlots, AsyncMapNeverEmptiesAScriptsMap) {
  Net_ResetAsyncMap();
  int index = Net_AsyncMapIndex;
  Call("ds_map_destroy", {R(index)});
  int mine = DS_Map_CreateEmpty();
  // The case depends on the freed index being handed out again; with another index the reset would
  // have no script map to confuse with its own.
  ASSERT_EQ(mine, index);
  DS_Map_AddReal(mine, "keep", 1);
  Net_ResetAsyncMap();
  EXPECT_NE(Net_AsyncMapIndex, mine);
  EXPECT_EQ(DS_Map_Get(mine)->Size(), 1);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
