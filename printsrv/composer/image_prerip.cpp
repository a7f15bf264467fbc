/*
 * Reduces an image to indices into its distinct colours. PreRipImage reads each row in the form
 * the source asks for and may first remap channel levels. It gives each pixel's colour bytes to a
 * ColourHash for an index and writes each row's indices to a new scratch file at that row's own
 * offset. For design channels it also collects the shown RGB of each new colour.
 * PreRippedDescription then turns the collected colours into an indexed image description whose
 * palette and entry levels follow index order.
 */
#include "printsrv/composer/image_prerip.h"

#include <algorithm>

#include "platform/byte_order.h"
#include "printsrv/composer/colour_hash.h"

namespace composer {

using platform::Error;

platform::Result<PreRippedImage> PreRipImage(SharedImage& image, PreRipSource source, const LevelRemap& remap,
                                             const std::string& folder, int* unreadableRow,
                                             std::uint32_t hashSlots) {
  // Cleared first, so a caller sees -1 for every failure other than a row read.
  if (unreadableRow) *unreadableRow = -1;
  const PxfImageInfo& info = image.info();
  const auto width = static_cast<std::size_t>(info.width);
  const int channels = static_cast<int>(info.channels.size());
  // Bytes a pixel as read, where its colour starts, and how many bytes make the colour.
  int pixelBytes = 3, skip = 0, colourBytes = 3;
  SharedImage::RowForm form = SharedImage::RowForm::kRgb;
  switch (source) {
    case PreRipSource::kRgb:
      break;
    case PreRipSource::kRgba:
      pixelBytes = colourBytes = 4;
      form = SharedImage::RowForm::kRgba;
      break;
    case PreRipSource::kChannels:
      if (channels < 1) return Error{"the image has no channels"};
      // A leading alpha byte, then the channels.
      pixelBytes = channels + 1;
      skip = 1;
      colourBytes = channels;
      form = SharedImage::RowForm::kChannels;
      break;
  }

  platform::Result<std::unique_ptr<ImageTempFile>> file = ImageTempFile::Create(folder);
  if (!file) return Error{file.error()};
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(info.height);
  // The slot count is the smaller of the caller's limit and what SlotsFor gives for this many
  // pixels.
  ColourHash hash(colourBytes, std::min(hashSlots, ColourHash::SlotsFor(pixels)));
  std::vector<std::uint8_t> row(width * static_cast<std::size_t>(pixelBytes));
  std::vector<std::uint32_t> unusedIndices;
  std::vector<std::uint8_t> indices(width * 4);
  const bool channelRows = source == PreRipSource::kChannels;
  const bool remapped = channelRows && remap.read;
  // A design's channels are also read as the image layer shows them (in the channels' own
  // colours, or the colourway's), which is the colour of each combination of levels.
  std::vector<std::uint8_t> shownRow(channelRows ? width * 3 : 0);
  std::vector<std::uint8_t> shown;
  for (int y = 0; y < info.height; ++y) {
    std::string whyNot;
    // Channel rows are read twice, as levels and as shown RGB; a failure of either read names the
    // row.
    if (image.ReadRow(form, y, row, unusedIndices, whyNot) != 0 ||
        (channelRows && image.ReadRow(SharedImage::RowForm::kRgb, y, shownRow, unusedIndices, whyNot) != 0)) {
      if (unreadableRow) *unreadableRow = y;
      return Error{"row " + std::to_string(y) + ": " + whyNot};
    }
    for (std::size_t x = 0; x < width; ++x) {
      std::uint8_t* colour = row.data() + x * static_cast<std::size_t>(pixelBytes) + skip;
      if (remapped) {
        // Remapped in place, so the hash and the stored colours hold the remapped levels.
        for (int c = 0; c < colourBytes; ++c) colour[c] = remap.table[colour[c]];
      }
      const std::optional<std::uint32_t> index = hash.Add(colour);
      if (!index) {
        return Error{std::string(kTooManyColours) + " (more than " + std::to_string(hash.Count()) + ")"};
      }
      // An index equal to the number of colours shown so far is taken as a new colour, so shown
      // keeps index order, three bytes an entry.
      if (channelRows && *index == shown.size() / 3) shown.insert(shown.end(), &shownRow[x * 3], &shownRow[x * 3 + 3]);
      platform::storeLE<std::uint32_t>(indices, x * 4, *index);
    }
    // Row y starts at y x width x 4 bytes.
    if (platform::Status written = (*file)->WriteAt(static_cast<std::uint64_t>(y) * width * 4, indices); !written) {
      return Error{written.error()};
    }
  }
  PreRippedImage result;
  result.file = std::move(*file);
  result.colourBytes = colourBytes;
  result.count = hash.Count();
  result.colours.assign(hash.Colours().begin(), hash.Colours().end());
  result.shown = std::move(shown);
  return result;
}

PxfImageInfo PreRippedDescription(const PxfImageInfo& info, const PreRippedImage& preRip, PreRipSource source) {
  PxfImageInfo description = info;
  description.imageType = kPxfTypeIndexed;
  description.entryCount = static_cast<int>(preRip.count);
  description.palette.clear();
  const auto b = static_cast<std::size_t>(preRip.colourBytes);
  description.palette.resize(preRip.count);
  if (source == PreRipSource::kChannels) {
    for (std::size_t j = 0; j < description.channels.size(); ++j) {
      // Channel j's level of entry e is byte j of its colour; e.g. with three-byte colours, entry
      // 2 of channel 1 reads colours[7].
      std::vector<std::uint8_t>& levels = description.channels[j].entryLevels;
      levels.resize(preRip.count);
      for (std::size_t e = 0; e < preRip.count; ++e) levels[e] = preRip.colours[e * b + j];
    }
    // A design printed without colourways takes the colours it shows.
    for (std::size_t e = 0; e < preRip.count && 3 * e + 2 < preRip.shown.size(); ++e) {
      PxfPaletteEntry& entry = description.palette[e];
      entry.red = preRip.shown[3 * e];
      entry.green = preRip.shown[3 * e + 1];
      entry.blue = preRip.shown[3 * e + 2];
    }
    return description;
  }
  for (std::size_t e = 0; e < preRip.count; ++e) {
    const std::uint8_t* colour = preRip.colours.data() + e * b;
    PxfPaletteEntry& entry = description.palette[e];
    entry.red = colour[0];
    entry.green = colour[1];
    entry.blue = colour[2];
    // Only RGBA colours carry their own alpha; RGB entries are opaque.
    entry.alpha = source == PreRipSource::kRgba ? colour[3] : 255;
  }
  return description;
}

}  // namespace composer
