#include "platform/net/send_queue.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <thread>

namespace platform::net {
namespace {

using Clock = std::chrono::steady_clock;

// How often the send queue is looked at again: an acknowledgement wakes no one.
constexpr std::chrono::milliseconds kDeliveryPoll{2};

}  // namespace

int UnacknowledgedBytes(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return -1;
  int bytes = 0;
  if (::ioctl(fd, SIOCOUTQ, &bytes) != 0) return -1;
  return bytes;
}

Delivery AwaitDelivery(int fd, std::chrono::milliseconds idle) {
  int unacknowledged = UnacknowledgedBytes(fd);
  Clock::time_point lastProgress = Clock::now();
  while (unacknowledged != 0) {
    if (unacknowledged < 0) return Delivery::kBroken;
    if (Clock::now() - lastProgress >= idle) return Delivery::kStalled;
    std::this_thread::sleep_for(kDeliveryPoll);
    const int now = UnacknowledgedBytes(fd);
    if (now >= 0 && now < unacknowledged) lastProgress = Clock::now();
    unacknowledged = now;
  }
  return Delivery::kDelivered;
}

}  // namespace platform::net
