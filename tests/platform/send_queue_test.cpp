// Closing a connection whose sending is over: in order once the peer has acknowledged
// every byte, so it reads them to the end; else with a reset that drops what it has not,
// so a peer that stopped reading and reads on later never gets the rest. A connection the
// peer reset never counts as delivered, even once its error was read.

#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/send_queue.h"
#include "platform/net/tcp_socket.h"
#include "platform/unique_fd.h"
#include "tests/support/wait_for.h"

namespace {

using platform::UniqueFd;
using platform::net::TcpConnection;

// A connection on 127.0.0.1: the sending side as a bare descriptor, the peer as the
// listener accepted it.
struct Connection {
  UniqueFd sender;
  TcpConnection peer;
};

Connection Connect() {
  auto listener = platform::net::TcpListener::Listen(0, "127.0.0.1");
  EXPECT_TRUE(listener) << listener.error();
  if (!listener) return {};
  Connection connection{UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), {}};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons((*listener)->port());
  EXPECT_EQ(::connect(connection.sender.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  auto accepted = (*listener)->Accept();
  EXPECT_TRUE(accepted && *accepted);
  if (accepted && *accepted) connection.peer = std::move(**accepted);
  return connection;
}

// Sends until the peer, which reads nothing, takes no more; how many bytes went.
std::size_t SendUntilFull(int fd) {
  const std::vector<std::uint8_t> chunk(64 * 1024, 0x5a);
  std::size_t sent = 0;
  for (ssize_t done; (done = ::send(fd, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL)) > 0;)
    sent += static_cast<std::size_t>(done);
  return sent;
}

// The sender sends 1000 bytes, which the peer reads.
void SendAndRead(Connection& connection) {
  const std::vector<std::uint8_t> bytes(1000, 0x11);
  ASSERT_EQ(::send(connection.sender.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), 1000);
  std::vector<std::uint8_t> received(1000);
  ASSERT_TRUE(connection.peer.RecvAll(received, test_support::kGenerousDeadline));
}

// Reads until the connection ends; how many bytes came, and whether it ended in a reset.
struct ReadToEnd {
  std::size_t bytes = 0;
  bool reset = false;
};
ReadToEnd ReadOn(TcpConnection& peer) {
  ReadToEnd read;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = ::recv(peer.fd(), buffer.data(), buffer.size(), 0);
    if (got > 0) {
      read.bytes += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      read.reset = got < 0 && errno == ECONNRESET;
      return read;
    }
  }
}

TEST(CloseDroppingUndelivered, APeerThatTookEveryByteSeesTheEndInOrder) {
  Connection connection = Connect();
  ASSERT_NO_FATAL_FAILURE(SendAndRead(connection));
  ASSERT_TRUE(test_support::WaitFor([&] { return platform::net::UnacknowledgedBytes(connection.sender.get()) == 0; }));

  EXPECT_TRUE(platform::net::CloseDroppingUndelivered(std::move(connection.sender)));
  const ReadToEnd rest = ReadOn(connection.peer);
  EXPECT_EQ(rest.bytes, 0u);
  EXPECT_FALSE(rest.reset);
}

TEST(CloseDroppingUndelivered, APeerThatStoppedReadingIsResetAndNeverGetsTheRest) {
  Connection connection = Connect();
  const std::size_t sent = SendUntilFull(connection.sender.get());
  ASSERT_GT(platform::net::UnacknowledgedBytes(connection.sender.get()), 0);

  EXPECT_FALSE(platform::net::CloseDroppingUndelivered(std::move(connection.sender)));
  // The peer reads on: what it had acknowledged, then the reset.
  const ReadToEnd rest = ReadOn(connection.peer);
  EXPECT_LT(rest.bytes, sent);
  EXPECT_TRUE(rest.reset);
}

// The peer acknowledged every byte and then reset: whatever it did with them, it gave the
// connection up, as a wait for it would have reported.
TEST(CloseDroppingUndelivered, AConnectionThePeerResetIsNotDelivered) {
  Connection connection = Connect();
  ASSERT_NO_FATAL_FAILURE(SendAndRead(connection));
  connection.peer.SetResetOnClose(true);
  connection.peer.close();
  ASSERT_TRUE(test_support::WaitFor([&] { return platform::net::ConnectionBroken(connection.sender.get()); }));
  // A wait for the peer read the reset's error already.
  EXPECT_EQ(platform::net::UnacknowledgedBytes(connection.sender.get()), -1);

  EXPECT_FALSE(platform::net::CloseDroppingUndelivered(std::move(connection.sender)));
}

}  // namespace
