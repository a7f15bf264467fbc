#pragma once
// How the sender waits for the receiver's answer to a job header. The receiver serves one
// connection at a time: a sender whose connection waits behind another sender's job gets
// its answer only once that job is written, which may take minutes. The wait is therefore
// taken a little at a time, on the one connection, for as long as that connection lives;
// a receiver that went away ends it (a reset or a close, or the system's watch for a peer
// whose host is gone, TcpConnection::SetPeerGoneAfter).

#include <chrono>
#include <cstddef>

#include "netjob/net_job_protocol.h"
#include "platform/net/tcp_socket.h"

namespace cobalt {

enum class ReplyWait {
  kAnswered,  // the whole reply is in
  kNotYet,    // the receiver has not answered (the whole reply) within the wait
  kBroken,    // the connection ended before the reply: reset, closed, or the peer's host gone
};

// Receives what is missing of `reply`, of which `received` bytes came before, waiting at
// most `wait`; `received` counts what has come so far, across calls.
ReplyWait AwaitReply(platform::net::TcpConnection& connection, netjob::Reply& reply, std::size_t& received,
                     std::chrono::milliseconds wait);

}  // namespace cobalt
