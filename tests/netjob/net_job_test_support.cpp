#include "tests/netjob/net_job_test_support.h"

#include <sys/socket.h>

#include <fstream>
#include <iterator>

#include "platform/byte_order.h"
#include "tests/support/wait_for.h"

namespace netjob_test {

RunningReceiver::RunningReceiver(const std::filesystem::path& destination, netjob::ReceiverOptions options) {
  // Port 0 lets the system choose a free port, which port() reads back.
  options.port = 0;
  // A no-op sleep so the receiver's pauses cost the tests no time.
  if (!options.sleep) options.sleep = [](std::chrono::milliseconds) {};
  // 1 << 20 = 1,048,576 megabytes free unless a test gives its own answer, so the disk check
  // passes for every job here.
  if (!options.freeMegabytes) options.freeMegabytes = [](const std::filesystem::path&) { return std::int64_t{1} << 20; };
  receiver_ = std::make_unique<netjob::NetJobReceiver>(options);
  receiver_->SetDestination(destination);
  // The listeners are opened before the thread starts, so the port is known when the constructor
  // returns; a failure throws with the receiver's error text.
  if (platform::Status opened = receiver_->OpenJobListeners(); !opened) throw std::runtime_error(opened.error());
  thread_ = std::thread([this] { receiver_->Run(); });
}

RunningReceiver::~RunningReceiver() {
  // Stop comes first so Run can return; join then waits for the thread.
  receiver_->Stop();
  thread_.join();
}

bool RunningReceiver::WaitForText(const std::string& expected) {
  return test_support::WaitFor([&] { return receiver_->GetReceiverStatus().text == expected; });
}

netjob::NetJobHeader MakeHeader(const std::string& printerType, int width, int height) {
  netjob::NetJobHeader header;
  header.magic = {'Q', 'V', 'R', '@'};
  header.jobName = "Job";
  header.folderName = "Folder";
  header.printerType = printerType;
  header.channelCount = 8;
  header.width = width;
  header.height = height;
  header.xDpi = 600;
  header.yDpi = 360;
  return header;
}

Sender Send(std::uint16_t port, const netjob::NetJobHeader& header) {
  Sender sender;
  platform::Result<platform::net::TcpConnection> connected =
      platform::net::Connect("127.0.0.1", port, std::chrono::seconds(30));
  // On any failure the sender's reply stays empty, which no expected reply code matches.
  if (!connected) return sender;
  sender.connection = std::move(*connected);
  const auto bytes = header.Encode();
  if (!sender.connection.SendAll(bytes, std::chrono::seconds(30))) return sender;
  std::array<std::uint8_t, 4> reply{};
  if (sender.connection.RecvAll(reply, std::chrono::seconds(60))) sender.reply.assign(reply.begin(), reply.end());
  return sender;
}

bool EndJob(Sender& sender) {
  // SHUT_WR ends only the sending side, so the receiver's close can still be read.
  if (::shutdown(sender.connection.fd(), SHUT_WR) != 0) return false;
  std::array<std::uint8_t, 1> more{};
  const platform::Result<std::size_t> received = sender.connection.RecvSome(more, test_support::kGenerousDeadline);
  // Zero bytes is an orderly close; data or an error gives false.
  return received && *received == 0;
}

Bytes Line(const std::vector<Bytes>& channelRows, int channelCount) {
  // The counts block: one little-endian 16-bit count per channel, 2 bytes each, 0 for channels
  // given no row; e.g. Line({Bytes{1}}) is 16 count bytes, the first count 1, then the one data
  // byte, 17 bytes in all.
  Bytes line(static_cast<std::size_t>(2 * channelCount), 0);
  for (std::size_t i = 0; i < channelRows.size(); ++i) {
    // Row i's count goes at offset 2 * i.
    platform::storeLE<std::int16_t>(line, 2 * i, static_cast<std::int16_t>(channelRows[i].size()));
  }
  // The rows follow the block in channel order, with nothing between them.
  for (const Bytes& row : channelRows) line.insert(line.end(), row.begin(), row.end());
  return line;
}

// Sixteen 0xFF bytes, the size of an eight-channel counts block with every count -1.
Bytes AbortRecord() { return Bytes(16, 0xFF); }

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

JobnetdChild StartJobnetd(const std::string& program, const std::vector<std::string>& arguments,
                          std::optional<std::uint64_t> fileSizeLimit) {
  JobnetdChild running;
  platform::ChildOptions options;
  options.pipeOutput = true;
  std::vector<std::string> all;
  // With a limit the command is "prlimit --fsize=N -- program --foreground arguments"; without one
  // it is the program with "--foreground" and the arguments.
  if (fileSizeLimit) all = {"--fsize=" + std::to_string(*fileSizeLimit), "--", program};
  all.push_back("--foreground");
  all.insert(all.end(), arguments.begin(), arguments.end());
  platform::Result<platform::ChildProcess> child =
      platform::ChildProcess::start(fileSizeLimit ? std::string("prlimit") : program, all, options);
  if (!child) return running;
  running.child = std::move(*child);
  char byte = 0;
  // One byte at a time until a newline, end of output or the deadline, so nothing past the first
  // line is taken from the pipe.
  while (running.firstLine.find('\n') == std::string::npos) {
    platform::Result<std::size_t> got = running.child->read(&byte, 1, test_support::kGenerousDeadline);
    if (!got || *got == 0) break;
    running.firstLine.push_back(byte);
  }
  const std::size_t at = running.firstLine.find("port ");
  // The digits after "port ", e.g. "port 5000" gives 5000; stoi stops at the first non-digit.
  if (at != std::string::npos) running.port = static_cast<std::uint16_t>(std::stoi(running.firstLine.substr(at + 5)));
  return running;
}

int ExitCode(JobnetdChild& jobnetd) {
  platform::Result<std::optional<platform::ExitStatus>> ended = jobnetd.child->wait(test_support::kGenerousDeadline);
  // -1 when waiting fails, when the wait ends with no status, or when a signal ended the child.
  return ended && *ended && (*ended)->signal == 0 ? (*ended)->exitCode : -1;
}

}  // namespace netjob_test
