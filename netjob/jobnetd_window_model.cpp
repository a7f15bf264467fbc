/*
 * Turns a status snapshot, the free space and the folder into window text; the bar shows only for
 * kReceiving, and 2048 reads "Available disk space: 2048 MB".
 */
#include "netjob/jobnetd_window_model.h"

namespace netjob {

JobnetdWindowView WindowViewOf(const StatusSnapshot& status, std::int64_t freeMegabytes, const std::string& folder) {
  JobnetdWindowView view;
  view.statusText = status.text;
  view.progressVisible = status.code == kReceiving;
  view.progress = status.progress;
  view.diskText = "Available disk space: " + std::to_string(freeMegabytes) + " MB";
  view.folderText = folder;
  return view;
}

}  // namespace netjob
