/*
 * Matches each listing against the previous one by name, size and time, then keeps it for the next
 * look.
 */
#include "app/hotfolder/settled_files.h"

#include <algorithm>

std::optional<std::string> SettledFiles::Look(const std::vector<HotFolderFile>& listing) {
  std::optional<std::string> settled;
  for (const HotFolderFile& file : listing) {
    if (std::find(previous_.begin(), previous_.end(), file) != previous_.end()) {
      settled = file.name;
      break;
    }
  }
  previous_ = listing;
  return settled;
}
