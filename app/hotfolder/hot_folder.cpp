#include "app/hotfolder/hot_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <condition_variable>
#include <mutex>
#include <random>
#include <vector>

#include "app/hotfolder/settled_files.h"
#include "foundation/log/debug_log.h"
#include "platform/paths.h"
#include "platform/system_error_text.h"
#include "platform/unique_fd.h"

struct UniqueStamp::Generator {
  std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> suffix{1000, 9999};
};

UniqueStamp::UniqueStamp() : generator_(std::make_unique<Generator>()) {}
UniqueStamp::~UniqueStamp() = default;

std::string UniqueStamp::Next() {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return std::to_string(now.count()) + std::to_string(generator_->suffix(generator_->engine));
}

namespace {

// The folder's name with the suffix, beside it (no separator between).
std::string SiblingFolder(std::string_view hotFolder, std::string_view suffix) {
  std::string folder(hotFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.append(suffix);
}

}  // namespace

std::string TakenFilesFolder(std::string_view hotFolder) { return SiblingFolder(hotFolder, "Temp"); }

std::string RefusedFilesFolder(std::string_view hotFolder) { return SiblingFolder(hotFolder, "Refused"); }

// The work waiting for the user-interface thread, from every watcher of this hot folder,
// shared with the posted calls, which may run after this hot folder has gone.
struct HotFolder::Shared {
  struct Task {
    std::function<void()> work;
    bool done = false;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<Task>> queue;
  // Tasks the user-interface thread is inside; more than one when a task's dialog runs
  // the event loop.
  int runningTasks = 0;

  // Runs the first waiting task on the calling thread; false when none waits.
  bool RunOne() {
    std::unique_lock lock(mutex);
    if (queue.empty()) return false;
    std::shared_ptr<Task> task = std::move(queue.front());
    queue.pop_front();
    ++runningTasks;
    lock.unlock();
    task->work();
    lock.lock();
    --runningTasks;
    task->done = true;
    changed.notify_all();
    return true;
  }
};

// One start's watcher. The flags are guarded by the shared mutex.
struct HotFolder::Watcher {
  platform::UniqueFd stopEvent;
  bool stopAsked = false;
  bool finished = false;
};

namespace {

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The regular files of the folder in the order the file system lists them. Hidden files
// are left alone: copying programs write their partial files under such names.
platform::Result<std::vector<HotFolderFile>> ListFiles(const std::string& folder) {
  platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return platform::Error{platform::systemError("cannot list " + folder, errno)};
  DIR* dir = ::fdopendir(fd.get());
  if (dir == nullptr) return platform::Error{platform::systemError("cannot list " + folder, errno)};
  fd.release();
  std::vector<HotFolderFile> files;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      const std::int64_t modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
      files.push_back({entry->d_name, static_cast<std::uint64_t>(info.st_size), modified});
    }
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return platform::Error{platform::systemError("cannot list " + folder, error)};
  return files;
}

}  // namespace

HotFolder::HotFolder(HotFolderHost& host) : host_(host), shared_(std::make_shared<Shared>()) {}

HotFolder::~HotFolder() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

bool HotFolder::running() const {
  if (!thread_.joinable()) return false;
  std::lock_guard lock(shared_->mutex);
  return !watcher_->stopAsked && !watcher_->finished;
}

platform::Status HotFolder::Start(const std::string& folder) {
  if (!IsDirectory(folder)) return platform::Error{"Directory '" + folder + "' not exist! Please, create it before."};
  if (running()) return {};
  const std::string taken = TakenFilesFolder(folder);
  if (::mkdir(taken.c_str(), 0777) != 0 && (errno != EEXIST || !IsDirectory(taken)))
    return platform::Error{platform::systemError("cannot create " + taken, errno)};
  platform::UniqueFd notifications(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!notifications) return platform::Error{platform::systemError("cannot watch " + folder, errno)};
  if (::inotify_add_watch(notifications.get(), folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) < 0)
    return platform::Error{platform::systemError("cannot watch " + folder, errno)};
  auto watcher = std::make_shared<Watcher>();
  watcher->stopEvent = platform::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!watcher->stopEvent) return platform::Error{platform::systemError("cannot watch " + folder, errno)};

  // The previous watcher may still be ending: it was asked to stop from inside its own
  // work, which this thread is still running or has only just left. The watch above already
  // collects the changes meanwhile.
  thread_ = std::thread([this, folder, notifications = std::move(notifications), watcher,
                         previous = std::move(thread_)]() mutable {
    if (previous.joinable()) previous.join();
    Watch(folder, std::move(notifications), *watcher);
  });
  watcher_ = std::move(watcher);
  return {};
}

void HotFolder::AskToStop(Watcher& watcher) {
  if (watcher.stopAsked) return;
  watcher.stopAsked = true;
  const std::uint64_t one = 1;
  (void)!::write(watcher.stopEvent.get(), &one, sizeof one);
}

void HotFolder::Stop() {
  if (!thread_.joinable()) return;
  std::unique_lock lock(shared_->mutex);
  AskToStop(*watcher_);
  // Asked from inside a file's work (a dialog of its Print): that work must end before the
  // watcher can, so the watcher ends on its own and is joined by the next start or stop.
  if (shared_->runningTasks > 0) return;
  for (;;) {
    shared_->changed.wait(lock, [this] { return watcher_->finished || !shared_->queue.empty(); });
    if (shared_->queue.empty()) break;
    lock.unlock();
    shared_->RunOne();
    lock.lock();
    // The work may have stopped and started the hot folder again: this stop ends that
    // watcher too.
    AskToStop(*watcher_);
  }
  lock.unlock();
  thread_.join();
}

void HotFolder::RunOnUserInterface(std::function<void()> work, bool wait) {
  auto task = std::make_shared<Shared::Task>();
  task->work = std::move(work);
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(task);
  }
  shared_->changed.notify_all();
  host_.postToUserInterface([weak = std::weak_ptr<Shared>(shared_)] {
    if (std::shared_ptr<Shared> shared = weak.lock()) shared->RunOne();
  });
  if (!wait) return;
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&task] { return task->done; });
}

bool HotFolder::Pause(int milliseconds, int stopEvent) {
  pollfd stop{stopEvent, POLLIN, 0};
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    const int ready = ::poll(&stop, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready > 0) return false;
    if (ready == 0) return true;
    if (errno != EINTR) return true;
  }
}

void HotFolder::Watch(const std::string& folder, platform::UniqueFd notifications, Watcher& watcher) {
  const int stopEvent = watcher.stopEvent.get();
  auto fail = [this](const std::string& text) {
    LogPrintf("hot folder stopped: %s\r\n", text.c_str());
    RunOnUserInterface([this, text] { host_.watcherFailed(text); }, false);
  };
  bool going = TakeWaitingFiles(folder, stopEvent);
  while (going) {
    pollfd waits[2] = {{notifications.get(), POLLIN, 0}, {stopEvent, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      fail(platform::systemError("waiting for changes of " + folder, errno));
      break;
    }
    if (waits[1].revents != 0) break;
    // Every change asks for the same thing, a look at the folder: the events are only read
    // away, apart from the one that says the folder itself is gone.
    alignas(inotify_event) char events[4096];
    bool folderGone = false;
    for (;;) {
      const ssize_t got = ::read(notifications.get(), events, sizeof events);
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN) folderGone = true;
        break;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & IN_IGNORED) != 0) folderGone = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (folderGone) {
      fail("the folder " + folder + " can no longer be watched");
      break;
    }
    going = TakeWaitingFiles(folder, stopEvent);
  }
  std::lock_guard lock(shared_->mutex);
  watcher.finished = true;
  shared_->changed.notify_all();
}

bool HotFolder::TakeWaitingFiles(const std::string& folder, int stopEvent) {
  std::vector<std::string> skipped;
  SettledFiles settled;
  for (;;) {
    platform::Result<std::vector<HotFolderFile>> listed = ListFiles(folder);
    if (!listed) {
      LogPrintf("hot folder: %s\r\n", listed.error().c_str());
      return true;
    }
    std::erase_if(*listed, [&skipped](const HotFolderFile& file) {
      return std::find(skipped.begin(), skipped.end(), file.name) != skipped.end();
    });
    if (listed->empty()) return true;
    // A file still growing is looked at again after the pause; nothing else wakes the
    // watcher for a writer that keeps its file open.
    if (std::optional<std::string> whole = settled.Look(*listed))
      if (!TakeFile(folder, *whole)) skipped.push_back(*whole);
    if (!Pause(kSettleMilliseconds, stopEvent)) return false;
  }
}

platform::Result<std::string> HotFolder::MoveInto(const std::string& from, const std::string& toFolder,
                                                 const std::string& name, bool keepName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string to =
        platform::joinPath(toFolder, keepName && attempt == 0 ? name : stamp_.Next() + "-" + name);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
    if (errno != EEXIST) break;
  }
  return platform::Error{platform::systemError("cannot move " + from + " to " + toFolder, errno)};
}

bool HotFolder::TakeFile(const std::string& folder, const std::string& name) {
  // The name is read before the move, so a misnamed file never mixes with the pictures
  // that queued jobs still need.
  const std::optional<HotFolderPrintSize> size = ParseHotFolderName(name);
  if (!size) return RefuseFile(folder, name);
  const platform::Result<std::string> taken =
      MoveInto(platform::joinPath(folder, name), TakenFilesFolder(folder), name, false);
  if (!taken) {
    LogPrintf("hot folder: %s\r\n", taken.error().c_str());
    return false;
  }
  RunOnUserInterface([this, taken = *taken, size = *size] { host_.printImage(taken, size); }, true);
  return true;
}

bool HotFolder::RefuseFile(const std::string& folder, const std::string& name) {
  const std::string refusedFolder = RefusedFilesFolder(folder);
  const platform::Result<std::string> kept = [&]() -> platform::Result<std::string> {
    if (::mkdir(refusedFolder.c_str(), 0777) != 0 && errno != EEXIST)
      return platform::Error{platform::systemError("cannot create " + refusedFolder, errno)};
    return MoveInto(platform::joinPath(folder, name), refusedFolder, name, true);
  }();
  std::string text = MisnamedImageText(name);
  if (kept) {
    LogPrintf("hot folder: misnamed %s kept as %s\r\n", name.c_str(), kept->c_str());
    text += "\nIt was not printed and is kept as '" + *kept + "'.";
  } else {
    LogPrintf("hot folder: misnamed %s: %s\r\n", name.c_str(), kept.error().c_str());
    text += "\nIt was not printed and stays in the hot folder: " + kept.error();
  }
  RunOnUserInterface([this, text = std::move(text)] { host_.showMisnamedImage(text); }, false);
  return kept.ok();
}
