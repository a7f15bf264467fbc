#pragma once
// The service manager svcnetd installs itself with: a systemd user unit and the calls of
// `systemctl --user` that load, enable, start, stop and disable it. Behind one interface
// so that tests can record the unit text and the calls.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace spoolsvc {

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // 0 when the user's service manager answers, else the status of the failed call.
  virtual int Reachable() = 0;
  virtual bool UnitExists() = 0;
  // 0, or the error number of the failed write or removal.
  virtual int WriteUnit(const std::string& text) = 0;
  virtual int RemoveUnit() = 0;
  // Runs `systemctl --user <arguments>`: its exit status, -1 when it could not run.
  virtual int Systemctl(const std::vector<std::string>& arguments) = 0;
  // The unit's name, "<name>.service".
  virtual std::string unit() const = 0;
};

// The user unit "<unitName>.service" in ${XDG_CONFIG_HOME:-~/.config}/systemd/user, every
// systemctl call bounded by `timeout`.
std::unique_ptr<ServiceManager> MakeSystemdUserManager(std::string unitName,
                                                       std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The unit that runs `program -s` and restarts it when it fails.
std::string SpoolServiceUnitText(const std::string& program);

}  // namespace spoolsvc
