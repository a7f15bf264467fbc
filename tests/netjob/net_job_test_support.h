#pragma once
// A receiver on an ephemeral port of 127.0.0.1 in a thread of its own, whose pauses are
// not slept (they go to the options' sleep when one is given), and a sender that speaks
// the protocol to it; and jobnetd as a child process.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "netjob/net_job_protocol.h"
#include "netjob/net_job_receiver.h"
#include "platform/child_process.h"
#include "platform/net/tcp_socket.h"

namespace netjob_test {

using Bytes = std::vector<std::uint8_t>;

class RunningReceiver {
 public:
  explicit RunningReceiver(const std::filesystem::path& destination, netjob::ReceiverOptions options = {});
  ~RunningReceiver();

  netjob::NetJobReceiver& receiver() { return *receiver_; }
  std::uint16_t port() const { return receiver_->port(); }
  // Waits until the status text is `expected`; false (after a generous deadline) if never.
  bool WaitForText(const std::string& expected);

 private:
  std::unique_ptr<netjob::NetJobReceiver> receiver_;
  std::thread thread_;
};

netjob::NetJobHeader MakeHeader(const std::string& printerType, int width, int height);

// Sends a header and reads the 4-byte reply ("" when none came).
struct Sender {
  platform::net::TcpConnection connection;
  std::string reply;
};
Sender Send(std::uint16_t port, const netjob::NetJobHeader& header);
// Ends the sender's side after the job's last line, as a sender does, and waits for the
// receiver's close: true when it closed in order (it took the job), false when it reset
// the connection, answered or kept it open.
bool EndJob(Sender& sender);

// One line: the counts block and the data, each channel row given whole (empty: count 0).
Bytes Line(const std::vector<Bytes>& channelRows, int channelCount = 8);
// The abort record.
Bytes AbortRecord();

Bytes ReadFile(const std::filesystem::path& path);

// jobnetd (`program`) started with "--foreground" and `arguments`, and the port it told on
// its first line (0 when it told none). With a file-size limit (bytes) it runs under it,
// as under "ulimit -f".
struct JobnetdChild {
  std::optional<platform::ChildProcess> child;
  std::uint16_t port = 0;
  std::string firstLine;
};
JobnetdChild StartJobnetd(const std::string& program, const std::vector<std::string>& arguments,
                          std::optional<std::uint64_t> fileSizeLimit = std::nullopt);
// Its exit code once it ended; -1 when it did not end in time or was ended by a signal.
int ExitCode(JobnetdChild& jobnetd);

}  // namespace netjob_test
