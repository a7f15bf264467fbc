/*
 * Checks an image description and a calibration's channel counts before any colour-map builder
 * indexes them, and supplies the small helpers those builders share. A builder runs
 * CheckCalibrationChannels and CheckImageDescription first, then allocates with NewColourMap; on
 * any failure it hands the error text to RefuseColourMap, which stores it as the engine's last
 * error and yields no map. Description errors carry the "Image description: " prefix from
 * imageError. Each check returns at its first failure, so one error is reported at a time.
 */
#include "calibration/colormaps/colormap_input.h"

#include <algorithm>
#include <new>
#include <string>

#include "calibration/store/calibration_store.h"

namespace colormaps {
namespace {

platform::Error imageError(const std::string& what) { return platform::Error{"Image description: " + what}; }

platform::Status checkChannel(const PxfChannel& channel, std::size_t index, std::size_t entries) {
  const std::string which = "channel " + std::to_string(index);
  if (channel.levelCount < 1 || channel.levelCount > kMaxChannelLevels)
    return imageError(which + " has " + std::to_string(channel.levelCount) + " levels (1 to " +
                      std::to_string(kMaxChannelLevels) + " allowed).");
  if (channel.entryLevels.size() < entries)
    return imageError(which + " gives levels for " + std::to_string(channel.entryLevels.size()) + " of " +
                      std::to_string(entries) + " entries.");
  for (std::size_t e = 0; e < entries; ++e) {
    if (channel.entryLevels[e] >= channel.levelCount)
      return imageError(which + " has level " + std::to_string(channel.entryLevels[e]) + " in entry " +
                        std::to_string(e) + ", beyond its " + std::to_string(channel.levelCount) + " levels.");
  }
  return {};
}

}  // namespace

platform::Status CheckCalibrationChannels(const KLT_CLASS& calibration) {
  // Zero process inks is accepted, and so is a process count equal to the channel count (no spot
  // inks).
  if (calibration.channelCount < 1 || calibration.channelCount > kMaxCalibrationChannels ||
      calibration.processChannelCount < 0 || calibration.processChannelCount > calibration.channelCount)
    return platform::Error{"The calibration has no valid channels for a colour map (" +
                           std::to_string(calibration.channelCount) + " channels, " +
                           std::to_string(calibration.processChannelCount) + " process inks)."};
  return {};
}

platform::Status CheckImageDescription(const PxfImageInfo& info, int colorway) {
  // A negative count is refused here, before EntryCount casts it to size_t.
  if (info.entryCount < 0 || info.entryCount > kMaxColourMapEntries)
    return imageError(std::to_string(info.entryCount) + " entries (at most " + std::to_string(kMaxColourMapEntries) +
                      " allowed).");
  const std::size_t entries = EntryCount(info);
  // An empty palette is accepted, and so is one longer than the entry count.
  if (!info.palette.empty() && info.palette.size() < entries)
    return imageError("the palette holds " + std::to_string(info.palette.size()) + " of " + std::to_string(entries) +
                      " entries.");
  if (info.channels.size() > kMaxImageChannels)
    return imageError(std::to_string(info.channels.size()) + " channels (at most " + std::to_string(kMaxImageChannels) +
                      " allowed).");
  for (std::size_t c = 0; c < info.channels.size(); ++c)
    if (platform::Status status = checkChannel(info.channels[c], c, entries); !status) return status;
  for (std::size_t g = 0; g < info.groups.size(); ++g) {
    for (std::int32_t member : info.groups[g].members) {
      // Members are entry indices and must lie in 0 .. entries - 1.
      if (member < 0 || static_cast<std::size_t>(member) >= entries)
        return imageError("colour group " + std::to_string(g) + " names entry " + std::to_string(member) + " of " +
                          std::to_string(entries) + ".");
    }
  }
  // Only -1 selects the image's own colours; any other negative index reaches the range check
  // below and is refused.
  if (info.colorways.empty() || colorway == -1) return {};
  if (colorway < 0 || static_cast<std::size_t>(colorway) >= info.colorways.size())
    return imageError("colourway " + std::to_string(colorway) + " of " + std::to_string(info.colorways.size()) +
                      " asked for.");
  // For example, an image with 4 colour groups and 10 channels needs 4 records, since groups come
  // first in ColourRecordCount.
  const std::size_t records = ColourRecordCount(info);
  const std::size_t held = info.colorways[static_cast<std::size_t>(colorway)].colors.size();
  if (held < records)
    return imageError("colourway " + std::to_string(colorway) + " holds " + std::to_string(held) + " of " +
                      std::to_string(records) + " colours.");
  return {};
}

PxfColorway* SelectedColorway(PxfImageInfo& info, int colorway) {
  // Any negative index gives null here, but after CheckImageDescription only -1 can arrive.
  if (info.colorways.empty() || colorway < 0) return nullptr;
  return &info.colorways[static_cast<std::size_t>(colorway)];
}

std::size_t ColourRecordCount(const PxfImageInfo& info) {
  if (!info.groups.empty()) return info.groups.size();
  if (!info.channels.empty()) return info.channels.size();
  return EntryCount(info);
}

std::optional<std::size_t> SpotInkNamed(const KLT_CLASS& calibration, std::string_view name) {
  if (name.empty()) return std::nullopt;
  // Folds only the ASCII letters A..Z; other bytes compare as they are.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  auto same = [&](std::string_view other) {
    return other.size() == name.size() &&
           std::equal(name.begin(), name.end(), other.begin(), [&](char x, char y) { return lower(x) == lower(y); });
  };
  // Searches only the spot inks; with two spot inks of the same name the lower index wins.
  for (int k = calibration.processChannelCount; k < calibration.channelCount; ++k)
    if (same(calibration.channels[static_cast<std::size_t>(k)].name)) return static_cast<std::size_t>(k);
  return std::nullopt;
}

platform::Result<std::vector<std::uint8_t>> NewColourMap(std::size_t rows, std::size_t width) {
  try {
    // An allocation failure becomes an error result instead of an exception for the caller.
    return std::vector<std::uint8_t>(rows * width, 0);
  } catch (const std::bad_alloc&) {
    return platform::Error{"Not enough memory for a colour map of " + std::to_string(rows) + " entries."};
  }
}

ColourMap RefuseColourMap(const std::string& text) {
  SetCalibrationError(text);
  return std::nullopt;
}

}  // namespace colormaps
