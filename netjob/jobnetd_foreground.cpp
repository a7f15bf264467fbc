#include "netjob/jobnetd_foreground.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <ctime>
#include <thread>

#include "foundation/log/debug_log.h"
#include "netjob/jobnetd_settings.h"
#include "netjob/net_job_receiver.h"
#include "platform/single_instance.h"

namespace netjob {
namespace {

bool UsableFolder(const std::string& folder) {
  std::error_code error;
  return std::filesystem::path(folder).is_absolute() && std::filesystem::is_directory(folder, error);
}

void Tell(const std::string& text) {
  std::fprintf(stderr, "jobnetd: %s\n", text.c_str());
  LogPrintf("jobnetd: %s\r\n", text.c_str());
}

}  // namespace

int RunForeground(const ForegroundOptions& options) {
  platform::SingleInstance instance;
  platform::Result<bool> only = instance.tryAcquire("jobnetd.mutex");
  if (only && !*only) return 0;

  JobnetdSettings settings = ReadJobnetdSettings();
  if (options.destination) {
    if (!UsableFolder(*options.destination)) {
      Tell("the destination " + *options.destination + " is not an existing absolute folder");
      return kExitNoDestination;
    }
    settings.destination = *options.destination;
    if (platform::Status stored = StoreDestination(settings.destination); !stored) Tell(stored.error());
  }
  // Nobody can be asked for a folder here, so a receiver that never had one takes the data
  // folder's default (and keeps it, as a chosen one is kept) rather than take no jobs.
  if (settings.destination.empty()) {
    const std::string folder = DefaultDestination();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!UsableFolder(folder)) {
      Tell("no destination folder, and the default " + folder + " cannot be made: start it once with --dest <folder>");
      return kExitNoDestination;
    }
    settings.destination = folder;
    Tell("no destination folder was chosen: jobs go to " + folder);
    if (platform::Status stored = StoreDestination(folder); !stored) Tell(stored.error());
  }

  ReceiverOptions receiverOptions;
  receiverOptions.port = settings.port;
  receiverOptions.errorPause = settings.errorPause;
  receiverOptions.programFolder = options.programFolder;
  NetJobReceiver receiver(receiverOptions);
  receiver.SetDestination(settings.destination);
  if (platform::Status opened = receiver.OpenJobListeners(); !opened) {
    Tell(opened.error());
    return kExitNoListener;
  }
  // The port on standard output, for whoever started it (a port of 0 takes a free one).
  std::printf("jobnetd: listening on port %u, jobs go to %s\n", static_cast<unsigned>(receiver.port()),
              settings.destination.c_str());
  std::fflush(stdout);

  // The signals are taken by this thread alone; the receiver's thread never sees them.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
  std::thread serving([&receiver] { receiver.Run(); });

  std::string shown;
  for (;;) {
    const timespec tick{1, 0};
    const int caught = sigtimedwait(&endSignals, nullptr, &tick);
    const std::string text = receiver.GetReceiverStatus().text;
    if (text != shown) Tell(shown = text);
    if (caught == SIGTERM || caught == SIGINT) break;
  }
  receiver.Stop();
  serving.join();
  return 0;
}

}  // namespace netjob
