#pragma once
// svcnetd serving: the spool command server with the settings, the system's folders, the
// CUPS scheduler and the calibration list, until SIGTERM or SIGINT.

#include "spoolsvc/service_log.h"
#include "spoolsvc/svcnetd_frame.h"

namespace spoolsvc {

// 0 after the stop signal (as the service, "svcnetd Leaving svcnetd \n" on standard
// output first); -1 when no listening socket could be opened ("No socket opened").
int RunSpoolService(ServeMode mode, ServiceLog& log);

}  // namespace spoolsvc
