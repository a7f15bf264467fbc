#pragma once
// The job queue's record and the files of the queue folder that the workstation and the
// print server share.
//
// A printer's queue, <data>/Que/<printer>.que, is a plain array of 2352-byte QueueEntry
// records, the head first. The workstation appends to it and rewrites it; the print server
// writes its head record back while it prints and drops it when the job ends; the driver
// plug-in that prints the job writes its status and dot counters into the server's copy of
// the head record. Records are read and written field by field, little-endian.
//
// Every read-modify-write of a queue file or of the job log, by either program, happens in
// a queuefiles::LockedFile session: a one-byte lock on byte 0 of the file itself. Changes
// are appended in place or replace the whole file atomically (a temporary file renamed
// over it), so readers that take no lock only ever see whole files. Only where the new
// copy cannot be written (a full disk) does the print server write its head record over
// itself in place, which needs no new block, so that the queue still shows how the job
// stands.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.h"
#include "platform/result.h"

// The status byte of a queue record (offset 180).
enum QueueStatus : std::uint8_t {
  kQueueQueued = 0,            // waiting to be printed (workstation: new job, Resume)
  kQueueSuspended = 1,         // not started; while printing, a request to stop
  kQueuePrinting = 2,          // print server; a driver when the printer is ready again
  kQueueDeleteRequested = 3,   // the print server abandons the job
  kQueuePrinterNotReady = 4,   // set by a driver with its status text; the job counts as active
  kQueueError = 5,             // the job stopped; the status text says why
  kQueueCreatingPreview = 6,
};

// Bits of the job flags byte (offset 183). The workstation writes 0.
inline constexpr std::uint8_t kJobFlagRenameSourceImages = 0x1;  // once the job has completed
inline constexpr std::uint8_t kJobFlagPreview = 0x2;             // build a preview before printing

// The driver's dot counters: the 2088-byte block at offset 232 of a queue record. Drivers
// declare up to 15 drop levels; a 16th level's counters of channel 15 would lie past the
// block, over the record's customer field.
struct DotStatistics {
  static constexpr std::size_t kSize = 2088;
  static constexpr int kChannels = 16;
  static constexpr int kLevelSlots = 16;  // per channel; slot 0 (level 0) is not used
  static constexpr int kMaxLevels = 15;

  std::int32_t levelCount = 0;                  // as stored; levels() is the usable count
  std::array<std::int16_t, kLevelSlots> dropSizes{};  // picolitres per level; [0] is always 0
  std::array<std::array<std::int64_t, kLevelSlots>, kChannels> dotCounts{};  // [channel][level]

  // The declared level count limited to 0..15, for use as a loop bound.
  int levels() const;

  // Millilitres of ink printed in a channel (0..15): the sum over the levels of dots times
  // drop size, in picolitres, divided by 10^9, summed in single precision level by level.
  float inkMillilitres(int channel) const;

  void encode(std::span<std::uint8_t, kSize> bytes) const;
  static DotStatistics decode(std::span<const std::uint8_t, kSize> bytes);

  bool operator==(const DotStatistics&) const = default;
};

namespace dotstats {

// Offsets within the DotStatistics block, for the record codec and the driver's counters.
inline constexpr std::size_t kLevelCountOffset = 0;  // int32
inline constexpr std::size_t kDropSizesOffset = 4;   // int16 per level slot, level 0 first
inline constexpr std::size_t kUnusedOffset = 36;     // 4 bytes never written
inline constexpr std::size_t kDotCountsOffset = 40;  // int64 per channel and level slot
inline constexpr std::size_t kChannelStride = 8 * DotStatistics::kLevelSlots;

constexpr std::size_t dropSizeOffset(int level) { return kDropSizesOffset + 2 * static_cast<std::size_t>(level); }

constexpr std::size_t dotCountOffset(int channel, int level) {
  return kDotCountsOffset + kChannelStride * static_cast<std::size_t>(channel) + 8 * static_cast<std::size_t>(level);
}

static_assert(dotCountOffset(DotStatistics::kChannels - 1, DotStatistics::kMaxLevels) + 8 == DotStatistics::kSize);

}  // namespace dotstats

// Ink use of the channels 0 .. inkCount-1 in millilitres; the other channels are 0.
std::array<float, DotStatistics::kChannels> InkUsePerChannel(const DotStatistics& statistics, int inkCount);

// One job of a printer's queue (2352 bytes on disk). Texts are stored NUL-terminated within
// their width and cut at a character boundary; the customer fills its 32 bytes without a
// NUL when it is that long.
struct QueueEntry {
  static constexpr std::size_t kSize = 2352;
  static constexpr std::size_t kJobNameWidth = 20;
  static constexpr std::size_t kDescriptionWidth = 80;
  static constexpr std::size_t kStatusTextWidth = 80;
  static constexpr std::size_t kCustomerWidth = 32;

  std::string jobName;      // base name of the job's .ldf and .cfg; a leading "!" marks an internal job
  std::string description;  // shown in the queue and logged as the job's name
  std::string statusText;   // "Printing...", a driver's message, an error text
  std::uint8_t status = kQueueQueued;  // QueueStatus
  std::int8_t copies = 0;       // number of jobs made together (copies, layers, sequence repeats); 0 alone
  std::int8_t currentCopy = 0;  // this job's index within them, from 0
  std::uint8_t flags = 0;       // kJobFlag…
  std::uint32_t totalLines = 0;   // raster lines of the job (100 while the server loads it)
  std::uint32_t currentLine = 0;  // lines sent so far (the percent while loading)
  std::int32_t startTime = 0;     // seconds since 1970 at which the server began the job; 0 before
  std::uint8_t mirror = 0;        // 1: printed mirrored on the X axis
  std::uint8_t colourBands = 0;   // 1: the page colour bands are printed
  std::uint8_t bandDensity = 0;   // colour-band density in percent
  std::int32_t bandSizeTop = 0;   // colour-band widths in whole millimetres
  std::int32_t bandSizeLeft = 0;
  std::int32_t bandSizeRight = 0;
  std::int32_t rasterWidth = 0;   // composed raster, pixels and lines (print server)
  std::int32_t rasterHeight = 0;
  std::int32_t bandSpaceTop = 0;  // gaps between the colour bands and the layout, whole millimetres
  std::int32_t bandSpaceLeft = 0;
  std::int32_t bandSpaceRight = 0;
  DotStatistics statistics;       // filled by the driver while the job prints
  std::string customer;

  bool isInternalJob() const { return !jobName.empty() && jobName.front() == '!'; }

  void encode(std::span<std::uint8_t, kSize> bytes) const;
  std::array<std::uint8_t, kSize> encode() const;
  static QueueEntry decode(std::span<const std::uint8_t, kSize> bytes);

  bool operator==(const QueueEntry&) const = default;
};

using QueueEntryBytes = std::array<std::uint8_t, QueueEntry::kSize>;

// Seconds since 1970 as the records store them: signed 32 bits, held at the limits.
std::int32_t ToRecordSeconds(std::int64_t seconds);

namespace queuefiles {

// Writes `text` into a field of `width` bytes, cut at a character boundary but, unlike
// platform::storeFixedText, allowed to fill the whole field without a NUL.
void storeFullWidthText(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width, std::string_view text);

// Paths of the queue folder under a data folder ("<data>"). Printer and job names become
// file names, so they must be single path components; other names are refused.
std::string QueueFolder(std::string_view dataFolder);
std::string DoneFolder(std::string_view dataFolder);
platform::Result<std::string> QueueFilePath(std::string_view dataFolder, std::string_view printer);
platform::Result<std::string> ServerLockPath(std::string_view dataFolder, std::string_view printer);
// <data>/Que/<job>.<extension>, or <data>/Que/Done/<job>.<extension> when `done` is set.
platform::Result<std::string> JobFilePath(std::string_view dataFolder, std::string_view job, std::string_view extension,
                                          bool done = false);
// `text` with the paths inside the data folder named from there ("Que/Done/log2"), as the
// operator reads them: a status text has 80 characters, which the data folder's own path
// would take up, and a warning reads better without the machine's folders.
std::string InsideDataFolder(std::string_view dataFolder, std::string_view text);

// The whole reason behind a status text shortened to fit the record (job_reason_file.h).
inline constexpr std::string_view kFullReasonExtension = "reason";
// The job log record of the run a job is in, kept by the print server until the job log
// has taken it (foundation/records/run_record.h).
inline constexpr std::string_view kRunRecordExtension = "run";
// The extensions of a job's files in the queue folder: its layout, its settings record,
// its whole reason and the record of its run, when it has them. They go wherever the job
// goes: deleted with it, moved into Que/Done when it ends (the run record, logged by then,
// is deleted).
inline constexpr std::array<std::string_view, 4> kJobFileExtensions = {"ldf", "cfg", kFullReasonExtension,
                                                                       kRunRecordExtension};

// A queue file longer than this is refused rather than read whole (a queue holds at most
// 200 records; this allows for over 28,000).
inline constexpr std::size_t kMaxQueueBytes = std::size_t{64} << 20;

// How long a lock is waited for: one attempt every `retry` until `bound` has passed; a
// bound of 0 makes one attempt only.
struct LockWait {
  std::chrono::milliseconds retry{100};
  std::chrono::milliseconds bound{0};
};

enum class CreateFile { No, Yes };

// A session holding the byte-0 lock of one record file. The lock belongs to the file the
// path named when it was taken: a session that finds the path replaced meanwhile lets go
// and locks the new file, so a session always works on the current file. replace() puts a
// new file in place, which ends what the session may do; release follows.
class LockedFile {
 public:
  // The session, or null when another holder kept the lock for the whole wait. An error
  // when the file cannot be opened (or created) or locked, or is no regular file ("<path>
  // is not a regular file": a FIFO or a device there is never waited on).
  static platform::Result<std::unique_ptr<LockedFile>> acquire(const std::string& path, LockWait wait,
                                                               CreateFile create);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  const std::string& path() const { return path_; }

  platform::Result<std::uint64_t> size() const;
  // The first `count` bytes (fewer when the file is shorter); an error when the file is
  // longer than `maxBytes` and `count` asks for all of it.
  platform::Result<std::vector<std::uint8_t>> read(std::size_t count) const;
  platform::Result<std::vector<std::uint8_t>> readAll(std::size_t maxBytes) const;

  // Appends one record after the file's last whole record of the record's size. Bytes
  // past that record (a record cut short, stray bytes) are written over, so that every
  // record stays at a whole record's place; the debug log says how many there were. The
  // record is appended whole or not at all: when it cannot be, the file is left as it was,
  // the bytes it went over included, and the failure is reported.
  platform::Status appendRecord(std::span<const std::uint8_t> record);

  // Writes the bytes as a new file and renames it over the path, keeping the file's mode.
  platform::Status replace(std::span<const std::uint8_t> bytes);
  // Writes the bytes over the file's own bytes at `offset` and flushes them: the file
  // neither grows nor needs a new block, so this works on a full disk where replace()
  // cannot. Refused when the bytes would reach past the file's end. A reader that takes
  // no lock may see the bytes half written and reads again.
  platform::Status overwrite(std::size_t offset, std::span<const std::uint8_t> bytes);
  bool replaced() const { return replaced_; }

 private:
  LockedFile(std::string path, std::unique_ptr<platform::ByteRangeLock> lock) : path_(std::move(path)), lock_(std::move(lock)) {}
  platform::Status usable() const;

  std::string path_;
  std::unique_ptr<platform::ByteRangeLock> lock_;
  bool replaced_ = false;
};

// Why this process may not change the record file at `path` (read-only or immutable to
// it): "cannot write <path>: <system's reason>"; empty when it may, or when there is none.
std::string WriteRefusal(const std::string& path);

// The whole file at a path read without a lock (for display), at most `maxBytes` of it;
// an error when it cannot be opened or read, or is no regular file (a FIFO in its place is
// refused at once rather than waited for).
platform::Result<std::vector<std::uint8_t>> ReadFileUnlocked(const std::string& path, std::size_t maxBytes);

// The lock file a print server holds for its whole life, one server per queue. It is a
// process-owned record lock on byte 0, so another process can ask who holds it. Being
// process-owned, it keeps out other processes only: a process holds one ServerLock per
// file, and opens that file nowhere else (closing any descriptor of it would drop the lock).
class ServerLock {
 public:
  ServerLock() = default;
  ~ServerLock() { release(); }
  ServerLock(ServerLock&& other) noexcept;
  ServerLock& operator=(ServerLock&& other) noexcept;
  ServerLock(const ServerLock&) = delete;
  ServerLock& operator=(const ServerLock&) = delete;

  // Creates the file when missing and locks it: true when this process now holds it, false
  // when another process does; an error when it cannot be opened or locked, or is no
  // regular file. The descriptor is close-on-exec, so programs this process starts do not
  // keep the queue.
  platform::Result<bool> tryAcquire(const std::string& path);
  void release();
  bool holds() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The process that holds a server lock file, or nullopt when none does (or the file does
// not exist). Never asked by the holder itself: the look opens and closes the file.
platform::Result<std::optional<pid_t>> ServerLockHolder(const std::string& path);

}  // namespace queuefiles
