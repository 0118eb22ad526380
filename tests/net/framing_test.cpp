// The split of received bytes into pieces, and their delivery as data events: frames split over
// reads are delivered once whole, several frames of one read one by one, other bytes unframed.
#include <gtest/gtest.h>

#include "net/framing.h"
#include "net_test_util.h"

namespace {

using namespace nettest;

// Builds a debugger command: three words, a fourth with the total length for commands 7, 9 and 11,
// then `rest`, padded with zeros up to `total`. Command(7, 28, three words) is 16 + 12 = 28 bytes
// and needs no padding; Command(1) is 12 bytes padded to 44.
std::string Command(uint32_t command, uint32_t total = 44, std::string rest = "") {
  std::string s = Word(0xBE11C0DE) + Word(44) + Word(command);
  if (command == 7 || command == 9 || command == 11) s += Word(total);
  s += rest;
  if (s.size() < total) s.append(total - s.size(), '\0');
  return s;
}

// One call of Frame_Next and what it should give. `offset` and `length` mark the piece inside the
// bytes, `used` is how far the input advances; for a payload the 12 header bytes are in `used` but
// not in `length`.
struct StepCase {
  const char* name;
  std::string bytes;
  bool stream, debugger;
  bool decided;  // false: the stream waits for more bytes
  PieceKind kind;
  size_t offset, length, used;
};

TEST(Framing, NextPieceTable) {
  // 15 + 14 = 29 bytes, of which the first call may take only 15, leaving the second frame for the
  // next call.
  const std::string two = Frame("abc") + Frame("de");
  // The same short input is judged by its socket: 14 bytes of an 18-byte frame wait on a stream,
  // where more can come, but are a raw piece as a datagram, which cannot grow.
  const StepCase cases[] = {
      {"whole frame", Frame("abcd"), true, false, true, PieceKind::Payload, 12, 4, 16},
      {"first of two frames", two, true, false, true, PieceKind::Payload, 12, 3, 15},
      {"empty frame", Frame(""), true, false, true, PieceKind::Payload, 12, 0, 12},
      {"frame cut short, stream waits", Frame("abcdef").substr(0, 14), true, false, false, PieceKind::Raw, 0, 0, 0},
      {"header cut short, stream waits", Frame("abcdef").substr(0, 9), true, false, false, PieceKind::Raw, 0, 0, 0},
      {"frame cut short, datagram is raw", Frame("abcdef").substr(0, 14), false, false, true, PieceKind::Raw, 0, 14, 14},
      {"huge length is not waited for", Word(0xDEADC0DE) + Word(12) + Word(0xFFFFFFF0) + "xy", true, false, true,
       PieceKind::Raw, 0, 14, 14},
      {"wrong header length is raw", Word(0xDEADC0DE) + Word(13) + Word(1) + "x", true, false, true, PieceKind::Raw, 0, 13, 13},
      {"plain bytes", std::string("hello"), true, false, true, PieceKind::Raw, 0, 5, 5},
      {"three bytes", std::string("abc", 3), true, false, true, PieceKind::Raw, 0, 3, 3},
      {"a header's first three bytes wait", std::string("\xDE\xC0\xAD", 3), true, false, false, PieceKind::Raw, 0, 0, 0},
      {"a header's first byte of a datagram is raw", std::string("\xDE", 1), false, false, true, PieceKind::Raw, 0, 1, 1},
      {"debugger command", Command(1), true, true, true, PieceKind::Command, 0, 44, 44},
      {"command on a plain socket is data", Command(1), true, false, true, PieceKind::Raw, 0, 44, 44},
      {"command 7 with its own length", Command(7, 28, Word(2) + Word(5) + Word(6)), true, true, true,
       PieceKind::Command, 0, 28, 28},
      {"command 9 length below 20 is dropped", Command(9, 44).replace(12, 4, Word(16)), true, true, true,
       PieceKind::Dropped, 0, 44, 44},
      {"command 11 cut short waits", Command(11, 60).substr(0, 30), true, true, false, PieceKind::Raw, 0, 0, 0},
      {"command 11 longer than the datagram is dropped", Command(11, 60).substr(0, 30), false, true, true,
       PieceKind::Dropped, 0, 30, 30},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    FramePiece piece;
    FrameRules rules{c.stream, c.debugger};
    bool decided = Frame_Next(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), rules, &piece);
    ASSERT_EQ(decided, c.decided);
    // While the stream waits, the piece is not checked, so the last four values of such a row mean
    // nothing.
    if (!decided) continue;
    EXPECT_EQ(piece.kind, c.kind);
    EXPECT_EQ(piece.offset, c.offset);
    EXPECT_EQ(piece.length, c.length);
    EXPECT_EQ(piece.used, c.used);
    // Holds for every decided row: neither the piece nor the advance may reach past the bytes
    // given.
    EXPECT_LE(piece.offset + piece.length, c.bytes.size());
    EXPECT_LE(piece.used, c.bytes.size());
  }
}

// Feeds bytes straight to a socket in a slot, with no connection behind it, and reads back the
// events that were raised.
class Delivery : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    slot_ = Net_AllocSlot();
    socket_ = xjSocket_New(SOCKET_TCP);
    // Slot and socket must name each other: the events are expected to carry this id, and
    // Net_DestroySocket is given the slot.
    socket_->id = slot_;
    Net_Slots[slot_].socket = socket_;
  }
  // One call stands for one read, so how a test cuts its strings decides where the reads split.
  void Feed(const std::string& bytes) {
    xjSocket_Deliver(socket_, static_cast<int>(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()));
  }
  // Checks that each recorded event is a data event (type 3) of this slot whose size agrees with
  // its bytes, then returns the bytes alone, in order.
  std::vector<std::string> Pieces() {
    std::vector<std::string> out;
    for (const Event& e : Events()) {
      EXPECT_EQ(e.type, 3);
      EXPECT_EQ(e.id, slot_);
      EXPECT_EQ(e.size, static_cast<int>(e.bytes.size()));
      out.push_back(e.bytes);
    }
    return out;
  }
  int slot_ = -1;
  xjSocket* socket_ = nullptr;
};

TEST_F(Delivery, ReadsSplitTheWayTheyCome) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> pieces;
  };
  // Framed, this is 70012 bytes, fed below as 40000 and then 30012.
  const std::string big(70000, 'q');
  const Case cases[] = {
      {"two frames in one read", {Frame("abc") + Frame("defg")}, {"abc", "defg"}},
      {"a frame split over two reads is delivered once, whole", {Frame("hello").substr(0, 14), Frame("hello").substr(14)}, {"hello"}},
      {"split inside the header", {Frame("xy").substr(0, 5), Frame("xy").substr(5)}, {"xy"}},
      {"split in the header's first word", {Frame("ab") + Frame("cd").substr(0, 2), Frame("cd").substr(2)}, {"ab", "cd"}},
      {"a frame, then unframed bytes", {Frame("a") + "raw!"}, {"a", "raw!"}},
      {"unframed bytes are one piece", {"no header here"}, {"no header here"}},
      {"a frame bigger than a read buffer", {Frame(big).substr(0, 40000), Frame(big).substr(40000)}, {big}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One socket serves all the cases, so events and held bytes are emptied first; otherwise
    // leftovers of a failed case would join the next one.
    Events().clear();
    socket_->held.clear();
    for (const std::string& r : c.reads) Feed(r);
    EXPECT_EQ(Pieces(), c.pieces);
    // Once the last read is in, no part of a frame may still be waiting.
    EXPECT_TRUE(socket_->held.empty());
  }
}

TEST_F(Delivery, TheBufferLivesOnlyWhileItsEventRuns) {
  // Stays -1 if the handler never runs, which the check after Feed would catch.
  int buffer = -1;
  OnEvent() = [&](const Event& e) { buffer = static_cast<int>(MapReal(e.map, "buffer")); };
  Feed(Frame("abc"));
  ASSERT_GE(buffer, 0);
  // The index was valid inside the handler, but by the time Feed returns the buffer behind it is
  // gone.
  EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

TEST_F(Delivery, ASocketDestroyedInItsOwnEventIsFreedAfterTheWalk) {
  // Destroys the socket while xjSocket_Deliver is still working through its bytes, with a second
  // frame left to deliver.
  OnEvent() = [&](const Event&) { Net_DestroySocket(slot_); };
  Feed(Frame("one") + Frame("two"));
  // The walk stops at the destroyed socket: one event, and its slot is free.
  EXPECT_EQ(Pieces(), std::vector<std::string>{"one"});
  EXPECT_FALSE(Net_Slots[slot_].inUse);
}

TEST_F(Delivery, EventsAreRaisedWithOneReusedMap) {
  // Both frames come in one read, so the two events follow each other without nesting and can
  // share the map.
  Feed(Frame("a") + Frame("b"));
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[0].map, Events()[1].map);
  EXPECT_EQ(Events()[0].map, Net_AsyncMapIndex);
}

// An event raised inside another (a connect in an event polls the servers) gets its own map;
// the outer event's map keeps its keys.
TEST_F(Delivery, ANestedEventGetsItsOwnMap) {
  // Also the flag that tells the two events apart: below zero, no event has come yet.
  int outerMap = -1;
  std::string outerTypeAfter;
  int innerMap = -1;
  OnEvent() = [&](const Event& e) {
    // The handler is entered again by the event it raises itself. This branch returns at once,
    // since raising another here would never end.
    if (outerMap >= 0) {
      innerMap = e.map;
      return;
    }
    // Has to be set before the connect event is raised, or the nested call would take itself for
    // the outer one.
    outerMap = e.map;
    Net_EventConnect(slot_, slot_, true);
    // Read after the inner event has ended: had it written to the same map, the type would no
    // longer be 3. The cast to int makes the text "3" and not "3.000000".
    outerTypeAfter = std::to_string(static_cast<int>(MapReal(outerMap, "type")));
  };
  Feed(Frame("x"));
  EXPECT_GE(innerMap, 0);
  EXPECT_NE(innerMap, outerMap);
  EXPECT_EQ(outerTypeAfter, "3");
  EXPECT_EQ(DS_Map_Get(innerMap), nullptr);  // made for the inner event and gone after it
}

}  // namespace
