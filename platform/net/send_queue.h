#pragma once
// A send on a stream socket returns once its bytes are in this side's send queue: the
// last bytes of a job may still be there when the peer stops taking them (a printer
// that went off, jammed or was unplugged), and a close would then drop them unnoticed.
// The peer has them only once it acknowledged them.

#include <chrono>

namespace platform::net {

// Bytes written to `fd` that the peer has not acknowledged (on a local stream socket:
// not read); -1 when the connection was reset or failed, or cannot be asked.
int UnacknowledgedBytes(int fd);

enum class Delivery {
  kDelivered,  // the peer acknowledged every byte
  kStalled,    // it acknowledged none for the idle time
  kBroken,     // the connection was reset or failed
};

// Waits until the peer has acknowledged every byte written to `fd`, for as long as it
// acknowledges some within every `idle`.
Delivery AwaitDelivery(int fd, std::chrono::milliseconds idle);

}  // namespace platform::net
