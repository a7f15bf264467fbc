#pragma once
// The pre-rip of an image: every pixel replaced by the index of its colour among the
// image's distinct colours, written row after row into a scratch file, so that the
// calibration converts each colour once (through a colour table) and the rows can be read
// in any order whatever the source file allows.
//
// The file holds, for each image row from the top, one little-endian 32-bit index a pixel,
// left to right.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pxf/pxf_image_info.h"
#include "platform/result.h"
#include "printsrv/composer/image_source_table.h"
#include "printsrv/composer/image_tables.h"
#include "printsrv/composer/image_temp_file.h"

namespace composer {

// What the pre-rip reads: RGB rows, RGBA rows (the alpha is part of the colour), or the
// design channels of multi-channel rows.
enum class PreRipSource { kRgb, kRgba, kChannels };

struct PreRippedImage {
  std::unique_ptr<ImageTempFile> file;
  // The distinct colours in index order, colourBytes each: R, G, B (and A), or one level a
  // design channel.
  std::vector<std::uint8_t> colours;
  int colourBytes = 0;
  std::size_t count = 0;
  // Design channels only: R, G, B of each distinct colour as the image layer shows it.
  std::vector<std::uint8_t> shown;
};

// The start of the reason a pre-rip gives when the image has more colours than it can index.
inline constexpr std::string_view kTooManyColours = "too many colours";

// Pre-rips the whole image into a new file of `folder`. Channel levels pass through
// `remap` first when one was read. Fails with the reason when the file cannot be made or
// written, a row cannot be read (`unreadableRow`, when given, then holds the row, else
// -1), or the image has more distinct colours than the colour table holds (at most
// `hashSlots`; smaller values are for tests).
platform::Result<PreRippedImage> PreRipImage(SharedImage& image, PreRipSource source, const LevelRemap& remap,
                                             const std::string& folder, int* unreadableRow = nullptr,
                                             std::uint32_t hashSlots = 16'199'971);

// The image's description as the pre-ripped rows index it: an indexed image of the
// distinct colours, their colours in the palette, and for a design of channels also their
// levels in the channels' entry levels.
PxfImageInfo PreRippedDescription(const PxfImageInfo& info, const PreRippedImage& preRip, PreRipSource source);

}  // namespace composer
