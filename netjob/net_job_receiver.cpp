#include "netjob/net_job_receiver.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "foundation/log/debug_log.h"
#include "netjob/line_decoder.h"
#include "netjob/tagged_job_writer.h"
#include "netjob/tiff_channel_writer.h"
#include "platform/byte_order.h"

namespace netjob {
namespace {

constexpr std::size_t kJobNameCut = 37;
constexpr char kWaitingText[] = "Waiting for job request...";
constexpr char kReadErrorText[] = "Socket read error!";
constexpr char kInvalidRequestText[] = "Invalid job request!";
constexpr char kInvalidSizeText[] = "Invalid job size!";
constexpr char kWriteFailedText[] = "Disk write failed!";
constexpr std::size_t kLongestCount = 32767;
constexpr std::uint64_t kLargestTiff = 0xFFFFFFFFull;

bool KnownPrinterType(const std::string& type) { return type == kArtistri || type == kToshin || type == kMonnalisa; }

// Why a header is refused, or nothing: the magic, the size, the printer type in that
// order, then what the lines must be for the receiver to read them.
const char* HeaderProblem(const NetJobHeader& header) {
  if (std::memcmp(header.magic.data(), kReplyAccepted.data(), kReplyAccepted.size()) != 0) return kInvalidRequestText;
  if (header.width < 1 || header.width > kMaxWidth || header.height < 1) return kInvalidSizeText;
  if (!KnownPrinterType(header.printerType)) return kInvalidRequestText;
  if (header.channelCount < 1 || header.channelCount > kMaxChannels) return kInvalidRequestText;
  if (header.lineCoding != 0 && header.lineCoding != 1) return kInvalidRequestText;
  // A channel file's strip byte count is 32-bit.
  if (header.printerType != kMonnalisa &&
      kTiffHeaderSize + static_cast<std::uint64_t>(RowLength(header)) * static_cast<std::uint64_t>(header.height) >
          kLargestTiff)
    return kInvalidSizeText;
  return nullptr;
}

}  // namespace

NetJobReceiver::NetJobReceiver(ReceiverOptions options) : options_(std::move(options)) {
  if (!options_.sleep) options_.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  if (!options_.freeMegabytes) options_.freeMegabytes = FreeDiskMegabytes;
  lineData_.resize(kMaxChannels * kLongestCount);
}

platform::Status NetJobReceiver::OpenJobListeners() {
  platform::Result<std::unique_ptr<platform::net::TcpListener>> listener = platform::net::TcpListener::Listen(options_.port, {}, options_.listenBacklog);
  if (!listener) return platform::Error{"Cannot open socket (" + listener.error() + ")"};
  listener_ = std::move(*listener);
  return platform::Status::success();
}

std::uint16_t NetJobReceiver::port() const { return listener_ ? listener_->port() : 0; }

void NetJobReceiver::SetDestination(const std::filesystem::path& folder) {
  std::lock_guard lock(destinationMutex_);
  destination_ = folder;
}

std::filesystem::path NetJobReceiver::Destination() const {
  std::lock_guard lock(destinationMutex_);
  return destination_;
}

void NetJobReceiver::Show(std::int8_t code, std::string_view text, bool pause) {
  status_.Set(code, text);
  if (pause) options_.sleep(options_.errorPause);
}

// Only the receiving side is shut: that wakes the worker, and sends the sender nothing it
// could take for the end of a job; the worker then resets the connection.
void NetJobReceiver::Stop() {
  stopped_ = true;
  if (listener_) listener_->Stop();
  std::lock_guard lock(connectionMutex_);
  if (connectionFd_ >= 0) ::shutdown(connectionFd_, SHUT_RD);
}

void NetJobReceiver::SetConnection(int fd) {
  std::lock_guard lock(connectionMutex_);
  connectionFd_ = fd;
  if (fd >= 0 && stopped_) ::shutdown(fd, SHUT_RD);
}

// A reset goes out at once, whatever is still unread, so the sender sees the job fail even
// when it has nothing more to send.
void NetJobReceiver::EndConnection(platform::net::TcpConnection& connection, bool inOrder) {
  SetConnection(-1);
  connection.SetResetOnClose(!inOrder);
  connection.close();
}

void NetJobReceiver::Refuse(platform::net::TcpConnection& connection, const Reply& reply, std::string_view text) {
  (void)connection.SendAll(reply, options_.idleTimeout);
  EndConnection(connection, true);
  Show(kError, text, true);
}

void NetJobReceiver::Run() {
  while (ServeNext()) {
  }
}

bool NetJobReceiver::ServeNext() {
  if (stopped_ || !listener_) return false;
  Show(kWaiting, kWaitingText, false);
  platform::Result<std::optional<platform::net::TcpConnection>> accepted = listener_->Accept();
  if (!accepted) {
    LogPrintf("jobnetd: %s\r\n", accepted.error().c_str());
    Show(kError, "Accept failed!", true);
    Show(kError, kReadErrorText, true);
    return !stopped_;
  }
  if (!*accepted) return false;
  (*accepted)->SetResetOnClose(true);
  SetConnection((*accepted)->fd());
  ServeJob(**accepted);
  SetConnection(-1);
  return !stopped_;
}

std::unique_ptr<JobWriter> NetJobReceiver::WriterFor(const NetJobHeader& header) const {
  if (header.printerType == kArtistri) return std::make_unique<TiffChannelWriter>(1);
  if (header.printerType == kToshin) return std::make_unique<TiffChannelWriter>(2);
  const std::filesystem::path folder = options_.programFolder;
  return std::make_unique<TaggedJobWriter>([folder] { return LoadRowCompressor(folder); });
}

void NetJobReceiver::ServeJob(platform::net::TcpConnection& connection) {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  if (!connection.RecvAll(bytes, options_.headerTimeout)) {
    Show(kError, kReadErrorText, true);
    return;
  }
  NetJobHeader header = NetJobHeader::Decode(bytes);
  // A sender that waited for its turn and gave the job up meanwhile (its job suspended or
  // deleted) reset the connection; its header was still there to read. Nothing is made of
  // it, and no pause holds up the senders behind it.
  if (connection.Broken()) {
    LogPrintf("jobnetd: the sender of %s gave the job up before its turn\r\n", header.jobName.c_str());
    return;
  }
  if (const char* problem = HeaderProblem(header)) {
    Refuse(connection, kReplyRefused, problem);
    return;
  }
  std::unique_ptr<JobWriter> writer = WriterFor(header);
  char receiving[256];
  std::snprintf(receiving, sizeof receiving, "Receiving job: %s, width:%d, height:%d", header.jobName.c_str(),
                header.width, header.height);
  header.jobName = SanitizeFileName(platform::cutAtCharBoundary(header.jobName, kJobNameCut));
  header.folderName = SanitizeFileName(header.folderName);

  switch (writer->Open(header, JobPlace{Destination(), options_.freeMegabytes})) {
    case OpenResult::kNoSpace: Refuse(connection, kReplyNoSpace, "Not enough free disk space!"); return;
    case OpenResult::kCannotOpen: Refuse(connection, kReplyCannotOpen, "Cannot open files!"); return;
    case OpenResult::kReady: break;
  }
  (void)connection.SendAll(kReplyAccepted, options_.idleTimeout);
  Show(kReceiving, receiving, false);
  const LinesEnd end = ReceiveLines(connection, header, *writer);
  if (end == LinesEnd::kCutOff) {  // the output stays as written, unfinished
    EndConnection(connection, false);
    return;
  }
  if (const char* why = EndJob(connection, end, *writer)) {
    // The job is given up: the sender learns it before the pause, and its output goes.
    EndConnection(connection, false);
    writer->Discard();
    Show(kError, why, true);
    return;
  }
  // The sender counts the job as taken once the receiver closes in order, right now.
  EndConnection(connection, true);
  if (end == LinesEnd::kAborted) Show(kAborted, "Job aborted by user", true);
}

const char* NetJobReceiver::EndJob(const platform::net::TcpConnection& connection, LinesEnd end, JobWriter& writer) {
  if (end == LinesEnd::kReadError) return kReadErrorText;
  if (end == LinesEnd::kInvalid) return kInvalidRequestText;
  if (end == LinesEnd::kWriteFailed || !writer.Finish()) return kWriteFailedText;
  // A sender that reset the connection gave the job up, though every line it sent may
  // have been read: it must find no job marked complete.
  if (connection.Broken()) return kReadErrorText;
  if (!writer.MarkComplete()) return kWriteFailedText;
  return nullptr;
}

NetJobReceiver::LinesEnd NetJobReceiver::ReceiveLines(platform::net::TcpConnection& connection,
                                                      const NetJobHeader& header, JobWriter& writer) {
  const auto channels = static_cast<std::size_t>(header.channelCount);
  LineDecoder decoder(RowLength(header), header.lineCoding != 0);
  std::array<std::uint8_t, 2 * kMaxChannels> countBytes{};
  status_.SetProgress(0);
  for (std::int32_t line = 0; line < header.height; ++line) {
    const std::span<std::uint8_t> counts = std::span<std::uint8_t>(countBytes).first(2 * channels);
    if (!connection.RecvAll(counts, options_.idleTimeout)) return stopped_ ? LinesEnd::kCutOff : LinesEnd::kReadError;
    std::array<std::int16_t, kMaxChannels> count{};
    for (std::size_t i = 0; i < channels; ++i) count[i] = platform::loadLE<std::int16_t>(countBytes, 2 * i);
    if (count[0] < 0) return LinesEnd::kAborted;
    std::size_t total = 0;
    for (std::size_t i = 0; i < channels; ++i) {
      // Only the first count may be negative: it aborts the job.
      if (count[i] < 0) return LinesEnd::kInvalid;
      total += static_cast<std::size_t>(count[i]);
    }
    if (total > 0 && !connection.RecvAll(std::span<std::uint8_t>(lineData_).first(total), options_.idleTimeout))
      return stopped_ ? LinesEnd::kCutOff : LinesEnd::kReadError;
    const JobLine rows = decoder.Decode(std::span<const std::int16_t>(count).first(channels),
                                        std::span<const std::uint8_t>(lineData_).first(total));
    if (!writer.WriteLine(rows)) return LinesEnd::kWriteFailed;
    status_.SetProgress(static_cast<std::int32_t>(static_cast<std::int64_t>(line) * 100 / header.height));
  }
  return LinesEnd::kAll;
}

}  // namespace netjob
