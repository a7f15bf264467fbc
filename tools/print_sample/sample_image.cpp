/*
 * Builds the sample picture as a list of flat regions, looks up each pixel's colour in them, and
 * writes the picture through the PXF image layer. FlatRegions makes three 32 × 32 stripes over the
 * top half and two rows of eight 12 × 16 hue tiles beneath them. ImageColour builds that list once
 * and searches it for each pixel. WriteImage streams any colour function line by line into an RGBA
 * TIFF.
 */
#include "tools/print_sample/sample_image.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/pxf/pxf.h"

namespace sample {

namespace {

// The rows of hue tiles are muted, as the colours of most pictures are: each component
// runs between these values instead of 0 and 255, a darker and a lighter row.
constexpr std::array<std::pair<int, int>, kTileRows> kMutedRanges = {{{64, 170}, {128, 212}}};

// The fully saturated colour of a hue on the RGB colour wheel, degrees from red.
std::array<int, 3> HueColour(int degrees) {
  const int sector = degrees / 60;
  // Example: 45 degrees is sector 0 with rise 45·255/60 = 191, giving {255, 191, 0}.
  const int rise = (degrees % 60) * 255 / 60;
  switch (sector) {
    case 0: return {255, rise, 0};
    case 1: return {255 - rise, 255, 0};
    case 2: return {0, 255, rise};
    case 3: return {0, 255 - rise, 255};
    case 4: return {rise, 0, 255};
    default: return {255, 0, 255 - rise};
  }
}

}  // namespace

std::vector<FlatRegion> FlatRegions() {
  std::vector<FlatRegion> regions;
  constexpr int kStripeWidth = kImageWidth / 3;
  const std::array<std::array<std::uint8_t, 3>, 3> stripes = {{{0, 255, 255}, {255, 0, 255}, {255, 255, 0}}};
  for (int stripe = 0; stripe < 3; ++stripe)
    regions.push_back({stripe * kStripeWidth, 0, kStripeWidth, kImageHeight / 2, stripes[static_cast<std::size_t>(stripe)]});

  constexpr int kTileWidth = kImageWidth / kHueTiles;
  constexpr int kTileHeight = kImageHeight / 2 / kTileRows;
  for (int row = 0; row < kTileRows; ++row)
    for (int tile = 0; tile < kHueTiles; ++tile) {
      const std::array<int, 3> hue = HueColour(tile * 360 / kHueTiles);
      FlatRegion region{tile * kTileWidth, kImageHeight / 2 + row * kTileHeight, kTileWidth, kTileHeight, {}};
      const auto [low, high] = kMutedRanges[static_cast<std::size_t>(row)];
      // Each component is mapped from 0..255 into the row's range. In the darker row 255 gives 64
      // + 106 = 170, and 0 gives 64.
      for (std::size_t c = 0; c < 3; ++c) region.colour[c] = static_cast<std::uint8_t>(low + (high - low) * hue[c] / 255);
      regions.push_back(region);
    }
  return regions;
}

std::array<std::uint8_t, 3> ImageColour(int x, int y) {
  // Built on the first call and kept after that. A pixel outside every region is white.
  static const std::vector<FlatRegion> regions = FlatRegions();
  for (const FlatRegion& region : regions)
    if (x >= region.x && x < region.x + region.width && y >= region.y && y < region.y + region.height)
      return region.colour;
  return {255, 255, 255};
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
  // Four bytes per pixel, with alpha preset to 255. Only the RGB bytes are overwritten, so every
  // pixel stays opaque.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4, 255);
  for (int y = 0; y < height && failed == 0; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 3> pixel = colour(x, y);
      std::copy(pixel.begin(), pixel.end(), row.begin() + x * 4);
    }
    failed = PXF_WriteRGBALine(image, y, row);
  }
  // The layer's error is read before Close. A Close failure is reported only if every line was
  // written; otherwise the failing line's reason is returned.
  const std::string reason = failed != 0 ? PXF_LastError(image) : std::string();
  if (PXF_Close(image) != 0 && failed == 0) return platform::Error{path + ": the image could not be completed"};
  if (failed != 0) return platform::Error{reason};
  return {};
}

}  // namespace sample
