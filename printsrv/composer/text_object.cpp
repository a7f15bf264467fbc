#include "printsrv/composer/text_object.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/byte_order.h"
#include "printsrv/composer/composer_calibration.h"
#include "printsrv/composer/composer_limits.h"
#include "printsrv/composer/composer_queue_texts.h"

namespace {

using platform::Error;

// Calibrations from this version on print texts in their first channel alone.
constexpr int kFirstChannelTextVersion = 700;
// The glyphs of a text may cost a few times its box (the glyphs of any text overlap a
// little, marks stand on their letters) and one glyph of the tallest text besides, which a
// narrow box shows only a part of.
constexpr std::size_t kDrawBytesPerBoxByte = 4;
constexpr std::size_t kDrawAllowance =
    static_cast<std::size_t>(composer::kMaxTextHeight) * static_cast<std::size_t>(composer::kMaxTextHeight) / 8;

// A text as a status message quotes it.
std::string shortened(std::string_view text) {
  constexpr std::size_t kQuoted = 40;
  std::string quoted(platform::cutAtCharBoundary(text, kQuoted));
  if (quoted.size() < text.size()) quoted += "...";
  return quoted;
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
    return Error{FillQueueText(composer::kTextTooHighText, {shortened(text), std::to_string(cellHeight)})};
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
  const std::size_t boxBytes =
      (static_cast<std::size_t>(length) + 7) / 8 * static_cast<std::size_t>(std::max(cellHeight, 0));
  if (length > composer::kMaxPageWidth || boxBytes > composer::kMaxTextBoxBytes) {
    return Error{"The text \"" + shortened(text) + "\" is too large (" + std::to_string(length) + " x " +
                 std::to_string(cellHeight) + " pixels)"};
  }

  composer::GlyphRun run;
  if (cellHeight > 0 && length > 0) {
    platform::Result<composer::GlyphRun> drawn = font.Render(
        text, cellHeight, widthScale, static_cast<int>(length), alignment, kDrawBytesPerBoxByte * boxBytes + kDrawAllowance);
    if (!drawn) return Error{"The text \"" + shortened(text) + "\" cannot be drawn: " + drawn.error()};
    run = std::move(drawn).value();
  }
  // The glyphs turn each on its own and their places turn with the box: a quarter turn
  // faces the glyphs' tops left and the text reads upwards, three face them right.
  const int boxWidth = static_cast<int>(length);
  const int boxHeight = std::max(cellHeight, 0);
  placed_.clear();
  tallestGlyph_ = 0;
  for (const composer::GlyphRun::Placed& at : run.placed) {
    const composer::BitImage& upright = run.glyphs[at.glyph];
    const int right = at.left + upright.width();  // past the glyph's last column and row
    const int bottom = at.top + upright.height();
    switch (quarter) {
      case 1:
        placed_.push_back({boxWidth - right, at.top, at.glyph});
        break;
      case 2:
        placed_.push_back({boxHeight - bottom, boxWidth - right, at.glyph});
        break;
      case 3:
        placed_.push_back({at.left, boxHeight - bottom, at.glyph});
        break;
      default:
        placed_.push_back({at.top, at.left, at.glyph});
        break;
    }
    tallestGlyph_ = std::max(tallestGlyph_, quarter % 2 == 1 ? upright.width() : upright.height());
  }
  glyphs_ = std::move(run.glyphs);
  if (quarter != 0)
    for (composer::BitImage& glyph : glyphs_) glyph = glyph.turned(quarter);
  std::stable_sort(placed_.begin(), placed_.end());
  const bool sideways = quarter % 2 == 1;
  w = sideways ? boxHeight : boxWidth;
  h = sideways ? boxWidth : boxHeight;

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

std::size_t D_LayoutObj_TEXT::keptBytes() const {
  std::size_t bytes = placed_.size() * sizeof(Placed);
  for (const composer::BitImage& glyph : glyphs_) bytes += sizeof(composer::BitImage) + glyph.byteSize();
  return bytes;
}

const std::uint8_t* D_LayoutObj_TEXT::GetLine(int row, int firstColumn, int lastColumn,
                                              std::span<std::uint8_t> scratch) {
  const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel_);
  composer::fillPixels(scratch, std::span<const std::uint8_t>(background_.data(), pixelBytes));
  // The glyphs that cross the row start on it or at most the tallest glyph above it.
  const auto first = std::lower_bound(placed_.begin(), placed_.end(), Placed{row - tallestGlyph_ + 1, 0, 0});
  const auto end = std::upper_bound(first, placed_.end(), Placed{row, 0, 0});
  const int from = std::max(firstColumn, 0);
  const int to = std::min(lastColumn, w - 1);
  for (auto at = first; at != end; ++at) {
    const composer::BitImage& glyph = glyphs_[at->glyph];
    if (row - at->top >= glyph.height()) continue;
    const std::span<const std::uint8_t> bits = glyph.row(row - at->top);
    // Only the columns of the glyph that lie within the asked columns and the box.
    const int start = std::max(from - at->left, 0);
    const int stop = std::min(to - at->left, glyph.width() - 1);
    for (int column = start; column <= stop;) {
      const std::uint8_t byte = bits[static_cast<std::size_t>(column >> 3)];
      if (byte == 0) {  // eight pixels without ink
        column = (column | 7) + 1;
        continue;
      }
      if ((byte >> (7 - (column & 7))) & 1) {
        std::memcpy(scratch.data() + static_cast<std::size_t>(at->left + column - firstColumn) * pixelBytes, ink_.data(),
                    pixelBytes);
      }
      ++column;
    }
  }
  return scratch.data();
}
