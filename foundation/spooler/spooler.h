#pragma once
// The print spooler as the spooled-output helpers see it: its local queues, and per job
// a connection that creates a raw job of one document held in the queue, streams the
// document's bytes, finishes it, releases the job to be printed, follows it and cancels
// it. CupsSpooler is the real one; tests put a fake in its place.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace spooler {

struct QueueInfo {
  std::string name;          // the queue's own name
  std::string makeAndModel;  // the printer model the queue was set up for
};

// What the spooler says of a job it was given.
struct JobProgress {
  bool ended = false;       // printed, cancelled or aborted, or no longer known at all
  bool cancelling = false;  // a cancel is under way; asking again is pointless
};

// One connection to one queue, the stand-in for an open printer handle. Every call
// returns within the connection's time limit.
class SpoolerConnection {
 public:
  virtual ~SpoolerConnection() = default;

  // Creates a raw job titled `title`, held in the queue until releaseJob (so that it may
  // wait for its document as long as the job takes to make): its id (above 0), or 0 with
  // lastError() set.
  virtual int startJob(std::string_view title) = 0;
  // Opens the job's one document for its bytes; false with lastError() set.
  virtual bool startDocument(int job, std::string_view title) = 0;
  virtual bool write(std::span<const std::uint8_t> bytes) = 0;
  // Ends the document; the job stays held.
  virtual bool finishDocument() = 0;
  // Lets the held job print.
  virtual bool releaseJob(int job) = 0;

  // The job's progress, or nullopt when the spooler cannot be asked.
  virtual std::optional<JobProgress> progress(int job) = 0;
  virtual bool cancel(int job) = 0;

  // The spooler's code for the last failure, for the log.
  virtual int lastError() const = 0;
};

class Spooler {
 public:
  virtual ~Spooler() = default;

  // The local queues in the spooler's order; empty when it cannot be reached.
  virtual std::vector<QueueInfo> queues() = 0;
  // A connection to the named queue, or null when none can be made.
  virtual std::unique_ptr<SpoolerConnection> open(const std::string& queue) = 0;
  // The size in bytes of the queue's default job settings, the spooler's counterpart of
  // a printer's device-mode record; nullopt when the queue is unknown or the spooler
  // cannot be reached.
  virtual std::optional<std::size_t> defaultSettingsSize(const std::string& queue) = 0;
};

// The first queue whose printer model begins with `modelPrefix` (compared byte for byte,
// with regard to case); nullopt when none does, and always for an empty prefix.
std::optional<std::string> FindQueueForModel(const std::vector<QueueInfo>& queues, std::string_view modelPrefix);

// The size of the default job settings of the queue named `printerName` plus 156 (the
// room a caller gives such a record), or -1 when there is no such queue.
int GetPrinterDevmodeSize(Spooler& spooler, const std::string& printerName);

}  // namespace spooler
