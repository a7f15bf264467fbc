#include "tests/fuzz/image_reading.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pxf/pxf.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {
namespace {

struct HandleCloser {
  void operator()(PxfImage* image) const { PXF_Close(image); }
};

// Huge images that decode row after row only cost time; the rows of the top (and of the
// bottom, where the decoder can seek) show what the decoder does with them.
constexpr std::size_t kMaxPixelsReadWhole = std::size_t{1} << 18;
constexpr int kEdgeRows = 16;
// Row buffers beyond this are not asked for (a wide image of many channels).
constexpr std::size_t kMaxRowBytes = std::size_t{1} << 26;

using Pixels = std::optional<std::vector<std::uint8_t>>;

// Reads the row in every form the image offers; its RGBA pixels, or nothing when the row
// cannot be read.
Pixels readRow(PxfImage* image, const PxfImageInfo& info, int row) {
  const auto width = static_cast<std::size_t>(info.width);
  std::vector<std::uint8_t> rgba(width * 4);
  const bool read = PXF_ReadRGBALine(image, row, rgba) == 0;
  std::vector<std::uint8_t> rgb(width * 3);
  PXF_ReadRGBLine(image, row, rgb);
  if (info.imageType == kPxfTypeIndexed) {
    std::vector<std::uint32_t> indices(width);
    if (PXF_ReadIndexLine(image, row, indices) == 0) {
      const auto entries = static_cast<std::uint32_t>(std::max(info.entryCount, 1));
      expect(std::all_of(indices.begin(), indices.end(), [&](std::uint32_t index) { return index < entries; }),
             "a palette index lies past the image's entries");
    }
  }
  if (!info.channels.empty() && width * (info.channels.size() + 1) <= kMaxRowBytes) {
    std::vector<std::uint8_t> channels(width * (info.channels.size() + 1));
    PXF_ReadMultiChannel(image, row, channels);
  }
  return read ? Pixels(std::move(rgba)) : std::nullopt;
}

// The rows read: all of them, or those at the edges of a huge image (only the top ones
// where the decoder cannot seek: it would decode every row on its way to the bottom).
std::vector<int> rowsToRead(const PxfImageInfo& info) {
  const bool whole = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height) <= kMaxPixelsReadWhole;
  std::vector<int> rows;
  for (int row = 0; row < info.height; ++row) {
    if (!whole && row == kEdgeRows) {
      if (info.cannotSeek) break;
      row = std::max(row, info.height - kEdgeRows);
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

void readImage(std::span<const std::uint8_t> input, std::span<const std::string_view> magics) {
  const std::string_view head = asText(input.data(), input.size());
  if (std::none_of(magics.begin(), magics.end(), [&](std::string_view magic) { return head.starts_with(magic); }))
    return;
  const std::string path = writeFile("image", input);
  std::unique_ptr<PxfImage, HandleCloser> image(PXF_Open(path, "r"));
  if (!image) return;
  const PxfImageInfo info = PXF_GetInfo(image.get());
  expect(info.width > 0 && info.height > 0 && info.width <= kPxfMaxDimension && info.height <= kPxfMaxDimension,
         "an image opened with a size outside the limits");
  if (static_cast<std::size_t>(info.width) * 4 > kMaxRowBytes) return;

  const std::vector<int> rows = rowsToRead(info);
  std::vector<Pixels> pixels;
  for (int row : rows) pixels.push_back(readRow(image.get(), info, row));

  // A row reads the same whichever row was read before it: bottom to top where the
  // decoder can seek, else the last row and then the first (which starts it over).
  std::vector<std::size_t> again;
  for (std::size_t i = rows.size(); i-- > 0;)
    if (!info.cannotSeek || i == 0 || i + 1 == rows.size()) again.push_back(i);
  for (std::size_t i : again)
    expect(readRow(image.get(), info, rows[i]) == pixels[i], "a row reads differently after other rows were read");
}

}  // namespace fuzz
