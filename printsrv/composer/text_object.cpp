#include "printsrv/composer/text_object.h"

#include <cstring>
#include <string>

#include "platform/byte_order.h"
#include "printsrv/composer/composer_calibration.h"
#include "printsrv/composer/composer_limits.h"

namespace {

using platform::Error;

// Calibrations from this version on print texts in their first channel alone.
constexpr int kFirstChannelTextVersion = 700;
// One text's bitmap, one bit a pixel.
constexpr std::size_t kMaxTextBitmapBytes = std::size_t{64} << 20;

// A text as a status message quotes it.
std::string shortened(std::string_view text) {
  constexpr std::size_t kQuoted = 40;
  std::string quoted(platform::cutAtCharBoundary(text, kQuoted));
  if (quoted.size() < text.size()) quoted += "...";
  return quoted;
}

// The page bitmap of a text bitmap turned by `quarter` quarter turns counterclockwise.
composer::BitImage turned(const composer::BitImage& text, int quarter) {
  const int W = text.width();
  const int H = text.height();
  const bool sideways = quarter % 2 == 1;
  composer::BitImage page(sideways ? H : W, sideways ? W : H);
  for (int by = 0; by < H; ++by) {
    for (int bx = 0; bx < W; ++bx) {
      if (!text.get(bx, by)) continue;
      switch (quarter) {
        case 0:
          page.set(bx, by);
          break;
        case 1:
          page.set(by, W - 1 - bx);
          break;  // the glyphs' tops face left, the text reads upwards
        case 2:
          page.set(W - 1 - bx, H - 1 - by);
          break;
        default:
          page.set(H - 1 - by, bx);
          break;  // the glyphs' tops face right, the text reads downwards
      }
    }
  }
  return page;
}

}  // namespace

D_LayoutObj_TEXT::D_LayoutObj_TEXT(const ObjectContext& context, int left, int top, int length, int height)
    : D_LayoutObj(left, top, length, height),
      calibration_(context.calibration),
      bytesPerPixel_(context.bytesPerPixel),
      preview_(context.preview) {
  background_.fill(context.background());
}

int D_LayoutObj_TEXT::QuarterTurns(int angle) {
  const int degrees = ((angle % 360) + 360) % 360;
  return ((degrees + 45) / 90) % 4;
}

platform::Status D_LayoutObj_TEXT::Render(composer::TextFont& font, std::string_view text, int angle,
                                          page_script::Alignment alignment, double ratio) {
  const int quarter = QuarterTurns(angle);
  const int cellHeight = h;
  if (cellHeight > composer::kMaxTextHeight) {
    return Error{"The text \"" + shortened(text) + "\" is too high (" + std::to_string(cellHeight) + " pixels)"};
  }
  // Glyphs stretch along the text by the ratio of the resolutions along and across it.
  const double widthScale = quarter % 2 == 1 ? 1.0 / ratio : ratio;
  long long length = w;
  if (cellHeight > 0 && length == 0) {
    platform::Result<int> extent = font.Measure(text, cellHeight, widthScale);
    if (!extent) return Error{extent.error()};
    length = *extent;
  }
  length = (length + 3) / 4 * 4;
  if (length > composer::kMaxPageWidth ||
      (static_cast<std::size_t>(length) + 7) / 8 * static_cast<std::size_t>(std::max(cellHeight, 0)) >
          kMaxTextBitmapBytes) {
    return Error{"The text \"" + shortened(text) + "\" is too large"};
  }

  composer::BitImage image;
  if (cellHeight > 0 && length > 0) {
    platform::Result<composer::BitImage> drawn =
        font.Render(text, cellHeight, widthScale, static_cast<int>(length), alignment);
    if (!drawn) return Error{drawn.error()};
    image = std::move(drawn).value();
  } else {
    image = composer::BitImage(static_cast<int>(length), std::max(cellHeight, 0));
  }
  page_ = turned(image, quarter);
  w = page_.width();
  h = page_.height();

  ink_.fill(0);
  if (!preview_) {
    if (calibration_->Version() >= kFirstChannelTextVersion) {
      ink_[0] = 255;
    } else {
      calibration_->RgbToInks(0, 0, 0, std::span<std::uint8_t>(ink_.data(), static_cast<std::size_t>(bytesPerPixel_)));
    }
  }
  return {};
}

const std::uint8_t* D_LayoutObj_TEXT::GetLine(int row, int firstColumn, int lastColumn,
                                              std::span<std::uint8_t> scratch) {
  const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel_);
  composer::fillPixels(scratch, std::span<const std::uint8_t>(background_.data(), pixelBytes));
  for (int column = firstColumn; column <= lastColumn; ++column) {
    if (page_.get(column, row)) {
      std::memcpy(scratch.data() + static_cast<std::size_t>(column - firstColumn) * pixelBytes, ink_.data(),
                  pixelBytes);
    }
  }
  return scratch.data();
}
