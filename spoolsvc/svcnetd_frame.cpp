/*
 * Sends svcnetd's command line either to the serve callback or to unit management through the
 * ServiceManager. Each management command first checks that the manager is reachable, then runs
 * its steps in order and stops at the first non-zero error. That error is printed and returned as
 * the exit code.
 */
#include "spoolsvc/svcnetd_frame.h"

#include <algorithm>
#include <cerrno>

namespace spoolsvc {
namespace {

// The message is flushed at once, and the error is handed back so that callers can print and
// return in one step.
int Print(SpoolServiceFrame& frame, const char* format, int error) {
  std::fprintf(frame.out, format, error);
  std::fflush(frame.out);
  return error;
}

int Reach(SpoolServiceFrame& frame) {
  const int status = frame.manager.Reachable();
  if (status != 0) Print(frame, "Cannot open Control Manager Database on local machine (%d)", status);
  return status;
}

int Install(SpoolServiceFrame& frame) {
  if (const int status = Reach(frame); status != 0) return status;
  ServiceManager& manager = frame.manager;
  if (!manager.UnitExists()) {
    // An existing unit is not rewritten; a second install only issues start again.
    int error = manager.WriteUnit(SpoolServiceUnitText(frame.programPath));
    if (error == 0) error = manager.Systemctl({"daemon-reload"});
    if (error == 0) error = manager.Systemctl({"enable", manager.unit()});
    if (error != 0) return Print(frame, "Cannot create the service svcnetd (error %d)", error);
  }
  if (const int error = manager.Systemctl({"start", manager.unit()}); error != 0)
    return Print(frame, "Cannot START the service svcnetd (error %d)", error);
  return 0;
}

int Stop(SpoolServiceFrame& frame) {
  if (const int status = Reach(frame); status != 0) return status;
  // A missing unit is reported with ENOENT as its error code.
  if (!frame.manager.UnitExists()) return Print(frame, "Cannot open the service svcnetd to stop it (error %d)", ENOENT);
  if (const int error = frame.manager.Systemctl({"stop", frame.manager.unit()}); error != 0)
    return Print(frame, "Cannot STOP the service svcnetd (error %d)", error);
  return 0;
}

int Remove(SpoolServiceFrame& frame) {
  if (const int status = Reach(frame); status != 0) return status;
  ServiceManager& manager = frame.manager;
  // A service that is not there is as good as removed.
  if (!manager.UnitExists()) return 0;
  // A unit that is not running or not enabled stops and disables without complaint.
  manager.Systemctl({"stop", manager.unit()});
  // The stop's result is ignored. Only disable, unit removal and reload decide the outcome, and
  // each is skipped after the first failure.
  int error = manager.Systemctl({"disable", manager.unit()});
  if (error == 0) error = manager.RemoveUnit();
  if (error == 0) error = manager.Systemctl({"daemon-reload"});
  if (error != 0) return Print(frame, "Cannot delete the service svcnetd (error %d)", error);
  return 0;
}

}  // namespace

int SpoolServiceCommandLine(const std::vector<std::string>& arguments, SpoolServiceFrame& frame) {
  // "-debug" is searched for in every argument, the program name included, and it takes precedence
  // over every other argument.
  if (std::find(arguments.begin(), arguments.end(), "-debug") != arguments.end()) {
    frame.log.SwitchOn();
    return frame.serve(ServeMode::kForeground);
  }
  if (arguments.size() <= 1) return frame.serve(ServeMode::kForeground);
  const std::string& command = arguments[1];
  if (command == "-s") return frame.serve(ServeMode::kService);
  if (command == "-c") return Install(frame);
  if (command == "-k") return Stop(frame);
  if (command == "-d") return Remove(frame);
  return 0;
}

}  // namespace spoolsvc
