#include "drivers/heron_driver/heron_plugin.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "drivers/heron_driver/heron_models.h"
#include "drivers/heron_driver/heron_queue_texts.h"
#include "drivers/heron_driver/line_sender.h"
#include "drivers/heron_driver/rtl_commands.h"
#include "drivers/shared/entry_status.h"
#include "drivers/shared/head_order.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "foundation/halftone/dot_counters.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"

namespace heron {

namespace {

constexpr std::size_t kChannelSwitches = 9;
constexpr std::size_t kCopyCountOffset = 181;
constexpr std::size_t kCopyIndexOffset = 182;

// The ink channels a job type prints (a layout's white or gloss layer alone, or with the
// colours); every channel for type 0.
std::array<bool, kChannelSwitches> ChannelsOfJobType(int type, int channelCount) {
  std::array<bool, kChannelSwitches> enabled{};
  auto enable = [&](int first, int last) {
    for (int c = first; c <= last; ++c) enabled[static_cast<std::size_t>(c)] = true;
  };
  switch (type) {
    case 0: enable(0, std::clamp(channelCount, 0, static_cast<int>(kChannelSwitches)) - 1); break;
    case 1: enable(4, 4); break;
    case 2: enable(5, 5); break;
    case 3: enable(0, 3); break;
    case 4:
    case 5: enable(0, 4); break;
    case 6:
    case 7:
      enable(0, 3);
      enable(5, 5);
      break;
    default: break;
  }
  return enabled;
}

}  // namespace

struct HeronPlugin::Job {
  RecordBytes record{};
  ColorSepData* separation = nullptr;
  bool failed = false;
  std::string reason;  // why the job was refused; for a failed write only a port file's
  JobSwitches switches;
  bool raw = false;
  std::unique_ptr<DevicePort> port;
  int jobType = -1;  // no SetJobType: no channel prints
  std::array<bool, kChannelSwitches> enabled{};
  std::uint8_t* entry = nullptr;

  int width = 0;
  int channelCount = 0;
  int bitsPerPixel = 1;
  std::size_t rowLength = 0;
  std::size_t composedBytes = 0;
  std::vector<std::vector<std::uint8_t>> rows;  // one halftoned row per ink channel
  std::vector<std::uint8_t> line;               // the encoded line without the sender
  std::unique_ptr<LineSender> sender;
  bool aborted = false;
  int lineCounter = 0;
  int pageRows = 0;  // the page's height, as StartPrinterPage was told
  bool pageStarted = false;

  std::string model() const { return ConstDevmodeView(std::span<const std::uint8_t>(record)).modelName(); }
};

HeronPlugin::HeronPlugin(HeronEnvironment environment) : environment_(std::move(environment)) {}

HeronPlugin::~HeronPlugin() = default;

HeronPlugin::Job& HeronPlugin::job() {
  if (!job_) job_ = std::make_unique<Job>();
  return *job_;
}

void HeronPlugin::Fail(Job& job, const std::string& text) {
  if (!job.failed) LogPrintf("heron_driver: %s\r\n", text.c_str());
  job.failed = true;
}

void HeronPlugin::PortFailed(Job& job) {
  // Without a reason the print server shows its "Connection lost", which sends the
  // operator to the printer and its cable; a port file that cannot grow has the system's.
  if (job.port->reason().empty())
    Fail(job, job.port->error());
  else
    Refuse(job, job.port->reason());
  // The job cannot go on: what the port holds of its page is given up now, not once the
  // print server ends the job, which it may do without ending the page.
  job.port->Close();
}

void HeronPlugin::Refuse(Job& job, const std::string& reason) {
  // The first failure is the job's: a refusal after a failed write is its consequence.
  if (!job.failed) job.reason = reason;
  Fail(job, reason);
}

int HeronPlugin::SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  ReadDebugLogFlag();
  job_.reset();
  Job& current = job();
  current.switches = environment_.switches ? *environment_.switches : ReadJobSwitches();
  if (record != nullptr) std::memcpy(current.record.data(), record, current.record.size());
  current.separation = separation;
  const std::string model = current.model();
  current.raw = TakesRawNetworkStream(model);
  if (platform::Status usable = CheckPrintSettings(current.record); !usable) Refuse(current, usable.error());
  return 0;
}

int HeronPlugin::GetPrinterStatus(std::uint8_t* entry) {
  Job& current = job();
  if (current.failed || current.port) return 1;
  // Looked up at each ask, so settings mended while the job waits count from the next.
  const platform::Result<PortSettings> settings = ReadJobPortSettings(current.model());
  if (!settings) {
    driver_shared::WriteEntryStatus(entry, settings.error(), kQueuePrinterNotReady);
    return 0;
  }
  auto port = std::make_unique<DevicePort>(*settings, current.raw, environment_.port);
  std::string text;
  if (!port->Open(text)) {
    driver_shared::WriteEntryStatus(entry, text, kQueuePrinterNotReady);
    return 0;
  }
  current.port = std::move(port);
  return 1;
}

void HeronPlugin::SetJobType(int type) {
  Job& current = job();
  current.jobType = type;
  current.enabled = ChannelsOfJobType(type, ConstDevmodeView(std::span<const std::uint8_t>(current.record)).channelCount());
}

platform::Status HeronPlugin::StartPage(Job& job, int width, std::uint8_t* statistics) {
  if (!job.port) return platform::Error{std::string(driver_shared::kOutputNotStartedText)};
  if (job.separation == nullptr) return platform::Error{std::string(driver_shared::kNoSeparationText)};
  if (width < 1) return platform::Error{std::string(driver_shared::kNoPixelsAcrossText)};
  if (job.separation->channelCount < 1 || job.separation->channelCount > kColorSepInks)
    return platform::Error{
        FillQueueText(driver_shared::kLineBytesText, {std::to_string(job.separation->channelCount)})};
  RecordBytes& record = job.record;
  const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
  const int dotSize = record[field::kDotSize];
  job.bitsPerPixel = dotSize == kVariable ? 2 : 1;
  job.rowLength = HalftoneLineBytes(width, job.bitsPerPixel);
  const bool compressed = job.switches.packBits != 0;
  const std::size_t planeData = compressed ? PackBitsBound(job.rowLength) : job.rowLength;
  if (planeData > kMaxPlaneData)
    return platform::Error{FillQueueText(kPageTooWideText, {std::to_string(width)})};
  job.width = width;
  job.channelCount = head.channelCount();
  job.composedBytes = ComposedLineBytes(width, *job.separation);
  job.lineCounter = 0;
  job.rows.assign(static_cast<std::size_t>(job.channelCount), std::vector<std::uint8_t>(job.rowLength, 0));
  // Every plane of a line at its longest, or the blank-line command.
  const std::size_t lineRoom =
      std::max<std::size_t>(static_cast<std::size_t>(job.channelCount) * (kPlaneHeaderSize + planeData),
                            BlankLine().size());

  // A failed write fails the job; the error returned changes nothing after that.
  auto portFailed = [&] {
    PortFailed(job);
    return platform::Error{job.port->error()};
  };
  if (!job.port->StartPrintJob()) return portFailed();
  JobHeader header;
  header.jobType = job.jobType;
  header.resolution = record[field::kResolution];
  header.passes = record[field::kPasses];
  header.dotSize = dotSize;
  header.density = record[field::kDensity];
  header.direction = record[field::kDirection];
  header.carriageSpeed = record[field::kCarriageSpeed];
  header.overprint = record[field::kOverprint];
  header.width = width;
  header.planes = job.channelCount;
  header.compressed = compressed;
  const std::string bytes = JobHeaderBytes(header);
  if (!job.port->Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})) return portFailed();

  if (head.flags() & devmode::kFlagIdentityHeadOrder)
    for (int plane = 0; plane < kHeadPositions; ++plane)
      record[field::kHeadOrder + static_cast<std::size_t>(plane)] = static_cast<std::uint8_t>(plane);

  if (job.switches.multiThread != 0) {
    job.sender = std::make_unique<LineSender>(environment_.ringSlots);
    DevicePort* port = job.port.get();
    if (platform::Status started =
            job.sender->Start(lineRoom, [port](std::span<const std::uint8_t> line) { return port->Write(line); });
        !started) {
      job.sender.reset();
      return started;
    }
  } else {
    job.line.assign(lineRoom, 0);
  }

  const std::span<std::uint8_t> counters =
      statistics != nullptr ? std::span<std::uint8_t>(statistics, DotStatistics::kSize) : std::span<std::uint8_t>();
  // Drop sizes in picolitres: one level for a fixed drop, three for variable drops.
  static constexpr int kDrops[kDotSizeCount][3] = {{21}, {14}, {7}, {7, 14, 21}};
  const std::span<const int> drops(kDrops[dotSize], dotSize == kVariable ? 3 : 1);
  if (platform::Status declared = InitDotCounters(counters, static_cast<int>(drops.size()), drops); !declared)
    return platform::Error{FillQueueText(driver_shared::kDotStatisticsText, {declared.error()})};
  job.pageStarted = true;
  return platform::Status::success();
}

int HeronPlugin::StartPrinterPage(int, int, int width, int height, std::uint8_t* statistics) {
  Job& current = job();
  if (current.failed) return 1;
  current.pageRows = height;
  if (const platform::Status started = StartPage(current, width, statistics); !started) {
    Refuse(current, started.error());
    return 1;
  }
  return 0;
}

std::size_t HeronPlugin::EncodeLine(Job& job, const std::uint8_t* row, std::span<std::uint8_t> out) {
  const ColorSepData& separation = *job.separation;
  const std::span<const std::uint8_t> input(row, job.composedBytes);
  const std::size_t pixelBytes = static_cast<std::size_t>(job.width) * static_cast<std::size_t>(separation.channelCount);
  if (std::all_of(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(std::min(pixelBytes, input.size())),
                  [](std::uint8_t byte) { return byte == 0; })) {
    const std::string blank = BlankLine();
    std::copy(blank.begin(), blank.end(), out.begin());
    return blank.size();
  }

  std::array<bool, kHeadPositions> hasDots{};
  for (int c = 0; c < job.channelCount; ++c) {
    const auto channel = static_cast<std::size_t>(c);
    if (separation.inkChannels[channel] == kInkNotPrinted || !job.enabled[channel]) continue;
    LevelCounts counts{};
    std::vector<std::uint8_t>& dots = job.rows[channel];
    hasDots[channel] = (job.bitsPerPixel == 2
                            ? HalftoneLine2Bit(job.lineCounter, input, dots, job.width, separation, c, counts)
                            : HalftoneLine1Bit(job.lineCounter, input, dots, job.width, separation, c, counts)) != 0;
    AddDotCounts(c, counts);
  }

  std::size_t size = 0;
  for (int plane = 0; plane < job.channelCount; ++plane) {
    const std::uint8_t channel = job.record[field::kHeadOrder + static_cast<std::size_t>(plane)];
    const bool last = plane == job.channelCount - 1;
    std::uint8_t* data = out.data() + size + kPlaneHeaderSize;
    std::size_t length = 0;
    if (channel < job.channelCount && hasDots[channel]) {
      const std::span<const std::uint8_t> dots(job.rows[channel]);
      if (job.switches.packBits == 0) {
        std::copy(dots.begin(), dots.end(), data);
        length = dots.size();
      } else {
        length = job.switches.packBits == 2 ? PackBitsRunScanning(dots, data) : PackBitsStreaming(dots, data);
      }
    }
    const std::string planeHeader = PlaneHeader(length, last);
    std::copy(planeHeader.begin(), planeHeader.end(), out.begin() + static_cast<std::ptrdiff_t>(size));
    size += kPlaneHeaderSize + length;
  }
  return size;
}

int HeronPlugin::SendPrinterLine(const std::uint8_t* row) {
  Job& current = job();
  if (!current.failed && !current.pageStarted) Refuse(current, std::string(driver_shared::kPageNotStartedText));
  if (current.failed || row == nullptr) return 1;
  if (current.sender) {
    const std::span<std::uint8_t> slot = current.sender->NextSlot();
    if (slot.empty()) {
      // The sender has ended: stopped by an abort, or its port failed.
      if (current.aborted) return 0;
      PortFailed(current);
      return 1;
    }
    current.sender->Commit(EncodeLine(current, row, slot));
  } else {
    const std::size_t size = EncodeLine(current, row, current.line);
    if (!current.port->Write(std::span<const std::uint8_t>(current.line.data(), size))) {
      PortFailed(current);
      return 1;
    }
  }
  ++current.lineCounter;
  return 0;
}

void HeronPlugin::SetUpdateQFunc(std::uint8_t* entry) { job().entry = entry; }

int HeronPlugin::EndPrinterPage() {
  if (!job_) return 0;
  Job& current = *job_;
  bool cut = false;
  if (current.sender) {
    switch (current.sender->Finish()) {
      // An abort (met before the page's last line was handed over) cuts the page, also
      // where the sender had written every line it was given by then.
      case LineSender::Outcome::kAllWritten:
        cut = current.aborted;
        break;
      // Only an abort stops the sender: the lines it left unsent are cut from the page, and
      // the printer does not take it whole.
      case LineSender::Outcome::kCut:
        cut = true;
        break;
      // A write that gave up gives the page up at once, aborted or not: the page's end
      // would only wait for the stalled port once more.
      case LineSender::Outcome::kWriteFailed:
        PortFailed(current);
        break;
    }
    current.sender.reset();
  }
  // Every byte of the page went into the port, and the printer had not taken the last
  // ones when the wait for it ended.
  bool lastBytesUntaken = false;
  if (current.pageStarted && !current.failed && current.port) {
    const bool anotherCopy = current.entry != nullptr &&
                             current.entry[kCopyIndexOffset] + 1 < current.entry[kCopyCountOffset];
    if (anotherCopy) LogPrintf("EndPrinterPage MoveBackMedia comand\r\n");
    const std::string end = PageEnd(anotherCopy);
    const std::span<const std::uint8_t> endBytes(reinterpret_cast<const std::uint8_t*>(end.data()), end.size());
    if (cut) {
      // A page cut short is not waited for: whatever reaches the printer, it is not whole.
      // Its end goes out where the port takes it at once, for a printer that reads on.
      if (!current.port->WriteWithoutWaiting(endBytes))
        LogPrintf("heron_driver: the cut page's end was left out: %s\r\n", current.port->error().c_str());
    } else if (!current.port->Write(endBytes)) {
      PortFailed(current);
    } else if (!current.port->Drain()) {
      lastBytesUntaken = true;
    }
  }
  // The close gives up what the printer has not taken, so a printer that reads on later
  // never gets the rest of a page given up. One that took the last bytes as its wait ran
  // out left nothing: it has the page whole.
  if (current.port && !current.port->Close() && lastBytesUntaken) PortFailed(current);
  current.port.reset();
  current.pageStarted = false;
  // The buffers go with the page.
  current.rows.clear();
  current.line.clear();
  current.line.shrink_to_fit();
  // The lines still waiting for the sender and the page end go out only here: their
  // failure, or their cut, is the page's.
  return current.failed || cut ? 1 : 0;
}

int HeronPlugin::AbortPrinterJob() {
  // A request met once the page's last line was handed over finds nothing to cut: the page
  // ends as it would without it, whether the sender still writes lines or has written all.
  if (job_ && job_->sender && job_->lineCounter < job_->pageRows) {
    job_->aborted = true;
    job_->sender->Stop();
  }
  return 0;
}

int HeronPlugin::GetExtendedError(char* text, int textSize) {
  driver_shared::CopyExtendedError(job_ ? job_->reason : std::string(), text, textSize);
  return job_ && job_->failed ? 1 : 0;
}

void HeronPlugin::GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  driver_shared::CopyHeadInks(job().record, field::kHeadOrder, kHeadPositions, inks, inksSize);
}

HeronPlugin& ProcessHeronPlugin() {
  static HeronPlugin plugin;
  return plugin;
}

}  // namespace heron
