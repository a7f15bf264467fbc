/*
 * Implements the print commands. BoundPrinterSettings forwards every question to the printer
 * driver, and PrintCommand turns the page into queue jobs. Each handler clears the failure list,
 * queues its jobs through QueueJob and reports the collected failures in one message. QueueJob
 * names the job, writes the layout file, loads the settings record and appends the queue entry.
 * Layer and copy groups are queued without starting the server and start it once at the end.
 */
#include "app/commands/print_command.h"

#include <unistd.h>

#include <algorithm>

#include "app/printer/printer_driver.h"
#include "foundation/log/debug_log.h"

int BoundPrinterSettings::GetDevCaps(int mask) const { return driver_.GetDevCaps(mask); }

bool BoundPrinterSettings::HasCalibration() const { return driver_.HasCalibration(); }

std::string BoundPrinterSettings::calibrationName() const { return driver_.calibrationName(); }

std::optional<std::vector<std::uint8_t>> BoundPrinterSettings::LoadJobSettings(std::string_view calibrationName) {
  return driver_.LoadJobSettings(calibrationName);
}

PrintCommand::PrintCommand(LayoutView& page, PrintJobSettings& printer, CQueStatus& queue, PrintCommandHost& host)
    : page_(page), printer_(printer), queue_(queue), host_(host) {}

bool PrintCommand::ReadyToPrint() const { return page_.IsReadyToPrint(host_.progressRunning()); }

bool PrintCommand::CanPrint() const { return ReadyToPrint() && printer_.HasCalibration(); }

// The branches are tried in order: layers, then an enabled sequence, then driver-asked copies, and
// otherwise one job.
void PrintCommand::OnPrint() {
  if (!ReadyToPrint()) return;
  host_.stopSerialTrigger();
  failures_.clear();
  const LayoutWriteContext context = host_.layoutWriteContext();
  const std::string calibration = printer_.calibrationName();

  const std::vector<LayerUse> layers = page_.GetLayerCopies();
  if (layers.size() >= 2) {
    // One job per layer of the first object, each written with its job type and layer.
    LayoutObject* first = page_.Object(0);
    const int count = static_cast<int>(layers.size());
    for (int i = 0; i < count; ++i) {
      // Each pair is (use, channel index); both are set before writing, so each layout file
      // carries its own layer.
      page_.JobType = layers[static_cast<std::size_t>(i)][0];
      first->layer = static_cast<std::int16_t>(layers[static_cast<std::size_t>(i)][1]);
      QueueJob({.first = i == 0, .groupSize = count, .groupIndex = i, .calibration = calibration, .startServer = false},
               context);
    }
    // JobType goes back to 0 once all layer jobs are queued.
    page_.JobType = 0;
    StartServer();
  } else if (const PrintSequence sequence = host_.printSequence(); sequence.enabled) {
    QueueSequence(sequence, context);
  } else if (printer_.GetDevCaps(kDriverAsksForCopies) != 0) {
    // A count below 1 still queues one job.
    int copies = std::max(host_.askNumberOfCopies(), 1);
    if (copies > kMaxGroupJobs) {
      // The record keeps the count in a signed byte; more would wrap to a wrong group.
      host_.showMessage(kTooManyCopiesText);
      // Asking for 200 copies shows the message and queues 127.
      copies = kMaxGroupJobs;
    }
    for (int j = 0; j < copies; ++j)
      QueueJob({.first = j == 0, .groupSize = copies, .groupIndex = j, .calibration = calibration, .startServer = false},
               context);
    StartServer();
  } else {
    // Default fields: first job, group size 0, and the server started by AddJob.
    QueueJob({.calibration = calibration}, context);
  }
  ReportFailures();
}

void PrintCommand::OnPrintSuspended() {
  if (!ReadyToPrint()) return;
  failures_.clear();
  QueueJob({.calibration = printer_.calibrationName(), .suspended = true}, host_.layoutWriteContext());
  ReportFailures();
}

void PrintCommand::OnPrintSequence(const PrintSequence& sequence) {
  if (!ReadyToPrint()) return;
  host_.stopSerialTrigger();
  failures_.clear();
  QueueSequence(sequence, host_.layoutWriteContext());
  ReportFailures();
}

void PrintCommand::QueueSequence(const PrintSequence& sequence, const LayoutWriteContext& context) {
  // A line makes 0 to 5 jobs.
  auto repeats = [](const SequenceLine& line) { return std::clamp(line.repeat, 0, PrintSequence::kMaxRepeat); };
  int total = 0;
  // The total is counted first, so every job carries the full group size.
  for (const SequenceLine& line : sequence.lines) total += repeats(line);
  // The page's own white mode comes back whichever way the loop ends.
  struct Restore {
    int& value;
    const int saved;
    ~Restore() { value = saved; }
  } restore{page_.WhiteManagement, page_.WhiteManagement};
  int index = 0;
  for (const SequenceLine& line : sequence.lines) {
    for (int r = 0; r < repeats(line); ++r) {
      page_.WhiteManagement = line.whiteMode;
      // Lines with 2 and 3 repeats give indices 0 to 4 in a group of 5, with first set on indices
      // 0 and 2. The record comes from each line's own calibration.
      QueueJob({.first = r == 0, .groupSize = total, .groupIndex = index++, .calibration = line.calibrationName,
                .startServer = true},
               context);
    }
  }
  StartServer();
}

void PrintCommand::QueueJob(const Job& job, const LayoutWriteContext& context) {
  QueueEntry entry;
  std::string path;
  // Naming failed, so no file was made and none needs removing.
  if (platform::Status named = queue_.NewJobName(entry, path, job.first); !named) {
    failures_.push_back(named.error());
    return;
  }
  // A job that is not added leaves no layout file behind in the queue folder.
  auto leaveOut = [&](std::string why) {
    ::unlink(path.c_str());
    failures_.push_back(std::move(why));
  };
  if (platform::Status written = WriteLayoutFile(page_, path, nullptr, true, context); !written) {
    leaveOut("The layout file " + path + " was not written: " + written.error());
    return;
  }
  // Narrowed to a signed byte; the copy branch caps the group at 127 beforehand.
  entry.copies = static_cast<std::int8_t>(job.groupSize);
  entry.currentCopy = static_cast<std::int8_t>(job.groupIndex);
  if (job.suspended) {
    entry.statusText = kSuspendedStatusText;
    entry.status = kQueueSuspended;
  }
  std::optional<std::vector<std::uint8_t>> record = printer_.LoadJobSettings(job.calibration);
  if (!record) {
    leaveOut("The calibration \"" + job.calibration + "\" gave no settings record: the job \"" +
             page_.JobDescription() + "\" was not queued");
    return;
  }
  if (platform::Status added = queue_.AddJob(entry, page_.JobDescription(), path, *record, job.startServer, true);
      !added) {
    leaveOut(added.error());
  }
}

void PrintCommand::StartServer() {
  // This failure is only logged and does not reach the operator's message.
  if (platform::Status started = queue_.StartPrintServer(); !started)
    LogPrintf("print server not started: %s\r\n", started.error().c_str());
}

void PrintCommand::ReportFailures() {
  if (failures_.empty()) return;
  std::string text;
  for (const std::string& failure : failures_) {
    LogPrintf("Print: %s\r\n", failure.c_str());
    // Each failure is logged on its own and joined with newlines for the single message.
    text += (text.empty() ? "" : "\n") + failure;
  }
  failures_.clear();
  host_.showMessage(text);
}
