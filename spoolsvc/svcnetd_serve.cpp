/*
 * Builds the spool server from the stored settings and the system's services and runs its accept
 * loop on a thread of its own. This thread waits for SIGTERM or SIGINT, then stops the server and
 * joins the loop's thread.
 */
#include "spoolsvc/svcnetd_serve.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <thread>

#include "calibration/store/calibration_store.h"
#include "spoolsvc/spool_server.h"
#include "spoolsvc/spool_settings.h"

namespace spoolsvc {

int RunSpoolService(ServeMode mode, ServiceLog& log) {
  // The signals are taken by this thread alone; no connection thread ever sees them.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGINT);
  // The mask is set before any thread starts, so every thread started later inherits it. The
  // signals then stay pending for sigwaitinfo instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

  const SpoolServiceSettings settings = ReadSpoolServiceSettings();
  SpoolServerOptions options;
  options.port = settings.port;
  options.listenAddress = settings.listenAddress;
  options.folders = SpoolFolders::FromSystem();
  options.printers = MakeCupsPrinterJobs();
  options.isCalibration = [](const std::string& name) { return ReadCalibrationCfg(name).ok(); };
  options.log = [&log](const std::string& line) { log.Write("svcnetd", line); };

  SpoolServer server(options);
  if (platform::Status opened = server.Open(); !opened) {
    log.Write("svcnetd", "No socket opened");
    std::fprintf(stderr, "svcnetd: %s\n", opened.error().c_str());
    return -1;
  }
  log.Write("svcnetd", "Serving on port " + std::to_string(server.port()));
  std::thread serving([&server] { server.Run(); });

  // sigwaitinfo returns -1 when interrupted, and the loop simply waits again.
  int caught = 0;
  while (caught != SIGTERM && caught != SIGINT) caught = sigwaitinfo(&endSignals, nullptr);
  if (mode == ServeMode::kService) {
    std::fputs("svcnetd Leaving svcnetd \n", stdout);
    std::fflush(stdout);
  }
  // Stop must come before the join: Run returns only once stopping is set and the listener has
  // been woken.
  server.Stop();
  serving.join();
  return 0;
}

}  // namespace spoolsvc
