#include "app/data_import/data_import.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "foundation/log/debug_log.h"
#include "platform/text_numbers.h"

namespace {

namespace fs = std::filesystem;

constexpr double kBytesPerMegabyte = 1048576.0;

// The old folders and the data folder's own spellings of them, in the order they are
// copied. The old ones are matched in any letter case: installations spelled them
// differently, and only the data folder's spelling is ever read.
constexpr std::array<std::string_view, 3> kDataFolderNames = {"Klt", "Que", "guidelines"};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

// The folder's entries other than "." names, sorted so that runs are repeatable.
std::vector<std::string> VisibleEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get()))
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Megabytes(std::uint64_t bytes) {
  return platform::formatFixed(static_cast<double>(bytes) / kBytesPerMegabyte, 2);
}

// A file descriptor closed on every path.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failed close (a full disk) can be reported; 0 or an errno.
  int close() {
    int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies into a target that must not exist yet; 0 or the errno of the failure. A target
// this call created is removed again when the copy fails, so a later run can finish it.
int CopyNew(const std::string& source, const std::string& target) {
  Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) return errno;
  Descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (out.get() < 0) return errno;
  int failure = 0;
  std::array<char, 65536> buffer;
  for (;;) {
    ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got > 0 && !WriteAll(out.get(), buffer.data(), static_cast<std::size_t>(got)))) {
      failure = errno;
      break;
    }
    if (got == 0) break;
  }
  if (int closed = out.close(); failure == 0) failure = closed;
  if (failure != 0) ::unlink(target.c_str());
  return failure;
}

// 0 when the folder and every level above it exist afterwards, else the errno.
int MakeFolders(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (!error) return 0;
  return error.value() != 0 ? error.value() : EIO;
}

}  // namespace

DataImport::DataImport(std::string programFolder, std::string dataFolder, const platform::SettingsStore& store)
    : programFolder_(std::move(programFolder)), dataFolder_(std::move(dataFolder)), store_(store) {}

bool DataImport::PreparePaths(bool forced) {
  if (!forced) {
    std::error_code error;
    if (fs::exists(fs::path(dataFolder_) / kDataImportMarkerName, error)) return false;
    if (!store_.hasKey(kPreviousInstallationKey, platform::SettingsScope::MachineOnly)) {
      WriteMarker();
      return false;
    }
  }
  forced_ = forced;
  return true;
}

void DataImport::WriteMarker() const {
  if (MakeFolders(dataFolder_) == 0) {
    Descriptor marker(::open((fs::path(dataFolder_) / kDataImportMarkerName).c_str(),
                             O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (marker.get() >= 0 && marker.close() == 0) return;
  }
  LogPrintf("the data import's marker was not written in %s\r\n", dataFolder_.c_str());
}

void DataImport::ListFiles() {
  folders_.clear();
  files_.clear();
  totalBytes_ = 0;
  const std::vector<std::string> entries = VisibleEntries(programFolder_);
  for (std::string_view name : kDataFolderNames) {
    const std::string newPath = dataFolder_ + "/" + std::string(name);
    for (const std::string& entry : entries) {
      if (!SameNameIgnoringCase(entry, name)) continue;
      const std::string oldPath = programFolder_ + "/" + entry;
      struct stat status {};
      if (::lstat(oldPath.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
      folders_.push_back({oldPath, newPath});
      ListFolder(oldPath, newPath);
    }
  }
}

void DataImport::ListFolder(const std::string& folder, const std::string& target) {
  for (const std::string& name : VisibleEntries(folder)) {
    const std::string source = folder + "/" + name;
    struct stat status {};
    // A link is never followed: it could lead out of the old folders or round in a loop.
    if (::lstat(source.c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      ListFolder(source, target + "/" + name);
    } else if (S_ISREG(status.st_mode)) {
      const auto size = static_cast<std::uint64_t>(status.st_size);
      files_.push_back({source, target + "/" + name, size});
      totalBytes_ += size;
    }
  }
}

std::string DataImport::InitialProgressText() const {
  return "Copied 0.0MB files of " + Megabytes(totalBytes_) + "MB";
}

DataImport::CountdownStep DataImport::TickCountdown() {
  CountdownStep step{std::to_string(countdown_) + " seconds before start to copy the data", countdown_ == 0};
  --countdown_;
  return step;
}

ImportOutcome DataImport::CopyFiles(const ImportCopyReport& report) {
  auto message = [&](const std::string& text) {
    if (report.message) report.message(text);
  };
  auto progress = [&](int percent, const std::string* text) {
    if (report.progress) report.progress(percent, text);
  };

  for (const std::string& folder : {dataFolder_, dataFolder_ + "/Klt", dataFolder_ + "/Que", dataFolder_ + "/guidelines"})
    if (int error = MakeFolders(folder); error != 0)
      message("Unable to create directory (" + std::to_string(error) + "):\n" + folder);

  const std::string errorListPath = (fs::path(dataFolder_) / kDataImportErrorListName).string();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> errorList(std::fopen(errorListPath.c_str(), "wb"), std::fclose);
  if (!errorList) LogPrintf("the data import's error list %s was not created\r\n", errorListPath.c_str());

  ImportOutcome outcome;
  std::uint64_t copied = 0;
  int lastShown = 0;
  for (const ImportFile& file : files_) {
    int error = MakeFolders(fs::path(file.target).parent_path().string());
    if (error == 0) error = CopyNew(file.source, file.target);
    if (error != 0) {
      ++outcome.errorCount;
      if (errorList) std::fprintf(errorList.get(), "%s (Err=%d)\r\n", file.source.c_str(), error);
    }
    copied += file.size;
    // Nothing to copy counts as all of it.
    const int percent =
        totalBytes_ == 0 ? 100 : static_cast<int>(static_cast<double>(copied) / static_cast<double>(totalBytes_) * 100.0 + 0.5);
    if (percent > lastShown) {
      const std::string text = "Copied " + Megabytes(copied) + "MB files of " + Megabytes(totalBytes_) + "MB";
      progress(percent, &text);
      // Shown again only after a few more percent, so the text does not flicker.
      lastShown = percent + 3;
    } else {
      progress(percent, nullptr);
    }
  }

  const std::string count = std::to_string(files_.size());
  outcome.summaryText = "Copied " + count + " files of " + count;
  progress(100, &outcome.summaryText);
  WriteMarker();
  if (errorList && std::fclose(errorList.release()) != 0)
    LogPrintf("the data import's error list %s was not completely written\r\n", errorListPath.c_str());
  if (outcome.errorCount != 0)
    outcome.errorMessage = "Some errors occur during the copy (" + std::to_string(outcome.errorCount) + ")!";
  return outcome;
}
