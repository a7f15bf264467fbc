#include "foundation/records/queue_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/log/debug_log.h"
#include "foundation/records/queue_texts.h"
#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/system_error_text.h"

namespace {

using platform::systemError;

using platform::Error;
using platform::loadLE;
using platform::Result;
using platform::Status;
using platform::storeLE;

// QueueEntry field offsets.
constexpr std::size_t kJobNameOffset = 0;
constexpr std::size_t kDescriptionOffset = 20;
constexpr std::size_t kStatusTextOffset = 100;
constexpr std::size_t kStatusOffset = 180;
constexpr std::size_t kCopiesOffset = 181;
constexpr std::size_t kCurrentCopyOffset = 182;
constexpr std::size_t kFlagsOffset = 183;
constexpr std::size_t kTotalLinesOffset = 184;
constexpr std::size_t kCurrentLineOffset = 188;
constexpr std::size_t kStartTimeOffset = 192;
constexpr std::size_t kMirrorOffset = 196;
constexpr std::size_t kColourBandsOffset = 197;
constexpr std::size_t kBandDensityOffset = 198;
constexpr std::size_t kReservedOffset = 199;
constexpr std::size_t kBandSizeTopOffset = 200;
constexpr std::size_t kBandSizeLeftOffset = 204;
constexpr std::size_t kBandSizeRightOffset = 208;
constexpr std::size_t kRasterWidthOffset = 212;
constexpr std::size_t kRasterHeightOffset = 216;
constexpr std::size_t kBandSpaceTopOffset = 220;
constexpr std::size_t kBandSpaceLeftOffset = 224;
constexpr std::size_t kBandSpaceRightOffset = 228;
constexpr std::size_t kStatisticsOffset = 232;
constexpr std::size_t kCustomerOffset = 2320;
static_assert(kStatisticsOffset + DotStatistics::kSize == kCustomerOffset);
static_assert(kCustomerOffset + QueueEntry::kCustomerWidth == QueueEntry::kSize);

using namespace dotstats;

}  // namespace

// ---- DotStatistics -------------------------------------------------------------------

int DotStatistics::levels() const { return std::clamp<std::int32_t>(levelCount, 0, kMaxLevels); }

float DotStatistics::inkMillilitres(int channel) const {
  float millilitres = 0;
  if (channel < 0 || channel >= kChannels) return millilitres;
  for (int level = 1; level <= levels(); ++level) {
    const std::int64_t dots = dotCounts[static_cast<std::size_t>(channel)][static_cast<std::size_t>(level)];
    const std::int64_t dropSize = dropSizes[static_cast<std::size_t>(level)];
    // Counts read from a record may be anything; a product past 64 bits is taken in double.
    std::int64_t picolitres = 0;
    const double product = __builtin_mul_overflow(dots, dropSize, &picolitres)
                               ? static_cast<double>(dots) * static_cast<double>(dropSize)
                               : static_cast<double>(picolitres);
    millilitres = static_cast<float>(static_cast<double>(millilitres) + product / 1e9);
  }
  return millilitres;
}

void DotStatistics::encode(std::span<std::uint8_t, kSize> bytes) const {
  storeLE<std::int32_t>(bytes, kLevelCountOffset, levelCount);
  for (int level = 0; level < kLevelSlots; ++level)
    storeLE<std::int16_t>(bytes, dropSizeOffset(level),
                          dropSizes[static_cast<std::size_t>(level)]);
  storeLE<std::uint32_t>(bytes, kUnusedOffset, 0);
  for (int channel = 0; channel < kChannels; ++channel)
    for (int level = 0; level < kLevelSlots; ++level)
      storeLE<std::int64_t>(bytes, dotCountOffset(channel, level),
                            dotCounts[static_cast<std::size_t>(channel)][static_cast<std::size_t>(level)]);
}

DotStatistics DotStatistics::decode(std::span<const std::uint8_t, kSize> bytes) {
  DotStatistics statistics;
  statistics.levelCount = loadLE<std::int32_t>(bytes, kLevelCountOffset);
  for (int level = 0; level < kLevelSlots; ++level)
    statistics.dropSizes[static_cast<std::size_t>(level)] =
        loadLE<std::int16_t>(bytes, dropSizeOffset(level));
  for (int channel = 0; channel < kChannels; ++channel)
    for (int level = 0; level < kLevelSlots; ++level)
      statistics.dotCounts[static_cast<std::size_t>(channel)][static_cast<std::size_t>(level)] =
          loadLE<std::int64_t>(bytes, dotCountOffset(channel, level));
  return statistics;
}

std::array<float, DotStatistics::kChannels> InkUsePerChannel(const DotStatistics& statistics, int inkCount) {
  std::array<float, DotStatistics::kChannels> inkUse{};
  const int channels = std::clamp(inkCount, 0, DotStatistics::kChannels);
  for (int channel = 0; channel < channels; ++channel)
    inkUse[static_cast<std::size_t>(channel)] = statistics.inkMillilitres(channel);
  return inkUse;
}

// ---- QueueEntry ----------------------------------------------------------------------

void QueueEntry::encode(std::span<std::uint8_t, kSize> bytes) const {
  platform::storeFixedText(bytes, kJobNameOffset, kJobNameWidth, jobName);
  platform::storeFixedText(bytes, kDescriptionOffset, kDescriptionWidth, description);
  platform::storeFixedText(bytes, kStatusTextOffset, kStatusTextWidth, statusText);
  storeLE<std::uint8_t>(bytes, kStatusOffset, status);
  storeLE<std::int8_t>(bytes, kCopiesOffset, copies);
  storeLE<std::int8_t>(bytes, kCurrentCopyOffset, currentCopy);
  storeLE<std::uint8_t>(bytes, kFlagsOffset, flags);
  storeLE<std::uint32_t>(bytes, kTotalLinesOffset, totalLines);
  storeLE<std::uint32_t>(bytes, kCurrentLineOffset, currentLine);
  storeLE<std::int32_t>(bytes, kStartTimeOffset, startTime);
  storeLE<std::uint8_t>(bytes, kMirrorOffset, mirror);
  storeLE<std::uint8_t>(bytes, kColourBandsOffset, colourBands);
  storeLE<std::uint8_t>(bytes, kBandDensityOffset, bandDensity);
  storeLE<std::uint8_t>(bytes, kReservedOffset, 0);
  storeLE<std::int32_t>(bytes, kBandSizeTopOffset, bandSizeTop);
  storeLE<std::int32_t>(bytes, kBandSizeLeftOffset, bandSizeLeft);
  storeLE<std::int32_t>(bytes, kBandSizeRightOffset, bandSizeRight);
  storeLE<std::int32_t>(bytes, kRasterWidthOffset, rasterWidth);
  storeLE<std::int32_t>(bytes, kRasterHeightOffset, rasterHeight);
  storeLE<std::int32_t>(bytes, kBandSpaceTopOffset, bandSpaceTop);
  storeLE<std::int32_t>(bytes, kBandSpaceLeftOffset, bandSpaceLeft);
  storeLE<std::int32_t>(bytes, kBandSpaceRightOffset, bandSpaceRight);
  statistics.encode(bytes.subspan<kStatisticsOffset, DotStatistics::kSize>());
  queuefiles::storeFullWidthText(bytes, kCustomerOffset, kCustomerWidth, customer);
}

QueueEntryBytes QueueEntry::encode() const {
  QueueEntryBytes bytes{};
  encode(std::span<std::uint8_t, kSize>(bytes));
  return bytes;
}

QueueEntry QueueEntry::decode(std::span<const std::uint8_t, kSize> bytes) {
  QueueEntry entry;
  entry.jobName = platform::loadFixedText(bytes, kJobNameOffset, kJobNameWidth);
  entry.description = platform::loadFixedText(bytes, kDescriptionOffset, kDescriptionWidth);
  entry.statusText = platform::loadFixedText(bytes, kStatusTextOffset, kStatusTextWidth);
  entry.status = loadLE<std::uint8_t>(bytes, kStatusOffset);
  entry.copies = loadLE<std::int8_t>(bytes, kCopiesOffset);
  entry.currentCopy = loadLE<std::int8_t>(bytes, kCurrentCopyOffset);
  entry.flags = loadLE<std::uint8_t>(bytes, kFlagsOffset);
  entry.totalLines = loadLE<std::uint32_t>(bytes, kTotalLinesOffset);
  entry.currentLine = loadLE<std::uint32_t>(bytes, kCurrentLineOffset);
  entry.startTime = loadLE<std::int32_t>(bytes, kStartTimeOffset);
  entry.mirror = loadLE<std::uint8_t>(bytes, kMirrorOffset);
  entry.colourBands = loadLE<std::uint8_t>(bytes, kColourBandsOffset);
  entry.bandDensity = loadLE<std::uint8_t>(bytes, kBandDensityOffset);
  entry.bandSizeTop = loadLE<std::int32_t>(bytes, kBandSizeTopOffset);
  entry.bandSizeLeft = loadLE<std::int32_t>(bytes, kBandSizeLeftOffset);
  entry.bandSizeRight = loadLE<std::int32_t>(bytes, kBandSizeRightOffset);
  entry.rasterWidth = loadLE<std::int32_t>(bytes, kRasterWidthOffset);
  entry.rasterHeight = loadLE<std::int32_t>(bytes, kRasterHeightOffset);
  entry.bandSpaceTop = loadLE<std::int32_t>(bytes, kBandSpaceTopOffset);
  entry.bandSpaceLeft = loadLE<std::int32_t>(bytes, kBandSpaceLeftOffset);
  entry.bandSpaceRight = loadLE<std::int32_t>(bytes, kBandSpaceRightOffset);
  entry.statistics = DotStatistics::decode(bytes.subspan<kStatisticsOffset, DotStatistics::kSize>());
  entry.customer = platform::loadFixedText(bytes, kCustomerOffset, kCustomerWidth);
  return entry;
}

std::int32_t ToRecordSeconds(std::int64_t seconds) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

namespace queuefiles {

void storeFullWidthText(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width, std::string_view text) {
  assert(offset + width <= bytes.size());
  std::string_view kept = platform::cutAtCharBoundary(text.substr(0, text.find('\0')), width);
  std::memcpy(bytes.data() + offset, kept.data(), kept.size());
  std::memset(bytes.data() + offset + kept.size(), 0, width - kept.size());
}

// ---- Paths ---------------------------------------------------------------------------

std::string QueueFolder(std::string_view dataFolder) { return platform::joinPath(dataFolder, "Que"); }

std::string DoneFolder(std::string_view dataFolder) { return platform::joinPath(QueueFolder(dataFolder), "Done"); }

std::string InsideDataFolder(std::string_view dataFolder, std::string_view text) {
  std::string folder(dataFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += '/';
  std::string inside(text);
  for (std::size_t at = inside.find(folder); at != std::string::npos; at = inside.find(folder, at))
    inside.erase(at, folder.size());
  return inside;
}

namespace {

Result<std::string> queueFolderFile(std::string_view folder, std::string_view what, std::string_view name,
                                    std::string_view extension) {
  if (!platform::isSinglePathComponent(name))
    return Error{FillQueueText(kUnusableFileNameText, {what, name})};
  std::string fileName(name);
  fileName += '.';
  fileName += extension;
  return platform::joinPath(folder, fileName);
}

}  // namespace

Result<std::string> QueueFilePath(std::string_view dataFolder, std::string_view printer) {
  return queueFolderFile(QueueFolder(dataFolder), "printer", printer, "que");
}

Result<std::string> ServerLockPath(std::string_view dataFolder, std::string_view printer) {
  return queueFolderFile(QueueFolder(dataFolder), "printer", printer, "lock");
}

Result<std::string> JobFilePath(std::string_view dataFolder, std::string_view job, std::string_view extension,
                                bool done) {
  return queueFolderFile(done ? DoneFolder(dataFolder) : QueueFolder(dataFolder), "job", job, extension);
}

// ---- LockedFile ----------------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

Status writeAll(int fd, std::span<const std::uint8_t> bytes, off_t offset, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) continue;
      return Error{systemError("cannot write " + path, errno)};
    }
    done += static_cast<std::size_t>(written);
  }
  return Status::success();
}

// Up to `count` bytes from `offset` on: fewer where the file ends before.
Result<std::vector<std::uint8_t>> readAt(int fd, off_t offset, std::size_t count, const std::string& path) {
  std::vector<std::uint8_t> bytes(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, bytes.data() + done, count - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{systemError("cannot read " + path, errno)};
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

Result<std::vector<std::uint8_t>> readPrefix(int fd, std::size_t count, const std::string& path) {
  return readAt(fd, 0, count, path);
}

}  // namespace

Result<std::unique_ptr<LockedFile>> LockedFile::acquire(const std::string& path, LockWait wait, CreateFile create) {
  const Clock::time_point deadline = Clock::now() + wait.bound;
  for (int attempt = 0;; ++attempt) {
    // A FIFO, a socket, a folder or a device in the file's place holds no records, and a
    // FIFO or a device would hold whoever reads it: refused at once, as what it is.
    Result<platform::UniqueFd> fd = platform::OpenRegularFileForUpdate(path, create == CreateFile::Yes);
    if (!fd) return Error{fd.error()};
    auto lock = std::make_unique<platform::ByteRangeLock>(fd->release(), platform::FdOwnership::Own);
    Result<bool> locked = wait.bound.count() > 0 ? lock->lockRetrying(0, 1, wait.retry, deadline) : lock->tryLock(0, 1);
    if (!locked) return Error{path + ": " + locked.error()};
    if (!*locked) return std::unique_ptr<LockedFile>();

    struct stat held {};
    struct stat current {};
    if (::fstat(lock->fd(), &held) == 0 && ::stat(path.c_str(), &current) == 0 && sameFile(held, current))
      return std::unique_ptr<LockedFile>(new LockedFile(path, std::move(lock)));

    // Another session replaced the file while this one waited for the old one; the new
    // file is usually free at once, but a file replaced over and over must not keep us
    // past the wait.
    (void)lock->unlock(0, 1);
    if (attempt >= 3 && Clock::now() >= deadline) return std::unique_ptr<LockedFile>();
  }
}

LockedFile::~LockedFile() { (void)lock_->unlock(0, 1); }

Status LockedFile::usable() const {
  if (replaced_) return Error{"the session on " + path_ + " ended when it replaced the file"};
  return Status::success();
}

Result<std::uint64_t> LockedFile::size() const {
  struct stat status {};
  if (::fstat(lock_->fd(), &status) != 0) return Error{systemError("cannot read the size of " + path_, errno)};
  return static_cast<std::uint64_t>(status.st_size);
}

Result<std::vector<std::uint8_t>> LockedFile::read(std::size_t count) const {
  if (Status ok = usable(); !ok) return Error{ok.error()};
  Result<std::uint64_t> length = size();
  if (!length) return Error{length.error()};
  return readPrefix(lock_->fd(), static_cast<std::size_t>(std::min<std::uint64_t>(count, *length)), path_);
}

Result<std::vector<std::uint8_t>> LockedFile::readAll(std::size_t maxBytes) const {
  Result<std::uint64_t> length = size();
  if (!length) return Error{length.error()};
  if (*length > maxBytes)
    return Error{path_ + " holds " + std::to_string(*length) + " bytes, more than the " + std::to_string(maxBytes) +
                 " it may hold"};
  return read(static_cast<std::size_t>(*length));
}

Status LockedFile::appendRecord(std::span<const std::uint8_t> record) {
  assert(!record.empty());
  if (Status ok = usable(); !ok) return ok;
  Result<std::uint64_t> length = size();
  if (!length) return Error{length.error()};
  // Bytes past the last whole record (one cut short, or bytes that are none) would put
  // this record and every later one off their places, where no reader finds them.
  const std::uint64_t strayCount = *length % record.size();
  const auto end = static_cast<off_t>(*length - strayCount);
  // Kept, to be put back should the record not be written whole.
  Result<std::vector<std::uint8_t>> stray = readAt(lock_->fd(), end, static_cast<std::size_t>(strayCount), path_);
  if (!stray) return Error{stray.error()};
  if (strayCount != 0)
    LogPrintf("%s ends in %llu stray bytes after its last whole record: the record appended goes over them\r\n",
              path_.c_str(), static_cast<unsigned long long>(strayCount));

  Status written = writeAll(lock_->fd(), record, end, path_);
  if (written && ::fsync(lock_->fd()) != 0) written = Error{systemError("cannot flush " + path_, errno)};
  if (!written) {
    // A record written in part is no record: the file goes back to what it was, the
    // stray bytes it went over included.
    const bool restored =
        ::ftruncate(lock_->fd(), static_cast<off_t>(*length)) == 0 && writeAll(lock_->fd(), *stray, end, path_);
    if (!restored) return Error{written.error() + "; the file may hold a partial record"};
  }
  return written;
}

Status LockedFile::replace(std::span<const std::uint8_t> bytes) {
  if (Status ok = usable(); !ok) return ok;
  struct stat held {};
  if (::fstat(lock_->fd(), &held) != 0) return Error{systemError("cannot read the mode of " + path_, errno)};
  // The new file keeps the old one's mode, so a queue shared by several users stays shared.
  Status written = platform::replaceFileAtomically(path_, bytes, held.st_mode & 07777);
  if (written) replaced_ = true;
  return written;
}

Status LockedFile::overwrite(std::size_t offset, std::span<const std::uint8_t> bytes) {
  if (Status ok = usable(); !ok) return ok;
  Result<std::uint64_t> length = size();
  if (!length) return Error{length.error()};
  if (offset > *length || bytes.size() > *length - offset)
    return Error{"cannot write over " + path_ + ": it holds " + std::to_string(*length) + " bytes"};
  Status written = writeAll(lock_->fd(), bytes, static_cast<off_t>(offset), path_);
  if (written && ::fdatasync(lock_->fd()) != 0) written = Error{systemError("cannot flush " + path_, errno)};
  return written;
}

std::string WriteRefusal(const std::string& path) {
  if (::access(path.c_str(), R_OK | W_OK) == 0 || errno == ENOENT) return {};
  return systemError("cannot write " + path, errno);
}

Result<std::vector<std::uint8_t>> ReadFileUnlocked(const std::string& path, std::size_t maxBytes) {
  // A FIFO or a device in a job file's or queue's place would block the open or the read
  // for good, and with it whoever holds the queue.
  Result<platform::UniqueFd> fd = platform::OpenRegularFile(path);
  if (!fd) return Error{fd.error()};
  struct stat status {};
  if (::fstat(fd->get(), &status) != 0) return Error{systemError("cannot read the size of " + path, errno)};
  return readPrefix(fd->get(), static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(status.st_size), maxBytes)), path);
}

// ---- ServerLock ----------------------------------------------------------------------

namespace {

struct flock firstByte(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  return range;
}

}  // namespace

ServerLock::ServerLock(ServerLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ServerLock& ServerLock::operator=(ServerLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Result<bool> ServerLock::tryAcquire(const std::string& path) {
  if (holds()) return Error{"this server lock already holds a file"};
  Result<platform::UniqueFd> opened = platform::OpenRegularFileForUpdate(path, true);
  if (!opened) return Error{opened.error()};
  const int fd = opened->release();
  struct flock range = firstByte(F_WRLCK);
  int result;
  do {
    result = ::fcntl(fd, F_SETLK, &range);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EACCES) return false;
    return Error{systemError("cannot lock " + path, error)};
  }
  fd_ = fd;
  return true;
}

void ServerLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  fd_ = -1;
}

Result<std::optional<pid_t>> ServerLockHolder(const std::string& path) {
  // A FIFO in the lock file's place would hold the asker for good.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<pid_t>();
    return Error{systemError("cannot open " + path, errno)};
  }
  struct flock range = firstByte(F_WRLCK);
  const int result = ::fcntl(fd, F_GETLK, &range);
  const int error = errno;
  ::close(fd);
  if (result != 0) return Error{systemError("cannot ask who holds " + path, error)};
  if (range.l_type == F_UNLCK || range.l_pid <= 0) return std::optional<pid_t>();
  return std::optional<pid_t>(range.l_pid);
}

}  // namespace queuefiles
