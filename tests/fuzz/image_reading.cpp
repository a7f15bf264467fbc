#include "tests/fuzz/image_reading.h"

#include <algorithm>
#include <memory>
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
constexpr std::size_t kMaxPixelsReadWhole = std::size_t{1} << 22;
constexpr int kEdgeRows = 16;
// Row buffers beyond this are not asked for (a wide image of many channels).
constexpr std::size_t kMaxRowBytes = std::size_t{1} << 26;

void readRow(PxfImage* image, const PxfImageInfo& info, int row) {
  const auto width = static_cast<std::size_t>(info.width);
  std::vector<std::uint8_t> bytes(width * 4);
  PXF_ReadRGBALine(image, row, bytes);
  PXF_ReadRGBLine(image, row, bytes);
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

  const bool whole = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height) <= kMaxPixelsReadWhole;
  // A decoder that cannot seek would decode every row on its way to the bottom ones.
  if (!whole && info.cannotSeek) {
    for (int row = 0; row < std::min(info.height, kEdgeRows); ++row) readRow(image.get(), info, row);
    return;
  }
  for (int row = 0; row < info.height; ++row) {
    if (!whole && row == kEdgeRows) row = std::max(row, info.height - kEdgeRows);
    readRow(image.get(), info, row);
  }
  readRow(image.get(), info, info.height - 1);
  readRow(image.get(), info, 0);
}

}  // namespace fuzz
