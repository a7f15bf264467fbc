// jobnetd: the network job receiver. On the desktop it lives in the tray with its status
// window; "--foreground [--dest <folder>]", or a session without a display, runs it
// without a window until SIGTERM (as the systemd unit does).

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "netjob/jobnetd_foreground.h"
#include "netjob/jobnetd_window.h"
#include "platform/known_folders.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  netjob::ForegroundOptions options;
  options.programFolder = platform::programFolder();
  bool foreground = !(IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"));
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--foreground") == 0) {
      foreground = true;
    } else if (std::strcmp(argv[i], "--dest") == 0 && i + 1 < argc) {
      options.destination = argv[++i];
    }
  }
  if (foreground) return netjob::RunForeground(options);
  return netjob::RunJobnetdWindow(argc, argv, options.programFolder);
}
