/*
 * Manages a systemd user unit. The unit file is written to and removed from the user's systemd
 * folder directly, and every other action runs as a `systemctl --user` child process whose wait is
 * bounded by the timeout given at creation. The class is reachable only through
 * MakeSystemdUserManager, and SpoolServiceUnitText builds text a caller can hand to WriteUnit.
 */
#include "spoolsvc/service_manager.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/child_process.h"

namespace spoolsvc {
namespace {

namespace fs = std::filesystem;

// XDG_CONFIG_HOME is used only when it is set and non-empty, so /x gives /x/systemd/user.
// Otherwise the folder is $HOME/.config/systemd/user, and with HOME unset it is the relative
// .config/systemd/user.
fs::path UserUnitFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config != '\0') return fs::path(config) / "systemd/user";
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "") / ".config/systemd/user";
}

class SystemdUserManager : public ServiceManager {
 public:
  // The unit path is fixed here from the environment at construction, so later changes to the
  // environment do not move it.
  SystemdUserManager(std::string unitName, std::chrono::milliseconds timeout)
      : unit_(std::move(unitName) + ".service"), path_(UserUnitFolder() / unit_), timeout_(timeout) {}

  int Reachable() override { return Systemctl({"show-environment"}); }

  bool UnitExists() override {
    std::error_code error;
    // symlink_status counts a dangling link as present, and any status error reads as absent.
    return fs::exists(fs::symlink_status(path_, error));
  }

  int WriteUnit(const std::string& text) override {
    std::error_code error;
    fs::create_directories(path_.parent_path(), error);
    // A folder error returns its own value; the file write's failure below carries no number and
    // is reported as EIO.
    if (error) return error.value();
    const platform::Status written = platform::replaceFileAtomically(path_.string(), text);
    return written ? 0 : EIO;
  }

  int RemoveUnit() override {
    std::error_code error;
    // Removing a file that does not exist sets no error, so the result is 0.
    fs::remove(path_, error);
    return error.value();
  }

  int Systemctl(const std::vector<std::string>& arguments) override {
    std::vector<std::string> all{"--user"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    platform::Result<platform::ChildProcess> child = platform::ChildProcess::start("systemctl", all);
    if (!child) return -1;
    platform::Result<std::optional<platform::ExitStatus>> ended = child->wait(timeout_);
    // A failed wait, or a wait that yields no exit status, gives -1, and so does an end by signal;
    // otherwise the exit code passes through, so exiting 3 gives 3.
    if (!ended || !*ended) return -1;
    return (*ended)->signal != 0 ? -1 : (*ended)->exitCode;
  }

  std::string unit() const override { return unit_; }

 private:
  std::string unit_;
  fs::path path_;
  std::chrono::milliseconds timeout_;
};

}  // namespace

std::unique_ptr<ServiceManager> MakeSystemdUserManager(std::string unitName, std::chrono::milliseconds timeout) {
  return std::make_unique<SystemdUserManager>(std::move(unitName), timeout);
}

std::string SpoolServiceUnitText(const std::string& program) {
  return "[Unit]\n"
         "Description=Tessaro II spool command service (svcnetd)\n"
         "\n"
         "[Service]\n"
         "ExecStart=" + program + " -s\n"
         "Restart=on-failure\n"
         "\n"
         "[Install]\n"
         "WantedBy=default.target\n";
}

}  // namespace spoolsvc
