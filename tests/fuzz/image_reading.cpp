#include "tests/fuzz/image_reading.h"

#include <algorithm>
#include <cstdint>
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
constexpr std::size_t kMaxPixelsReadWhole = std::size_t{1} << 18;
constexpr int kEdgeRows = 16;
// Row buffers beyond this are not asked for (a wide image of many channels).
constexpr std::size_t kMaxRowBytes = std::size_t{1} << 26;

// The row buffers of one image, made once: a tall image costs no allocation a row.
class RowReader {
 public:
  RowReader(PxfImage* image, const PxfImageInfo& info)
      : image_(image),
        info_(info),
        rgba_(static_cast<std::size_t>(info.width) * 4),
        rgb_(static_cast<std::size_t>(info.width) * 3),
        indices_(info.imageType == kPxfTypeIndexed ? static_cast<std::size_t>(info.width) : 0) {
    const std::size_t channelBytes = static_cast<std::size_t>(info.width) * (info.channels.size() + 1);
    if (!info.channels.empty() && channelBytes <= kMaxRowBytes) channels_.resize(channelBytes);
  }

  // Reads the row in every form the image offers; true when its RGBA pixels read, which
  // rgba() then holds. A row that cannot be read fails alike in every form, through the
  // same decoding: its other forms are not asked for.
  bool read(int row) {
    if (PXF_ReadRGBALine(image_, row, rgba_) != 0) return false;
    PXF_ReadRGBLine(image_, row, rgb_);
    if (!indices_.empty() && PXF_ReadIndexLine(image_, row, indices_) == 0) {
      const auto entries = static_cast<std::uint32_t>(std::max(info_.entryCount, 1));
      expect(std::all_of(indices_.begin(), indices_.end(), [&](std::uint32_t index) { return index < entries; }),
             "a palette index lies past the image's entries");
    }
    if (!channels_.empty()) PXF_ReadMultiChannel(image_, row, channels_);
    return true;
  }
  std::span<const std::uint8_t> rgba() const { return rgba_; }

 private:
  PxfImage* image_;
  const PxfImageInfo& info_;
  std::vector<std::uint8_t> rgba_;
  std::vector<std::uint8_t> rgb_;
  std::vector<std::uint32_t> indices_;
  std::vector<std::uint8_t> channels_;
};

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
  RowReader reader(image.get(), info);
  const std::size_t rowBytes = static_cast<std::size_t>(info.width) * 4;
  // The RGBA pixels of the rows that read, one after the other, and where each row's
  // pixels begin there (kNotRead for a row that failed).
  constexpr std::size_t kNotRead = SIZE_MAX;
  std::vector<std::uint8_t> pixels;
  std::vector<std::size_t> stored(rows.size(), kNotRead);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!reader.read(rows[i])) continue;
    stored[i] = pixels.size();
    pixels.insert(pixels.end(), reader.rgba().begin(), reader.rgba().end());
  }

  // A row reads the same whichever row was read before it: bottom to top where the
  // decoder can seek, else the last row and then the first (which starts it over).
  for (std::size_t i = rows.size(); i-- > 0;) {
    if (info.cannotSeek && i != 0 && i + 1 != rows.size()) continue;
    const bool readAgain = reader.read(rows[i]);
    const bool same = readAgain ? stored[i] != kNotRead &&
                                      std::ranges::equal(reader.rgba(), std::span(pixels).subspan(stored[i], rowBytes))
                                : stored[i] == kNotRead;
    expect(same, "a row reads differently after other rows were read");
  }
}

}  // namespace fuzz
