#pragma once
// The workstation's side of a printer's job queue, <data>/Que/<printer>.que: naming a new
// job, adding it with its settings record, reading and rewriting the whole file under the
// queue lock, and starting the print server after each change.
//
// The lock is the queue file's byte-0 lock shared with the print server
// (queuefiles::LockedFile). A rewrite puts a new file in place atomically, which ends what
// may be done under that lock: WriteAll is the last step before Unlock. Readers for
// display take no lock and always see a whole file.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/queue_entry.h"
#include "platform/result.h"

// The mirror and colour-band settings every new job takes: bits 0x80 (mirror) and 0x8000
// (colour bands) of the workstation's Options setting, and the page model's band values.
struct ColourBandOptions {
  static constexpr std::uint32_t kOptionMirror = 0x80;
  static constexpr std::uint32_t kOptionColourBands = 0x8000;

  bool mirror = false;
  bool colourBands = false;
  std::uint8_t bandDensity = 0;  // percent
  double bandSizeTop = 0;        // millimetres; stored truncated to whole millimetres
  double bandSizeLeft = 0;
  double bandSizeRight = 0;
  double bandSpaceTop = 0;
  double bandSpaceLeft = 0;
  double bandSpaceRight = 0;

  void setFromOptionsWord(std::uint32_t options) {
    mirror = (options & kOptionMirror) != 0;
    colourBands = (options & kOptionColourBands) != 0;
  }
};

// What the queue asks of the rest of the workstation: the main window answers with its
// dialogs and settings; the -add command line and the tests answer without a display.
class QueueHost {
 public:
  virtual ~QueueHost() = default;
  // The printer model of the current driver binding, whose queue is the one to open.
  virtual std::string currentPrinterName() const = 0;
  virtual ColourBandOptions colourBandOptions() const = 0;
  // True when the bound driver asks for a job name (capability bit 0x4).
  virtual bool driverWantsJobName() const = 0;
  // The job-name dialog, opened with a proposal; nullopt when the operator cancels.
  virtual std::optional<std::string> askJobName(const std::string& proposal) = 0;
  // The customer list dialog; it stores the choice as the setting Customer_LastSelection.
  virtual void askCustomer() = 0;
  // The queue was changed under the lock and a refresh was asked for.
  virtual void queueChanged() = 0;
};

// The clock job names are made from, and the pause between two tries for a free name.
class JobClock {
 public:
  virtual ~JobClock() = default;
  virtual std::int64_t nowSeconds() = 0;
  virtual void pause(std::chrono::milliseconds duration) = 0;
};

// The system clock; one stateless instance serves every queue.
JobClock& SystemJobClock();

// A job name made from the clock: the prefix, then "%X%X" of the low and high 32 bits of
// the seconds. Names repeat within a second, so callers reserve them.
std::string JobNameFromClock(std::string_view prefix, std::int64_t seconds);

// Starts the print server of a printer's queue.
using PrintServerStarter = std::function<platform::Status(const std::string& printer)>;

// The head of the queue for the status bar: the record count (-1 when the file cannot be
// read), the head record's status text, and its percent done while it prints.
struct QueueHeadStatus {
  int count = -1;
  std::string statusText;
  int percent = 0;
};

class CQueStatus {
 public:
  static constexpr int kBufferRecords = 200;  // records kept from a whole read
  static constexpr int kFullQueue = 199;      // a queue holding this many takes no new job

  struct Options {
    std::string dataFolder;          // empty: GetMakerFolder()
    JobClock* clock = nullptr;       // null: SystemJobClock()
    PrintServerStarter startServer;  // empty: StartPrintServerProcess
    // The lock is held for one read-modify-write (the print server holds it up to about
    // 3 s while it completes a job); a longer wait means its holder hangs.
    queuefiles::LockWait lockWait{std::chrono::milliseconds(100), std::chrono::seconds(30)};
  };

  explicit CQueStatus(QueueHost& host);
  CQueStatus(QueueHost& host, Options options);
  ~CQueStatus();
  CQueStatus(const CQueStatus&) = delete;
  CQueStatus& operator=(const CQueStatus&) = delete;

  // Opens the queue of the host's current printer: releases a lock still held, creates
  // <data>/Que and an empty queue file when missing (the count is then 0, else -1 until
  // the next read) and forgets the last read's time. A printer name that is not a single
  // path component is refused, and the queue stays closed. A file that can be read but not
  // written opens for reading: its jobs can be shown, writeRefusal() says why they cannot
  // be changed, and Lock fails with the system's reason.
  platform::Status OpenQueue();
  // Why the queue file could not be written when it was opened ("cannot write <path>:
  // <system's reason>"); empty when it could.
  const std::string& writeRefusal() const { return writeRefusal_; }

  // Takes the queue lock, retrying every 100 ms up to the lock wait; false (with
  // lastError()) when the queue is not open, the lock stayed held elsewhere or is held
  // through this object already, or the file cannot be opened or locked at all (a
  // read-only file: the system's reason).
  bool Lock();
  // After a Lock that failed: true when only another holder kept the lock, so a later
  // attempt may succeed; false when trying again would fail the same way.
  bool lockHeldElsewhere() const { return heldElsewhere_; }
  // Releases the lock; with `refresh`, then tells the host the queue changed.
  void Unlock(bool refresh);

  // Reads the file into the buffer: the record count (at most 200), or -1 when the read
  // fails. Under the lock it also keeps the records past the 200th, so that WriteAll puts
  // them back; without the lock it is a read for display.
  int ReadAll();
  // Writes the first `count` buffered records, followed by the records past the 200th,
  // as the new queue file. Only under the lock and after ReadAll under that same lock;
  // false (with lastError()) otherwise or when the write fails, leaving the file as it was.
  bool WriteAll(int count);

  // Zeroes the record and names it from the clock ("%X%X" of the low and high 32 bits of
  // the seconds; "!" before it unless `first`), taking the first name none of whose job
  // files (.ldf, .cfg, .reason, .run) is in <data>/Que or <data>/Que/Done yet, a link to
  // nothing counted as there. The layout file is created empty at once, so no other job
  // (in this or another process) can take the name; `ldfPath` receives its path. Copies
  // the host's mirror and colour-band settings into the record.
  platform::Status NewJobName(QueueEntry& entry, std::string& ldfPath, bool first);

  // Queues a job whose layout file the caller has written at `ldfPath` (from NewJobName):
  // writes the settings record as the job's new .cfg beside it (a file or link already
  // there is never written through: the job is refused), sets the description (at most
  // 79 bytes), asks for a job name when the driver wants one (Cancel deletes the job's
  // .ldf and .cfg), sets the customer from the settings, and appends the record under the
  // queue lock, after the last whole record (over the bytes of one cut short). A queue
  // already holding 199 records (counted under the lock) refuses the job with an error and
  // keeps no .cfg. With `startServer` the print server is started after the job was added;
  // a failed start goes to the debug log, as the next change of the queue starts it again.
  // May run on any thread.
  platform::Status AddJob(QueueEntry& entry, std::string_view description, const std::string& ldfPath,
                          std::span<const std::uint8_t> settingsRecord, bool startServer, bool refresh);

  // Starts the print server for this queue; a server already serving it ends by itself.
  platform::Status StartPrintServer();

  // For the status bar: reopens the queue when the printer changed, then reads the head
  // record without the lock.
  QueueHeadStatus ReadQueue();

  std::string printerName() const;
  std::string queuePath() const;
  bool isOpen() const;
  const std::string& dataFolder() const { return dataFolder_; }
  // The record count of the last whole read, -1 before the first.
  int recordCount() const { return count_; }
  // The buffered records of the last whole read; commands change them before WriteAll.
  std::vector<QueueEntry>& records() { return records_; }
  // The queue file's modification time at the last whole read (nanoseconds since 1970; 0
  // after opening), and now.
  std::int64_t lastReadTime() const { return readTime_; }
  std::int64_t FileTime() const;
  // Why the last Lock, ReadAll or WriteAll failed.
  const std::string& lastError() const { return error_; }

 private:
  platform::Result<int> countUnderLock(const std::string& path);

  QueueHost& host_;
  std::string dataFolder_;
  JobClock& clock_;
  PrintServerStarter startServer_;
  queuefiles::LockWait lockWait_;

  mutable std::mutex pathGuard_;  // printer and path, read by AddJob on other threads
  std::string printer_;
  std::string path_;

  std::unique_ptr<queuefiles::LockedFile> session_;
  bool heldElsewhere_ = false;
  bool readUnderLock_ = false;
  int count_ = -1;
  std::vector<QueueEntry> records_;
  std::vector<std::uint8_t> overflow_;  // whole records past the 200th, kept for WriteAll
  std::int64_t readTime_ = 0;
  std::string writeRefusal_;
  std::string error_;
};
