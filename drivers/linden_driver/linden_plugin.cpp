#include "drivers/linden_driver/linden_plugin.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "drivers/linden_driver/escp2_commands.h"
#include "drivers/linden_driver/linden_models.h"
#include "drivers/shared/entry_status.h"
#include "drivers/shared/head_order.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "foundation/spooler/cups_spooler.h"
#include "foundation/spooler/spooler_queue_texts.h"

namespace linden {

struct LindenPlugin::Job {
  explicit Job(spooler::Spooler& spooler, const spooler::SpoolerJobOptions& options) : output(spooler, options) {}

  RecordBytes record{};
  ColorSepData* separation = nullptr;
  spooler::SpoolerJob output;
  bool opened = false;
  bool refused = false;   // the record or the page cannot be printed
  bool writeFailed = false;
  std::string reason;  // why the lines are refused
  UpdateQFunc callback = nullptr;
  std::uint8_t* entry = nullptr;

  int width = 0;
  int channelCount = 0;
  int bitsPerPixel = 1;
  std::size_t lineBytes = 0;
  std::size_t rowBytes = 0;
  int lineCounter = 0;
  int firstPrintedLine = 0;
  std::array<std::uint8_t, kChannels> codes{};
  std::vector<std::uint8_t> line;
  bool started = false;

  std::string model() const { return ConstDevmodeView(std::span<const std::uint8_t>(record)).modelName(); }
};

LindenPlugin::LindenPlugin(LindenEnvironment environment) : environment_(std::move(environment)) {}

LindenPlugin::~LindenPlugin() = default;

LindenPlugin::Job& LindenPlugin::job() {
  if (!job_) {
    if (!spooler_)
      spooler_ = environment_.spooler ? environment_.spooler() : std::make_unique<spooler::CupsSpooler>();
    job_ = std::make_unique<Job>(*spooler_, environment_.spooling);
  }
  return *job_;
}

bool LindenPlugin::Write(Job& job, std::span<const std::uint8_t> bytes) {
  if (job.output.WriteSpooler(bytes) == 0) return true;
  if (!job.writeFailed) {
    LogPrintf("WriteSpooler failed: the job's data could not be spooled\r\n");
    if (job.reason.empty()) job.reason = FillQueueText(spooler::kNoSpoolFileText, {job.output.writeError()});
  }
  job.writeFailed = true;
  return false;
}

void LindenPlugin::Refuse(Job& job, std::string reason) {
  if (job.reason.empty()) {
    LogPrintf("linden_driver: %s\r\n", reason.c_str());
    job.reason = std::move(reason);
  }
  job.refused = true;
}

int LindenPlugin::SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  ReadDebugLogFlag();
  job_.reset();
  Job& current = job();
  if (record != nullptr) std::memcpy(current.record.data(), record, current.record.size());
  current.separation = separation;
  if (platform::Status usable = CheckPrintSettings(current.record); !usable) Refuse(current, usable.error());
  return 0;
}

void LindenPlugin::SetUpdateQFunc(UpdateQFunc callback, std::uint8_t* entry) {
  Job& current = job();
  current.callback = callback;
  current.entry = entry;
}

int LindenPlugin::GetPrinterStatus(std::uint8_t* entry) {
  Job& current = job();
  if (current.opened || current.refused) return 1;
  std::string text;
  if (current.output.OpenSpoolerJob(kSpoolerModelPrefix, text) == 0) {
    driver_shared::WriteEntryStatus(entry, text, kQueuePrinterNotReady);
    return 0;
  }
  current.opened = true;
  return 1;
}

int LindenPlugin::StartPrinterPage(int, int originY, int width, int, std::uint8_t*) {
  LogPrintf("StartPrinterPage\r\n");
  Job& current = job();
  if (current.refused) return 0;
  if (!current.opened) Refuse(current, std::string(driver_shared::kOutputNotStartedText));
  else if (current.separation == nullptr) Refuse(current, std::string(driver_shared::kNoSeparationText));
  else if (width < 1) Refuse(current, std::string(driver_shared::kNoPixelsAcrossText));
  if (current.refused) return 0;
  RecordBytes& record = current.record;
  const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
  const int dotSize = record[field::kDotSize];
  current.width = width;
  current.lineCounter = 0;
  current.bitsPerPixel = IsVariable(dotSize) ? 2 : 1;
  current.lineBytes = HalftoneLineBytes(width, current.bitsPerPixel);
  current.rowBytes = ComposedLineBytes(width, *current.separation);
  current.channelCount = head.channelCount();
  if (head.flags() & devmode::kFlagIdentityHeadOrder)
    for (int position = 0; position < current.channelCount; ++position)
      record[field::kHeadOrder + static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(position);
  // A head position's code goes with the channel the head order puts there.
  for (int position = 0; position < current.channelCount; ++position)
    current.codes[record[field::kHeadOrder + static_cast<std::size_t>(position)]] = ColourCode(position);
  current.line.assign(static_cast<std::size_t>(current.channelCount) * (kBlockHeadSize + current.lineBytes), 0);

  StartParameters start;
  start.horizontalDpi = head.horizontalResolution();
  start.verticalDpi = head.verticalResolution();
  start.unidirectional = record[field::kDirection] == 0;
  start.dotSizeCode = DotSizeCode(dotSize);
  for (const std::vector<std::uint8_t>& command : StartCommands(start)) Write(current, command);

  // The raster starts half an inch down the page, below the rows above the layout's top.
  current.lineCounter = start.verticalDpi / 2;
  current.firstPrintedLine = originY + start.verticalDpi / 2;
  current.started = true;
  LogPrintf("StartPrinterPage (exit)\r\n");
  return 0;
}

int LindenPlugin::SendPrinterLine(const std::uint8_t* row) {
  Job& current = job();
  if (!current.refused && !current.started) Refuse(current, std::string(driver_shared::kPageNotStartedText));
  if (current.refused || current.writeFailed || row == nullptr) return 1;
  if (current.lineCounter < current.firstPrintedLine) {
    ++current.lineCounter;
    return 0;
  }
  const ColorSepData& separation = *current.separation;
  const std::span<const std::uint8_t> input(row, current.rowBytes);
  std::size_t size = 0;
  for (int channel = 0; channel < current.channelCount; ++channel) {
    if (separation.inkChannels[static_cast<std::size_t>(channel)] == kInkNotPrinted) continue;
    const auto head = BlockHead(current.lineCounter, current.codes[static_cast<std::size_t>(channel)],
                                current.bitsPerPixel, static_cast<std::uint16_t>(current.lineBytes));
    std::copy(head.begin(), head.end(), current.line.begin() + static_cast<std::ptrdiff_t>(size));
    const std::span<std::uint8_t> dots = std::span<std::uint8_t>(current.line).subspan(size + head.size(), current.lineBytes);
    LevelCounts counts{};
    const int hasDots =
        current.bitsPerPixel == 2
            ? HalftoneLine2Bit(current.lineCounter, input, dots, current.width, separation, channel, counts)
            : HalftoneLine1Bit(current.lineCounter, input, dots, current.width, separation, channel, counts);
    if (hasDots != 0) size += head.size() + current.lineBytes;
  }
  ++current.lineCounter;
  if (size > 0 && !Write(current, std::span<const std::uint8_t>(current.line).first(size))) return 1;
  return 0;
}

int LindenPlugin::EndPrinterPage() {
  if (!job_) return 0;
  Job& current = *job_;
  bool taken = true;
  if (current.opened) {
    const bool ended = Write(current, kFormFeed) && Write(current, kReset);
    LogPrintf("ClosePort\r\n");
    current.output.CloseSpoolerJob();
    std::array<std::uint8_t, QueueEntry::kSize> ownEntry{};
    const std::span<std::uint8_t, QueueEntry::kSize> entry =
        current.entry != nullptr ? std::span<std::uint8_t, QueueEntry::kSize>(current.entry, QueueEntry::kSize)
                                 : std::span<std::uint8_t, QueueEntry::kSize>(ownEntry);
    // The whole stream waits in the spool file until here. A stream without its end is not
    // handed over (the held job is cancelled when it goes), one the spooler did not take
    // never reaches the printer, and one the wait cancelled at the operator's suspend or
    // delete request does not reach it whole: each is a page not printed.
    if (!ended) {
      LogPrintf("EndPrinterPage: the end of the job could not be spooled\r\n");
    } else if (current.output.WaitSpoolerJob(kSpoolerModelPrefix, entry, current.callback) == 1) {
      constexpr std::size_t kCopiesOffset = 181;
      constexpr std::size_t kCopyIndexOffset = 182;
      driver_shared::MoveBeltToHomePosition(current.model(), static_cast<std::int8_t>(entry[kCopiesOffset]),
                                            static_cast<std::int8_t>(entry[kCopyIndexOffset]),
                                            driver_shared::BeltController::kReadyFirst, environment_.belt);
    } else {
      LogPrintf("EndPrinterPage - GetJob: timeout exceed!\r\n");
    }
    taken = ended && current.output.handedOver() && !current.output.cancelledOnRequest();
    current.opened = false;
  }
  LogPrintf("ClosePort (exit)\r\n");
  LogPrintf(nullptr);
  return taken ? 0 : 1;
}

int LindenPlugin::GetExtendedError(char* text, int textSize) {
  driver_shared::CopyExtendedError(job_ ? job_->reason : std::string(), text, textSize);
  return job_ && (job_->refused || job_->writeFailed) ? 1 : 0;
}

void LindenPlugin::GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  driver_shared::CopyHeadInks(job().record, field::kHeadOrder, kChannels, inks, inksSize);
}

LindenPlugin& ProcessLindenPlugin() {
  static const bool logReady = (DebugLogFlag(), true);
  static LindenPlugin plugin;
  (void)logReady;
  return plugin;
}

}  // namespace linden
