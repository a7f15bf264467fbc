#pragma once
// What every colour-map builder checks before it reads an image description, and the
// pieces they share: the colourway chosen, the number of its colour records, the level of
// a channel in an entry and a zeroed map.
//
// The description comes from the image layer, and the print server's pre-rip rewrites
// its palette and entry levels, so nothing in it is trusted: every count and index the
// builders use is checked here once, and the builders index only what passed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/object/klt_class.h"
#include "platform/pxf/pxf_image_info.h"
#include "platform/result.h"

namespace colormaps {

// Every 24-bit colour once; with 16 channels a map of 256 MiB.
inline constexpr int kMaxColourMapEntries = 1 << 24;
inline constexpr std::size_t kMaxImageChannels = 64;
// The opacity and tint tables hold 256 levels.
inline constexpr int kMaxChannelLevels = 256;
// Ink values of a colour given as inks: one per calibration channel, for the first 12.
inline constexpr std::size_t kColourInkValues = std::tuple_size_v<decltype(ColorwayColor::inks)>;

// The calibration's channel counts: 1 to 16 channels, the process inks among them.
platform::Status CheckCalibrationChannels(const KLT_CLASS& calibration);

// The image description and the colourway index: the entry count within its limit, a
// palette of at least that many entries or none, at most kMaxImageChannels channels of 1
// to 256 levels each with a level below its level count for every entry, colour-group
// members inside the palette, and a colourway (when the image has colourways and
// `colorway` is not -1) that exists and holds a colour record for every group, channel or
// entry it colours.
platform::Status CheckImageDescription(const PxfImageInfo& info, int colorway);

// The colourway the builders recolour with: null when the image has none or `colorway`
// is -1 (the image's own colours). The description must have passed the check.
PxfColorway* SelectedColorway(PxfImageInfo& info, int colorway);

// How many colour records a colourway holds for the image: one per colour group, else
// one per channel, else one per entry.
std::size_t ColourRecordCount(const PxfImageInfo& info);

inline std::size_t EntryCount(const PxfImageInfo& info) { return static_cast<std::size_t>(info.entryCount); }

// The level of a channel in entry e, checked below the channel's level count.
inline int LevelOf(const PxfChannel& channel, std::size_t entry) { return channel.entryLevels[entry]; }

// The first spot ink (from the process-ink count on) whose name equals `name` apart from
// letter case; none for an empty name.
std::optional<std::size_t> SpotInkNamed(const KLT_CLASS& calibration, std::string_view name);

// A zeroed map of `rows` rows of `width` bytes; an error when the memory cannot be had.
platform::Result<std::vector<std::uint8_t>> NewColourMap(std::size_t rows, std::size_t width);

// Leaves `text` as the calibration engine's last error and gives no map.
ColourMap RefuseColourMap(const std::string& text);

}  // namespace colormaps
