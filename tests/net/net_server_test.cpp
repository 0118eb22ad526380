// Servers and sockets over the loopback address: the greeting and handshake (whole, split and
// wrong), data both ways, disconnects, more than 64 KiB pending, UDP, and a full server.
#include <gtest/gtest.h>
#include <linux/sock_diag.h>

#include <thread>

#include "net/framing.h"
#include "net_test_util.h"

namespace {

using namespace nettest;

class Loopback : public NetTest {
 protected:
  // A UDP server (`server`) or a script's UDP socket that datagrams from `peer` reach; its id, and
  // the port to send to in *port. The socket gets its port by sending to the peer first.
  int UdpReceiver(bool server, int peer, int peerPort, int* port) {
    if (server) {
      int id = Server(1, 1);
      *port = port_;
      return id;
    }
    int id = static_cast<int>(Num("network_create_socket", {R(1)}));
    int b = Buffer_Create(1, BUFFER_FIXED, 1);
    EXPECT_EQ(Num("network_send_udp", {R(id), T("127.0.0.1"), R(peerPort), R(b), R(1)}), 0);
    Buffer_Delete(b);
    sockaddr_in from{};
    socklen_t n = sizeof from;
    char buf[64];
    if (recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &n) <= 0) return -1;
    *port = ntohs(from.sin_port);
    return id;
  }
  // A script's TCP server on a free port; returns its slot.
  int Server(int type = 0, int clients = 4) {
    port_ = FreePort(type == 0 ? SOCK_STREAM : SOCK_DGRAM);
    return static_cast<int>(Num("network_create_server", {R(type), R(port_), R(clients)}));
  }
  // A raw client past the greeting (checked) and, when asked, the handshake.
  int Client(bool handshake) {
    int fd = Dial(port_);
    EXPECT_GE(fd, 0);
    std::string greeting;
    PumpUntil([&] {
      greeting += ReadAvailable(fd);
      return greeting.size() >= 18;
    });
    EXPECT_EQ(greeting, std::string("QX:Studio-Connect\0", 18));
    if (handshake) {
      SendAll(fd, Handshake());
      std::string reply;
      PumpUntil([&] {
        reply += ReadAvailable(fd);
        return reply.size() >= 12;
      });
      EXPECT_EQ(reply, Word(0xDEAFBEAD) + Word(0xF00DBEEB) + Word(12));
    }
    return fd;
  }
  static std::string ReadAvailable(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return "";
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }
  int port_ = 0;
};

TEST_F(Loopback, HandshakeWholeOrSplitRaisesTheConnectEvent) {
  int server = Server();
  ASSERT_GE(server, 0);
  std::vector<int> open;
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? "split" : "whole");
    Events().clear();
    int fd = Client(false);
    if (split) {
      SendAll(fd, Handshake().substr(0, 7));
      for (int i = 0; i < 20; ++i) Net_PollAll();
      EXPECT_TRUE(Events().empty());
      SendAll(fd, Handshake().substr(7));
    } else {
      SendAll(fd, Handshake());
    }
    ASSERT_TRUE(PumpUntil([] { return !Events().empty(); }));
    const Event& e = Events()[0];
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.id, server);
    EXPECT_GE(e.socket, 0);
    EXPECT_EQ(e.ip, "127.0.0.1");
    EXPECT_EQ(ReadN(fd, 12), Word(0xDEAFBEAD) + Word(0xF00DBEEB) + Word(12));
    open.push_back(fd);
  }
  for (int fd : open) close(fd);
}

TEST_F(Loopback, AWrongHandshakeIsClosedWithoutEvent) {
  int server = Server();
  ASSERT_GE(server, 0);
  int fd = Client(false);
  SendAll(fd, Word(0xCAFEBABE) + Word(0x12345678));
  // The server closes: a read sees the end.
  char c;
  bool closed = PumpUntil([&] {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && recv(fd, &c, 1, MSG_DONTWAIT) == 0;
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Events().empty());
  for (int i = 0; i < NET_SLOT_COUNT; ++i) {
    if (i != server) {
      EXPECT_FALSE(Net_Slots[i].inUse) << i;
    }
  }
  close(fd);
}

TEST_F(Loopback, DataBothWaysThenDisconnect) {
  int server = Server();
  int fd = Client(true);
  ASSERT_TRUE(PumpUntil([] { return Events().size() == 1; }));
  int client = Events()[0].socket;
  Events().clear();
  SendAll(fd, Frame("ping") + Frame("again"));
  ASSERT_TRUE(PumpUntil([] { return Events().size() == 2; }));
  EXPECT_EQ(Events()[0].bytes, "ping");
  EXPECT_EQ(Events()[0].id, client);
  EXPECT_EQ(Events()[1].bytes, "again");
  // The game answers on the client's id: framed, then raw.
  int b = Buffer_Create(8, BUFFER_FIXED, 1);
  std::memcpy(Buffer_Get(b)->m_pData, "pong1234", 8);
  EXPECT_EQ(Num("network_send_packet", {R(client), R(b), R(4)}), 16);
  EXPECT_EQ(ReadN(fd, 16), Frame("pong"));
  EXPECT_EQ(Num("network_send_raw", {R(client), R(b), R(100)}), 8);  // bounded by the buffer
  EXPECT_EQ(ReadN(fd, 8), "pong1234");
  Events().clear();
  close(fd);
  ASSERT_TRUE(PumpUntil([] { return !Events().empty(); }));
  EXPECT_EQ(Events()[0].type, 2);
  EXPECT_EQ(Events()[0].id, server);
  EXPECT_EQ(Events()[0].socket, client);
  EXPECT_EQ(Events()[0].ip, "");
  EXPECT_FALSE(Net_Slots[client].inUse);
  Buffer_Delete(b);
}

TEST_F(Loopback, ClientSocketConnectsWithHandshakeAndReadsMoreThan64KiB) {
  int server = Server();
  int sock = static_cast<int>(Num("network_create_socket", {R(0)}));
  ASSERT_GE(sock, 0);
  EXPECT_EQ(Num("network_connect", {R(sock), T("127.0.0.1"), R(port_)}), 0);
  ASSERT_TRUE(PumpUntil([] { return Events().size() == 1; }));
  int accepted = Events()[0].socket;
  EXPECT_EQ(Events()[0].id, server);
  Events().clear();
  // 100000 unframed bytes sent by the server side arrive at the client socket in pieces; all of
  // them are read and delivered.
  std::string payload(100000, 'z');
  int b = Buffer_Create(static_cast<int>(payload.size()), BUFFER_FIXED, 1);
  std::memcpy(Buffer_Get(b)->m_pData, payload.data(), payload.size());
  EXPECT_EQ(Num("network_send_packet", {R(accepted), R(b), R(static_cast<double>(payload.size()))}), 100012);
  size_t got = 0;
  ASSERT_TRUE(PumpUntil([&] {
    got = 0;
    for (const Event& e : Events())
      if (e.id == sock) got += e.bytes.size();
    return got >= payload.size();
  }));
  ASSERT_EQ(Events().size(), 1u);  // one frame, delivered once, whole
  EXPECT_EQ(Events()[0].bytes, payload);
  Buffer_Delete(b);
}

TEST_F(Loopback, DestroyingAServerFreesItsConnections) {
  int server = Server();
  int fd = Client(true);
  ASSERT_TRUE(PumpUntil([] { return Events().size() == 1; }));
  int client = Events()[0].socket;
  Num("network_destroy", {R(server)});
  EXPECT_FALSE(Net_Slots[server].inUse);
  EXPECT_FALSE(Net_Slots[client].inUse);
  close(fd);
}

TEST_F(Loopback, DestroyingAConnectionRemovesItFromItsServer) {
  int server = Server(0, 1);
  int fd = Client(true);
  ASSERT_TRUE(PumpUntil([] { return Events().size() == 1; }));
  Num("network_destroy", {R(Events()[0].socket)});
  EXPECT_EQ(Net_Slots[server].server->clientCount, 0);
  // The server has room again: a new client is greeted.
  int again = Client(false);
  close(again);
  close(fd);
}

TEST_F(Loopback, UdpBothWays) {
  int server = Server(1, 1);
  ASSERT_GE(server, 0);
  int sock = static_cast<int>(Num("network_create_socket", {R(1)}));
  int b = Buffer_Create(5, BUFFER_FIXED, 1);
  std::memcpy(Buffer_Get(b)->m_pData, "hello", 5);
  EXPECT_EQ(Num("network_send_udp", {R(sock), T("localhost"), R(port_), R(b), R(5)}), 0);
  ASSERT_TRUE(PumpUntil([] { return !Events().empty(); }));
  EXPECT_EQ(Events()[0].id, server);
  EXPECT_EQ(Events()[0].bytes, "hello");
  EXPECT_EQ(Events()[0].ip, "127.0.0.1");
  Buffer_Delete(b);
}

void SendDatagram(int fd, int port, const std::string& bytes) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// An empty datagram is taken out and dropped; the datagrams behind it arrive, at a UDP server
// and at a script's UDP socket alike.
TEST_F(Loopback, AnEmptyDatagramDoesNotStallWhatFollows) {
  int peerPort = 0;
  int peer = BoundLoopbackSocket(SOCK_DGRAM, &peerPort);
  for (bool server : {true, false}) {
    SCOPED_TRACE(server ? "server" : "socket");
    Events().clear();
    int port = 0;
    int id = UdpReceiver(server, peer, peerPort, &port);
    ASSERT_GE(id, 0);
    SendDatagram(peer, port, "");
    SendDatagram(peer, port, "after");
    SendDatagram(peer, port, "");
    SendDatagram(peer, port, "last");
    ASSERT_TRUE(PumpUntil([] { return Events().size() >= 2; }));
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[0].id, id);
    EXPECT_EQ(Events()[0].bytes, "after");
    EXPECT_EQ(Events()[1].bytes, "last");
    Num("network_destroy", {R(id)});
  }
  close(peer);
}

// Bytes the system holds in a socket's receive queue.
uint32_t QueuedBytes(int fd) {
  uint32_t info[SK_MEMINFO_VARS] = {};
  socklen_t n = sizeof info;
  if (getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &n) != 0) return 0;
  return info[SK_MEMINFO_RMEM_ALLOC];
}

// Whether `done` comes to hold within 3 s, without polling the network.
bool Holds(const std::function<bool()>& done) {
  int64_t end = Timing_Time() + 3000000;
  while (!done())
    if (Timing_Time() > end) return false;
  return true;
}

// Every datagram waiting is read in one poll, one event each in the order sent, at a UDP server
// and at a script's UDP socket alike: a peer that sends faster than a datagram a step loses none
// to a full system buffer.
TEST_F(Loopback, EveryDatagramWaitingIsReadInOneStep) {
  constexpr int kDatagrams = 64;
  int peerPort = 0;
  int peer = BoundLoopbackSocket(SOCK_DGRAM, &peerPort);
  for (bool server : {true, false}) {
    SCOPED_TRACE(server ? "server" : "socket");
    int port = 0;
    int id = UdpReceiver(server, peer, peerPort, &port);
    ASSERT_GE(id, 0);
    int fd = server ? Net_Slots[id].server->listener->fd : Net_Slots[id].socket->fd;
    int room = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    // Each is sent once the one before waits in the socket's queue: all wait there together.
    for (int i = 0; i < kDatagrams; ++i) {
      uint32_t before = QueuedBytes(fd);
      SendDatagram(peer, port, Frame("datagram" + std::to_string(i % 10)));
      ASSERT_TRUE(Holds([&] { return QueuedBytes(fd) > before; })) << i;
    }
    Events().clear();
    Net_PollAll();
    ASSERT_EQ(Events().size(), static_cast<size_t>(kDatagrams));
    for (int i = 0; i < kDatagrams; ++i) {
      const Event& e = Events()[static_cast<size_t>(i)];
      EXPECT_EQ(e.id, id);
      EXPECT_EQ(e.bytes, "datagram" + std::to_string(i % 10)) << i;
      EXPECT_EQ(e.ip, "127.0.0.1");
    }
    Num("network_destroy", {R(id)});
  }
  close(peer);
}

// What a server sends behind its handshake reply, in the same segment, comes to the game in the
// first step after the connection, though the server then waits for the game to speak.
TEST_F(Loopback, BytesBehindTheHandshakeReplyComeInTheFirstStep) {
  struct Case {
    const char* name;
    std::string behind;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"a packet", Frame("first"), {"first"}},
      {"two packets", Frame("one") + Frame("two"), {"one", "two"}},
      {"unframed bytes", "raw bytes", {"raw bytes"}},
      {"the start of a packet waits for its rest", Frame("whole").substr(0, 14), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int port = 0;
    int listener = BoundLoopbackSocket(SOCK_STREAM, &port);
    ASSERT_EQ(listen(listener, 1), 0);
    // The server greets, takes the handshake and sends its reply and the bytes behind it in one
    // send, then waits until the game hangs up.
    std::thread server([&] {
      int fd = accept(listener, nullptr, nullptr);
      SendAll(fd, std::string(kGreeting, kGreetingSize));
      ReadN(fd, kHandshakeSize);
      SendAll(fd, Word(0xDEAFBEAD) + Word(0xF00DBEEB) + Word(12) + c.behind);
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 10000);
      close(fd);
    });
    int sock = static_cast<int>(Num("network_create_socket", {R(0)}));
    Events().clear();
    EXPECT_EQ(Num("network_connect", {R(sock), T("127.0.0.1"), R(port)}), 0);
    Net_PollAll();
    std::vector<std::string> got;
    for (const Event& e : Events()) {
      EXPECT_EQ(e.id, sock);
      got.push_back(e.bytes);
    }
    EXPECT_EQ(got, c.events);
    Num("network_destroy", {R(sock)});
    server.join();
    close(listener);
  }
}

// A datagram of 5000 tiny frames raises at most kEventsPerPoll events a poll, at a UDP server and
// at a script's UDP socket alike: the rest of it comes in the next poll, in order, before the
// datagram behind it.
TEST_F(Loopback, ADatagramOfManyFramesIsSpreadOverPolls) {
  int peerPort = 0;
  int peer = BoundLoopbackSocket(SOCK_DGRAM, &peerPort);
  std::string many;
  for (int i = 0; i < 5000; ++i) many += Frame(std::string(1, static_cast<char>(i & 255)));
  for (bool server : {true, false}) {
    SCOPED_TRACE(server ? "server" : "socket");
    int port = 0;
    int id = UdpReceiver(server, peer, peerPort, &port);
    ASSERT_GE(id, 0);
    SendDatagram(peer, port, many);
    SendDatagram(peer, port, "after");
    Events().clear();
    ASSERT_TRUE(PumpUntil([] { return !Events().empty(); }));
    EXPECT_EQ(Events().size(), static_cast<size_t>(kEventsPerPoll));
    ASSERT_TRUE(PumpUntil([] { return Events().size() >= 5001; }));
    ASSERT_EQ(Events().size(), 5001u);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(Events()[static_cast<size_t>(i)].bytes, std::string(1, static_cast<char>(i & 255)));
    EXPECT_EQ(Events()[5000].bytes, "after");
    EXPECT_EQ(Events()[5000].ip, "127.0.0.1");
    Num("network_destroy", {R(id)});
  }
  close(peer);
}

int CountLines(const std::string& part) {
  int n = 0;
  for (const std::string& line : testvalues::CapturedConsoleLines())
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

// A server whose clients fill the 64-slot table refuses the next ones with "QX:BYE"; the log
// says so once. A maximum past what the table holds is reported when the server is made.
TEST_F(Loopback, AFullSocketTableRefusesClientsAndSaysSoOnce) {
  int server = Server(0, 1000);
  ASSERT_GE(server, 0);
  EXPECT_EQ(CountLines("the socket table holds 64 sockets"), 1);
  std::vector<int> fds;
  for (int i = 0; i < NET_SLOT_COUNT - 1; ++i) fds.push_back(Client(true));
  for (int i = 0; i < NET_SLOT_COUNT; ++i) EXPECT_TRUE(Net_Slots[i].inUse) << i;
  EXPECT_EQ(CountLines("socket slots are in use"), 0);
  for (int late = 0; late < 3; ++late) {
    int fd = Dial(port_);
    ASSERT_GE(fd, 0);
    std::string bye;
    ASSERT_TRUE(PumpUntil([&] {
      bye += ReadAvailable(fd);
      return bye.size() >= 6;
    }));
    EXPECT_EQ(bye, "QX:BYE");
    close(fd);
  }
  EXPECT_EQ(CountLines("all 64 socket slots are in use: server"), 1);
  EXPECT_EQ(Net_Slots[server].server->clientCount, NET_SLOT_COUNT - 1);
  for (int fd : fds) close(fd);
}

// 1014 clients fill a server; the next one is refused with "QX:BYE" and the count stays. Each
// sends its handshake at once, so that none is let go as slow while the others still connect.
TEST_F(Loopback, TheClientPastTheMaximumIsRefused) {
  xjSocket_Init();
  port_ = FreePort();
  xjServer* server = xjServer_New();
  // A debugger-style server needs no slots, so 1014 clients fit beside the 64-slot table.
  ASSERT_EQ(xjServer_Start(server, SOCKET_TCP, port_, kMaxServerClients, false), 0);
  server->debuggerServer = true;
  std::vector<int> fds;
  for (int i = 0; i < kMaxServerClients; ++i) {
    int fd = Dial(port_);
    ASSERT_GE(fd, 0) << i;
    SendAll(fd, Handshake());
    fds.push_back(fd);
    if (i % 4 == 3) xjServer_Poll(server);
  }
  int64_t end = Timing_Time() + 30000000;
  while (server->clientCount < kMaxServerClients && Timing_Time() < end) xjServer_Poll(server);
  ASSERT_EQ(server->clientCount, kMaxServerClients);
  int late = Dial(port_);
  std::string bye;
  end = Timing_Time() + 10000000;
  while (bye.size() < 6 && Timing_Time() < end) {
    xjServer_Poll(server);
    pollfd p{late, POLLIN, 0};
    char buf[16];
    if (poll(&p, 1, 0) > 0) {
      ssize_t n = recv(late, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      bye.append(buf, static_cast<size_t>(n));
    }
  }
  EXPECT_EQ(bye, "QX:BYE");
  EXPECT_EQ(server->clientCount, kMaxServerClients);
  close(late);
  for (int fd : fds) close(fd);
  xjServer_Delete(server);
}

}  // namespace
