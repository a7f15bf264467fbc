#include "app/web/http_service.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "platform/net/tcp_socket.h"

namespace web {
namespace {

using platform::net::TcpConnection;
using platform::net::TcpListener;

// A send that makes no progress for this long means the client is gone.
constexpr std::chrono::milliseconds kSendTimeout{5000};

// The status text of a failed opening of the port, by the step that failed.
std::string OpenFailureStatus(const std::string& error) {
  if (error.rfind("bind", 0) == 0) return "Error 2: bind failed";
  if (error.rfind("listen", 0) == 0) return "Error 3: listen failed";
  return "Error 1: socket failed";
}

// The bytes of a connection, received in blocks and handed out one at a time, so that
// what follows a request's head stays for its body and the next request. Every receive
// waits at most the idle time-out, and no longer than the request's deadline once its
// first byte came.
class ConnectionInput {
 public:
  using Clock = std::chrono::steady_clock;

  ConnectionInput(TcpConnection& connection, std::chrono::milliseconds idle, std::chrono::milliseconds request)
      : connection_(connection), idle_(idle), request_(request) {}

  // The next request starts: its deadline is set by its first byte.
  void StartRequest() { deadline_.reset(); }

  // The next byte; nothing when the client closed, a receive failed or timed out, or the
  // request's time ran out.
  std::optional<char> Next() {
    if (next_ == end_) {
      std::chrono::milliseconds wait = idle_;
      if (deadline_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) return std::nullopt;
        wait = std::min(wait, left);
      }
      platform::Result<std::size_t> got = connection_.RecvSome(buffer_, wait);
      if (!got || *got == 0) return std::nullopt;
      next_ = 0;
      end_ = *got;
    }
    if (!deadline_) deadline_ = Clock::now() + request_;
    return static_cast<char>(buffer_[next_++]);
  }

  bool Read(std::size_t length, std::string& bytes) {
    bytes.clear();
    while (bytes.size() < length) {
      const std::optional<char> byte = Next();
      if (!byte) return false;
      bytes += *byte;
    }
    return true;
  }

 private:
  TcpConnection& connection_;
  const std::chrono::milliseconds idle_, request_;
  std::optional<Clock::time_point> deadline_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t next_ = 0, end_ = 0;
};

}  // namespace

HttpService::HttpService(HttpServiceOptions options, JobListSiteOptions site)
    : options_(options), site_(std::move(site)) {}

HttpService::~HttpService() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  Stop();
  if (listenerThread_.joinable()) listenerThread_.join();
  std::unique_lock lock(mutex_);
  // Open connections would otherwise wait out the receive time-out.
  for (const int socket : connections_) ::shutdown(socket, SHUT_RDWR);
  changed_.wait(lock, [this] { return connectionThreads_ == 0; });
}

void HttpService::Start() {
  {
    std::lock_guard lock(mutex_);
    if (listener_ || opening_) return;
  }
  // A listener that was stopped or failed ends at once; its thread is collected first.
  if (listenerThread_.joinable()) listenerThread_.join();
  std::lock_guard lock(mutex_);
  opening_ = true;
  listenerThread_ = std::thread([this] { RunListener(); });
}

void HttpService::Stop() {
  std::lock_guard lock(mutex_);
  if (!listener_) return;
  listener_->Stop();
  listener_.reset();
  changed_.notify_all();
}

bool HttpService::Status(std::string& text) const {
  std::lock_guard lock(mutex_);
  text = status_;
  return listener_ != nullptr;
}

std::uint16_t HttpService::listeningPort() const {
  std::lock_guard lock(mutex_);
  return listener_ ? listener_->port() : 0;
}

std::size_t HttpService::openConnections() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

void HttpService::RunListener() {
  {
    std::lock_guard lock(mutex_);
    status_ = "NETW_OpenPort " + std::to_string(options_.port) + " ...";
  }
  platform::Result<std::unique_ptr<TcpListener>> opened = TcpListener::Listen(options_.port, {}, options_.listenBacklog);
  std::shared_ptr<TcpListener> listener;
  {
    std::lock_guard lock(mutex_);
    opening_ = false;
    if (!opened) {
      status_ = OpenFailureStatus(opened.error());
      return;
    }
    if (closing_) return;
    listener = std::move(*opened);
    listener_ = listener;
    status_.clear();
  }
  while (WaitForRoom(listener.get())) {
    platform::Result<std::optional<TcpConnection>> accepted = listener->Accept();
    if (!accepted || !*accepted) break;
    std::lock_guard lock(mutex_);
    connections_.insert((*accepted)->fd());
    ++connectionThreads_;
    std::thread([this, connection = std::move(**accepted)]() mutable { ServeConnection(std::move(connection)); })
        .detach();
  }
  std::lock_guard lock(mutex_);
  if (listener_ == listener) listener_.reset();
}

bool HttpService::WaitForRoom(const TcpListener* listener) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return listener_.get() != listener || connections_.size() < options_.maxConnections; });
  return listener_.get() == listener;
}

void HttpService::ServeConnection(TcpConnection connection) {
  ConnectionInput input(connection, options_.receiveTimeout, options_.requestTimeout);
  RequestHeadReader reader;
  std::string body;
  for (;;) {
    reader.Reset();
    input.StartRequest();
    RequestHeadReader::Step step = RequestHeadReader::Step::More;
    while (step == RequestHeadReader::Step::More) {
      const std::optional<char> byte = input.Next();
      if (!byte) break;
      step = reader.Feed(*byte);
    }
    if (step != RequestHeadReader::Step::Done || !input.Read(reader.request().bodyLength, body)) break;
    const std::optional<std::string> reply = site_.Answer(reader.request(), body);
    if (reply && !connection.SendAll(std::span(reinterpret_cast<const std::uint8_t*>(reply->data()), reply->size()),
                                     kSendTimeout))
      break;
  }
  std::lock_guard lock(mutex_);
  connections_.erase(connection.fd());
  connection.close();
  --connectionThreads_;
  changed_.notify_all();
}

}  // namespace web
