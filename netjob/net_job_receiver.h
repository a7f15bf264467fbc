#pragma once
// The receiving side of the network job protocol: one thread serves the connections of a
// listening socket one after another. For each it reads and checks the job header, picks
// the output writer by the printer type, answers, reads and decodes the lines (channel
// rows always of the job's row length: short rows zero-filled, long ones cut) and hands
// them to the writer, keeping a status the window shows. Every wait is bounded: the header
// must come within the header time-out of the accept, and a job whose sender stays silent
// for the idle time-out counts as a broken connection.
//
// How a job's connection ends tells the sender whether its job was taken: the receiver
// closes in order only once the job is written whole and marked complete, right then,
// whether or not the sender has ended its side yet. Until then the connection is set to
// end with a reset, so that a receiver that dies on the way (a crash, a kill) leaves a
// reset and never a close the sender would take for its confirmation. A job it gives up
// (a broken or invalid stream, a failed write, a file-size limit included, a job it
// cannot finish, a stop) is discarded and its connection reset at once, unread data or
// not; so is a job whose sender reset the connection before the job was marked (it gave
// the job up, for instance after waiting in vain on a receiver that was stopped). A
// connection its sender reset before its turn came (a job given up while it waited behind
// another) is not served at all: no output, no answer, no pause.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "netjob/job_writer.h"
#include "netjob/net_job_protocol.h"
#include "netjob/receiver_status.h"
#include "netjob/row_compressor.h"
#include "platform/net/tcp_socket.h"
#include "platform/result.h"

namespace netjob {

struct ReceiverOptions {
  std::uint16_t port = kDefaultPort;  // 0: a free one (tests)
  // Senders that connect while a job is received wait in the listen queue for their turn.
  // A queue of only a few would drop the connects of a burst of print servers, which then
  // retry after 1, 3, 7 s and more and may give up; this one holds every sender of a site.
  int listenBacklog = 128;
  std::chrono::milliseconds headerTimeout{30000};
  std::chrono::milliseconds idleTimeout{60000};
  // The pause after an error or an aborted job, before the next connection is served.
  std::chrono::milliseconds errorPause{10000};
  std::function<void(std::chrono::milliseconds)> sleep;  // empty: the thread sleeps
  // Free space of a folder in MiB; empty: the file system's.
  std::function<std::int64_t(const std::filesystem::path&)> freeMegabytes;
  // Where the row compressor of tagged job files is looked for.
  std::filesystem::path programFolder;
};

class NetJobReceiver {
 public:
  explicit NetJobReceiver(ReceiverOptions options = {});

  // Opens the listening socket: an error ("Cannot open socket" and why) when it cannot.
  platform::Status OpenJobListeners();
  std::uint16_t port() const;

  // Serves connections until Stop(); each ends as the protocol says.
  void Run();
  // Serves the next connection (waiting for it); false once stopped.
  bool ServeNext();
  // Wakes a waiting Run or ServeNext and makes them return; a job being received is cut
  // off where it is (its output stays as written, without being finished). Any thread.
  void Stop();

  StatusSnapshot GetReceiverStatus() const { return status_.Get(); }
  void SetDestination(const std::filesystem::path& folder);
  std::filesystem::path Destination() const;

 private:
  void Show(std::int8_t code, std::string_view text, bool pause);
  // How the lines of a job ended.
  enum class LinesEnd { kAll, kAborted, kReadError, kInvalid, kWriteFailed, kCutOff };

  void ServeJob(platform::net::TcpConnection& connection);
  void SetConnection(int fd);
  // Closes the job's connection: in order, or at once with a reset.
  void EndConnection(platform::net::TcpConnection& connection, bool inOrder);
  // Answers a header with a refusal, which ends the exchange in order.
  void Refuse(platform::net::TcpConnection& connection, const Reply& reply, std::string_view text);
  std::unique_ptr<JobWriter> WriterFor(const NetJobHeader& header) const;
  LinesEnd ReceiveLines(platform::net::TcpConnection& connection, const NetJobHeader& header, JobWriter& writer);
  // Ends a job whose lines ended as `end` (not cut off): nothing once it is written and
  // marked complete, else why it is given up.
  const char* EndJob(const platform::net::TcpConnection& connection, LinesEnd end, JobWriter& writer);

  ReceiverOptions options_;
  std::unique_ptr<platform::net::TcpListener> listener_;
  std::atomic<bool> stopped_{false};
  std::mutex connectionMutex_;
  int connectionFd_ = -1;  // the connection being served, shut down by Stop
  ReceiverStatus status_;
  mutable std::mutex destinationMutex_;
  std::filesystem::path destination_;

  // The current line's received data: every channel at its largest count.
  std::vector<std::uint8_t> lineData_;
};

}  // namespace netjob
