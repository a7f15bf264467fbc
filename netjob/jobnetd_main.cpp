// jobnetd: the network job receiver. On the desktop it lives in the tray with its status
// window and asks for a destination folder when none was chosen; "--foreground [--dest
// <folder>]", or a session without a display, runs it without a window until SIGTERM (as
// the systemd unit does), into the data folder's default when none was chosen.

#include <cstring>
#include <optional>
#include <string>

#include "netjob/desktop_session.h"
#include "netjob/jobnetd_foreground.h"
#include "netjob/jobnetd_window.h"
#include "platform/file_size_limit.h"
#include "platform/known_folders.h"

int main(int argc, char** argv) {
  // A job past the file-size limit is a failed write, given up like one on a full disk.
  platform::IgnoreFileSizeLimitSignal();
  netjob::ForegroundOptions options;
  options.programFolder = platform::programFolder();
  bool foreground = !netjob::HasDisplay();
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
