// cobalt_driver's sender against a receiver scripted by the test: the job header and the
// receiver's replies in the queue record, the attempts while no receiver listens, the
// wait on one connection behind a receiver busy with another job, the line records (count
// block, coded rows of the job's row length, the abort record), and pages the receiver did
// not take whole, from a receiver that stops reading and from jobnetd's receiver that
// cannot write the job; and against jobnetd itself, where the sender's word and the
// receiver's folder must agree.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drivers/cobalt_driver/cobalt_models.h"
#include "drivers/cobalt_driver/cobalt_plugin.h"
#include "drivers/cobalt_driver/cobalt_queue_texts.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "foundation/records/status_text_fit.h"
#include "netjob/jobnetd_settings.h"
#include "netjob/net_job_protocol.h"
#include "platform/byte_order.h"
#include "platform/known_folders.h"
#include "platform/net/tcp_socket.h"
#include "platform/settings_store.h"
#include "platform/unique_fd.h"
#include "tests/drivers/test_separation.h"
#include "tests/netjob/net_job_test_support.h"
#include "tests/support/full_disk.h"
#include "tests/support/queue_text_match.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr auto kGenerous = 30s;
constexpr std::size_t kStatusTextOffset = 100;
constexpr std::size_t kStatusOffset = 180;

// What a scripted receiver does once it has answered the header.
struct AfterReply {
  // Closes having read this many bytes; none: reads up to the sender's end, then closes.
  std::optional<std::size_t> closeAfter;
  // Sent after the sender's end, before the close.
  std::string answer;
  // Keeps the connection open after the sender's end until the receiver is destroyed.
  bool holdOpen = false;
};

// Takes one connection, reads the header, answers `reply` (as many bytes as it has) and
// keeps what follows as `after` says.
class ScriptedReceiver {
 public:
  explicit ScriptedReceiver(std::string reply, AfterReply after = {}) : reply_(std::move(reply)), after_(std::move(after)) {
    auto listener = platform::net::TcpListener::Listen(0);
    EXPECT_TRUE(listener.ok());
    listener_ = std::move(*listener);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedReceiver() {
    released_ = true;
    listener_->Stop();
    thread_.join();
  }
  std::uint16_t port() const { return listener_->port(); }
  // Waits for the sender to close; false if it never did.
  bool WaitClosed() {
    return test_support::WaitFor([this] { return closed_.load(); });
  }
  netjob::NetJobHeader header() const {
    return netjob::NetJobHeader::Decode(std::span<const std::uint8_t, netjob::kHeaderSize>(header_));
  }
  const Bytes& rest() const { return rest_; }

 private:
  void Serve() {
    auto accepted = listener_->Accept();
    if (!accepted.ok() || !accepted->has_value()) return;
    platform::net::TcpConnection connection = std::move(**accepted);
    if (connection.RecvAll(header_, kGenerous)) {
      connection.SendAll(Text(reply_), kGenerous);
      std::array<std::uint8_t, 65536> chunk{};
      const std::size_t wanted = after_.closeAfter.value_or(std::numeric_limits<std::size_t>::max());
      while (rest_.size() < wanted) {
        const std::span<std::uint8_t> room = std::span(chunk).first(std::min(chunk.size(), wanted - rest_.size()));
        auto received = connection.RecvSome(room, kGenerous);
        if (!received.ok() || *received == 0) break;
        rest_.insert(rest_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*received));
      }
      if (!after_.closeAfter) {
        connection.SendAll(Text(after_.answer), kGenerous);
        if (after_.holdOpen) test_support::WaitFor([this] { return released_.load(); });
      }
    }
    closed_ = true;
  }

  static std::span<const std::uint8_t> Text(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }

  std::string reply_;
  AfterReply after_;
  std::atomic<bool> released_{false};
  std::unique_ptr<platform::net::TcpListener> listener_;
  std::array<std::uint8_t, netjob::kHeaderSize> header_{};
  Bytes rest_;
  std::atomic<bool> closed_{false};
  std::thread thread_;
};

// A port nobody listens on.
std::uint16_t ClosedPort() {
  auto listener = platform::net::TcpListener::Listen(0);
  return listener.ok() ? (*listener)->port() : 1;
}

Bytes Entry(const std::string& description, int width, int height, const std::string& statusText = "") {
  Bytes entry(QueueEntry::kSize, 0);
  platform::storeFixedText(entry, 20, QueueEntry::kDescriptionWidth, description);
  platform::storeFixedText(entry, kStatusTextOffset, QueueEntry::kStatusTextWidth, statusText);
  platform::storeLE<std::int32_t>(entry, 212, width);
  platform::storeLE<std::int32_t>(entry, 216, height);
  return entry;
}

std::string StatusText(const Bytes& entry) {
  return platform::loadFixedText(entry, kStatusTextOffset, QueueEntry::kStatusTextWidth);
}

cobalt::CobaltEnvironment QuickEnvironment(std::uint16_t port) {
  cobalt::CobaltEnvironment environment;
  environment.port = port;
  environment.connectTimeout = 10s;
  environment.sendTimeout = kGenerous;
  // A receiver that answers at once answers within the first poll, however loaded the machine.
  environment.replyWait = kGenerous;
  return environment;
}

struct Sender {
  std::vector<std::chrono::milliseconds> pauses;
  int receiverStarts = 0;
  std::string startError;  // empty: the local receiver starts
  std::string host = "127.0.0.1";
  std::unique_ptr<cobalt::CobaltPlugin> plugin;

  explicit Sender(std::uint16_t port, std::chrono::milliseconds sendTimeout = kGenerous,
                  std::chrono::milliseconds replyWait = kGenerous) {
    cobalt::CobaltEnvironment environment = QuickEnvironment(port);
    environment.sendTimeout = sendTimeout;
    environment.replyWait = replyWait;
    environment.readHost = [this](const std::string&) { return host; };
    environment.startReceiver = [this]() -> platform::Status {
      ++receiverStarts;
      if (startError.empty()) return platform::Status::success();
      return platform::Error{startError};
    };
    environment.sleep = [this](std::chrono::milliseconds pause) { pauses.push_back(pause); };
    plugin = std::make_unique<cobalt::CobaltPlugin>(environment);
  }
};

// A line record as the receiver reads it, rows decoded to `rowLength` bytes.
struct LineRecord {
  std::array<std::int16_t, 8> counts{};
  std::array<Bytes, 8> rows;
};

// Parses the stream into line records; stops at an abort record (returned in `aborted`).
std::vector<LineRecord> ParseLines(const Bytes& stream, std::size_t rowLength, bool* aborted = nullptr) {
  std::vector<LineRecord> lines;
  std::size_t at = 0;
  while (at + 16 <= stream.size()) {
    LineRecord line;
    for (std::size_t i = 0; i < 8; ++i) line.counts[i] = platform::loadLE<std::int16_t>(stream, at + 2 * i);
    at += 16;
    if (line.counts[0] < 0) {
      if (aborted != nullptr) *aborted = true;
      break;
    }
    for (std::size_t i = 0; i < 8; ++i) {
      const auto count = static_cast<std::size_t>(line.counts[i]);
      if (count == 0) continue;
      EXPECT_LE(at + count, stream.size());
      if (at + count > stream.size()) return lines;
      line.rows[i].assign(rowLength + 1, 0xEE);  // one more byte shows a row coded too long
      EXPECT_EQ(netjob::UnpackLineRle(std::span(stream).subspan(at, count), line.rows[i]), rowLength);
      line.rows[i].resize(rowLength);
      at += count;
    }
    lines.push_back(std::move(line));
  }
  EXPECT_EQ(at, stream.size());
  return lines;
}

cobalt::RecordBytes Record(const std::string& model) { return cobalt::DefaultRecord(model); }

TEST(CobaltSender, ReceiverRepliesReachTheQueueRecord) {
  struct Case {
    std::string reply;
    int result;
    std::uint8_t status;
    std::string text;
    AfterReply after;
  };
  const Case cases[] = {
      {"QVR@", 1, 0, "before", {}},
      {"E001", 0, 1, "Connection not recognized", {}},
      {"E002", 0, 1, "Insufficient space on disk", {}},
      {"E003", 0, 1, "Error during files opening", {}},
      {"E999", 0, 1, "Generic error", {}},
      {"E123", 0, 1, "The receiver gave an answer the plug-in does not know", {}},
      // Part of a reply, and the receiver closes.
      {"QV", 0, 1, "Communication error", {0, "", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ScriptedReceiver receiver(c.reply, c.after);
    Sender sender(receiver.port());
    const cobalt::RecordBytes record = Record("Dupont Artistri 3320");
    Bytes entry = Entry("job", 100, 10, "before");
    sender.plugin->SetPrinterMode(record.data(), nullptr);
    EXPECT_EQ(sender.plugin->GetPrinterStatus(entry.data()), c.result);
    EXPECT_EQ(entry[kStatusOffset], c.status);
    EXPECT_EQ(StatusText(entry), c.text);
    if (c.result == 1) sender.plugin->EndPrinterPage();
    // A refused or broken exchange closes the connection at once.
    EXPECT_TRUE(receiver.WaitClosed());
    EXPECT_TRUE(receiver.rest().empty());
  }
}

TEST(CobaltSender, HeaderDescribesTheJob) {
  struct Case {
    std::string model;
    std::string type;
    int planeMode;
  };
  for (const Case& c : {Case{"Dupont Artistri 2020", "Artistri", 0}, Case{"Toshin 2030", "Toshin", 3}}) {
    SCOPED_TRACE(c.model);
    ScriptedReceiver receiver("QVR@");
    Sender sender(receiver.port());
    cobalt::RecordBytes record = Record(c.model);
    platform::storeFixedText(record, devmode::kCalibrationNameOffset, devmode::kCalibrationNameWidth, "Silk 3");
    platform::storeLE<std::int16_t>(record, devmode::kVerticalResolutionOffset, 720);
    // 45 characters of description: the header's field takes 39.
    Bytes entry = Entry(std::string(44, 'd') + "e", 1001, 77);
    sender.plugin->SetPrinterMode(record.data(), nullptr);
    ASSERT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 1);
    sender.plugin->EndPrinterPage();
    ASSERT_TRUE(receiver.WaitClosed());
    const netjob::NetJobHeader header = receiver.header();
    EXPECT_EQ(std::string(header.magic.data(), 4), "QVR@");
    EXPECT_EQ(header.jobName, std::string(39, 'd'));
    EXPECT_EQ(header.folderName, "Silk 3");
    EXPECT_EQ(header.printerType, c.type);
    EXPECT_EQ(header.channelCount, 8);
    EXPECT_EQ(header.width, 1001);
    EXPECT_EQ(header.height, 77);
    EXPECT_EQ(header.xDpi, 600);
    EXPECT_EQ(header.yDpi, 720);
    EXPECT_EQ(header.lineCoding, 1);
    EXPECT_EQ(header.planeMode, c.planeMode);
  }
}

TEST(CobaltSender, NoReceiverStartsTheLocalOneOnceAndTriesFourTimes) {
  struct Case {
    const char* what;
    std::string host;
    bool destinationStored;
    int starts;
    std::string text;
  };
  const Case cases[] = {
      {"local receiver", "", true, 1, "VX network server not running"},
      // The receiver it started waits for its operator to choose a folder, or ended without.
      {"local receiver without a folder", "", false, 1, "VX network server not running: no destination folder"},
      // A stored host is never started, and this computer's receiver settings are not its.
      {"stored host", "127.0.0.1", false, 0, "VX network server not running"},
  };
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.destinationStored) {
      ASSERT_TRUE(settings.setString(netjob::kJobnetdSettingsKey, "DestDir", "/srv/jobs").ok());
    } else {
      (void)settings.deleteValue(netjob::kJobnetdSettingsKey, "DestDir");
    }
    Sender sender(ClosedPort());
    sender.host = c.host;
    const cobalt::RecordBytes record = Record("Toshin 2030");
    Bytes entry = Entry("job", 100, 10);
    sender.plugin->SetPrinterMode(record.data(), nullptr);
    EXPECT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 0);
    EXPECT_EQ(sender.receiverStarts, c.starts);
    EXPECT_EQ(sender.pauses, std::vector<std::chrono::milliseconds>(3, 5000ms));
    EXPECT_EQ(entry[kStatusOffset], kQueuePrinterNotReady);
    EXPECT_EQ(StatusText(entry), c.text);
    // The print server polls again within the job: the receiver is not started again.
    EXPECT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 0);
    EXPECT_EQ(sender.receiverStarts, c.starts);
  }
}

// A receiver that cannot be started is the cause to name, not its destination folder.
// Nothing was started, so the next poll tries again and a receiver put in place takes over.
TEST(CobaltSender, AReceiverThatCannotBeStartedIsNamedAndStartedAgainAtTheNextPoll) {
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  (void)settings.deleteValue(netjob::kJobnetdSettingsKey, "DestDir");
  Sender sender(ClosedPort());
  sender.host = "";
  sender.startError = "Cannot start /opt/tessaro/jobnetd: No such file or directory";
  const cobalt::RecordBytes record = Record("Dupont Artistri 2020");
  Bytes entry = Entry("job", 100, 10);
  sender.plugin->SetPrinterMode(record.data(), nullptr);
  for (int poll = 1; poll <= 2; ++poll) {
    SCOPED_TRACE(poll);
    EXPECT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 0);
    EXPECT_EQ(sender.receiverStarts, poll);
    EXPECT_EQ(entry[kStatusOffset], kQueuePrinterNotReady);
    EXPECT_EQ(StatusText(entry), "Cannot start /opt/tessaro/jobnetd: No such file or directory");
  }

  sender.startError.clear();
  EXPECT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 0);
  EXPECT_EQ(StatusText(entry), "VX network server not running: no destination folder");
  EXPECT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 0);
  EXPECT_EQ(sender.receiverStarts, 3);
}

// A receiver that cannot be started is named with its path and the reason, made to fit
// the queue's status text as the server's texts are: a long path loses its middle, never
// the reason. Missing from the program folder (this test's, where none is built), it is
// named before the start; one the system will not run fails the start itself.
TEST(CobaltSender, AReceiverThatCannotBeStartedIsNamedWithItsPath) {
  test_support::ScratchFolder notAProgram;
  notAProgram.writeFile("jobnetd", "neither a program nor a script\n");
  std::filesystem::permissions(notAProgram.path() / "jobnetd", std::filesystem::perms::owner_all);
  struct Case {
    const char* what;
    std::string programFolder;  // empty: the program folder
    std::string folderShown;
    int error;
  };
  const Case cases[] = {
      {"missing", "", platform::programFolder(), ENOENT},
      {"not a program", notAProgram.str(), notAProgram.str(), ENOEXEC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cobalt::CobaltEnvironment environment = QuickEnvironment(ClosedPort());
    environment.readHost = [](const std::string&) { return std::string(); };
    environment.sleep = [](std::chrono::milliseconds) {};
    environment.programFolder = c.programFolder;
    cobalt::CobaltPlugin plugin(environment);
    const cobalt::RecordBytes record = Record("Dupont Artistri 2020");
    Bytes entry = Entry("job", 100, 10);
    plugin.SetPrinterMode(record.data(), nullptr);
    EXPECT_EQ(plugin.GetPrinterStatus(entry.data()), 0);
    const std::string expected = "Cannot start " + c.folderShown + "/jobnetd: " + std::strerror(c.error);
    const std::string shown = StatusText(entry);
    EXPECT_EQ(shown, FitStatusText(expected, cobalt::kCobaltStatusTextPatterns));
    // Only a text shown whole can be held to its pattern: a shortened path loses its end.
    if (shown == expected) {
      EXPECT_TRUE(test_support::IsQueueTableText(shown, {cobalt::kCobaltQueueTexts}));
    }
    EXPECT_EQ(entry[kStatusOffset], kQueuePrinterNotReady);
  }
}

// A program folder whose name holds a blank is one path of the status text: shortened in
// its middle as a whole, never split at the blank.
TEST(CobaltSender, AProgramFolderWithABlankStaysOnePathOfTheStatusText) {
  Sender sender(ClosedPort());
  sender.host = "";
  sender.startError = "Cannot start /home/operator/Tessaro II/build/bin/jobnetd: No such file or directory";
  const cobalt::RecordBytes record = Record("Dupont Artistri 2020");
  Bytes entry = Entry("job", 100, 10);
  sender.plugin->SetPrinterMode(record.data(), nullptr);
  EXPECT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 0);
  EXPECT_EQ(StatusText(entry), "Cannot start /home/operator/Tessar...ild/bin/jobnetd: No such file or directory");
}

TEST(CobaltSender, UnknownHostIsReportedWithoutAttempts) {
  Sender sender(ClosedPort());
  sender.host = "no-such-host.invalid";
  const cobalt::RecordBytes record = Record("Toshin 2030");
  Bytes entry = Entry("job", 100, 10);
  sender.plugin->SetPrinterMode(record.data(), nullptr);
  EXPECT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 0);
  EXPECT_EQ(StatusText(entry), "Host not found");
  EXPECT_EQ(entry[kStatusOffset], kQueuePrinterNotReady);
  EXPECT_TRUE(sender.pauses.empty());
}

// A receiver busy with another sender's job, as jobnetd is: the connections of other
// senders wait in its listen queue, their headers unread, until the test gives one its turn.
class BusyReceiver {
 public:
  BusyReceiver() : listening_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(listening_.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(::listen(listening_.get(), 8), 0);
    EXPECT_EQ(::getsockname(listening_.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
    port_ = ntohs(address.sin_port);
  }
  std::uint16_t port() const { return port_; }

  // The connection whose turn comes next, waiting up to `wait` for one; none when none came.
  std::optional<platform::net::TcpConnection> TakeTurn(std::chrono::milliseconds wait) {
    pollfd incoming{listening_.get(), POLLIN, 0};
    if (::poll(&incoming, 1, static_cast<int>(wait.count())) != 1) return std::nullopt;
    platform::UniqueFd accepted(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!accepted) return std::nullopt;
    return platform::net::TcpConnection(std::move(accepted));
  }

 private:
  platform::UniqueFd listening_;
  std::uint16_t port_ = 0;
};

// How the system watches the peer of one of this process's sockets: the sender's end of
// the connection to `port` on this computer.
struct PeerWatch {
  int keepAlive = -1;
  int probesWithin = -1;  // seconds from the last traffic to the last unanswered probe
  int userTimeoutMs = -1;
};
std::optional<PeerWatch> SenderWatch(std::uint16_t port) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET ||
        ntohs(peer.sin_port) != port)
      continue;
    auto option = [fd](int level, int name) {
      int value = -1;
      socklen_t length = sizeof value;
      return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
    };
    PeerWatch watch;
    watch.keepAlive = option(SOL_SOCKET, SO_KEEPALIVE);
    watch.probesWithin = option(IPPROTO_TCP, TCP_KEEPIDLE) + option(IPPROTO_TCP, TCP_KEEPINTVL) * option(IPPROTO_TCP, TCP_KEEPCNT);
    watch.userTimeoutMs = option(IPPROTO_TCP, TCP_USER_TIMEOUT);
    return watch;
  }
  return std::nullopt;
}

// A receiver busy with another job is waited for, for far longer than the send time-out,
// on the one connection the job opened: each poll returns after a short wait with the
// job waiting (status 4, so that the print server polls on), and no poll opens another
// connection. Meanwhile the system watches the receiver's host; once the receiver takes
// its turn and accepts the job, the watch is lifted and the page's own waits take over.
TEST(CobaltSender, ABusyReceiverIsWaitedForOnTheOneConnection) {
  BusyReceiver receiver;
  Sender sender(receiver.port(), 1s, 50ms);
  const cobalt::RecordBytes record = Record("Dupont Artistri 2020");
  Bytes entry = Entry("behind another job", 100, 10);
  sender.plugin->SetPrinterMode(record.data(), nullptr);
  // Together longer than the send time-out.
  for (int poll = 1; poll <= 30; ++poll) {
    SCOPED_TRACE(poll);
    ASSERT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 0);
    ASSERT_EQ(entry[kStatusOffset], kQueuePrinterNotReady);
    ASSERT_EQ(StatusText(entry), cobalt::kWaitingForReceiverText);
  }
  EXPECT_TRUE(test_support::IsQueueTableText(StatusText(entry), {cobalt::kCobaltQueueTexts}));
  const std::optional<PeerWatch> waiting = SenderWatch(receiver.port());
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->keepAlive, 1);
  EXPECT_EQ(waiting->userTimeoutMs, 60000);
  EXPECT_GT(waiting->probesWithin, 0);
  EXPECT_LE(waiting->probesWithin, 60);

  std::optional<platform::net::TcpConnection> turn = receiver.TakeTurn(kGenerous);
  ASSERT_TRUE(turn);
  EXPECT_FALSE(receiver.TakeTurn(0ms)) << "another connection waits";
  std::array<std::uint8_t, netjob::kHeaderSize> header{};
  ASSERT_TRUE(turn->RecvAll(header, kGenerous));
  EXPECT_EQ(netjob::NetJobHeader::Decode(header).jobName, "behind another job");
  ASSERT_TRUE(turn->SendAll(netjob::kReplyAccepted, kGenerous));
  EXPECT_TRUE(test_support::WaitFor([&] { return sender.plugin->GetPrinterStatus(entry.data()) == 1; }));
  const std::optional<PeerWatch> printing = SenderWatch(receiver.port());
  ASSERT_TRUE(printing);
  EXPECT_EQ(printing->userTimeoutMs, 0);
}

// While the job waits, the connection may end, or the receiver answer: the wait ends
// there. A connection that ended before the answer is a communication error, which
// suspends the job (status 1); a refusal suspends it with its reason, and an answer the
// plug-in does not know with a text that says so, never still waiting; an answer that
// comes in pieces over several polls is read whole.
TEST(CobaltSender, AWaitEndsWithTheConnectionOrTheReceiversAnswer) {
  using Turn = std::function<void(platform::net::TcpConnection&)>;
  auto send = [](std::string_view bytes) {
    return [bytes](platform::net::TcpConnection& connection) {
      ASSERT_TRUE(connection.SendAll(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                     kGenerous));
    };
  };
  struct Case {
    const char* what;
    std::vector<Turn> steps;  // one poll waits after each but the last
    int result;
    std::uint8_t status;
    std::string_view text;
  };
  const Case cases[] = {
      {"reset", {[](platform::net::TcpConnection& connection) {
         connection.SetResetOnClose(true);
         connection.close();
       }},
       0, kQueueSuspended, cobalt::kCommunicationText},
      {"closed without an answer", {[](platform::net::TcpConnection& connection) { connection.close(); }}, 0,
       kQueueSuspended, cobalt::kCommunicationText},
      {"refused", {send("E002")}, 0, kQueueSuspended, cobalt::kNoSpaceText},
      {"an unknown answer", {send("E123")}, 0, kQueueSuspended, cobalt::kUnknownAnswerText},
      {"answered in pieces", {send("Q"), send("VR"), send("@")}, 1, kQueuePrinterNotReady,
       cobalt::kWaitingForReceiverText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BusyReceiver receiver;
    Sender sender(receiver.port(), kGenerous, 50ms);
    const cobalt::RecordBytes record = Record("Toshin 2030");
    Bytes entry = Entry("job", 100, 10);
    sender.plugin->SetPrinterMode(record.data(), nullptr);
    ASSERT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 0);
    std::optional<platform::net::TcpConnection> turn = receiver.TakeTurn(kGenerous);
    ASSERT_TRUE(turn);
    std::array<std::uint8_t, netjob::kHeaderSize> header{};
    ASSERT_TRUE(turn->RecvAll(header, kGenerous));
    for (std::size_t step = 0; step < c.steps.size(); ++step) {
      c.steps[step](*turn);
      if (step + 1 == c.steps.size()) break;
      EXPECT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 0);
      EXPECT_EQ(entry[kStatusOffset], kQueuePrinterNotReady);
    }
    int result = 0;
    ASSERT_TRUE(test_support::WaitFor([&] {
      result = sender.plugin->GetPrinterStatus(entry.data());
      return result == 1 || entry[kStatusOffset] != kQueuePrinterNotReady;
    }));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(entry[kStatusOffset], c.status);
    EXPECT_EQ(StatusText(entry), c.text);
  }
}

// Prints `rows` composed lines through a scripted receiver and gives what followed the header.
Bytes PrintLines(const cobalt::RecordBytes& record, const ColorSepData& separation, int width,
                 const std::vector<Bytes>& rows, bool abortAfter = false) {
  ScriptedReceiver receiver("QVR@");
  Sender sender(receiver.port());
  Bytes entry = Entry("lines", width, static_cast<int>(rows.size()));
  sender.plugin->SetPrinterMode(record.data(), const_cast<ColorSepData*>(&separation));
  EXPECT_EQ(sender.plugin->GetPrinterStatus(entry.data()), 1);
  sender.plugin->StartPrinterPage(0, 0, width, static_cast<int>(rows.size()), entry.data() + 232);
  for (const Bytes& row : rows) EXPECT_EQ(sender.plugin->SendPrinterLine(row.data()), 0);
  if (abortAfter) {
    EXPECT_EQ(sender.plugin->AbortPrinterJob(), 0);
  }
  // The receiver drops an aborted job: its page is not taken.
  EXPECT_EQ(sender.plugin->EndPrinterPage(), abortAfter ? 1 : 0);
  EXPECT_TRUE(receiver.WaitClosed());
  return receiver.rest();
}

// A composed line of `width` pixels of 8 ink bytes, each ink at `values[ink]`.
Bytes InkLine(int width, const std::array<std::uint8_t, 8>& values) {
  Bytes line(static_cast<std::size_t>(width) * 8);
  for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x)
    std::copy(values.begin(), values.end(), line.begin() + static_cast<std::ptrdiff_t>(8 * x));
  return line;
}

TEST(CobaltSender, LineWithOneInkCountsOnlyItsChannel) {
  const driver_test::TestSeparation separation = driver_test::MakeSeparation(8);
  struct Case {
    std::string name;
    std::array<std::uint8_t, 8> headOrder;
    std::size_t slot;  // where ink 3's row goes
  };
  const Case cases[] = {
      {"identity", {0, 1, 2, 3, 4, 5, 6, 7}, 3},
      {"ink 3 on channel 5", {0, 1, 2, 5, 4, 3, 6, 7}, 5},
  };
  constexpr int kWidth = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cobalt::RecordBytes record = Record("Dupont Artistri 2020");
    std::copy(c.headOrder.begin(), c.headOrder.end(), record.begin() + cobalt::field::kHeadOrder);
    const Bytes line = InkLine(kWidth, {0, 0, 0, 200, 0, 0, 0, 0});
    const Bytes stream = PrintLines(record, *separation.data, kWidth, {line});
    const std::vector<LineRecord> lines = ParseLines(stream, 38);
    ASSERT_EQ(lines.size(), 1u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(lines[0].counts[i] != 0, i == c.slot) << i;

    Bytes expected(38, 0);
    LevelCounts counts{};
    ASSERT_EQ(HalftoneLine1Bit(0, line, expected, kWidth, *separation.data, 3, counts), 1);
    EXPECT_EQ(lines[0].rows[c.slot], expected);
    EXPECT_EQ(static_cast<std::size_t>(lines[0].counts[c.slot]), netjob::PackLineRle(expected).size());
  }
}

TEST(CobaltSender, RowsHaveTheLengthOfThePrinterType) {
  const driver_test::TestSeparation separation = driver_test::MakeSeparation(8);
  struct Case {
    std::string name;
    std::uint8_t depth;     // byte 41
    std::uint8_t dropSizes; // byte 42
    std::size_t rowLength;
  };
  const Case cases[] = {
      {"2 bits", 3, 3, 251},
      {"1 bit", 1, 1, 126},
      // The drop sizes of a two-bit screen on a one-bit printer: rows stay one bit wide.
      {"1 bit, three drop sizes", 1, 3, 126},
  };
  constexpr int kWidth = 1001;
  const Bytes full = InkLine(kWidth, {255, 255, 255, 255, 255, 255, 255, 255});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cobalt::RecordBytes record = Record("Toshin 2030");
    record[devmode::kSubTypeOffset] = c.depth;
    record[devmode::kDotSettingOffset] = c.dropSizes;
    const Bytes stream = PrintLines(record, *separation.data, kWidth, {full, full});
    const std::vector<LineRecord> lines = ParseLines(stream, c.rowLength);
    ASSERT_EQ(lines.size(), 2u);
    for (const LineRecord& line : lines)
      for (std::size_t i = 0; i < 8; ++i) EXPECT_NE(line.counts[i], 0) << i;
  }
}

TEST(CobaltSender, AbortRecordGoesAheadOfTheGatheredLines) {
  const driver_test::TestSeparation separation = driver_test::MakeSeparation(8);
  const Bytes line = InkLine(64, {255, 0, 0, 0, 0, 0, 0, 0});
  const Bytes stream = PrintLines(Record("Dupont Artistri 2020"), *separation.data, 64, {line, line}, true);
  ASSERT_GE(stream.size(), 16u);
  EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 16), Bytes(16, 0xFF));
  // The lines follow it, where the receiver no longer reads.
  const Bytes rest(stream.begin() + 16, stream.end());
  EXPECT_EQ(ParseLines(rest, 8).size(), 2u);
}

TEST(CobaltSender, WideNoisyLinesArriveWhole) {
  // The widest rows the receiver takes, of noise that the run-length code only lengthens:
  // a line outgrows the room the smallest buffer leaves past its send threshold.
  constexpr int kWidth = 100000;
  const driver_test::TestSeparation separation = driver_test::MakeSeparation(8);
  std::mt19937 random(7);
  std::vector<Bytes> rows(5, Bytes(static_cast<std::size_t>(kWidth) * 8));
  for (Bytes& row : rows)
    for (std::uint8_t& byte : row) byte = static_cast<std::uint8_t>(random());
  // Half the inks of the third line: the next line starts just below the threshold.
  for (std::size_t x = 0; x < static_cast<std::size_t>(kWidth); ++x)
    std::fill_n(rows[2].begin() + static_cast<std::ptrdiff_t>(8 * x + 4), 4, std::uint8_t{0});
  const Bytes stream = PrintLines(Record("Toshin 2030"), *separation.data, kWidth, rows);
  const std::vector<LineRecord> lines = ParseLines(stream, 25000);
  ASSERT_EQ(lines.size(), rows.size());
  for (std::size_t y = 0; y < rows.size(); ++y) {
    Bytes expected(25000);
    LevelCounts counts{};
    HalftoneLine2Bit(static_cast<int>(y), rows[y], expected, kWidth, *separation.data, 1, counts);
    EXPECT_EQ(lines[y].rows[1], expected) << y;
  }
}

// A Toshin page of noise in every ink, so that every line is coded about as long as its rows.
struct NoisyPage {
  int width = 0;
  int lines = 0;
  Bytes Row(int line) const {
    Bytes row(static_cast<std::size_t>(width) * 8);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(line) * 13 + 64);
    return row;
  }
};

// How a page went: the first line refused (none: every line was taken), what
// EndPrinterPage returned (it is not called after a refused line), and what
// GetExtendedError gives the print server.
struct PageOutcome {
  std::optional<int> refusedLine;
  int endResult = 0;
  int errorFlag = 0;
  std::string reason;
  bool taken() const { return !refusedLine && endResult == 0; }
};

// Prints `page` through `plugin` as the print server does, calling `atLine` before each line.
PageOutcome PrintNoisyPage(cobalt::CobaltPlugin& plugin, const NoisyPage& page,
                           const std::function<void(int line)>& atLine = {}) {
  const driver_test::TestSeparation separation = driver_test::MakeSeparation(8);
  cobalt::RecordBytes record = Record("Toshin 2030");
  platform::storeFixedText(record, devmode::kCalibrationNameOffset, devmode::kCalibrationNameWidth, "Silk");
  Bytes entry = Entry("page", page.width, page.lines);
  plugin.SetPrinterMode(record.data(), separation.data.get());
  PageOutcome outcome;
  EXPECT_EQ(plugin.GetPrinterStatus(entry.data()), 1);
  plugin.StartPrinterPage(0, 0, page.width, page.lines, entry.data() + 232);
  for (int line = 0; line < page.lines && !outcome.refusedLine; ++line) {
    if (atLine) atLine(line);
    const Bytes row = page.Row(line);
    if (plugin.SendPrinterLine(row.data()) != 0) outcome.refusedLine = line;
  }
  if (!outcome.refusedLine) outcome.endResult = plugin.EndPrinterPage();
  char text[QueueEntry::kStatusTextWidth];
  outcome.errorFlag = plugin.GetExtendedError(text, sizeof text);
  outcome.reason = text;
  return outcome;
}

// A receiver that stops reading part-way (a full disk, a receiver stopped), wherever that
// is: the lines it left unread may sit in the socket's buffers, the whole page when it is
// small, so only the receiver's orderly close after the sender's end confirms the page.
TEST(CobaltSender, APageCountsAsTakenOnlyWhenTheReceiverReadItAll) {
  struct Page {
    const char* what;
    NoisyPage page;
  };
  const Page pages[] = {
      {"a page within the socket's buffers", {2000, 35}},  // about 140 KB
      {"a page of several sends", {2000, 600}},            // about 2.4 MB
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.what);
    std::size_t total = 0;
    {
      ScriptedReceiver whole("QVR@");
      Sender sender(whole.port());
      const PageOutcome outcome = PrintNoisyPage(*sender.plugin, page.page);
      EXPECT_TRUE(outcome.taken());
      EXPECT_EQ(outcome.errorFlag, 0);
      EXPECT_EQ(outcome.reason, "");
      ASSERT_TRUE(whole.WaitClosed());
      total = whole.rest().size();
    }
    ASSERT_GT(total, 100000u);

    struct Stop {
      const char* where;
      AfterReply after;
      std::chrono::milliseconds sendTimeout;
      std::string_view reason;
    };
    const Stop stops[] = {
        {"closes after 0 bytes", {0, "", false}, kGenerous, cobalt::kJobNotTakenText},
        {"closes after 1 byte", {1, "", false}, kGenerous, cobalt::kJobNotTakenText},
        {"closes after 4096 bytes", {4096, "", false}, kGenerous, cobalt::kJobNotTakenText},
        {"closes inside the job", {total / 2, "", false}, kGenerous, cobalt::kJobNotTakenText},
        {"closes one byte before its end", {total - 1, "", false}, kGenerous, cobalt::kJobNotTakenText},
        {"answers after the end", {std::nullopt, "E999", false}, kGenerous, cobalt::kJobNotTakenText},
        {"never closes", {std::nullopt, "", true}, 2s, cobalt::kJobNotConfirmedText},
    };
    for (const Stop& stop : stops) {
      SCOPED_TRACE(stop.where);
      ScriptedReceiver receiver("QVR@", stop.after);
      Sender sender(receiver.port(), stop.sendTimeout);
      const PageOutcome outcome = PrintNoisyPage(*sender.plugin, page.page);
      EXPECT_FALSE(outcome.taken());
      EXPECT_EQ(outcome.errorFlag, 1);
      EXPECT_EQ(outcome.reason, stop.reason);
      EXPECT_TRUE(test_support::IsQueueTableText(outcome.reason, {cobalt::kCobaltQueueTexts}));
    }
  }
}

// A receiver with a receive buffer so small (set before it listens) that it holds only the
// first bytes of a page, as a receiver at the end of a slow link does. It answers the
// header and then either ends its side at once and reads nothing more, or reads the page
// a little at a time, far slower than the sender sends, up to the sender's end, and then
// closes.
class NarrowReceiver {
 public:
  enum class Reading { kNone, kSlow };

  explicit NarrowReceiver(Reading reading)
      : reading_(reading), listening_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int smallest = 1;
    EXPECT_EQ(::setsockopt(listening_.get(), SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(listening_.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(::listen(listening_.get(), 1), 0);
    EXPECT_EQ(::getsockname(listening_.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~NarrowReceiver() {
    released_ = true;
    thread_.join();
  }
  std::uint16_t port() const { return port_; }
  std::size_t received() const { return received_; }

 private:
  // The slow reader's pace: 10 KB a second.
  static constexpr std::size_t kReadSize = 256;
  static constexpr std::chrono::milliseconds kReadPause{25};

  void Serve() {
    pollfd incoming{listening_.get(), POLLIN, 0};
    if (::poll(&incoming, 1, static_cast<int>(std::chrono::milliseconds(kGenerous).count())) != 1) return;
    platform::net::TcpConnection connection{platform::UniqueFd(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC))};
    std::array<std::uint8_t, netjob::kHeaderSize> header{};
    if (!connection.RecvAll(header, kGenerous) || !connection.SendAll(netjob::kReplyAccepted, kGenerous)) return;
    if (reading_ == Reading::kNone) {
      ::shutdown(connection.fd(), SHUT_WR);
      test_support::WaitFor([this] { return released_.load(); });
      return;
    }
    std::array<std::uint8_t, kReadSize> chunk{};
    for (;;) {
      const platform::Result<std::size_t> got = connection.RecvSome(chunk, kGenerous);
      if (!got || *got == 0) break;
      received_ += *got;
      // The pace of a slow receiver, not a wait for what another thread does.
      std::this_thread::sleep_for(kReadPause);
    }
  }

  Reading reading_;
  platform::UniqueFd listening_;
  std::uint16_t port_ = 0;
  std::atomic<bool> released_{false};
  std::atomic<std::size_t> received_{0};
  std::thread thread_;
};

TEST(CobaltSender, AnEndOfTheReceiverBeforeThePageReachedItIsNoConfirmation) {
  NarrowReceiver receiver(NarrowReceiver::Reading::kNone);
  Sender sender(receiver.port(), 2s);
  const PageOutcome outcome = PrintNoisyPage(*sender.plugin, {200, 8});  // about 3 KB
  EXPECT_FALSE(outcome.taken());
  EXPECT_EQ(outcome.reason, cobalt::kJobNotTakenText);
}

// The wait for the receiver's close counts from its last progress, not from the sender's
// end: a receiver that reads on, slowly, for twice the wait after the sender's end takes
// the page. (It acknowledges a few hundred bytes about every 80 ms.)
TEST(CobaltSender, ASlowReceiverThatKeepsReadingTakesThePage) {
  NarrowReceiver receiver(NarrowReceiver::Reading::kSlow);
  Sender sender(receiver.port(), 3s);
  const NoisyPage page{1000, 35};  // about 70 KB, nearly all of it read after the end, in some 7 s
  const PageOutcome outcome = PrintNoisyPage(*sender.plugin, page);
  EXPECT_TRUE(outcome.taken()) << outcome.reason << " after " << receiver.received() << " bytes";
  EXPECT_EQ(outcome.reason, "");
}

// jobnetd's receiver giving the job up, as a full disk or a stop makes it, resets the
// connection: the page is not taken whether the receiver failed on a line or on the job's
// end, after every line was read; and it leaves no job behind that looks complete.
TEST(CobaltSender, AJobTheReceiverCannotWriteIsNotTaken) {
  struct Case {
    const char* what;
    std::optional<rlim_t> room;  // how far a file may grow; none: as far as it likes
    NoisyPage page;
    std::optional<int> stopAtLine;
    bool taken;
  };
  const Case cases[] = {
      {"room for the whole job", std::nullopt, {2000, 35}, std::nullopt, true},
      // Each channel file (17 KB) is written only as the job ends.
      {"no room at the job's end", 0, {2000, 35}, std::nullopt, false},
      // Each channel file (200 KB) outgrows its buffer twice within the job.
      {"no room inside the job", 100000, {2000, 400}, std::nullopt, false},
      {"stopped inside the job", std::nullopt, {2000, 400}, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchFolder destination;
    netjob_test::RunningReceiver running(destination.path());
    Sender sender(running.port());
    PageOutcome outcome;
    {
      std::optional<test_support::FullDisk> full;
      if (c.room) full.emplace(*c.room);
      outcome = PrintNoisyPage(*sender.plugin, c.page, [&](int line) {
        if (line == c.stopAtLine) running.receiver().Stop();
      });
    }
    const std::filesystem::path job = destination.path() / "Silk" / "page";
    EXPECT_EQ(outcome.taken(), c.taken);
    if (c.taken) {
      EXPECT_EQ(outcome.reason, "");
      EXPECT_TRUE(std::filesystem::exists(job / "completed"));
      continue;
    }
    EXPECT_EQ(outcome.reason, cobalt::kJobNotTakenText);
    if (c.room) {
      EXPECT_TRUE(running.WaitForText("Disk write failed! - Waiting for job request..."));
      EXPECT_FALSE(std::filesystem::exists(job));
    } else {
      EXPECT_FALSE(std::filesystem::exists(job / "completed"));
    }
  }
}

// jobnetd as a child process, into `destination`, on a free port and without its pause
// after an error.
netjob_test::JobnetdChild StartJobnetd(const std::filesystem::path& destination,
                                       std::optional<std::uint64_t> fileSizeLimit = std::nullopt) {
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  EXPECT_TRUE(settings.setDword(netjob::kJobnetdSettingsKey, "Port", 0).ok());
  EXPECT_TRUE(settings.setDword(netjob::kJobnetdSettingsKey, "ErrorPauseMs", 0).ok());
  netjob_test::JobnetdChild jobnetd =
      netjob_test::StartJobnetd(JOBNETD_PROGRAM, {"--dest", destination.string()}, fileSizeLimit);
  EXPECT_NE(jobnetd.port, 0) << jobnetd.firstLine;
  return jobnetd;
}

bool StillRunning(netjob_test::JobnetdChild& jobnetd) {
  platform::Result<std::optional<platform::ExitStatus>> ended = jobnetd.child->wait(0ms);
  return ended && !ended->has_value();
}

// Whether every thread of process `pid` has stopped.
bool Stopped(pid_t pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos || line.substr(nameEnd + 2, 1) != "T") return false;
  }
  return !error;
}

// The jobs below `destination` marked complete.
std::vector<std::filesystem::path> CompleteJobs(const std::filesystem::path& destination) {
  std::vector<std::filesystem::path> jobs;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(destination))
    if (entry.path().filename() == "completed") jobs.push_back(entry.path().parent_path());
  return jobs;
}

// jobnetd under a file-size limit ("ulimit -f") that its channel files pass only as the
// job ends, when its writers' buffers are flushed: that write fails like one on a full
// disk (the limit does not end jobnetd), the job is given up and the page not taken.
// jobnetd serves on, and the next job, small enough, prints once and whole.
TEST(CobaltSender, AReceiverAtItsFileSizeLimitGivesTheJobUpAndServesOn) {
  test_support::ScratchFolder destination;
  netjob_test::JobnetdChild jobnetd = StartJobnetd(destination.path(), 40960);
  ASSERT_NE(jobnetd.port, 0);
  const std::filesystem::path job = destination.path() / "Silk" / "page";
  {
    Sender sender(jobnetd.port);
    // Eight channel files of 50,136 bytes, each in its writer's buffer until the end.
    const PageOutcome outcome = PrintNoisyPage(*sender.plugin, {2000, 100});
    EXPECT_FALSE(outcome.taken());
    EXPECT_EQ(outcome.reason, cobalt::kJobNotTakenText);
  }
  EXPECT_TRUE(test_support::WaitFor([&] { return !std::filesystem::exists(job); }));
  ASSERT_TRUE(StillRunning(jobnetd));

  Sender next(jobnetd.port);
  const PageOutcome outcome = PrintNoisyPage(*next.plugin, {200, 8});
  EXPECT_TRUE(outcome.taken()) << outcome.reason;
  EXPECT_EQ(CompleteJobs(destination.path()), std::vector<std::filesystem::path>{job});
}

// jobnetd stopped as the page begins and going on only after the sender's wait: the sender
// gives the page up, and jobnetd, reading on, keeps no job of it, whether the page had
// reached its receive buffer whole (so that it reads every line) or not. jobnetd then
// serves the next job.
TEST(CobaltSender, AReceiverPausedPastTheWaitKeepsNoJobOfThePageGivenUp) {
  struct Case {
    const char* what;
    NoisyPage page;
    std::optional<std::string_view> reason;  // none: either, by where the page stopped
  };
  const Case cases[] = {
      {"the page whole in the receiver's buffer", {200, 8}, cobalt::kJobNotConfirmedText},
      {"the page beyond the buffers", {2000, 600}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchFolder destination;
    netjob_test::JobnetdChild jobnetd = StartJobnetd(destination.path());
    ASSERT_NE(jobnetd.port, 0);
    const pid_t pid = jobnetd.child->pid();
    {
      Sender sender(jobnetd.port, 2s);
      const PageOutcome outcome = PrintNoisyPage(*sender.plugin, c.page, [&](int line) {
        if (line != 0) return;
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        ASSERT_TRUE(test_support::WaitFor([&] { return Stopped(pid); }));
      });
      EXPECT_FALSE(outcome.taken());
      if (c.reason) {
        EXPECT_EQ(outcome.reason, *c.reason);
      } else {
        EXPECT_TRUE(outcome.reason == cobalt::kJobNotConfirmedText || outcome.reason == cobalt::kJobNotTakenText)
            << outcome.reason;
      }
    }
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    EXPECT_TRUE(test_support::WaitFor([&] { return !std::filesystem::exists(destination.path() / "Silk" / "page"); }));

    Sender next(jobnetd.port);
    EXPECT_TRUE(PrintNoisyPage(*next.plugin, {200, 8}).taken());
    EXPECT_EQ(CompleteJobs(destination.path()).size(), 1u);
  }
}

// Whether a connection to `port` on this computer has ended its sending side (FIN_WAIT1
// or FIN_WAIT2, as the system lists it): its sender wrote every byte it had.
bool SenderEndedItsSide(std::uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const std::size_t colon = remote.rfind(':');
    if (colon != std::string::npos && std::stoul(remote.substr(colon + 1), nullptr, 16) == port &&
        (state == "04" || state == "05"))
      return true;
  }
  return false;
}

// A print server killed while its page's end waits for jobnetd's confirmation (jobnetd
// stopped, the whole page in its buffers) never learns whether the page was taken, and the
// next server sends the job again. The connection the kill closes is reset, so jobnetd,
// reading on, keeps no job of the page: the job is printed once, as the next server sends
// it.
TEST(CobaltSender, ASenderKilledAsItsPageEndsLeavesTheReceiverNoJob) {
  test_support::ScratchFolder destination;
  netjob_test::JobnetdChild jobnetd = StartJobnetd(destination.path());
  ASSERT_NE(jobnetd.port, 0);
  const pid_t receiver = jobnetd.child->pid();
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    Sender sender(jobnetd.port, std::chrono::minutes(10));
    PrintNoisyPage(*sender.plugin, {200, 8}, [&](int line) {
      if (line != 0) return;
      ::kill(receiver, SIGSTOP);
      test_support::WaitFor([&] { return Stopped(receiver); });
    });
    std::_Exit(0);
  }
  const bool waitsForTheConfirmation = test_support::WaitFor([&] { return SenderEndedItsSide(jobnetd.port); });
  ASSERT_EQ(::kill(killed, SIGKILL), 0);
  ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
  ASSERT_EQ(::kill(receiver, SIGCONT), 0);
  ASSERT_TRUE(waitsForTheConfirmation);
  const std::filesystem::path job = destination.path() / "Silk" / "page";
  EXPECT_TRUE(test_support::WaitFor([&] { return !std::filesystem::exists(job) || !CompleteJobs(destination.path()).empty(); }));
  EXPECT_TRUE(CompleteJobs(destination.path()).empty());

  Sender next(jobnetd.port);
  EXPECT_TRUE(PrintNoisyPage(*next.plugin, {200, 8}).taken());
  EXPECT_EQ(CompleteJobs(destination.path()), std::vector<std::filesystem::path>{job});
}

// A job suspended or deleted while it waits ends with its print server, and the plug-in
// with it: its connection is reset, so that jobnetd's receiver, when the connection's
// turn comes, makes no job folder of it and takes no pause that would hold up the senders
// behind it. It serves the next job at once.
TEST(CobaltSender, AJobGivenUpWhileItWaitsLeavesTheReceiverNothingToServe) {
  test_support::ScratchFolder destination;
  std::atomic<int> pauses{0};
  netjob::ReceiverOptions options;
  options.sleep = [&](std::chrono::milliseconds) { ++pauses; };
  netjob_test::RunningReceiver running(destination.path(), options);
  netjob_test::Sender other = netjob_test::Send(running.port(), netjob_test::MakeHeader("Artistri", 8, 1));
  ASSERT_EQ(other.reply, "QVR@");
  {
    Sender waiting(running.port(), 1s, 50ms);
    cobalt::RecordBytes record = Record("Dupont Artistri 2020");
    platform::storeFixedText(record, devmode::kCalibrationNameOffset, devmode::kCalibrationNameWidth, "Silk");
    Bytes entry = Entry("given up", 100, 10);
    waiting.plugin->SetPrinterMode(record.data(), nullptr);
    for (int poll = 1; poll <= 30; ++poll) EXPECT_EQ(waiting.plugin->GetPrinterStatus(entry.data()), 0);
    EXPECT_EQ(StatusText(entry), cobalt::kWaitingForReceiverText);
  }
  ASSERT_TRUE(other.connection.SendAll(netjob_test::Line({}), kGenerous));
  EXPECT_TRUE(netjob_test::EndJob(other));

  Sender next(running.port());
  EXPECT_TRUE(PrintNoisyPage(*next.plugin, {200, 8}).taken());
  EXPECT_EQ(pauses.load(), 0);
  std::vector<std::string> folders;
  for (const auto& folder : std::filesystem::directory_iterator(destination.path()))
    for (const auto& job : std::filesystem::directory_iterator(folder.path()))
      folders.push_back(folder.path().filename().string() + "/" + job.path().filename().string());
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"Folder/Job", "Silk/page"}));
}

}  // namespace
