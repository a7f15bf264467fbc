#include "drivers/cobalt_driver/cobalt_plugin.h"

#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "drivers/cobalt_driver/cobalt_models.h"
#include "drivers/cobalt_driver/cobalt_queue_texts.h"
#include "drivers/cobalt_driver/line_records.h"
#include "drivers/cobalt_driver/page_confirmation.h"
#include "drivers/cobalt_driver/receiver_host.h"
#include "drivers/cobalt_driver/receiver_reply.h"
#include "drivers/shared/entry_status.h"
#include "drivers/shared/head_order.h"
#include "foundation/halftone/dot_counters.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "netjob/jobnetd_settings.h"
#include "netjob/net_job_protocol.h"
#include "platform/byte_order.h"
#include "platform/detached_process.h"
#include "platform/known_folders.h"
#include "platform/net/tcp_socket.h"
#include "platform/settings_store.h"

namespace cobalt {

struct CobaltPlugin::Job {
  RecordBytes record{};
  ColorSepData* separation = nullptr;
  std::string host;
  bool localReceiver = false;  // no host was stored: the plug-in starts the receiver
  bool receiverStarted = false;
  std::string receiverStartError;  // why the last start of the local receiver failed
  // From the header on; set to end with a reset until the page's end, so that a job given
  // up while it waits or prints (suspended, deleted, the server ended or killed) leaves the
  // receiver nothing to serve or complete.
  platform::net::TcpConnection connection;
  netjob::Reply reply{};
  std::size_t replyReceived = 0;
  bool accepted = false;
  bool aborted = false;
  // A send failed or the receiver did not take the page: nothing more is sent, and
  // GetExtendedError gives the reason.
  bool failed = false;
  std::string errorText;

  int width = 0;
  int lineCounter = 0;
  bool twoBits = false;
  std::vector<std::uint8_t> row;
  std::optional<LineRecordBuffer> lines;  // from StartPrinterPage to EndPrinterPage

  std::string model() const { return ConstDevmodeView(std::span<const std::uint8_t>(record)).modelName(); }
  std::string notReachedText() const;
};

namespace {

constexpr std::string_view kSettingsKey = "SOFTWARE\\QVR\\Tessaro II\\cobalt_driver";
constexpr std::uint32_t kLongestWaitMs = 10 * 60 * 1000;
constexpr char kLocalHost[] = "127.0.0.1";
constexpr char kReceiverProgram[] = "jobnetd";

constexpr std::size_t kEntryDescriptionOffset = 20;
constexpr std::size_t kEntryRasterWidthOffset = 212;
constexpr std::size_t kEntryRasterHeightOffset = 216;

// The text of the receiver's refusal. An answer it is not known to give says so: the job
// is suspended all the same, and must not go on showing that it waits for the receiver.
std::string_view RefusalText(const netjob::Reply& reply) {
  struct Known {
    netjob::Reply reply;
    std::string_view text;
  };
  static constexpr Known kKnown[] = {{netjob::kReplyRefused, kNotRecognizedText},
                                     {netjob::kReplyNoSpace, kNoSpaceText},
                                     {netjob::kReplyCannotOpen, kCannotOpenFilesText},
                                     {{'E', '9', '9', '9'}, kGenericErrorText}};
  for (const Known& known : kKnown)
    if (known.reply == reply) return known.text;
  return kUnknownAnswerText;
}

bool HostResolves(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  ::freeaddrinfo(found);
  return true;
}

netjob::NetJobHeader JobHeader(const RecordBytes& record, std::span<const std::uint8_t> entry) {
  const ConstDevmodeView settings{std::span<const std::uint8_t>(record)};
  netjob::NetJobHeader header;
  header.magic = {'Q', 'V', 'R', '@'};
  const std::string description = platform::loadFixedText(entry, kEntryDescriptionOffset, QueueEntry::kDescriptionWidth);
  header.jobName = std::string(platform::cutAtCharBoundary(description, netjob::kJobNameWidth - 1));
  header.folderName = std::string(platform::cutAtCharBoundary(settings.calibrationName(), netjob::kFolderNameWidth - 1));
  header.printerType = std::string(PrinterType(record));
  header.channelCount = kChannels;
  header.width = platform::loadLE<std::int32_t>(entry, kEntryRasterWidthOffset);
  header.height = platform::loadLE<std::int32_t>(entry, kEntryRasterHeightOffset);
  header.xDpi = settings.horizontalResolution();
  header.yDpi = settings.verticalResolution();
  header.lineCoding = 1;
  header.planeMode = static_cast<std::int8_t>(record[field::kDotSize]);
  return header;
}

}  // namespace

// Why the receiver could not be reached, as far as the plug-in knows. The local receiver
// shares this computer's settings: without a destination folder it waits for its operator
// to choose one (or has ended).
std::string CobaltPlugin::Job::notReachedText() const {
  if (!localReceiver) return std::string(kNotRunningText);
  if (!receiverStarted) return receiverStartError;
  if (netjob::ReadJobnetdSettings().destination.empty()) return std::string(kNoDestinationText);
  return std::string(kNotRunningText);
}

CobaltEnvironment ReadCobaltEnvironment() {
  CobaltEnvironment environment;
  environment.port = netjob::ReadJobnetdSettings().port;
  const platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  auto take = [&](std::string_view name, std::chrono::milliseconds& wait) {
    if (std::optional<std::uint32_t> value = settings.readDword(kSettingsKey, name))
      wait = std::chrono::milliseconds(std::min(*value, kLongestWaitMs));
  };
  take("ConnectAttemptPauseMs", environment.retryPause);
  take("ConnectTimeoutMs", environment.connectTimeout);
  take("SendTimeoutMs", environment.sendTimeout);
  return environment;
}

CobaltPlugin::CobaltPlugin(CobaltEnvironment environment) : environment_(std::move(environment)) {}

CobaltPlugin::~CobaltPlugin() = default;

CobaltPlugin::Job& CobaltPlugin::job() {
  if (!job_) job_ = std::make_unique<Job>();
  return *job_;
}

void CobaltPlugin::Sleep(std::chrono::milliseconds pause) {
  if (environment_.sleep) environment_.sleep(pause);
  else std::this_thread::sleep_for(pause);
}

platform::Status CobaltPlugin::StartReceiver() {
  if (environment_.startReceiver) return environment_.startReceiver();
  // A receiver already running lets the second one end by itself, so no check is needed.
  const std::string folder =
      environment_.programFolder.empty() ? platform::programFolder() : environment_.programFolder;
  const std::string program = folder + "/" + kReceiverProgram;
  // The usual cause, a program missing from the folder or not executable, is named before
  // the start. The start's own text also names the working folder, which would push the
  // reason out of the queue's status text, so a failed start is worded the same way.
  if (::access(program.c_str(), X_OK) != 0)
    return platform::Error{FillQueueText(kCannotStartText, {folder, std::strerror(errno)})};
  int error = 0;
  platform::Status started = platform::SpawnDetached(program, {program}, folder, &error);
  if (started) return started;
  const std::string reason = error != 0 ? std::strerror(error) : started.error();
  return platform::Error{FillQueueText(kCannotStartText, {folder, reason})};
}

void CobaltPlugin::Fail(Job& current, std::string_view reason) {
  if (current.failed) return;
  current.failed = true;
  current.errorText = reason;
  LogPrintf("%s\r\n", current.errorText.c_str());
  // A job given up is reset, never closed in order: a receiver that only paused reads on
  // and must not take what is left for a whole job.
  if (current.connection.open()) {
    current.connection.SetResetOnClose(true);
    current.connection.close();
  }
}

bool CobaltPlugin::Send(Job& current, std::span<const std::uint8_t> bytes) {
  if (current.failed) return false;
  // A receiver that gave the job up resets the connection, and one that stopped reading
  // lets the send time out: either way it did not take the job.
  if (!current.connection.open() || !current.connection.SendAll(bytes, environment_.sendTimeout)) {
    Fail(current, kJobNotTakenText);
    return false;
  }
  return true;
}

bool CobaltPlugin::PageTaken(Job& current) {
  if (current.failed) return false;
  if (!current.connection.open()) {
    Fail(current, kJobNotTakenText);
    return false;
  }
  switch (ConfirmPageTaken(current.connection, environment_.sendTimeout)) {
    case PageEnd::kTaken: return true;
    case PageEnd::kBrokenOff: Fail(current, kJobNotTakenText); return false;
    case PageEnd::kNotConfirmed: Fail(current, kJobNotConfirmedText); return false;
  }
  return false;
}

int CobaltPlugin::SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  ReadDebugLogFlag();
  job_.reset();
  Job& current = job();
  if (record != nullptr) std::memcpy(current.record.data(), record, current.record.size());
  current.separation = separation;
  return 0;
}

int CobaltPlugin::GetPrinterStatus(std::uint8_t* entry) {
  Job& current = job();
  if (current.accepted) return 1;
  if (entry == nullptr) return 0;
  // The job keeps its connection across the polls until the receiver answers: a receiver
  // busy with another sender's job answers only once that job is written. Each poll waits
  // a moment only, so that the print server keeps the queue current and sees the
  // operator's requests.
  if (!current.connection.open() && !OpenJobConnection(current, entry)) return 0;
  switch (AwaitReply(current.connection, current.reply, current.replyReceived, environment_.replyWait)) {
    case ReplyWait::kNotYet:
      driver_shared::WriteEntryStatus(entry, kWaitingForReceiverText, kQueuePrinterNotReady);
      return 0;
    case ReplyWait::kBroken:
      LogPrintf("The connection to the receiver ended before it answered\r\n");
      current.connection.close();
      driver_shared::WriteEntryStatus(entry, kCommunicationText, kQueueSuspended);
      return 0;
    case ReplyWait::kAnswered: break;
  }
  if (current.reply == netjob::kReplyAccepted) {
    current.accepted = true;
    // From here the waits of the page watch the receiver. The connection still ends with a
    // reset unless the page's end says otherwise (EndPrinterPage).
    if (platform::Status lifted = current.connection.SetPeerGoneAfter(std::chrono::seconds(0)); !lifted)
      LogPrintf("%s\r\n", lifted.error().c_str());
    return 1;
  }
  current.connection.close();
  LogPrintf("The receiver refused the job: %.4s\r\n", reinterpret_cast<const char*>(current.reply.data()));
  driver_shared::WriteEntryStatus(entry, RefusalText(current.reply), kQueueSuspended);
  return 0;
}

bool CobaltPlugin::OpenJobConnection(Job& current, std::uint8_t* entry) {
  // The host is looked up at each try, so settings mended while the job waits count from
  // the next; a settings file that cannot be read may name another receiver than this one.
  const std::string model = current.model();
  const platform::Result<std::string> host =
      environment_.readHost ? environment_.readHost(model) : ReadReceiverHostOrError(model);
  if (!host) {
    driver_shared::WriteEntryStatus(entry, host.error(), kQueuePrinterNotReady);
    return false;
  }
  // Without a stored host the job goes to this computer's receiver, started once per job;
  // a start that failed is tried again at the next poll, so a receiver put in place
  // meanwhile takes the job.
  current.localReceiver = host->empty();
  current.host = current.localReceiver ? std::string(kLocalHost) : *host;
  if (current.localReceiver && !current.receiverStarted) {
    const platform::Status started = StartReceiver();
    current.receiverStarted = started.ok();
    current.receiverStartError = started.error();
    if (!started) LogPrintf("%s\r\n", started.error().c_str());
  }
  if (!HostResolves(current.host)) {
    driver_shared::WriteEntryStatus(entry, kHostNotFoundText, kQueuePrinterNotReady);
    return false;
  }
  platform::Result<platform::net::TcpConnection> connected = platform::Error{""};
  for (int attempt = 1; attempt <= environment_.connectAttempts; ++attempt) {
    connected = platform::net::Connect(current.host, environment_.port, environment_.connectTimeout);
    if (connected.ok() || attempt == environment_.connectAttempts) break;
    Sleep(environment_.retryPause);
  }
  if (!connected.ok()) {
    LogPrintf("ConnectJobReceiver: %s\r\n", connected.error().c_str());
    driver_shared::WriteEntryStatus(entry, current.notReachedText(), kQueuePrinterNotReady, kCobaltStatusTextPatterns);
    return false;
  }
  current.connection = std::move(*connected);
  current.replyReceived = 0;
  current.connection.SetResetOnClose(true);
  // A receiver's host that goes away while the job waits sends no reset: without the
  // system's watch the wait would never end.
  if (platform::Status watched = current.connection.SetPeerGoneAfter(environment_.receiverGoneAfter); !watched)
    LogPrintf("%s\r\n", watched.error().c_str());

  const std::span<const std::uint8_t> entryBytes(entry, QueueEntry::kSize);
  const std::array<std::uint8_t, netjob::kHeaderSize> header = JobHeader(current.record, entryBytes).Encode();
  if (!current.connection.SendAll(header, environment_.sendTimeout)) {
    LogPrintf("The job header could not be sent\r\n");
    current.connection.close();
    driver_shared::WriteEntryStatus(entry, kCommunicationText, kQueueSuspended);
    return false;
  }
  return true;
}

int CobaltPlugin::StartPrinterPage(int, int, int width, int, std::uint8_t* statistics) {
  Job& current = job();
  RecordBytes& record = current.record;
  current.lineCounter = 0;
  current.width = std::clamp(width, 0, netjob::kMaxWidth);
  // The receiver takes rows of the job's printer type, so the halftoning depth follows
  // it too: a row is never written past its length nor sent short.
  current.twoBits = TwoBitsPerPixel(record);
  const std::size_t rowLength = HalftoneLineBytes(current.width, current.twoBits ? 2 : 1);
  current.row.assign(rowLength, 0);
  current.lines.emplace(rowLength);

  const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
  if (head.flags() & devmode::kFlagIdentityHeadOrder)
    for (int channel = 0; channel < kChannels; ++channel)
      record[field::kHeadOrder + static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(channel);

  const std::vector<int> dropSizes = CountedDropSizes(record[field::kDotSize], current.model());
  if (!dropSizes.empty()) {
    const std::span<std::uint8_t> block =
        statistics != nullptr ? std::span<std::uint8_t>(statistics, DotStatistics::kSize) : std::span<std::uint8_t>();
    if (platform::Status ready = InitDotCounters(block, static_cast<int>(dropSizes.size()), dropSizes); !ready)
      LogPrintf("StartPrinterPage: %s\r\n", ready.error().c_str());
  }
  return 0;
}

int CobaltPlugin::SendPrinterLine(const std::uint8_t* row) {
  Job& current = job();
  if (!current.lines || current.separation == nullptr || row == nullptr || current.failed) return 1;
  const ColorSepData& separation = *current.separation;
  const std::span<const std::uint8_t> input(row, ComposedLineBytes(current.width, separation));
  LineRecordBuffer& lines = *current.lines;
  lines.BeginLine();
  for (int channel = 0; channel < kChannels; ++channel) {
    const int ink = current.record[field::kHeadOrder + static_cast<std::size_t>(channel)];
    // A head outside the record's inks, or one not printed, sends an empty row.
    if (ink >= kChannels || separation.inkChannels[static_cast<std::size_t>(ink)] == kInkNotPrinted) continue;
    LevelCounts counts{};
    const int hasDots =
        current.twoBits
            ? HalftoneLine2Bit(current.lineCounter, input, current.row, current.width, separation, ink, counts)
            : HalftoneLine1Bit(current.lineCounter, input, current.row, current.width, separation, ink, counts);
    AddDotCounts(ink, counts);
    if (hasDots != 0) lines.AddRow(channel, current.row);
  }
  lines.EndLine();
  ++current.lineCounter;
  if (lines.ReadyToSend()) {
    const bool sent = Send(current, lines.filled());
    lines.Clear();
    if (!sent) return 1;
  }
  return 0;
}

int CobaltPlugin::EndPrinterPage() {
  if (!job_) return 0;
  Job& current = *job_;
  bool taken = true;
  if (current.lines && !current.lines->filled().empty()) taken = Send(current, current.lines->filled());
  // The page counts as taken only once the receiver confirms it read it all. After an
  // abort record it reads nothing more and drops the job: the page is not taken, and there
  // is nothing to wait for.
  if (current.aborted) taken = false;
  else if (taken) taken = PageTaken(current);
  // Only a page's end closes in order: the receiver took the page, or reads up to the
  // abort record. A job that goes without it (the print server killed while the receiver
  // was yet to read the page, or a job dropped) is reset, so that a receiver that reads on
  // completes no job the next server sends again.
  if (taken || current.aborted) current.connection.SetResetOnClose(false);
  current.connection.close();
  current.accepted = false;
  current.lines.reset();
  current.row = {};
  LogPrintf(nullptr);
  return taken ? 0 : 1;
}

int CobaltPlugin::AbortPrinterJob() {
  // Sent ahead of the lines still gathered: the receiver reads nothing after it.
  constexpr std::array<std::uint8_t, LineRecordBuffer::kCountBlockSize> kAbortRecord = [] {
    std::array<std::uint8_t, LineRecordBuffer::kCountBlockSize> record{};
    record.fill(0xFF);
    return record;
  }();
  Job& current = job();
  current.aborted = true;
  if (current.connection.open()) Send(current, kAbortRecord);
  return 0;
}

int CobaltPlugin::GetExtendedError(char* text, int textSize) {
  const std::string error = job_ ? job_->errorText : std::string();
  driver_shared::CopyExtendedError(error, text, textSize, kCobaltStatusTextPatterns);
  return job_ && job_->failed ? 1 : 0;
}

void CobaltPlugin::GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  driver_shared::CopyHeadInks(job().record, field::kHeadOrder, kChannels, inks, inksSize);
}

CobaltPlugin& ProcessCobaltPlugin() {
  static CobaltPlugin plugin(ReadCobaltEnvironment());
  return plugin;
}

}  // namespace cobalt
