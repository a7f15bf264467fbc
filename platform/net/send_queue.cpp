#include "platform/net/send_queue.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <thread>

#include "platform/net/tcp_socket.h"

namespace platform::net {
namespace {

using Clock = std::chrono::steady_clock;

// How often the send queue is looked at again: an acknowledgement wakes no one.
constexpr std::chrono::milliseconds kDeliveryPoll{2};

enum class Watch { kSettled, kStalled, kBroken };

// Calls `settled` with the bytes the peer has not acknowledged until it says the wait is
// over, for as long as the peer acknowledges some within every `idle`. `settled` itself
// waits a moment (kDeliveryPoll at most) when it is not.
template <class Settled>
Watch WatchPeer(int fd, std::chrono::milliseconds idle, Settled settled) {
  int unacknowledged = UnacknowledgedBytes(fd);
  Clock::time_point lastProgress = Clock::now();
  for (;;) {
    if (unacknowledged < 0) return Watch::kBroken;
    if (settled(unacknowledged)) return Watch::kSettled;
    if (Clock::now() - lastProgress >= idle) return Watch::kStalled;
    const int now = UnacknowledgedBytes(fd);
    if (now >= 0 && now < unacknowledged) lastProgress = Clock::now();
    unacknowledged = now;
  }
}

bool PauseUnlessDelivered(int unacknowledged) {
  if (unacknowledged == 0) return true;
  std::this_thread::sleep_for(kDeliveryPoll);
  return false;
}

}  // namespace

int UnacknowledgedBytes(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return -1;
  int bytes = 0;
  if (::ioctl(fd, SIOCOUTQ, &bytes) != 0) return -1;
  return bytes;
}

bool AllAcknowledged(int fd) {
  // A reset took the connection's state with it, and the error it left may have been read
  // already: its queue tells nothing then.
  return !ConnectionBroken(fd) && UnacknowledgedBytes(fd) == 0;
}

Delivery AwaitDelivery(int fd, std::chrono::milliseconds idle) {
  switch (WatchPeer(fd, idle, PauseUnlessDelivered)) {
    case Watch::kSettled: return Delivery::kDelivered;
    case Watch::kStalled: return Delivery::kStalled;
    case Watch::kBroken: return Delivery::kBroken;
  }
  return Delivery::kBroken;
}

bool CloseDroppingUndelivered(UniqueFd fd) {
  const bool delivered = AllAcknowledged(fd.get());
  SetResetOnClose(fd.get(), !delivered);
  return delivered;
}

PeerClose AwaitPeerClose(int fd, std::chrono::milliseconds idle) {
  bool closed = false;
  bool cutShort = false;
  const Watch watched = WatchPeer(fd, idle, [&](int unacknowledged) {
    // Once the peer closed, only the acknowledgement of this side's last bytes and end
    // is waited for; it comes within a round trip from a peer that read them.
    if (closed) return PauseUnlessDelivered(unacknowledged);
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(kDeliveryPoll.count())) <= 0) return false;
    char byte = 0;
    const ssize_t received = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    if (received < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (received != 0) {  // data, or a reset that the receive reported first
      cutShort = true;
      return true;
    }
    closed = true;
    return unacknowledged == 0;
  });
  if (watched == Watch::kSettled && !cutShort) return PeerClose::kInOrder;
  if (watched == Watch::kStalled && !closed) return PeerClose::kSilent;
  return PeerClose::kCutShort;
}

}  // namespace platform::net
