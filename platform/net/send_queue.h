#pragma once
// A send on a stream socket returns once its bytes are in this side's send queue: the
// last bytes of a job may still be there when the peer stops taking them (a printer
// that went off, jammed or was unplugged), and a close would then drop them unnoticed.
// The peer has them only once it acknowledged them.
//
// Every wait here is bounded by the peer's progress, not by a total time: a slow peer
// that keeps acknowledging bytes is waited for, one that acknowledges none for the idle
// time is not.

#include <chrono>

#include "platform/unique_fd.h"

namespace platform::net {

// Bytes written to `fd` that the peer has not acknowledged (on a local stream socket:
// not read); -1 when the connection was reset or failed, or cannot be asked.
int UnacknowledgedBytes(int fd);
// Whether the peer has acknowledged every byte written to `fd`, as the connection says
// now; never once it was reset or failed, even when a wait read the reset's error already.
bool AllAcknowledged(int fd);

enum class Delivery {
  kDelivered,  // the peer acknowledged every byte
  kStalled,    // it acknowledged none for the idle time
  kBroken,     // the connection was reset or failed
};

// Waits until the peer has acknowledged every byte written to `fd`, for as long as it
// acknowledges some within every `idle`.
Delivery AwaitDelivery(int fd, std::chrono::milliseconds idle);

// Closes the TCP connection `fd` whose sending is over, whether the wait for the peer
// finished or was given up: in order when the peer has acknowledged every byte written to
// it (it holds them all, and reads them to the end), else with a reset, which drops what
// it has not acknowledged, so a peer that stopped reading and reads on later never gets
// the rest. A give-up judged the peer before its wait's last pause; the queue is looked
// at once more here, right before the close. True when it closed in order: the peer has
// every byte. A broken connection counts as not delivered.
bool CloseDroppingUndelivered(UniqueFd fd);

enum class PeerClose {
  kInOrder,   // it closed its side in order and acknowledged every byte, this side's end included
  kCutShort,  // it reset the connection, sent data, or closed without acknowledging every byte
  kSilent,    // it did not close, and acknowledged nothing for the idle time
};

// After this side ended its sending side of `fd`: waits for the peer to close its own,
// for as long as it acknowledges bytes within every `idle`. Once every byte is
// acknowledged the peer shows nothing more of its reading (it sends no window updates
// after this side's end), so the idle time must allow it to read what its receive buffer
// holds and to finish.
PeerClose AwaitPeerClose(int fd, std::chrono::milliseconds idle);

}  // namespace platform::net
