#pragma once
// The hot folder: pictures dropped into a watched folder print unattended. A watcher
// thread notices new files (inotify: files written and closed, or moved in; sub-folders
// are not watched) and takes the files one at a time, each only once its size and time
// stayed the same across two looks at the folder 500 ms apart, so a file still being
// written is left to finish: each is moved, never over another file, to
// <folder>Temp/<stamp>-<name> and then printed at the size and repeat its name asks for.
// The folder is looked at again until it is empty. A file that cannot be moved stays for
// the next change.
//
// The watcher itself only moves files and reads names. The import, the size, the Print and
// the removal of the object run on the user-interface thread (the host posts them there),
// and the watcher waits for them. A misnamed file is never taken in nor deleted: it is
// moved aside to <folder>Refused under its own name (a stamp in front when that name is
// there already), where the operator can rename it and drop it in again, and the operator
// is told where without holding the watcher, so later files go on printing. One that cannot
// be moved aside stays in the hot folder and the message says why.
//
// A stop asked from inside a file's own work (a dialog of its Print) cannot wait for the
// watcher, which waits for that work: the watcher ends on its own afterwards. A start after
// such a stop starts a new watcher that first waits, on its own thread, for the old one to
// end, so the start never blocks the user-interface thread and two watchers never take
// files at once. Both post their work to the same queue, which a stop runs meanwhile.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/hotfolder/hot_folder_name.h"
#include "platform/result.h"
#include "platform/unique_fd.h"

// What the hot folder asks of the workstation.
class HotFolderHost {
 public:
  virtual ~HotFolderHost() = default;
  // Runs the work later on the user-interface thread. Called from the watcher thread.
  virtual void postToUserInterface(std::function<void()> work) = 0;
  // The rest run on the user-interface thread.
  // Adds the picture to the page as a new object of that size and repeat, prints the page
  // and removes that object again.
  virtual void printImage(const std::string& path, const HotFolderPrintSize& size) = 0;
  virtual void showMisnamedImage(std::string_view text) = 0;
  // The watcher ended because the folder can no longer be watched.
  virtual void watcherFailed(std::string_view text) = 0;
};

// "<milliseconds since 1970><1000..9999>" for a taken file's name.
class UniqueStamp {
 public:
  UniqueStamp();
  ~UniqueStamp();
  std::string Next();

 private:
  struct Generator;
  std::unique_ptr<Generator> generator_;
};

// <folder>Temp: the taken files (no separator between, as the workstation's exit expects).
std::string TakenFilesFolder(std::string_view hotFolder);
// <folder>Refused: the misnamed files, kept for the operator.
std::string RefusedFilesFolder(std::string_view hotFolder);

class HotFolder {
 public:
  static constexpr int kSettleMilliseconds = 500;

  explicit HotFolder(HotFolderHost& host);
  ~HotFolder();
  HotFolder(const HotFolder&) = delete;
  HotFolder& operator=(const HotFolder&) = delete;

  // Starts watching the folder; a missing folder gives "Directory '<folder>' not exist!
  // Please, create it before.", a folder of taken files or a watch that cannot be made
  // gives the system's reason. Files already waiting are taken at once. A second start
  // while watching changes nothing.
  platform::Status Start(const std::string& folder);
  // Ends the watcher; a file in hand is printed to its end first. Belongs to the
  // user-interface thread: the watcher's waiting work runs here meanwhile. Asked from inside
  // that work, it only asks the watcher to end.
  void Stop();
  // Watching: started, and neither asked to stop nor ended on a failure.
  bool running() const;

 private:
  struct Shared;
  struct Watcher;

  void Watch(const std::string& folder, platform::UniqueFd notifications, Watcher& watcher);
  // False when the watcher is to end.
  bool TakeWaitingFiles(const std::string& folder, int stopEvent);
  // Moves the file out and has it printed, or moves a misnamed one aside; false when it
  // could not be moved.
  bool TakeFile(const std::string& folder, const std::string& name);
  bool RefuseFile(const std::string& folder, const std::string& name);
  // Moves the file into the folder, never over another file: as `name` when `keepName` and
  // that is free, else as "<stamp>-<name>", drawn again while taken. The new path.
  platform::Result<std::string> MoveInto(const std::string& from, const std::string& toFolder,
                                         const std::string& name, bool keepName);
  // Sleeps, or returns false at once when a stop is asked.
  static bool Pause(int milliseconds, int stopEvent);
  // Under the shared mutex.
  static void AskToStop(Watcher& watcher);
  // Posts the work; with `wait`, returns when it has run.
  void RunOnUserInterface(std::function<void()> work, bool wait);

  HotFolderHost& host_;
  const std::shared_ptr<Shared> shared_;
  // The latest watcher; its thread waits for the ones before it.
  std::shared_ptr<Watcher> watcher_;
  std::thread thread_;
  UniqueStamp stamp_;
};
