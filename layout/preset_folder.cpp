/*
 * Gives the preset folder under a data folder, tells whether a name may become a file there, and
 * lists one extension's preset names found in it, sorted.
 */
#include "layout/preset_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

std::string PresetFolder(const std::string& dataFolder) { return dataFolder + "/guidelines"; }

bool IsPresetName(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::vector<std::string> ListPresets(const std::string& folder, std::string_view extension) {
  std::vector<std::string> names;
  std::error_code error;
  // An error opening or stepping the folder, such as a missing folder, ends the walk with the
  // names found so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string file = it->path().filename().string();
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos || file.front() == '.') continue;
    if (std::string_view(file).substr(dot + 1) != extension) continue;
    // The name is cut at the last dot, so "a.b.gui" lists as "a.b".
    names.push_back(file.substr(0, dot));
  }
  std::sort(names.begin(), names.end());
  return names;
}
