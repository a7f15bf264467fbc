#pragma once
// Guide sets (.gui) and mask presets (.msk) live side by side in the data folder's
// "guidelines" folder, each under the name the operator gave it.

#include <string>
#include <string_view>
#include <vector>

// "<data>/guidelines".
std::string PresetFolder(const std::string& dataFolder);

// A name that can become a file of the preset folder: not empty, no path separator, not
// "." or "..", and not starting with a dot (such files are hidden from the lists).
bool IsPresetName(std::string_view name);

// The names (without the extension) of the folder's files whose text after the last dot
// is exactly `extension` and whose name does not begin with a dot, sorted. A missing
// folder lists nothing.
std::vector<std::string> ListPresets(const std::string& folder, std::string_view extension);
