/*
 * Keeps the workstation's view of one printer's queue file and the job files beside it. OpenQueue
 * resolves the file's path and publishes it under `pathGuard_`, because AddJob and the other path
 * readers may run on other threads. Lock holds a `LockedFile` session, ReadAll fills `records_`
 * (and `overflow_` under the lock), and WriteAll replaces the file at most once per lock, which is
 * why `readUnderLock_` gates it. New jobs are reserved by NewJobName, which creates an empty .ldf,
 * and are then queued by AddJob, which writes the .cfg, asks the host and appends under a fresh
 * lock. ReadQueue reads only the head record, without the lock, for the status bar.
 */
#include "caltools/queue/queue_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "caltools/queue/print_server_process.h"
#include "foundation/log/debug_log.h"
#include "foundation/system/system_folders.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/settings_store.h"
#include "platform/system_error_text.h"

namespace {

using platform::systemError;

using platform::Error;
using platform::Result;
using platform::Status;

// The settings key AddJob reads the customer settings under.
constexpr const char* kSettingsKey = "SOFTWARE\\QVR\\Tessaro II\\Settings";
// A last customer selection equal to this leaves the record's customer as the zeroed record had
// it.
constexpr const char* kNoCustomer = "_None_";

// Bytes of one encoded record; every count divides a file size by it, so a trailing partial record
// is never counted.
constexpr std::size_t kRecord = QueueEntry::kSize;

// Names repeat within a second, so a taken name is tried again after a pause; a clock that
// stands still must not keep the caller for ever.
constexpr std::chrono::milliseconds kNamePause{100};
// With 100 ms pauses between tries, NewJobName gives up after 299 pauses, about 30 s.
constexpr int kNameAttempts = 300;

// Seconds since the epoch from the system clock; pause sleeps the calling thread.
class SystemClock final : public JobClock {
 public:
  std::int64_t nowSeconds() override {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  void pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

// Band values are whole millimetres, truncated toward zero.
std::int32_t wholeMillimetres(double millimetres) {
  // NaN and infinities become 0; the clamp keeps the cast in range. Truncation: 3.9 gives 3, -2.7
  // gives -2.
  if (!std::isfinite(millimetres)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(millimetres), double{std::numeric_limits<std::int32_t>::min()},
                                              double{std::numeric_limits<std::int32_t>::max()}));
}

// Only the file-name part is searched for a dot, so a dotted folder is untouched: "/q/AB12.ldf"
// with "cfg" cuts name size 8 minus dot 4, four characters, giving "/q/AB12.cfg"; a name without a
// dot gets ".cfg" appended.
std::string withExtension(const std::string& path, std::string_view extension) {
  const std::string_view name = platform::fileNameOf(path);
  const std::size_t dot = name.rfind('.');
  std::string result = dot == std::string_view::npos ? path : path.substr(0, path.size() - (name.size() - dot));
  result += '.';
  result += extension;
  return result;
}

// Makes a new file of the job's: a file or a link already at the path is never written
// through (a link would carry the job's settings wherever it points) and is left as it is.
Status writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  // O_EXCL with O_NOFOLLOW fails on any existing entry, a dangling link included; the mode is
  // reduced by the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Error{systemError("cannot create " + path, errno)};
  // Writes may be partial, so the loop continues from `done`; an interrupted write is retried.
  std::size_t done = 0;
  Status result;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      result = Error{systemError("cannot write " + path, errno)};
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  // A close failure is reported only when the writes succeeded, so the first error is the one
  // returned.
  if (::close(fd) != 0 && result) result = Error{systemError("cannot write " + path, errno)};
  // On failure the file this call created is removed, so no partial .cfg remains.
  if (!result) ::unlink(path.c_str());
  return result;
}

// A name is free only while none of a job's files is there under it, in the queue folder
// or in Que/Done, a link to nothing included: a file left there would be taken for the new
// job's (a run record for its run), a link would have its files written wherever it
// points, and a finished job's file would keep the new job out of Que/Done.
bool anyJobFileThere(const std::string& dataFolder, const std::string& name) {
  // Both the queue folder (false) and Que/Done (true) are checked for every job extension.
  for (const bool done : {false, true}) {
    for (const std::string_view extension : queuefiles::kJobFileExtensions) {
      Result<std::string> path = queuefiles::JobFilePath(dataFolder, name, extension, done);
      struct stat status {};
      // lstat does not follow links, so a link to nothing counts as there; a path that cannot be
      // formed counts as absent.
      if (path && ::lstat(path->c_str(), &status) == 0) return true;
    }
  }
  return false;
}

// Nanoseconds since the epoch; an empty path or a failed stat gives 0.
std::int64_t modificationTime(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return 0;
  return std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

}  // namespace

// Example: seconds 0x123456789 give low "23456789" and high "1", so "234567891" after the prefix.
// A negative count is taken as its two's-complement bits.
std::string JobNameFromClock(std::string_view prefix, std::int64_t seconds) {
  const auto bits = static_cast<std::uint64_t>(seconds);
  // At most eight hex digits per half plus the terminator fit in 24 characters.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%X%X", static_cast<unsigned>(bits & 0xFFFFFFFFu),
                static_cast<unsigned>(bits >> 32));
  return std::string(prefix) + digits;
}

JobClock& SystemJobClock() {
  // A function-local static, constructed once on first use.
  static SystemClock clock;
  return clock;
}

CQueStatus::CQueStatus(QueueHost& host) : CQueStatus(host, Options{}) {}

// Empty or null options fall back to the maker folder, the system clock and the real print server.
CQueStatus::CQueStatus(QueueHost& host, Options options)
    : host_(host),
      dataFolder_(options.dataFolder.empty() ? GetMakerFolder() : std::move(options.dataFolder)),
      clock_(options.clock ? *options.clock : SystemJobClock()),
      startServer_(std::move(options.startServer)),
      lockWait_(options.lockWait) {
  if (!startServer_) {
    // The lambda captures a copy of the folder, not `this`.
    startServer_ = [folder = dataFolder_](const std::string& printer) { return StartPrintServerProcess(printer, folder); };
  }
}

CQueStatus::~CQueStatus() = default;

std::string CQueStatus::printerName() const {
  std::lock_guard guard(pathGuard_);
  return printer_;
}

std::string CQueStatus::queuePath() const {
  std::lock_guard guard(pathGuard_);
  return path_;
}

bool CQueStatus::isOpen() const { return !queuePath().empty(); }

// Releases any held lock first and forgets the last read, so nothing from the previous queue
// carries over.
Status CQueStatus::OpenQueue() {
  session_.reset();
  readUnderLock_ = false;
  count_ = -1;
  readTime_ = 0;
  writeRefusal_.clear();
  const std::string printer = host_.currentPrinterName();
  {
    std::lock_guard guard(pathGuard_);
    // The new printer name is recorded and the path cleared before validation, so a failed open
    // leaves the queue closed and ReadQueue retries it.
    printer_ = printer;
    path_.clear();
  }
  Result<std::string> path = queuefiles::QueueFilePath(dataFolder_, printer);
  if (!path) return Error{path.error()};

  std::error_code error;
  std::filesystem::create_directories(queuefiles::QueueFolder(dataFolder_), error);
  if (error) return Error{"cannot create the queue folder: " + error.message()};
  // O_EXCL tells a file made now, known to hold 0 records, from an existing one, whose count stays
  // -1 until read.
  const int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    count_ = 0;
    records_.clear();
    overflow_.clear();
  } else if (errno != EEXIST) {
    return Error{systemError("cannot create " + *path, errno)};
  } else if (::access(path->c_str(), R_OK) != 0) {
    return Error{systemError("cannot open " + *path, errno)};
  } else {
    // Its jobs are still worth showing; only changing them is refused.
    writeRefusal_ = queuefiles::WriteRefusal(*path);
  }
  // The path is published last, so isOpen turns true only after every check passed.
  std::lock_guard guard(pathGuard_);
  path_ = *path;
  return Status::success();
}

bool CQueStatus::Lock() {
  // Reset first, so it describes this attempt only.
  heldElsewhere_ = false;
  const std::string path = queuePath();
  if (path.empty()) {
    error_ = "the queue is not open";
    return false;
  }
  if (session_) {
    error_ = "the queue lock is held through this queue already";
    return false;
  }
  Result<std::unique_ptr<queuefiles::LockedFile>> session =
      queuefiles::LockedFile::acquire(path, lockWait_, queuefiles::CreateFile::No);
  if (!session) {
    error_ = session.error();
    return false;
  }
  // A successful acquire with a null session means the wait ran out while another holder kept the
  // lock.
  if (!*session) {
    error_ = "the queue " + path + " stayed locked by another program";
    heldElsewhere_ = true;
    return false;
  }
  session_ = std::move(*session);
  // A read made before this lock must not permit a write under it.
  readUnderLock_ = false;
  return true;
}

void CQueStatus::Unlock(bool refresh) {
  // Destroying the session releases the lock before the host is told.
  session_.reset();
  readUnderLock_ = false;
  if (refresh) host_.queueChanged();
}

int CQueStatus::ReadAll() {
  // Cleared first, so a failed read leaves no stale records; `count_` keeps its previous value
  // then.
  records_.clear();
  overflow_.clear();
  readUnderLock_ = false;
  const std::string path = queuePath();
  if (path.empty()) {
    error_ = "the queue is not open";
    return -1;
  }

  // Under a live lock the whole file is read, so a rewrite can keep every record; a read
  // for display needs the first 200 only.
  const bool locked = session_ && !session_->replaced();
  // After a replace the session no longer covers the file in place, so the read falls back to the
  // unlocked display read.
  Result<std::vector<std::uint8_t>> bytes =
      locked ? session_->readAll(queuefiles::kMaxQueueBytes) : queuefiles::ReadFileUnlocked(path, kRecord * kBufferRecords);
  if (!bytes) {
    error_ = bytes.error();
    return -1;
  }
  // Example: 201.5 records' bytes under the lock give whole 201 and kept 200; record 201 goes to
  // `overflow_` and the half record is dropped.
  const std::size_t whole = bytes->size() / kRecord;
  const std::size_t kept = std::min<std::size_t>(whole, kBufferRecords);
  records_.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i)
    records_.push_back(QueueEntry::decode(std::span<const std::uint8_t>(*bytes).subspan(i * kRecord).first<kRecord>()));
  if (locked) overflow_.assign(bytes->begin() + static_cast<std::ptrdiff_t>(kept * kRecord),
                               bytes->begin() + static_cast<std::ptrdiff_t>(whole * kRecord));
  readUnderLock_ = locked;
  count_ = static_cast<int>(kept);
  readTime_ = modificationTime(path);
  return count_;
}

// Example: 203 records read, 200 kept and 3 in overflow; WriteAll(150) writes 153 records,
// dropping buffered records 151 to 200.
bool CQueStatus::WriteAll(int count) {
  if (!session_ || session_->replaced()) {
    error_ = "the queue is written only under its lock, once per lock";
    return false;
  }
  if (!readUnderLock_) {
    error_ = "the queue must be read under the lock before it is written";
    return false;
  }
  if (count < 0 || static_cast<std::size_t>(count) > records_.size()) {
    error_ = "cannot write " + std::to_string(count) + " of " + std::to_string(records_.size()) + " records";
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kRecord);
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
    records_[i].encode(std::span<std::uint8_t>(bytes).subspan(i * kRecord).first<kRecord>());
  bytes.insert(bytes.end(), overflow_.begin(), overflow_.end());
  Status written = session_->replace(bytes);
  if (!written) {
    error_ = written.error();
    return false;
  }
  // A second WriteAll under the same lock is refused, here and by `replaced()`.
  readUnderLock_ = false;
  return true;
}

Status CQueStatus::NewJobName(QueueEntry& entry, std::string& ldfPath, bool first) {
  // The record is zeroed before any step that can fail.
  entry = QueueEntry{};
  std::error_code error;
  std::filesystem::create_directories(queuefiles::QueueFolder(dataFolder_), error);
  if (error) return Error{"cannot create the queue folder: " + error.message()};

  const std::string_view prefix = first ? "" : "!";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // The pause comes only between tries, waiting for the clock to give a new second.
    if (attempt > 0) clock_.pause(kNamePause);
    const std::string name = JobNameFromClock(prefix, clock_.nowSeconds());
    Result<std::string> path = queuefiles::JobFilePath(dataFolder_, name, "ldf");
    if (!path) return Error{path.error()};
    // This check sees the other job files; the O_EXCL create below is what reserves the name
    // against another process creating it between check and open.
    if (anyJobFileThere(dataFolder_, name)) continue;
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Error{systemError("cannot create " + *path, errno)};
    }
    ::close(fd);

    entry.jobName = name;
    // The band settings are copied only once the name is held.
    const ColourBandOptions bands = host_.colourBandOptions();
    entry.mirror = bands.mirror ? 1 : 0;
    entry.colourBands = bands.colourBands ? 1 : 0;
    entry.bandDensity = bands.bandDensity;
    entry.bandSizeTop = wholeMillimetres(bands.bandSizeTop);
    entry.bandSizeLeft = wholeMillimetres(bands.bandSizeLeft);
    entry.bandSizeRight = wholeMillimetres(bands.bandSizeRight);
    entry.bandSpaceTop = wholeMillimetres(bands.bandSpaceTop);
    entry.bandSpaceLeft = wholeMillimetres(bands.bandSpaceLeft);
    entry.bandSpaceRight = wholeMillimetres(bands.bandSpaceRight);
    ldfPath = *path;
    return Status::success();
  }
  return Error{"no free job name came from the clock in " + std::to_string(kNameAttempts) + " tries"};
}

// Takes the lock only to count records, capping the count at INT_MAX; the session is released on
// return.
Result<int> CQueStatus::countUnderLock(const std::string& path) {
  Result<std::unique_ptr<queuefiles::LockedFile>> session =
      queuefiles::LockedFile::acquire(path, lockWait_, queuefiles::CreateFile::No);
  if (!session) return Error{session.error()};
  if (!*session) return Error{"the queue " + path + " stayed locked by another program"};
  Result<std::uint64_t> size = (*session)->size();
  if (!size) return Error{size.error()};
  return static_cast<int>(std::min<std::uint64_t>(*size / kRecord, std::numeric_limits<int>::max()));
}

Status CQueStatus::AddJob(QueueEntry& entry, std::string_view description, const std::string& ldfPath,
                          std::span<const std::uint8_t> settingsRecord, bool startServer, bool refresh) {
  const std::string path = queuePath();
  const std::string printer = printerName();
  if (path.empty()) return Error{"the queue is not open: the job was not added"};
  if (!platform::isSinglePathComponent(entry.jobName))
    return Error{"the job name \"" + entry.jobName + "\" cannot be used as a file name"};
  // Reads the description when called, so the message names the job as it is then.
  const auto fullQueue = [&] {
    return Error{"the queue of " + printer + " holds " + std::to_string(kFullQueue) +
                 " jobs, as many as it can: the job \"" + entry.description + "\" was not added"};
  };

  // A full queue refuses the job before anything is written or asked.
  Result<int> count = countUnderLock(path);
  if (!count) return Error{count.error()};
  // Cut at a character boundary to at most kDescriptionWidth - 1 bytes, before the full check, so
  // its message names the job.
  entry.description = platform::cutAtCharBoundary(description, QueueEntry::kDescriptionWidth - 1);
  if (*count >= kFullQueue) return fullQueue();

  const std::string cfgPath = withExtension(ldfPath, "cfg");
  // An entry already at the .cfg path refuses the job; writeNewFile leaves that entry as it is.
  if (Status written = writeNewFile(cfgPath, settingsRecord); !written) return written;

  if (host_.driverWantsJobName()) {
    // The proposal drops the last extension: "card.pdf" proposes "card".
    const std::size_t dot = entry.description.rfind('.');
    std::optional<std::string> name =
        host_.askJobName(dot == std::string::npos ? entry.description : entry.description.substr(0, dot));
    if (!name) {
      ::unlink(cfgPath.c_str());
      ::unlink(ldfPath.c_str());
      return Error{"the job \"" + entry.description + "\" was cancelled"};
    }
    entry.description = platform::cutAtCharBoundary(*name, QueueEntry::kDescriptionWidth - 1);
  }

  const platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  // A missing setting counts as 0, meaning the customer dialog is not shown.
  if (settings.readDword(kSettingsKey, "Customer_AskEveryPrinting").value_or(0) != 0) host_.askCustomer();
  const std::string customer = settings.readString(kSettingsKey, "Customer_LastSelection").value_or("");
  if (customer != kNoCustomer) entry.customer = platform::cutAtCharBoundary(customer, QueueEntry::kCustomerWidth);

  // The count that decides is the one taken under the lock that appends.
  {
    // The session lives only in this block, so the lock is released before the host is told and
    // the server is started.
    Result<std::unique_ptr<queuefiles::LockedFile>> session =
        queuefiles::LockedFile::acquire(path, lockWait_, queuefiles::CreateFile::No);
    Status appended;
    if (!session) {
      appended = Error{session.error()};
    } else if (!*session) {
      appended = Error{"the queue " + path + " stayed locked by another program: the job was not added"};
    } else if (Result<std::uint64_t> size = (*session)->size(); !size) {
      appended = Error{size.error()};
    } else if (*size / kRecord >= static_cast<std::uint64_t>(kFullQueue)) {
      appended = fullQueue();
    } else {
      appended = (*session)->appendRecord(entry.encode());
    }
    if (!appended) {
      ::unlink(cfgPath.c_str());
      return appended;
    }
  }
  if (refresh) host_.queueChanged();

  if (startServer) {
    // The job is already queued, so a failed start is logged rather than returned.
    if (Status started = StartPrintServer(); !started) LogPrintf("print server not started: %s\r\n", started.error().c_str());
  }
  return Status::success();
}

Status CQueStatus::StartPrintServer() {
  const std::string printer = printerName();
  if (printer.empty()) return Error{"no queue is open, so no print server can be started"};
  // Calls the starter given in Options, or StartPrintServerProcess for the data folder.
  return startServer_(printer);
}

QueueHeadStatus CQueStatus::ReadQueue() {
  QueueHeadStatus head;
  // A changed printer or a closed queue is reopened; if that fails, count stays -1.
  if (host_.currentPrinterName() != printerName() || !isOpen()) {
    if (Status opened = OpenQueue(); !opened) return head;
  }
  const std::string path = queuePath();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return head;
  Result<std::vector<std::uint8_t>> bytes = queuefiles::ReadFileUnlocked(path, kRecord);
  if (!bytes) return head;
  // The count comes from the file size, capped at 200, though only the head record is read: 3.5
  // records' bytes give 3.
  head.count = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(status.st_size) / kRecord, kBufferRecords));
  if (head.count == 0 || bytes->size() < kRecord) {
    // A file that shrank below one record between stat and read counts as empty.
    head.count = bytes->size() < kRecord ? 0 : head.count;
    return head;
  }
  const QueueEntry entry = QueueEntry::decode(std::span<const std::uint8_t>(*bytes).first<kRecord>());
  head.statusText = entry.statusText;
  // The product is taken in 64 bits, so it cannot overflow; 250 of 1000 lines give 25 percent. A
  // zero total is skipped, avoiding a division by zero.
  if (entry.status == kQueuePrinting && entry.totalLines != 0)
    head.percent = static_cast<int>(
        std::min<std::uint64_t>(std::uint64_t{entry.currentLine} * 100 / entry.totalLines, std::numeric_limits<int>::max()));
  return head;
}

// A closed queue has an empty path, so this gives 0.
std::int64_t CQueStatus::FileTime() const { return modificationTime(queuePath()); }
