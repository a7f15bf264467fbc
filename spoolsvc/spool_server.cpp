#include "spoolsvc/spool_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "spoolsvc/spool_connection.h"

namespace spoolsvc {

SpoolServer::SpoolServer(SpoolServerOptions options) : shared_(std::make_shared<Shared>()) {
  if (!options.isCalibration) options.isCalibration = [](const std::string&) { return false; };
  shared_->options = std::move(options);
}

SpoolServer::~SpoolServer() { Stop(); }

platform::Status SpoolServer::Open() {
  platform::Result<std::unique_ptr<platform::net::TcpListener>> listener =
      platform::net::TcpListener::Listen(shared_->options.port, shared_->options.listenAddress);
  if (!listener) return platform::Error{listener.error()};
  listener_ = std::move(*listener);
  return platform::Status::success();
}

void SpoolServer::Run() {
  if (!listener_) return;
  for (;;) {
    shared_->Log("Listening...");
    platform::Result<std::optional<platform::net::TcpConnection>> accepted = listener_->Accept();
    if (!accepted) {
      shared_->Log("accept failed");
      // Out of descriptors, say: a pause, so that the loop does not spin meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    if (!*accepted || shared_->stopping) return;
    platform::net::TcpConnection connection = std::move(**accepted);
    // Replies go out in several sends (a count, then what it counts); without this the
    // second waits for the client's delayed acknowledgement of the first.
    const int noDelay = 1;
    ::setsockopt(connection.fd(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    shared_->Log("Socket ID " + std::to_string(connection.fd()));

    std::lock_guard lock(slotsMutex_);
    // A Stop that came since the accept has already joined every thread: none is added.
    if (shared_->stopping) return;
    ReapFinished();
    if (static_cast<int>(slots_.size()) >= shared_->options.maxConnections) {
      // Closed before the byte-order answer: the client sees a failed opening.
      shared_->Log("Too many connections, closing");
      continue;
    }
    Slot& slot = slots_.emplace_back();
    slot.fd = connection.fd();
    slot.thread = std::thread([&slot, shared = shared_, connection = std::move(connection)]() mutable {
      ServeSpoolConnection(connection, *shared);
      // Unpublished before the close, so that Stop never shuts down a reused descriptor.
      slot.fd = -1;
      connection.close();
      slot.finished = true;
    });
  }
}

void SpoolServer::Stop() {
  shared_->stopping = true;
  if (listener_) listener_->Stop();
  std::lock_guard lock(slotsMutex_);
  // A shut-down socket wakes its thread from any wait on it at once.
  for (Slot& slot : slots_)
    if (const int fd = slot.fd; fd >= 0) ::shutdown(fd, SHUT_RDWR);
  for (Slot& slot : slots_)
    if (slot.thread.joinable()) slot.thread.join();
  slots_.clear();
}

int SpoolServer::activeConnections() {
  std::lock_guard lock(slotsMutex_);
  ReapFinished();
  return static_cast<int>(slots_.size());
}

void SpoolServer::ReapFinished() {
  for (auto slot = slots_.begin(); slot != slots_.end();) {
    if (!slot->finished) {
      ++slot;
      continue;
    }
    slot->thread.join();
    slot = slots_.erase(slot);
  }
}

}  // namespace spoolsvc
