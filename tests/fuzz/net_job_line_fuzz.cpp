// Network jobs as a hostile sender may send them, served by the receiver as jobnetd serves
// them, over a connection on 127.0.0.1: the job header is checked and answered, its job and
// folder names made safe file names, the output writer chosen by the printer type and sized
// from the header, then the line records (counts and channel bytes, raw or run-length
// coded) decoded into the writer's rows and written. The input is what the sender sends:
// the 1024-byte header, then the lines.
//
// So that an input's output stays small, a width the receiver accepts is brought to at
// most kLargestWidth (wider rows only run the same code longer); widths it refuses stay.
// The header's last byte, which the protocol leaves unused, gives the free disk space the
// receiver sees: (255 - byte) x 64 MiB.
//
// The receiver answers with one of its replies or, for a header cut short, none; whatever
// the names, nothing is made outside the destination; a refused job leaves no file; and
// each channel file of a finished job holds exactly the rows its header counts.

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "netjob/net_job_protocol.h"
#include "netjob/net_job_receiver.h"
#include "netjob/tiff_channel_writer.h"
#include "platform/byte_order.h"
#include "platform/net/tcp_socket.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kLargestWidth = 1024;
constexpr std::size_t kWidthOffset = 140;
constexpr std::size_t kFreeSpaceOffset = netjob::kHeaderSize - 1;
constexpr std::int64_t kFreeSpaceStep = 64;  // MiB
constexpr std::chrono::milliseconds kTimeOut{5000};
// Where a channel file's header holds its width, height, depth and strip byte count: the
// values of its first, second, third and ninth directory entries.
constexpr std::size_t kWidthValueOffset = 12 + 12 * 1 + 8;
constexpr std::size_t kHeightValueOffset = 12 + 12 * 2 + 8;
constexpr std::size_t kBitsValueOffset = 12 + 12 * 3 + 8;
constexpr std::size_t kStripBytesValueOffset = 12 + 12 * 9 + 8;

std::int64_t freeMegabytes = 0;

const fs::path& sandbox() {
  static const fs::path folder = fuzz::privateFolder() / "receiver";
  return folder;
}
fs::path destination() { return sandbox() / "jobs"; }

netjob::NetJobReceiver& receiver() {
  static netjob::NetJobReceiver* const serving = [] {
    netjob::ReceiverOptions options;
    options.port = 0;
    options.headerTimeout = options.idleTimeout = kTimeOut;
    options.errorPause = std::chrono::milliseconds(0);
    options.sleep = [](std::chrono::milliseconds) {};
    options.freeMegabytes = [](const fs::path&) { return freeMegabytes; };
    // No row compressor there: compressed rows are stored plain.
    options.programFolder = sandbox() / "program";
    auto* made = new netjob::NetJobReceiver(options);
    fuzz::expect(made->OpenJobListeners().ok(), "the receiver cannot listen on 127.0.0.1");
    return made;
  }();
  return *serving;
}

// The bytes as the sender sends them, the width bent.
std::vector<std::uint8_t> jobBytes(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (bytes.size() < netjob::kHeaderSize) return bytes;
  const std::int32_t width = platform::loadLE<std::int32_t>(bytes, kWidthOffset);
  if (width > kLargestWidth && width <= netjob::kMaxWidth)
    platform::storeLE<std::int32_t>(bytes, kWidthOffset, 1 + (width - 1) % kLargestWidth);
  return bytes;
}

// Sends the job as a sender does: the header, then the lines only once the receiver has
// accepted it (closing with lines unread, a receiver that refused would reset the
// connection and could take its reply with it). The receiver's reply, empty when none came.
std::string sendJob(std::uint16_t port, std::span<const std::uint8_t> bytes) {
  platform::Result<platform::net::TcpConnection> connection = platform::net::Connect("127.0.0.1", port, kTimeOut);
  fuzz::expect(connection.ok(), "no connection to the receiver");
  const std::span<const std::uint8_t> header = bytes.first(std::min(bytes.size(), netjob::kHeaderSize));
  std::string reply;
  std::thread sender([&] {
    (void)connection->SendAll(header, kTimeOut);
    if (header.size() < netjob::kHeaderSize) ::shutdown(connection->fd(), SHUT_WR);
    netjob::Reply answer{};
    if (!connection->RecvAll(answer, kTimeOut)) return;
    reply.assign(answer.begin(), answer.end());
    if (answer != netjob::kReplyAccepted) return;
    (void)connection->SendAll(bytes.subspan(header.size()), kTimeOut);
    ::shutdown(connection->fd(), SHUT_WR);
    // Until the receiver ends the job and closes.
    std::array<std::uint8_t, 16> rest{};
    for (;;) {
      const platform::Result<std::size_t> got = connection->RecvSome(rest, kTimeOut);
      if (!got || *got == 0) break;
    }
  });
  fuzz::expect(receiver().ServeNext(), "the receiver stopped serving");
  sender.join();
  return reply;
}

// A finished channel file: the rows its header counts, of the width and depth it gives,
// and not a byte more.
void checkChannelFile(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = fuzz::readFile(file);
  fuzz::expect(bytes.size() >= netjob::kTiffHeaderSize, "a channel file without its header");
  const std::uint64_t width = platform::loadLE<std::uint32_t>(bytes, kWidthValueOffset);
  const std::uint64_t bits = platform::loadLE<std::uint16_t>(bytes, kBitsValueOffset);
  const std::uint64_t rows = platform::loadLE<std::uint32_t>(bytes, kHeightValueOffset);
  const std::uint64_t stripBytes = platform::loadLE<std::uint32_t>(bytes, kStripBytesValueOffset);
  fuzz::expect(stripBytes == rows * ((width * bits + 7) / 8), "a channel file's strip is not its rows");
  fuzz::expect(bytes.size() == netjob::kTiffHeaderSize + stripBytes, "a channel file of another size than it says");
}

// What the job left: only the destination beside it, at most a folder, a job folder and
// its files below it, no link; the files of a finished channel-file job whole.
void checkOutput(bool accepted) {
  for (const fs::directory_entry& entry : fs::directory_iterator(sandbox()))
    fuzz::expect(entry.path() == destination(), "the receiver made something outside its destination");
  for (auto it = fs::recursive_directory_iterator(destination()); it != fs::recursive_directory_iterator(); ++it) {
    fuzz::expect(!it->is_symlink(), "the receiver made a link");
    fuzz::expect(it.depth() <= 2, "the receiver made a folder deeper than a job's");
    fuzz::expect(accepted || it->is_directory(), "a refused job left a file");
    if (it->path().filename() == "completed")
      for (const fs::directory_entry& file : fs::directory_iterator(it->path().parent_path()))
        if (file.path().extension() == ".tif") checkChannelFile(file.path());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fs::remove_all(destination());
  fs::create_directories(destination());
  receiver().SetDestination(destination());
  freeMegabytes = size >= netjob::kHeaderSize ? (255 - data[kFreeSpaceOffset]) * kFreeSpaceStep : 0;

  const std::vector<std::uint8_t> bytes = jobBytes(data, size);
  const std::string reply = sendJob(receiver().port(), bytes);
  const bool accepted = reply == "QVR@";
  fuzz::expect(accepted || reply == "E001" || reply == "E002" || reply == "E003" ||
                   (reply.empty() && bytes.size() < netjob::kHeaderSize),
               "the receiver answered a header with something other than its replies");
  checkOutput(accepted);
  return 0;
}
