// svcnetd: the spool command service's program.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_size_limit.h"
#include "spoolsvc/service_log.h"
#include "spoolsvc/service_manager.h"
#include "spoolsvc/svcnetd_frame.h"
#include "spoolsvc/svcnetd_serve.h"

int main(int argc, char** argv) {
  platform::IgnoreFileSizeLimitSignal();
  const std::vector<std::string> arguments(argv, argv + argc);
  spoolsvc::ServiceLog log;
  // Tests install the unit under a name of their own, so that a real one is never touched.
  const char* unit = std::getenv("TESSARO_SVCNETD_UNIT");
  std::unique_ptr<spoolsvc::ServiceManager> manager =
      spoolsvc::MakeSystemdUserManager(unit != nullptr && *unit != '\0' ? unit : "svcnetd");
  std::error_code error;
  spoolsvc::SpoolServiceFrame frame{
      .manager = *manager,
      .log = log,
      .programPath = std::filesystem::read_symlink("/proc/self/exe", error).string(),
      .out = stdout,
      .serve = [&log](spoolsvc::ServeMode mode) { return spoolsvc::RunSpoolService(mode, log); },
  };
  return spoolsvc::SpoolServiceCommandLine(arguments, frame);
}
