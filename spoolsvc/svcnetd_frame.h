#pragma once
// svcnetd's command line: serve the spool command protocol in the foreground (no
// argument, or "-debug" anywhere, which also switches the log on) or as the service
// ("-s"), or install and start (-c), stop (-k) and remove (-d) the service. Anything else
// does nothing.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "spoolsvc/service_log.h"
#include "spoolsvc/service_manager.h"

namespace spoolsvc {

enum class ServeMode { kForeground, kService };

struct SpoolServiceFrame {
  ServiceManager& manager;
  ServiceLog& log;
  std::string programPath;  // the absolute path the unit runs
  std::FILE* out = stdout;  // where the frame's messages go
  // Serves until the program is told to stop: 0, or -1 when no socket could be opened.
  std::function<int(ServeMode)> serve;
};

// The exit code: what serving gave, 0 for nothing to do, or the last error of the service
// manager's calls (its messages printed without line end).
int SpoolServiceCommandLine(const std::vector<std::string>& arguments, SpoolServiceFrame& frame);

}  // namespace spoolsvc
