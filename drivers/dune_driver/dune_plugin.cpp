#include "drivers/dune_driver/dune_plugin.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "drivers/dune_driver/dune_models.h"
#include "drivers/dune_driver/dune_queue_texts.h"
#include "drivers/dune_driver/job_stream.h"
#include "drivers/dune_driver/status_port.h"
#include "drivers/shared/entry_status.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "foundation/halftone/dot_counters.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/halftone/halftoner_pool.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "foundation/system/system_info.h"
#include "platform/byte_order.h"

namespace dune {

struct DunePlugin::Job {
  RecordBytes record{};
  ColorSepData* separation = nullptr;
  PrinterAddress address;
  std::int64_t jobLength = 0;
  const std::uint8_t* preview = nullptr;
  int previewWidth = 0;
  int previewHeight = 0;
  std::string jobName;
  std::string extendedCommands;  // the letters of the printer's extended commands

  DataPort dataPort;
  bool dataPortOpen = false;
  std::unique_ptr<BlockWriter> writer;  // from StartPrinterPage to EndPrinterPage
  HalftonerState halftoner;
  bool aborted = false;
  bool failed = false;
  std::string errorText;

  int width = 0;
  int channelCount = 0;
  bool continuousTone = false;
  std::size_t lineBytes = 0;  // L: one position's data of a line
  std::size_t rowBytes = 0;   // the composed line the server hands over
  int line = 0;
  std::array<std::uint8_t, kHeadPositions> headChannel{};

  // A halftoned line from its hand-over to the halftoner until it is sent: the server's row
  // is only valid during its call, so the halftoner reads a copy, and the line's records
  // are built here and copied to the writer's fill position at send.
  struct LineInFlight {
    std::vector<std::uint8_t> row;
    Bytes records;
    std::size_t size = 0;
    std::array<bool, kHeadPositions> queued{};
    std::array<LevelCounts, kHeadPositions> counts{};
    std::array<int, kHeadPositions> results{};
  };
  std::array<LineInFlight, 2> lines;  // taken in turn
  bool lineInFlight = false;          // the last line handed over is still to be sent

  std::string model() const { return ConstDevmodeView(std::span<const std::uint8_t>(record)).modelName(); }
};

namespace {

constexpr std::uint8_t kPreviewFlag = kJobFlagPreview;
constexpr std::size_t kEntryDescriptionOffset = 20;
constexpr std::size_t kEntryStatusOffset = 180;
constexpr std::size_t kEntryFlagsOffset = 183;
constexpr std::size_t kEntryRasterHeightOffset = 216;
constexpr int kDiffusionNoise = 40000;

// The text of a printer that will not take the job yet, by its answer to question 6;
// nothing for an answer whose text is left as it was.
std::optional<std::string_view> RefusalText(int answer) {
  static constexpr std::array<std::string_view, 8> kTexts{
      kWaitingConnectionText, kQueueFullText,        kWrongModeText,  kMemoryFullText,
      kEmergencyText,         kWrongParametersText,  kEngineBusyText, kWaitingText};
  if (answer > 0 || answer < -7) return std::nullopt;
  return kTexts[static_cast<std::size_t>(-answer)];
}

bool ReadyState(std::uint8_t state) { return state == 7 || state == 8; }

}  // namespace

DunePlugin::DunePlugin(DuneEnvironment environment) : environment_(std::move(environment)) {}

DunePlugin::~DunePlugin() {
  if (job_) Release(*job_);
}

DunePlugin::Job& DunePlugin::job() {
  if (!job_) job_ = std::make_unique<Job>();
  return *job_;
}

void DunePlugin::Fail(Job& job, std::string_view text) {
  job.failed = true;
  job.errorText = std::string(text);
}

// Stops the halftoner and the sender, then closes the data port.
void DunePlugin::Release(Job& job) {
  job.halftoner.stop();
  job.lineInFlight = false;
  job.writer.reset();
  job.dataPort.Close();
  job.dataPortOpen = false;
}

bool DunePlugin::Send(Job& job, std::span<const std::uint8_t> bytes) {
  if (job.failed) return false;
  if (!job.writer->Write(bytes)) Fail(job, kWriteFailedText);
  return !job.failed;
}

int DunePlugin::SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  ReadDebugLogFlag();
  if (job_) Release(*job_);
  job_.reset();
  Job& current = job();
  if (record != nullptr) std::memcpy(current.record.data(), record, current.record.size());
  current.separation = separation;
  return 0;
}

void DunePlugin::SetJobLenght(int lengthLow, int lengthHigh) {
  job().jobLength = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(lengthHigh)) << 32) |
                                              static_cast<std::uint32_t>(lengthLow));
}

void DunePlugin::SetPreviewMemoryHandle(const std::uint8_t* rgb, int width, int height) {
  Job& current = job();
  current.preview = rgb;
  current.previewWidth = width;
  current.previewHeight = height;
}

int DunePlugin::GetPrinterStatus(std::uint8_t* entry) {
  Job& current = job();
  if (current.dataPortOpen) return 1;
  std::span<std::uint8_t> record(entry, QueueEntry::kSize);
  current.jobName = platform::loadFixedText(record, kEntryDescriptionOffset, QueueEntry::kDescriptionWidth);
  auto notReady = [&](std::string_view text) {
    driver_shared::WriteEntryStatus(entry, text, kQueuePrinterNotReady);
    return 0;
  };

  // Looked up at each ask, so settings mended or changed while the job waits count from the
  // next.
  platform::Result<PrinterAddress> address =
      environment_.address ? environment_.address(current.model()) : ReadPrinterAddressOrError(current.model());
  if (!address) return notReady(address.error());
  current.address = std::move(*address);

  StatusPort status(environment_.timings.socket);
  std::string text;
  if (!status.Open(current.address, text)) return notReady(text);
  std::array<std::uint8_t, kStateAnswerSize> state{};
  if (!status.AskStatus(question::kPrinterState, state)) {
    status.Close();
    return notReady(kNoPrinterStatusText);
  }
  if (!ReadyState(state[0])) {
    status.Close();
    return notReady(platform::loadFixedText(state, 1, state.size() - 1));
  }
  std::array<std::uint8_t, kExtendedCommandsSize> letters{};
  if (status.AskStatus(question::kExtendedCommands, letters)) {
    current.extendedCommands = platform::loadFixedText(letters, 0, letters.size());
    // A printer that cannot take a preview is not sent one, so the server need not make it.
    if (current.extendedCommands.find('I') == std::string::npos) record[kEntryFlagsOffset] &= ~kPreviewFlag;
    LogPrintf("Printer support extended commands '%s'\n", current.extendedCommands.c_str());
  }
  std::array<std::uint8_t, 8> jobFacts{};
  platform::storeLE<std::int32_t>(jobFacts, 0, current.record[field::kPrintMode]);
  platform::storeLE<std::int32_t>(jobFacts, 4, platform::loadLE<std::int32_t>(record, kEntryRasterHeightOffset));
  const int answer = status.SendStatusCommand(question::kCanTakeJob, jobFacts);
  status.Close();
  if (answer <= 0) {
    if (const std::optional<std::string_view> refusal = RefusalText(answer)) return notReady(*refusal);
    // The printer's own reason is not known: the text shown stays.
    record[kEntryStatusOffset] = kQueuePrinterNotReady;
    return 0;
  }
  if (!current.dataPort.Open(current.address, environment_.timings, text)) return notReady(text);
  current.dataPortOpen = true;
  return 1;
}

platform::Status DunePlugin::StartPage(Job& job, int width, int height, std::uint8_t* statistics) {
  if (!job.dataPortOpen) return platform::Error{std::string(kDataPortNotOpenText)};
  if (job.separation == nullptr) return platform::Error{std::string(driver_shared::kNoSeparationText)};
  if (width < 1 || height < 0) return platform::Error{std::string(driver_shared::kNoPixelsAcrossText)};
  RecordBytes& record = job.record;
  const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
  if (head.flags() & devmode::kFlagIdentityHeadOrder)
    for (int position = 0; position < kHeadPositions; ++position)
      record[HeadOrderOffset(position)] = static_cast<std::uint8_t>(position);
  job.channelCount = head.channelCount();
  if (job.channelCount < 1 || job.channelCount > kHeadPositions)
    return platform::Error{FillQueueText(driver_shared::kChannelCountText,
                                         {std::to_string(job.channelCount), std::to_string(kHeadPositions)})};
  // A head given a channel past the channel count ("Not used" in the settings dialog)
  // prints nothing; SendPrinterLine skips it.
  for (int position = 0; position < job.channelCount; ++position)
    job.headChannel[static_cast<std::size_t>(position)] = record[HeadOrderOffset(position)];
  const ColorSepData& separation = *job.separation;
  if (separation.channelCount < 1 || separation.channelCount > kColorSepInks)
    return platform::Error{FillQueueText(driver_shared::kLineBytesText, {std::to_string(separation.channelCount)})};

  // Line sizes. The room beyond a block's send threshold is the longest line this page
  // makes, so a line built in place just below the threshold stays inside its block.
  job.continuousTone = record[field::kDithering] == kContinuousTone;
  const int bits = job.continuousTone ? 8 : 4;
  job.width = width;
  job.line = 0;
  job.lineBytes = HalftoneLineBytes(width, bits);
  if (job.lineBytes > kMaxLineDataLength)
    return platform::Error{FillQueueText(kPageTooWideText, {std::to_string(width)})};
  job.rowBytes = ComposedLineBytes(width, separation);
  const std::size_t longestLine = static_cast<std::size_t>(job.channelCount) * (kLineDataHeaderSize + job.lineBytes) +
                                  LineEndRecord().size();
  job.writer = std::make_unique<BlockWriter>(job.dataPort.socket(), environment_.timings.socket.send,
                                             environment_.blockThreshold, longestLine);
  job.lineInFlight = false;
  if (!job.continuousTone)
    for (Job::LineInFlight& line : job.lines) {
      line.row.assign(job.rowBytes, 0);
      line.records.assign(longestLine, 0);
    }

  // The job's header.
  const std::uint8_t letter = record[field::kPrintMode];
  const GreetingResponder& responder = environment_.greeting ? *environment_.greeting : DefaultGreetingResponder();
  LogPrintf("Job leght: %lld strokes\n", static_cast<long long>(job.jobLength));
  LogPrintf("Printing mode %c\n", letter);
  LogPrintf("RasterDataLen=%zu LineLen=%d\n", job.lineBytes, width);
  for (const Bytes& part : {GreetingAnswerRecord(responder.Answer(job.dataPort.greeting())),
                            PageSizeRecord(width, height), PrintModeRecord(letter), JobNameRecord(job.jobName),
                            JobLengthRecord(job.jobLength)})
    if (!Send(job, part)) return platform::Error{std::string(kWriteFailedText)};

  const int levels = record[devmode::kDotSettingOffset];
  if (job.continuousTone) {
    std::vector<int> present;
    for (int channel = 0; channel < job.channelCount; ++channel)
      if (separation.inkChannels[static_cast<std::size_t>(channel)] != kInkNotPrinted) present.push_back(channel);
    LogPrintf("XXcmd %zu\r\n", present.size());
    if (!Send(job, CurvesRecord(static_cast<int>(present.size())))) return platform::Error{std::string(kWriteFailedText)};
    for (int channel : present)
      if (!Send(job, CurveBytes(ContinuousToneCurve(separation, channel, levels))))
        return platform::Error{std::string(kWriteFailedText)};
  }

  for (char command : job.extendedCommands) {
    if (command != 'I') continue;
    LogPrintf("EXTENDED CMD [i]\n");
    if (job.preview == nullptr || job.previewWidth <= 0 || job.previewHeight <= 0) continue;
    const std::size_t previewBytes =
        static_cast<std::size_t>(job.previewWidth) * static_cast<std::size_t>(job.previewHeight) * 3;
    if (!Send(job, PreviewRecord(job.previewWidth, job.previewHeight)) ||
        !Send(job, std::span<const std::uint8_t>(job.preview, previewBytes)))
      return platform::Error{std::string(kWriteFailedText)};
  }
  // The preview is the server's and is not used after this call.
  job.preview = nullptr;

  if (const std::optional<PrintMode> mode = PrintModeOf(letter)) {
    const std::span<std::uint8_t> counters =
        statistics != nullptr ? std::span<std::uint8_t>(statistics, DotStatistics::kSize) : std::span<std::uint8_t>();
    if (platform::Status declared = InitDotCounters(counters, levels, mode->volumes); !declared)
      return platform::Error{FillQueueText(driver_shared::kDotStatisticsText, {declared.error()})};
  }

  if (job.continuousTone) {
    LogPrintf("Dithering mode: CONTINUOUS TONE!!\n");
    return platform::Status::success();
  }
  const bool diffusion = record[field::kDithering] == kErrorDiffusion;
  LogPrintf(diffusion ? "Dithering mode: ERROR DIFFUSION\n" : "Dithering mode: MATRIX\n");
  const unsigned processors =
      environment_.processors != 0 ? environment_.processors : UsableProcessorCount();
  if (platform::Status running = job.halftoner.start(diffusion ? kHalftoneDiffusion : kHalftoneMatrix, bits, levels,
                                                     diffusion ? kDiffusionNoise : 0, job.channelCount, width,
                                                     separation, processors);
      !running)
    return platform::Error{FillQueueText(driver_shared::kHalftoningText, {running.error()})};
  return platform::Status::success();
}

int DunePlugin::StartPrinterPage(int, int, int width, int height, std::uint8_t* statistics) {
  Job& current = job();
  if (current.failed) return 1;
  if (const platform::Status started = StartPage(current, width, height, statistics); !started) {
    LogPrintf("StartPrinterPage: %s\n", started.error().c_str());
    Fail(current, started.error());
    Release(current);
    return 1;
  }
  return 0;
}

int DunePlugin::SendPrinterLine(const std::uint8_t* row) {
  Job& current = job();
  if (!current.failed && !current.writer) Fail(current, driver_shared::kPageNotStartedText);
  if (current.failed || row == nullptr) return 1;
  const ColorSepData& separation = *current.separation;
  const bool halftoned = !current.continuousTone;

  // A halftoned line is built in its own buffer from a copy of the row, as it is sent
  // while the next line is halftoned; a continuous-tone line in place at the writer's fill
  // position.
  Job::LineInFlight& line = current.lines[static_cast<std::size_t>(current.line % 2)];
  if (halftoned) std::copy_n(row, current.rowBytes, line.row.begin());
  const std::span<const std::uint8_t> input =
      halftoned ? std::span<const std::uint8_t>(line.row) : std::span<const std::uint8_t>(row, current.rowBytes);
  const std::span<std::uint8_t> room = halftoned ? std::span<std::uint8_t>(line.records) : current.writer->fillRoom();
  std::size_t size = 0;
  line.queued.fill(false);
  if (halftoned) current.halftoner.reset(current.line);
  for (int position = 0; position < current.channelCount; ++position) {
    const auto p = static_cast<std::size_t>(position);
    const int channel = current.headChannel[p];
    if (channel >= current.channelCount) continue;  // a head left without ink
    const std::int32_t offset = separation.inkChannels[static_cast<std::size_t>(channel)];
    if (offset == kInkNotPrinted) {
      // Positions are not renumbered: a channel the calibration does not print leaves a gap.
      if (halftoned) (void)current.halftoner.queue(channel, {}, {}, line.counts[p], line.results[p]);
      continue;
    }
    WriteLineDataHeader(room.subspan(size).first<kLineDataHeaderSize>(), position, current.lineBytes);
    const std::span<std::uint8_t> data = room.subspan(size + kLineDataHeaderSize, current.lineBytes);
    size += kLineDataHeaderSize + current.lineBytes;
    if (!halftoned) {
      const auto step = static_cast<std::size_t>(separation.channelCount);
      for (std::size_t x = 0; x < data.size(); ++x) data[x] = input[x * step + static_cast<std::size_t>(offset)];
      continue;
    }
    line.counts[p] = {};
    if (platform::Status taken = current.halftoner.queue(channel, input, data, line.counts[p], line.results[p]);
        !taken) {
      // The lines before this one still go out; this one does not.
      if (SendLineInFlight(current)) Fail(current, FillQueueText(driver_shared::kHalftoningText, {taken.error()}));
      return 1;
    }
    line.queued[p] = true;
  }
  const Bytes lineEnd = LineEndRecord();
  std::copy(lineEnd.begin(), lineEnd.end(), room.begin() + static_cast<std::ptrdiff_t>(size));
  size += lineEnd.size();
  line.size = size;

  if (halftoned) {
    // Returns once the line before this one is halftoned; this one is halftoned meanwhile.
    current.halftoner.submit();
    if (current.lineInFlight && !SendLine(current, current.line - 1)) return 1;
    current.lineInFlight = true;
  } else if (!current.writer->Commit(size)) {
    Fail(current, kWriteFailedText);
    return 1;
  }
  ++current.line;
  return 0;
}

bool DunePlugin::SendLine(Job& job, int lineNumber) {
  const Job::LineInFlight& line = job.lines[static_cast<std::size_t>(lineNumber % 2)];
  for (int position = 0; position < job.channelCount; ++position)
    if (line.queued[static_cast<std::size_t>(position)])
      AddDotCounts(job.headChannel[static_cast<std::size_t>(position)], line.counts[static_cast<std::size_t>(position)]);
  std::copy_n(line.records.begin(), line.size, job.writer->fillRoom().begin());
  if (!job.writer->Commit(line.size)) {
    Fail(job, kWriteFailedText);
    return false;
  }
  return true;
}

bool DunePlugin::SendLineInFlight(Job& job) {
  job.halftoner.wait();
  if (!job.lineInFlight || job.failed) return !job.failed;
  job.lineInFlight = false;
  return SendLine(job, job.line - 1);
}

int DunePlugin::EndPrinterPage() {
  if (!job_) return 0;
  Job& current = *job_;
  if (current.writer && !current.failed && SendLineInFlight(current) && Send(current, JobEndRecord(current.aborted))) {
    if (!current.writer->Flush()) {
      Fail(current, kWriteFailedText);
    } else if (!current.aborted) {
      // A sent block may still lie in the connection's queue: the page is printed only
      // once the printer took its last byte, and a close would drop what it did not.
      // An aborted job is not waited for. The connection ends right after the wait, not
      // once the rest of the job is released, so the page is judged as the close leaves it.
      const platform::Status delivered = current.dataPort.socket().awaitDelivery(environment_.timings.socket.send);
      if (!delivered) LogPrintf("EndPrinterPage: %s\n", delivered.error().c_str());
      if (!current.dataPort.ClosePage(delivered.ok())) Fail(current, kWriteFailedText);
    }
  }
  Release(current);
  // The last line and the last block go out only here: their failure is the page's. An
  // aborted job ends with the abort record: the printer does not print it whole.
  return current.failed || current.aborted ? 1 : 0;
}

int DunePlugin::AbortPrinterJob() {
  LogPrintf("AbortPrinterJob\n");
  Job& current = job();
  current.aborted = true;
  // The line handed over last goes out before the end, as the lines before it did.
  if (current.writer && SendLineInFlight(current)) Send(current, JobEndRecord(true));
  return 0;
}

int DunePlugin::GetExtendedError(char* text, int textSize) {
  const std::string error = job_ ? job_->errorText : std::string();
  driver_shared::CopyExtendedError(error, text, textSize);
  return job_ && job_->failed ? 1 : 0;
}

void DunePlugin::GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  if (inks == nullptr || inksSize <= 0) return;
  const RecordBytes& record = job().record;
  const int channels = std::clamp<int>(static_cast<std::int8_t>(record[devmode::kChannelCountOffset]), 0, kHeadPositions);
  for (int position = 0; position < std::min(channels, inksSize); ++position) {
    const std::uint8_t channel = record[HeadOrderOffset(position)];
    inks[position] = channel < devmode::kInkIdSlots ? record[devmode::kInkIdsOffset + channel] : 0;
  }
}

DunePlugin& ProcessDunePlugin() {
  static DunePlugin plugin;
  return plugin;
}

}  // namespace dune
