// The mplay_* built-ins over their local state (see mplay_builtins.h).
#include "net/mplay_builtins.h"

#include <string>
#include <vector>

#include "script/builtin_args.h"

using namespace builtin_args;

namespace {

// The bound is inclusive: SharedSlot accepts 1000000 itself, so the shared array can grow to
// 1,000,001 values and no further, whatever index a script passes.
constexpr int64_t kMaxSharedIndex = 1000000;

// A queued message's value may be a string, so it has to go through RValue_Free before the message
// is dropped, as MPlay_Clear does.
struct Message {
  int32_t id = 0;
  int32_t player = 0;
  RValue value{};  // real 0 or a string
};

// playerIds and playerNames run in parallel: position i in both means the same player. Their
// lengths are not assumed equal, so a lookup checks the vector it is about to read.
struct State {
  Message current;
  int32_t connectStatus = 0;
  int32_t sessionStatus = 0;
  bool sessionMode = false;
  std::vector<int32_t> playerIds;
  std::vector<std::string> playerNames;
  std::vector<Message> queue;  // at most kQueueSize
  std::vector<RValue> shared;
};
State g_State;

// The shared value of an index, growing the array (new values are the real 0); null when the
// index is out of range.
RValue* SharedSlot(int64_t index) {
  // Tested while still signed and 64 bits wide: a negative index cast to size_t would become a
  // huge one and make the resize below ask for that many values.
  if (index < 0 || index > kMaxSharedIndex) return nullptr;
  // Growth fills every gap: index 5 on an empty array gives size 6, slots 0 to 5 all real 0. An
  // index already inside changes nothing.
  if (static_cast<size_t>(index) >= g_State.shared.size()) {
    RValue zero{};
    zero.kind = VALUE_REAL;
    g_State.shared.resize(static_cast<size_t>(index) + 1, zero);
  }
  // The pointer holds only until the array next grows or is cleared, since a resize may move the
  // values; look the slot up again rather than keep it.
  return &g_State.shared[static_cast<size_t>(index)];
}

// The transport: this build has none, so every send is refused and nothing arrives.
bool TransportSend() { return false; }

void Zero(RValue& Result) { SetReal(Result, 0); }
void Empty(RValue& Result) { SetString(Result, ""); }

BUILTIN(mplay_init_ipx) { Zero(Result); }
BUILTIN(mplay_init_tcpip) { Zero(Result); }
BUILTIN(mplay_init_modem) { Zero(Result); }
BUILTIN(mplay_init_serial) { Zero(Result); }
BUILTIN(mplay_connect_status) { SetReal(Result, g_State.connectStatus); }
BUILTIN(mplay_end) { Zero(Result); }
BUILTIN(mplay_session_mode) {
  // 1 or more turns the mode on, while 0 and negative numbers turn it off; the result is 0 either
  // way.
  g_State.sessionMode = Nearest(argc, arg, 0) >= 1;
  Zero(Result);
}
BUILTIN(mplay_session_create) { Zero(Result); }
BUILTIN(mplay_session_find) { Zero(Result); }
BUILTIN(mplay_session_name) { Empty(Result); }
BUILTIN(mplay_session_join) { Zero(Result); }
BUILTIN(mplay_session_status) { SetReal(Result, g_State.sessionStatus); }
BUILTIN(mplay_session_end) { Zero(Result); }
BUILTIN(mplay_player_find) { SetReal(Result, static_cast<double>(g_State.playerIds.size())); }
BUILTIN(mplay_player_name) {
  int32_t i = Nearest(argc, arg, 0);
  if (i >= 0 && static_cast<size_t>(i) < g_State.playerNames.size()) SetString(Result, g_State.playerNames[static_cast<size_t>(i)].c_str());
  else Empty(Result);
}
BUILTIN(mplay_player_id) {
  int32_t i = Nearest(argc, arg, 0);
  // An index outside the list answers 0, which a caller cannot tell from a player whose id is 0.
  SetReal(Result, i >= 0 && static_cast<size_t>(i) < g_State.playerIds.size() ? g_State.playerIds[static_cast<size_t>(i)] : 0);
}
// The slot is looked up before the send is tried, so an index in range grows the array even though
// the send is refused: index 9 on an empty array leaves ten real 0s.
BUILTIN(mplay_data_write) {
  // Kept for a transport: the value is stored only when the transport takes it, so nothing is.
  if (SharedSlot(Nearest(argc, arg, 0)) != nullptr && TransportSend() && argc > 1)
    RValue_Copy(SharedSlot(Nearest(argc, arg, 0)), &arg[1]);
  Zero(Result);
}
BUILTIN(mplay_data_read) {
  (void)argc;
  (void)arg;
  // Without a transport nothing was shared: the real 0.
  Zero(Result);
}
BUILTIN(mplay_data_mode) { Zero(Result); }
BUILTIN(mplay_message_send) { Zero(Result); }
BUILTIN(mplay_message_send_guaranteed) { Zero(Result); }
BUILTIN(mplay_message_receive) { Zero(Result); }
BUILTIN(mplay_message_id) { SetReal(Result, g_State.current.id); }
// The value may be a string, so it goes out through RValue_Copy instead of a plain struct
// assignment.
BUILTIN(mplay_message_value) { RValue_Copy(&Result, &g_State.current.value); }
BUILTIN(mplay_message_player) { SetReal(Result, g_State.current.player); }
BUILTIN(mplay_message_name) {
  for (size_t i = 0; i < g_State.playerIds.size(); ++i) {
    // The first matching id that also has a name wins; an id without a name at its position is
    // passed over and ends in "(unknown)".
    if (g_State.playerIds[i] == g_State.current.player && i < g_State.playerNames.size()) {
      SetString(Result, g_State.playerNames[i].c_str());
      return;
    }
  }
  SetString(Result, "(unknown)");
}
BUILTIN(mplay_message_count) { Zero(Result); }
BUILTIN(mplay_message_clear) { Zero(Result); }
BUILTIN(mplay_ipaddress) { Empty(Result); }

// Each row gives the script name, the function behind it and its argument count.
const BuiltinSpec kMPlayBuiltins[] = {
    {"mplay_init_ipx", F_mplay_init_ipx, 0},
    {"mplay_init_tcpip", F_mplay_init_tcpip, 1},
    {"mplay_init_modem", F_mplay_init_modem, 2},
    {"mplay_init_serial", F_mplay_init_serial, 5},
    {"mplay_connect_status", F_mplay_connect_status, 0},
    {"mplay_end", F_mplay_end, 0},
    {"mplay_session_mode", F_mplay_session_mode, 1},
    {"mplay_session_create", F_mplay_session_create, 3},
    {"mplay_session_find", F_mplay_session_find, 0},
    {"mplay_session_name", F_mplay_session_name, 1},
    {"mplay_session_join", F_mplay_session_join, 2},
    {"mplay_session_status", F_mplay_session_status, 0},
    {"mplay_session_end", F_mplay_session_end, 0},
    {"mplay_player_find", F_mplay_player_find, 0},
    {"mplay_player_name", F_mplay_player_name, 1},
    {"mplay_player_id", F_mplay_player_id, 1},
    {"mplay_data_write", F_mplay_data_write, 2},
    {"mplay_data_read", F_mplay_data_read, 1},
    {"mplay_data_mode", F_mplay_data_mode, 1},
    {"mplay_message_send", F_mplay_message_send, 3},
    {"mplay_message_send_guaranteed", F_mplay_message_send_guaranteed, 3},
    {"mplay_message_receive", F_mplay_message_receive, 1},
    {"mplay_message_id", F_mplay_message_id, 0},
    {"mplay_message_value", F_mplay_message_value, 0},
    {"mplay_message_player", F_mplay_message_player, 0},
    {"mplay_message_name", F_mplay_message_name, 0},
    {"mplay_message_count", F_mplay_message_count, 1},
    {"mplay_message_clear", F_mplay_message_clear, 1},
    {"mplay_ipaddress", F_mplay_ipaddress, 0},
};

}  // namespace

void MPlay_Register() { Function_AddAll(kMPlayBuiltins); }

// Stores without asking the transport, unlike mplay_data_write. The value must not point into the
// shared array itself, because growing it may move the values before the copy.
bool MPlay_StoreValue(int64_t index, const RValue* value) {
  RValue* slot = SharedSlot(index);
  if (slot == nullptr) return false;
  RValue_Copy(slot, value);
  return true;
}

// Values are freed before their vectors are emptied, while they can still be reached. The current
// message, the two statuses and the session mode keep their values.
void MPlay_Clear() {
  for (Message& m : g_State.queue) RValue_Free(&m.value);
  g_State.queue.clear();
  g_State.playerIds.clear();
  g_State.playerNames.clear();
  for (RValue& v : g_State.shared) RValue_Free(&v);
  g_State.shared.clear();
  // clear() keeps the capacity, which one high index may have made large; this asks for the memory
  // back.
  g_State.shared.shrink_to_fit();
}

int MPlay_QueueCount() { return static_cast<int>(g_State.queue.size()); }
bool MPlay_SessionMode() { return g_State.sessionMode; }
