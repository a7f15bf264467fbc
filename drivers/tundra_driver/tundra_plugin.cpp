#include "drivers/tundra_driver/tundra_plugin.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "drivers/shared/entry_status.h"
#include "drivers/shared/head_order.h"
#include "drivers/shared/plugin_queue_texts.h"
#include "drivers/tundra_driver/cancellable_port.h"
#include "drivers/tundra_driver/port_settings.h"
#include "drivers/tundra_driver/raster_output.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "drivers/usb_port/usb_port_backends.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"
#include "platform/byte_order.h"

namespace tundra {

struct TundraPlugin::Job {
  RecordBytes record{};
  ColorSepData* separation = nullptr;
  JobSignals signals;
  std::unique_ptr<UsbPort> port;
  std::unique_ptr<OutputRing> ring;  // from a successful GetPrinterStatus to EndPrinterPage
  RasterOutput raster;
  int headCount = 0;
  UpdateQFunc callback = nullptr;
  std::uint8_t* entry = nullptr;  // the queue record of SetUpdateQFunc

  std::string model() const { return ConstDevmodeView(std::span<const std::uint8_t>(record)).modelName(); }
};

namespace {

// Takes nothing: what the raster output writes when no ring is left.
class NullSink final : public ByteSink {
 public:
  int append(const std::uint8_t*, std::size_t) override { return 0; }
};


}  // namespace

TundraPlugin::TundraPlugin(TundraEnvironment environment) : environment_(std::move(environment)) {}

TundraPlugin::~TundraPlugin() { reset(); }

TundraPlugin::Job& TundraPlugin::job() {
  if (!job_) job_ = std::make_unique<Job>();
  return *job_;
}

void TundraPlugin::reset() {
  if (!job_) return;
  if (job_->ring) job_->ring->cancel();
  releaseOutput(*job_);
  job_.reset();
}

// Stops the halftoner and the sender of a job whose output has ended; the sender closes
// the data port as it ends.
void TundraPlugin::releaseOutput(Job& job) {
  // The line still being halftoned was handed over before the page ended: it goes out as
  // the lines before it did.
  NullSink nothing;
  job.raster.endPage(job.ring ? static_cast<ByteSink&>(*job.ring) : nothing, false);
  if (job.ring) job.ring->stop();
}

int TundraPlugin::SetPrinterMode(const std::uint8_t* record, ColorSepData* separation) {
  ReadDebugLogFlag();
  reset();
  Job& current = job();
  if (record != nullptr) std::memcpy(current.record.data(), record, current.record.size());
  current.separation = separation;
  // The hosts take every stored record of the right length, so a record this plug-in
  // cannot print is refused here, before the printer is asked anything.
  if (platform::Status usable = CheckPrintSettings(current.record); !usable) {
    LogPrintf("SetPrinterMode: %s\r\n", usable.error().c_str());
    current.signals.fail(usable.error());
  }
  return 0;
}

int TundraPlugin::GetPrinterStatus(std::uint8_t* entry) {
  Job& current = job();
  if (current.ring) return 1;  // the output runs already
  // A refused job goes on to its first line, which ends it with the refusal's text;
  // waiting here for a printer would keep it in the queue for good.
  if (current.signals.aborted()) return 1;
  // The port is looked up and made again at each ask, so settings mended while the job
  // waits count from the next, as a printer switched on does.
  const std::string model = current.model();
  platform::Result<std::unique_ptr<usbport::UsbPortBackend>> backend =
      environment_.portBackend ? environment_.portBackend(model) : usbport::usbPortBackendOfModel(model);
  if (!backend) {
    current.port.reset();
    driver_shared::WriteEntryStatus(entry, backend.error(), kQueuePrinterNotReady);
    return 0;
  }
  current.port = std::make_unique<UsbPort>(
      MakeCancellableBackend(std::move(*backend), current.signals.cancelFlag(), environment_.timings.cancelSlice),
      environment_.timings.usb);

  const PrinterStatus status = AskPrinterStatus(*current.port);
  if (!status.reached || status.code != kPrinterReady) {
    driver_shared::WriteEntryStatus(entry, status.text, kQueuePrinterNotReady);
    return 0;
  }
  current.headCount = status.headCount;
  if (!current.port->OpenDataPort(UsbFlavour::A)) {
    std::string text;
    current.port->GetUsbError(text);
    driver_shared::WriteEntryStatus(entry, text, kQueuePrinterNotReady);
    return 0;
  }
  auto ring = std::make_unique<OutputRing>(*current.port, current.signals, environment_.timings.ring);
  if (platform::Status started = ring->start(); !started) {
    current.port->CloseDataPort();
    driver_shared::WriteEntryStatus(entry, started.error(), kQueuePrinterNotReady);
    return 0;
  }
  current.ring = std::move(ring);
  return 1;
}

platform::Status TundraPlugin::startPage(Job& job, int width, std::uint8_t* statistics) {
  if (!job.ring) return platform::Error{std::string(driver_shared::kOutputNotStartedText)};
  if (job.separation == nullptr) return platform::Error{std::string(driver_shared::kNoSeparationText)};
  PageRequest request;
  request.width = width;
  if (statistics != nullptr) request.statistics = std::span<std::uint8_t>(statistics, DotStatistics::kSize);
  request.headCount = job.headCount;
  request.noise = ErrorDiffusionNoise();
  return job.raster.startPage(job.record, *job.separation, request, *job.ring);
}

int TundraPlugin::StartPrinterPage(int, int, int width, int, std::uint8_t* statistics) {
  Job& current = job();
  if (current.signals.aborted()) return 1;  // keeps the text that says why
  const platform::Status started = startPage(current, width, statistics);
  if (started) return 0;
  // Refused: the server learns it from the next line; nothing of the job stays running.
  LogPrintf("StartPrinterPage: %s\r\n", started.error().c_str());
  current.signals.fail(started.error());
  releaseOutput(current);
  return 1;
}

int TundraPlugin::SendPrinterLine(const std::uint8_t* row) {
  Job& current = job();
  if (!current.signals.aborted() && !current.raster.started()) current.signals.fail(driver_shared::kPageNotStartedText);
  if (current.signals.aborted() || row == nullptr) {
    releaseOutput(current);
    return 1;
  }
  current.raster.sendLine(row, *current.ring);
  return 0;
}

void TundraPlugin::SetUpdateQFunc(UpdateQFunc callback, std::uint8_t* entry) {
  Job& current = job();
  current.callback = callback;
  current.entry = entry;
}

bool TundraPlugin::stopRequested(const Job& job) const {
  constexpr std::size_t kStatusOffset = 180;
  // The callback answers with the status of the request; its negative answers (busy,
  // failed, no longer this job) ask for nothing.
  auto asksToStop = [](int status) { return status == kQueueSuspended || status == kQueueDeleteRequested; };
  if (job.entry != nullptr && asksToStop(job.entry[kStatusOffset])) return true;
  // A single try at the write-back: its answer says whether the operator asked meanwhile.
  return job.callback != nullptr && asksToStop(job.callback(0));
}

int TundraPlugin::EndPrinterPage() {
  if (!job_) return 0;
  Job& current = *job_;
  const bool printed = current.ring != nullptr;
  if (current.ring) {
    const bool writeEnd = !current.signals.aborted();
    current.raster.endPage(*current.ring, writeEnd);
    if (writeEnd) current.ring->flush();
    // Once the operator asks to suspend or delete the job, what the printer has not taken
    // is cancelled: the page is not printed on either way, and a printer that stopped
    // taking data must not hold it for the port's stall limit.
    current.ring->stop([this, &current] { return stopRequested(current); });
    current.ring.reset();
  }
  releaseOutput(current);

  // What the ring still held when the page ended (the last buffers, the end commands) was
  // written only now: a write that failed here, or a cancel, leaves the page unfinished on
  // the printer.
  const bool failed = current.signals.failed();
  if (failed) LogPrintf("EndPrinterPage: %s\r\n", current.signals.errorText().c_str());
  const std::string model = current.model();
  if (printed && !failed && (DevCapsFor(model) & 1) != 0)
    HandleCopies(*current.port, model, current.entry, environment_.timings.copies, environment_.timings.belt);
  current.port.reset();
  return failed ? 1 : 0;
}

int TundraPlugin::AbortPrinterJob() {
  LogPrintf("AbortPrinterJob\r\n");
  return 0;
}

int TundraPlugin::GetExtendedError(char* text, int textSize) {
  if (!job_) {
    if (text != nullptr && textSize > 0) text[0] = '\0';
    return 0;
  }
  driver_shared::CopyExtendedError(job_->signals.errorText(), text, textSize);
  return job_->signals.aborted() ? 1 : 0;
}

void TundraPlugin::GetHeadsOrder(std::uint8_t* inks, int inksSize) {
  driver_shared::CopyHeadInks(job().record, field::kHeadOrder, kHeadPositions, inks, inksSize);
}

TundraPlugin& ProcessTundraPlugin() {
  // The debug log's state is made first, so it outlives the plug-in, whose job may log
  // while the process ends.
  static const bool logReady = (DebugLogFlag(), true);
  static TundraPlugin plugin;
  (void)logReady;
  return plugin;
}

}  // namespace tundra
