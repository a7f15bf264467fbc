/*
 * Drives one print job on a USB printer. SetPrinterMode copies and checks the settings record into
 * a fresh Job. GetPrinterStatus opens the status and data ports once the printer reports ready,
 * and StartPrinterPage sends the start commands and sets up halftoning, the feed sensor and the
 * dot counters. SendPrinterLine halftones each row into the double-buffered writer, and
 * EndPrinterPage sends the job end, flushes and closes everything. A failure at any step is kept
 * in the Job, so the page steps after it return 1 until the next SetPrinterMode replaces the job,
 * and GetExtendedError reads its text.
 */
#include "drivers/quill_driver/quill_plugin.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>

#include "drivers/quill_driver/double_buffer_writer.h"
#include "drivers/quill_driver/quill_commands.h"
#include "drivers/quill_driver/quill_models.h"
#include "drivers/quill_driver/quill_queue_texts.h"
#include "drivers/shared/entry_status.h"
#include "drivers/shared/head_order.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "drivers/usb_port/usb_port_backends.h"
#include "foundation/halftone/dot_counters.h"
#include "foundation/halftone/halftone_kernels.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"
#include "platform/known_folders.h"

namespace quill {

// A new Job starts zeroed, so exports called before any SetPrinterMode see a record of all zeros
// and no port.
struct QuillPlugin::Job {
  RecordBytes record{};
  ColorSepData* separation = nullptr;
  std::unique_ptr<UsbPort> port;
  std::unique_ptr<DoubleBufferWriter> writer;  // from StartPrinterPage to EndPrinterPage
  std::unique_ptr<FeedSensor> sensor;          // "RB" models
  std::vector<std::uint8_t> maskedRow;         // the sensor masks a copy, never the server's row
  bool failed = false;
  std::string errorText;

  int width = 0;
  int height = 0;
  int channelCount = 0;
  // 2 for the variable dot size and 1 otherwise; StartPage sets it, and both the halftone call and
  // the block header use it.
  int bitsPerPixel = 1;
  // lineBytes is one channel block's halftoned data for the page width; rowBytes is the length of
  // the composed row the server hands to SendPrinterLine.
  std::size_t lineBytes = 0;
  std::size_t rowBytes = 0;
  // The index of the next row for the halftone and the feed sensor; without a sensor,
  // GetLineNumber reports it minus 1.
  int linesSent = 0;
  // For each head position, the code ChannelCode gives for the page's channel count; it goes into
  // that position's block headers.
  std::array<std::uint8_t, kHeadPositions> codes{};
  // Set for the feed-sensor models; their blocks are sent even when they carry no dots.
  bool keepEmptyBlocks = false;

  std::string model() const { return ConstDevmodeView(std::span<const std::uint8_t>(record)).modelName(); }
};

namespace {


// The feed sensor's settings: the file beside the program, or the defaults.
FeedSensorSettings ReadSensorSettings(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kFeedSensorSettingsFile;
  std::ifstream in(file);
  // A file that cannot be opened gives default-constructed settings; otherwise the whole file is
  // read into one string for the parser.
  if (!in) {
    LogPrintf("Apertura file %s fallita. Utilizzo parametri di default!\r\n", file.string().c_str());
    return {};
  }
  LogPrintf("Apertura file %s\r\n", file.string().c_str());
  std::ostringstream text;
  text << in.rdbuf();
  return ParseFeedSensorSettings(text.str());
}

}  // namespace

QuillPlugin::QuillPlugin(QuillEnvironment environment) : environment_(std::move(environment)) {}

QuillPlugin::~QuillPlugin() {
  // Destroying the plug-in closes any ports or sensor a job left open.
  if (job_) Release(*job_);
}

QuillPlugin::Job& QuillPlugin::job() {
  // Creating the Job on demand lets every export run before SetPrinterMode.
  if (!job_) job_ = std::make_unique<Job>();
  return *job_;
}

void QuillPlugin::Fail(Job& job, std::string_view text) {
  // The flag is never cleared on the Job; only a new SetPrinterMode, which makes a new Job, starts
  // clean.
  job.failed = true;
  job.errorText = std::string(text);
}

// Stops the sensor and closes the ports; the buffers go with the writer.
void QuillPlugin::Release(Job& job) {
  // The sensor stops first so its reader does not outlive the job. The writer, built on *port,
  // goes before the port is closed and destroyed.
  if (job.sensor) job.sensor->Stop();
  job.sensor.reset();
  job.writer.reset();
  if (job.port) {
    job.port->CloseDataPort();
    job.port->CloseStatusPort();
  }
  job.port.reset();
}

int QuillPlugin::SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  ReadDebugLogFlag();
  // An earlier job's sensor and ports are released before its Job is dropped, so a job that never
  // reached EndPrinterPage does not keep the printer.
  if (job_) Release(*job_);
  job_.reset();
  Job& current = job();
  // A null record leaves the zeroed copy. Its version 0 is not kRecordVersion, so the check below
  // refuses the job.
  if (record != nullptr) std::memcpy(current.record.data(), record, current.record.size());
  current.separation = separation;
  if (platform::Status usable = CheckPrintSettings(current.record); !usable) {
    LogPrintf("SetPrinterMode: %s\r\n", usable.error().c_str());
    Fail(current, usable.error());
  }
  // Always 0. A refused job shows through GetPrinterStatus answering 1 at once and
  // StartPrinterPage answering 1, with the reason available from GetExtendedError.
  return 0;
}

int QuillPlugin::GetPrinterStatus(std::uint8_t* entry) {
  Job& current = job();
  // An open port means an earlier call already found the printer ready, so it is not asked again.
  if (current.failed || current.port) return 1;
  const std::string model = current.model();
  // Looked up at each ask, so settings mended while the job waits count from the next.
  platform::Result<std::unique_ptr<usbport::UsbPortBackend>> backend =
      environment_.portBackend ? environment_.portBackend(model) : usbport::usbPortBackendOfModel(model);
  if (!backend) {
    driver_shared::WriteEntryStatus(entry, backend.error(), kQueuePrinterNotReady);
    return 0;
  }
  auto port = std::make_unique<UsbPort>(std::move(*backend), environment_.usb);
  std::string text;
  // On every early return below, the local port is destroyed, so the next call starts again from a
  // new backend.
  if (!port->OpenStatusPort(UsbFlavour::C)) {
    port->GetUsbError(text);
    driver_shared::WriteEntryStatus(entry, text, kQueuePrinterNotReady);
    return 0;
  }
  if (port->QueryPrinterStatus(text) != usbport::kStatusReady) {
    port->CloseStatusPort();
    driver_shared::WriteEntryStatus(entry, text, kQueuePrinterNotReady);
    return 0;
  }
  if (!port->OpenDataPort(UsbFlavour::C)) {
    port->GetUsbError(text);
    port->CloseStatusPort();
    driver_shared::WriteEntryStatus(entry, text, kQueuePrinterNotReady);
    return 0;
  }
  // The status port stays open until the end of the job.
  current.port = std::move(port);
  return 1;
}

platform::Status QuillPlugin::StartPage(Job& job, int width, int height, std::uint8_t* statistics) {
  if (!job.port) return platform::Error{std::string(driver_shared::kOutputNotStartedText)};
  if (job.separation == nullptr) return platform::Error{std::string(driver_shared::kNoSeparationText)};
  if (width < 1) return platform::Error{std::string(driver_shared::kNoPixelsAcrossText)};
  RecordBytes& record = job.record;
  const ConstDevmodeView head{std::span<const std::uint8_t>(record)};
  const int dotSize = record[field::kDotSize];
  // Worked example: dot size 3 (kVariable) gives 2 bits per pixel; every other dot size gives 1.
  job.bitsPerPixel = dotSize == kVariable ? 2 : 1;
  job.lineBytes = HalftoneLineBytes(width, job.bitsPerPixel);
  // SendPrinterLine casts lineBytes to 16 bits for the block header, so a page needing more than
  // 0xFFFF bytes per channel is refused here.
  if (job.lineBytes > 0xFFFF)
    return platform::Error{FillQueueText(kPageTooWideText, {std::to_string(width)})};
  if (job.separation->channelCount < 1 || job.separation->channelCount > kColorSepInks)
    return platform::Error{FillQueueText(driver_shared::kLineBytesText, {std::to_string(job.separation->channelCount)})};
  job.width = width;
  job.height = height;
  job.rowBytes = ComposedLineBytes(width, *job.separation);
  // The identity order is written into the job's copy of the record, so SendPrinterLine and
  // GetHeadsOrder both use 0 to 7 from here on.
  if (head.flags() & devmode::kFlagIdentityHeadOrder)
    for (int position = 0; position < kHeadPositions; ++position)
      record[field::kHeadOrder + static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(position);
  job.channelCount = head.channelCount();
  for (int position = 0; position < kHeadPositions; ++position)
    job.codes[static_cast<std::size_t>(position)] = ChannelCode(job.channelCount, position);
  job.linesSent = 0;

  // For "360x720 dpi" the record holds 360x360 with the extended byte set to 1. The pass is then
  // looked up at 720, while the start commands keep the record's 360 and carry the extended flag.
  const int verticalDpi = record[field::kExtended] != 0 ? 720 : head.verticalResolution();
  const int horizontalDpi = head.horizontalResolution();
  LogPrintf("StartPrinterPage: extended=%d, res=%d\r\n", record[field::kExtended], verticalDpi);
  const PassSetting pass = PassFor(verticalDpi, record[field::kPassesIndex]);
  StartParameters start;
  start.verticalDpi = head.verticalResolution();
  start.horizontalDpi = horizontalDpi;
  start.extended = record[field::kExtended];
  start.passCode = pass.code;
  start.unidirectional = record[field::kDirection] == 0;
  start.inkLayers = record[field::kOverprinting] + 1;
  start.dotCode = DotCodeFor(horizontalDpi, dotSize);
  start.tx3 = job.model().find("Tx3") != std::string::npos;

  // Room for the longest line this page can make: every channel's block and the line end.
  const std::size_t lineRoom = static_cast<std::size_t>(job.channelCount) * (kBlockHeaderSize + job.lineBytes) + 1;
  job.writer = std::make_unique<DoubleBufferWriter>(*job.port, std::max<std::size_t>(lineRoom, 100 * 1024));
  const std::vector<std::uint8_t> commands = StartCommands(start);
  if (!job.writer->Append(commands.data(), commands.size())) return platform::Error{job.writer->error()};

  // The sensor settings are read again at each page. The sensor object exists whether or not its
  // port opened, so rows still pass through Mask and GetLineNumber asks the sensor.
  job.keepEmptyBlocks = HasFeedSensor(job.model());
  if (job.keepEmptyBlocks) {
    const std::filesystem::path folder = environment_.sensorSettingsFolder.empty()
                                             ? std::filesystem::path(platform::programFolder())
                                             : environment_.sensorSettingsFolder;
    const FeedSensorSettings settings = ReadSensorSettings(folder);
    job.sensor = std::make_unique<FeedSensor>(
        settings, SensorPage{head.verticalResolution(), horizontalDpi, pass.value, width, height,
                             job.separation->channelCount});
    job.maskedRow.assign(job.rowBytes, 0);
    // A port number the file does not give as a port is refused before any device is looked at.
    platform::Result<SensorByteSource> source = platform::Error{settings.comPort.error()};
    if (settings.comPort)
      source = environment_.sensorPort ? environment_.sensorPort(*settings.comPort) : OpenSensorPort(*settings.comPort);
    if (source) job.sensor->Start(std::move(*source));
    else LogPrintf("Feed sensor port: %s\r\n", source.error().c_str());
  }

  // Dot counters are set up only at 360 or 720 dpi across; a null statistics pointer passes an
  // empty span.
  if (horizontalDpi == 360 || horizontalDpi == 720) {
    const std::span<std::uint8_t> counters =
        statistics != nullptr ? std::span<std::uint8_t>(statistics, DotStatistics::kSize) : std::span<std::uint8_t>();
    const std::span<const int> drops = DropSizesOf(dotSize);
    if (platform::Status declared = InitDotCounters(counters, static_cast<int>(drops.size()), drops); !declared)
      return platform::Error{FillQueueText(driver_shared::kDotStatisticsText, {declared.error()})};
  }
  return platform::Status::success();
}

int QuillPlugin::StartPrinterPage(int, int, int width, int height, std::uint8_t* statistics) {
  Job& current = job();
  if (current.failed) return 1;
  if (const platform::Status started = StartPage(current, width, height, statistics); !started) {
    LogPrintf("StartPrinterPage: %s\r\n", started.error().c_str());
    Fail(current, started.error());
    // Releasing at once frees the printer while the server keeps calling, and the failed flag
    // makes the later page calls return 1.
    Release(current);
    return 1;
  }
  return 0;
}

int QuillPlugin::SendPrinterLine(const std::uint8_t* row) {
  Job& current = job();
  // A line with no page started, including one after EndPrinterPage has reset the writer, fails
  // the job. A null row returns 1 without failing it.
  if (!current.failed && !current.writer) Fail(current, driver_shared::kPageNotStartedText);
  if (current.failed || row == nullptr) return 1;
  const ColorSepData& separation = *current.separation;
  std::span<const std::uint8_t> input(row, current.rowBytes);
  if (current.sensor) {
    std::copy(input.begin(), input.end(), current.maskedRow.begin());
    current.sensor->Mask(current.maskedRow, current.linesSent);
    input = current.maskedRow;
  }

  // The line is built in place at the end of the current buffer.
  const std::span<std::uint8_t> room = current.writer->freeRoom();
  std::size_t size = 0;
  // Only the first channelCount positions print, and each takes its channel from the head order in
  // the record.
  for (int position = 0; position < current.channelCount; ++position) {
    const int channel = current.record[field::kHeadOrder + static_cast<std::size_t>(position)];
    // An ink that is not printed gets no block at all, even when keepEmptyBlocks is set.
    if (separation.inkChannels[static_cast<std::size_t>(channel)] == kInkNotPrinted) continue;
    const auto header = BlockHeader(current.codes[static_cast<std::size_t>(position)], current.bitsPerPixel,
                                    static_cast<std::uint16_t>(current.lineBytes));
    std::copy(header.begin(), header.end(), room.begin() + static_cast<std::ptrdiff_t>(size));
    const std::span<std::uint8_t> dots = room.subspan(size + header.size(), current.lineBytes);
    LevelCounts counts{};
    const int hasDots =
        current.bitsPerPixel == 2
            ? HalftoneLine2Bit(current.linesSent, input, dots, current.width, separation, channel, counts)
            : HalftoneLine1Bit(current.linesSent, input, dots, current.width, separation, channel, counts);
    // Dot counts are added even for a block that is taken back below.
    AddDotCounts(channel, counts);
    // A block without dots is taken back, except where the feed sensor's printer wants
    // every block.
    if (hasDots != 0 || current.keepEmptyBlocks) size += header.size() + current.lineBytes;
  }
  // The line end is always written, so a row without any dots still sends one byte and counts as a
  // line.
  room[size++] = kLineEnd;
  if (!current.writer->Append(room.data(), size)) {
    Fail(current, current.writer->error());
    return 1;
  }
  // Counted only after a successful append, so a failed line does not move the halftone's row
  // index.
  ++current.linesSent;
  return 0;
}

int QuillPlugin::GetLineNumber() const {
  if (!job_) return -1;
  if (job_->sensor) return job_->sensor->LineNumber();
  // Worked example: no line yet gives -1, and 10 lines sent give 9.
  return job_->linesSent - 1;
}

int QuillPlugin::EndPrinterPage() {
  if (!job_) return 0;
  Job& current = *job_;
  // The sensor stops before the last writes go out.
  if (current.sensor) current.sensor->Stop();
  // The job end is sent only for a job that has not failed; a failed job only releases.
  if (current.writer && !current.failed) {
    const std::uint8_t end = kJobEnd;
    if (!current.writer->Append(&end, 1) || !current.writer->Flush()) Fail(current, current.writer->error());
  }
  // Release leaves job_ in place, so GetExtendedError can still read the failure text after the
  // page ends.
  Release(current);
  // The last buffer goes out only here: its failure is the page's.
  return current.failed ? 1 : 0;
}

int QuillPlugin::GetExtendedError(char* text, int textSize) {
  // With no job, the text is empty and the answer is 0.
  const std::string error = job_ ? job_->errorText : std::string();
  driver_shared::CopyExtendedError(error, text, textSize);
  LogPrintf("GetExtendedError msg=%s\r\n", error.c_str());
  return job_ && job_->failed ? 1 : 0;
}

void QuillPlugin::GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  // Reads the job's copy of the record, so after a page whose flags ask for the identity order it
  // reports 0 to 7.
  driver_shared::CopyHeadInks(job().record, field::kHeadOrder, kHeadPositions, inks, inksSize);
}

QuillPlugin& ProcessQuillPlugin() {
  // On the first call, logReady is initialised before plugin, so the debug log flag is read before
  // the plugin exists. Both statics are destroyed in reverse order at exit.
  static const bool logReady = (DebugLogFlag(), true);
  static QuillPlugin plugin;
  (void)logReady;
  return plugin;
}

}  // namespace quill
