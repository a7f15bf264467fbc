#pragma once
// The web job-list service: a small HTTP/1.1 server that lets any browser on the network
// look at the printed-job history. A listener thread accepts connections on the port
// (51482 unless the settings say otherwise); a small fixed set of workers waits on every
// open connection at once and answers each request as its bytes come, one after the other
// on a connection, until the client closes it, a request asks to close it (closed right
// after its answer) or it stays silent for the receive time-out.
// A connection costs no thread of its own, and a browser that waits, trickles or reads
// slowly holds no worker. At most `maxConnections` are open at once; further clients wait
// in the listen queue, which holds `listenBacklog` of them. A request must arrive whole
// within `requestTimeout` of its first byte, so a client that trickles its bytes cannot
// keep a place for ever.
//
// The status text tells the service dialog how the listener fares: "NETW_OpenPort <port>
// ..." while the port opens, empty once it listens, else "Error 1: socket failed",
// "Error 2: bind failed" or "Error 3: listen failed".

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/web/http_connection.h"
#include "app/web/job_list_site.h"
#include "platform/unique_fd.h"

namespace platform::net {
class TcpConnection;
class TcpListener;
}  // namespace platform::net

namespace web {

inline constexpr std::uint16_t kDefaultHttpPort = 51482;

struct HttpServiceOptions {
  std::uint16_t port = kDefaultHttpPort;  // 0 takes a free port (tests)
  std::chrono::milliseconds receiveTimeout{5000};  // silence before a request ends the connection
  std::chrono::milliseconds requestTimeout{30000};
  // A few hundred browsers of a print shop at once, each thread idle between requests;
  // a queue as long again, so that a burst of connects is never dropped and retried.
  std::size_t maxConnections = 256;
  int listenBacklog = 256;
  // Threads that answer requests; 0: one a processor, at least 4 and at most 16. A page
  // takes well under a millisecond, so a few keep up with hundreds of browsers; more than
  // one per processor so that a page waiting on the disk holds up no other.
  unsigned workers = 0;
};

class HttpService {
 public:
  HttpService(HttpServiceOptions options, JobListSiteOptions site);
  // Stops listening, ends the open connections and waits for every thread.
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Starts the listener on a thread of the service; nothing while it listens or opens
  // the port. Start and Stop belong to one thread (the user interface's).
  void Start();
  // Closes the listening socket; connections already open go on until they end.
  void Stop();
  // The status text; true while the service listens.
  bool Status(std::string& text) const;
  // The port listened on (the one chosen for port 0); 0 while not listening.
  std::uint16_t listeningPort() const;
  std::size_t openConnections() const;

  JobListSite& site() { return site_; }

 private:
  using Clock = std::chrono::steady_clock;

  // An open connection: with a worker, or waiting in the poll set until its deadline.
  struct OpenConnection {
    std::unique_ptr<HttpConnection> connection;
    bool waiting = false;
    Clock::time_point deadline{};
  };

  void RunListener();
  // Reserves a place for a connection; false once the listener was stopped.
  bool WaitForRoom(const platform::net::TcpListener* listener);
  // Starts the workers and the thread that ends connections past their deadline, once.
  void StartWorkers();
  void Admit(platform::net::TcpConnection connection);
  void RunWorker();
  void RunReaper();
  // Leaves the connection in the poll set until `wait` or its deadline; the lock is held.
  void WaitLocked(std::uint64_t id, OpenConnection& open, HttpConnection::Wait wait);
  // Closes the connection and frees its place; the lock is held.
  void CloseLocked(std::uint64_t id);

  const HttpServiceOptions options_;
  JobListSite site_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string status_;
  std::shared_ptr<platform::net::TcpListener> listener_;  // set while listening
  bool opening_ = false;  // the listener thread is opening the port
  bool closing_ = false;  // the service is being destroyed: no listener may start
  std::thread listenerThread_;

  // Connections by an id of their own, never reused, which the poll set carries.
  std::unordered_map<std::uint64_t, OpenConnection> connections_;
  std::uint64_t nextId_ = 1;
  bool workersEnd_ = false;
  std::condition_variable reaperWake_;
  Clock::time_point reaperWakes_ = Clock::time_point::max();  // when the reaper looks next
  platform::UniqueFd pollSet_;  // epoll
  platform::UniqueFd endWorkers_;  // an eventfd in the poll set, readable once the workers are to end
  std::vector<std::thread> workers_;
  std::thread reaper_;
};

}  // namespace web
