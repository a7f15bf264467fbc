#include "tools/print_sample/sample_image.h"

#include <algorithm>
#include <vector>

#include "platform/pxf/pxf.h"

namespace sample {

std::array<std::uint8_t, 3> ImageColour(int x, int y) {
  if (y < kImageHeight / 2) {
    switch (x * 3 / kImageWidth) {
      case 0:
        return {0, 255, 255};
      case 1:
        return {255, 0, 255};
      default:
        return {255, 255, 0};
    }
  }
  // Six hue sectors across the width, full colour at the middle row, white at the bottom.
  const int sector = x * 6 / kImageWidth;
  const int rise = (x * 6 * 255 / kImageWidth) % 255;
  std::array<int, 3> hue{};
  switch (sector) {
    case 0: hue = {255, rise, 0}; break;
    case 1: hue = {255 - rise, 255, 0}; break;
    case 2: hue = {0, 255, rise}; break;
    case 3: hue = {0, 255 - rise, 255}; break;
    case 4: hue = {rise, 0, 255}; break;
    default: hue = {255, 0, 255 - rise}; break;
  }
  const int fade = (y - kImageHeight / 2) * 255 / (kImageHeight / 2);
  std::array<std::uint8_t, 3> colour{};
  for (std::size_t c = 0; c < 3; ++c) colour[c] = static_cast<std::uint8_t>(hue[c] + (255 - hue[c]) * fade / 255);
  return colour;
}

platform::Status WriteSampleImage(const std::string& path) {
  return WriteImage(path, kImageWidth, kImageHeight, 0, ImageColour);
}

platform::Status WriteImage(const std::string& path, int width, int height, double pixelsPerMm,
                            const PixelColour& colour) {
  std::string whyNot;
  PxfHandle image = PXF_Open(path, "w,tif", &whyNot);
  if (!image) return platform::Error{whyNot};
  PXF_SetImageType(image, kPxfTypeRgba);
  PxfImageInfo& info = PXF_GetInfo(image);
  info.width = width;
  info.height = height;
  info.xResolution = info.yResolution = pixelsPerMm;
  int failed = PXF_WriteInfo(image);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4, 255);
  for (int y = 0; y < height && failed == 0; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 3> pixel = colour(x, y);
      std::copy(pixel.begin(), pixel.end(), row.begin() + x * 4);
    }
    failed = PXF_WriteRGBALine(image, y, row);
  }
  const std::string reason = failed != 0 ? PXF_LastError(image) : std::string();
  if (PXF_Close(image) != 0 && failed == 0) return platform::Error{path + ": the image could not be completed"};
  if (failed != 0) return platform::Error{reason};
  return {};
}

}  // namespace sample
