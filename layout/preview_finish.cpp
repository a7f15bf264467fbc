#include "layout/preview_finish.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kClipNone = 0;
constexpr int kClipUseAlpha = 1;
constexpr int kClipCreateMask = 2;
constexpr int kMaxErosion = 8;

// Channel over paper by the pixel's alpha, each term by integer division as the page
// mixes them.
void mixWithPaper(PreviewBitmap& bitmap, PaperRgb paper) {
  for (std::size_t i = 0; i < bitmap.pixels.size(); i += PreviewBitmap::kBytesPerPixel) {
    std::uint8_t* p = bitmap.pixels.data() + i;
    const int a = p[PreviewBitmap::kAlpha];
    auto mix = [a](int under, int over) { return static_cast<std::uint8_t>(under * (255 - a) / 255 + over * a / 255); };
    p[PreviewBitmap::kRed] = mix(paper.red, p[PreviewBitmap::kRed]);
    p[PreviewBitmap::kGreen] = mix(paper.green, p[PreviewBitmap::kGreen]);
    p[PreviewBitmap::kBlue] = mix(paper.blue, p[PreviewBitmap::kBlue]);
  }
}

void makeOpaque(PreviewBitmap& bitmap) {
  for (std::size_t i = PreviewBitmap::kAlpha; i < bitmap.pixels.size(); i += PreviewBitmap::kBytesPerPixel)
    bitmap.pixels[i] = 255;
}

void applyMask(PreviewBitmap& bitmap, const PreviewFinishSettings& settings, ClipMaskWorkspace& work) {
  const MaskImage image{bitmap.pixels.data(), bitmap.width, bitmap.height,
                        static_cast<std::ptrdiff_t>(bitmap.width) * PreviewBitmap::kBytesPerPixel};
  if (settings.clipMask == kClipCreateMask) ClearBackgroundAtCorners(image, work);
  // Erosion belongs to the white modes; its level is held to the 8 an object can ask for.
  if (settings.whiteManagement != 0) ErodeMask(image, std::clamp(settings.erosion, 0, kMaxErosion), work);
}

// How the page's white-ink mode shows: 1 and 4 the alpha (where white ink goes), 2 and 5
// the lightest channel, 3 the colour less its grey part. Modes 4 and 5 show it only on
// the lower-left triangle, so the operator sees the image beside its white layer.
void previewWhiteManagement(PreviewBitmap& bitmap, int mode) {
  if (mode < 1 || mode > 5) return;
  const double slope = static_cast<double>(bitmap.width) / bitmap.height;
  for (int r = 0; r < bitmap.height; ++r) {
    const int lastColumn = mode >= 4 ? std::min(bitmap.width - 1, static_cast<int>(r * slope)) : bitmap.width - 1;
    for (int c = 0; c <= lastColumn; ++c) {
      std::uint8_t* p = bitmap.pixel(c, r);
      std::uint8_t& red = p[PreviewBitmap::kRed];
      std::uint8_t& green = p[PreviewBitmap::kGreen];
      std::uint8_t& blue = p[PreviewBitmap::kBlue];
      if (mode == 1 || mode == 4) {
        red = green = blue = p[PreviewBitmap::kAlpha];
      } else if (mode == 2 || mode == 5) {
        red = green = blue = std::max({red, green, blue});
      } else if (red < 251 || green < 251 || blue < 251) {
        const std::uint8_t least = std::min({red, green, blue});
        red -= least;
        green -= least;
        blue -= least;
      } else {
        red = green = blue = 255;
      }
    }
  }
}

}  // namespace

void FinishPreview(PreviewBitmap& bitmap, const PreviewFinishSettings& settings, ClipMaskWorkspace& work) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  if (settings.whiteManagement == 0 && settings.clipMask == kClipNone) {
    mixWithPaper(bitmap, settings.paper);
  } else {
    if (settings.clipMask != kClipUseAlpha) makeOpaque(bitmap);
    if (settings.clipMask != kClipNone) {
      applyMask(bitmap, settings, work);
      mixWithPaper(bitmap, settings.paper);
    }
  }
  previewWhiteManagement(bitmap, settings.whiteManagement);
}
