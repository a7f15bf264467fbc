/*
 * Composes the raster lines of one layout page. Load checks the resolution, the calibration's
 * channel count and the band sizes, reads the layout, converts the bands to dots, and builds the
 * band ink pixels and an index of objects sorted by top row. It then starts a look-ahead ring
 * whose worker calls ComposeLine for each row. GetLine hands the rows out, restarting the ring
 * when a row comes out of sequence, and keeps row 0 for later requests. A draw failure is recorded
 * under failureMutex_ with its row, and GetLine stops giving lines from that row.
 */
#include "printsrv/composer/raster_composer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <system_error>

#include "foundation/log/debug_log.h"
#include "printsrv/composer/colour_patch.h"
#include "printsrv/composer/composer_limits.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/composer/layout_reader.h"

namespace composer {

// Repeats `pattern` across `pixels` by copying it once and then copying the filled prefix after
// itself, which doubles the filled length each pass; a pattern longer than the pixels is cut
// short. Example: pattern 3 bytes, pixels 10 bytes: filled goes 3, 6, then chunk min(6, 4) = 4
// makes 10.
void fillPixels(std::span<std::uint8_t> pixels, std::span<const std::uint8_t> pattern) {
  if (pixels.empty() || pattern.empty()) return;
  std::size_t filled = std::min(pattern.size(), pixels.size());
  std::memcpy(pixels.data(), pattern.data(), filled);
  // Doubling the filled part keeps every copy large.
  while (filled < pixels.size()) {
    // The chunk never exceeds the filled part, so the source and destination of the memcpy never
    // overlap.
    const std::size_t chunk = std::min(filled, pixels.size() - filled);
    std::memcpy(pixels.data() + filled, pixels.data(), chunk);
    filled += chunk;
  }
}

}  // namespace composer

namespace {

using composer::fillPixels;

// Millimetres of the job record to pixels or lines, truncated.
int toDots(std::int32_t millimetres, double resolution) {
  // There are 25.4 mm to an inch, so 10 mm at 300 dpi gives 118.11, which becomes 118.
  return composer::truncateDots(millimetres * resolution / 25.4);
}

bool inRange(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// A pixel of a masked object: transparent parts show no ink (the paper), whatever lay below.
void maskPixel(std::uint8_t* destination, const std::uint8_t* source, std::uint8_t mask, std::size_t bytes,
               bool preview) {
  // The mask scales the source towards no ink: towards 0 for device values, towards 255 (white)
  // for preview RGB. Example: source 200 with mask 128 gives 200*128/255 = 100 on a device, or 255
  // - 55*128/255 = 228 in a preview.
  for (std::size_t c = 0; c < bytes; ++c) {
    destination[c] = preview ? static_cast<std::uint8_t>(255 - (255 - source[c]) * mask / 255)
                             : static_cast<std::uint8_t>(source[c] * mask / 255);
  }
}

}  // namespace

CLayout::CLayout() = default;

CLayout::~CLayout() { Unload(); }

void CLayout::SetProgressCallback(ComposerProgress callback) { progress_ = std::move(callback); }

void CLayout::Report(std::string_view text) const {
  // The reason a layout is refused; the queue record shows it only until the next status.
  LogPrintf("Layout not loaded: %.*s\r\n", static_cast<int>(text.size()), text.data());
  // Reports carry progress 0.
  if (progress_) progress_(text, 0);
}

void CLayout::Unload() {
  // The ring goes first, so its worker is released before the members that ComposeLine reads are
  // cleared.
  ring_.reset();
  objects_.clear();
  byTop_.clear();
  active_.clear();
  nextByTop_ = 0;
  lastObjectRow_ = -1;
  proofingProfile_.reset();
  line0Kept_ = false;
  expectedRow_ = 0;
  width_ = height_ = 0;
  drawFailure_ = {};
  // The failure fields are shared with the worker and are only touched under the mutex.
  std::lock_guard lock(failureMutex_);
  failedRow_ = -1;
  failure_.clear();
}

int CLayout::Load(std::string_view path, double xResolution, double yResolution, const ColorBandBlock& bands,
                  ComposerCalibration& calibration, bool rename, bool preview) {
  using namespace composer;
  // Clearing first means a refused Load leaves nothing from an earlier layout.
  Unload();
  // Written as a negation, so a NaN resolution fails every comparison and is refused too.
  if (!(xResolution >= kMinResolution && xResolution <= kMaxResolution && yResolution >= kMinResolution &&
        yResolution <= kMaxResolution)) {
    Report(kResolutionOutOfRangeText);
    return 0;
  }
  const int channels = calibration.ChannelCount();
  if (channels < 1 || channels > kMaxPixelBytes) {
    Report(FillQueueText(kCalibrationChannelsText, {std::to_string(channels)}));
    return 0;
  }
  if (!inRange(bands.topHeight, 0, kMaxBandMm) || !inRange(bands.leftWidth, 0, kMaxBandMm) ||
      !inRange(bands.rightWidth, 0, kMaxBandMm) || !inRange(bands.topSpacing, 0, kMaxBandMm) ||
      !inRange(bands.leftSpacing, 0, kMaxBandMm) || !inRange(bands.rightSpacing, 0, kMaxBandMm) ||
      !inRange(bands.level, 0, 100)) {
    Report(kBandsOutOfRangeText);
    return 0;
  }
  // A preview composes three bytes (R, G, B) per pixel, whatever the channel count.
  context_ = ObjectContext{&calibration, preview ? 3 : channels, preview, progress_};
  xResolution_ = xResolution;
  yResolution_ = yResolution;
  mirror_ = bands.mirror != 0;
  topBand_ = toDots(bands.topHeight, yResolution);
  leftBand_ = toDots(bands.leftWidth, xResolution);
  rightBand_ = toDots(bands.rightWidth, xResolution);
  // A spacing belongs to its band: without the band it would only push the objects off
  // the page.
  topSpacing_ = topBand_ > 0 ? toDots(bands.topSpacing, yResolution) : 0;
  leftSpacing_ = leftBand_ > 0 ? toDots(bands.leftSpacing, xResolution) : 0;
  rightSpacing_ = rightBand_ > 0 ? toDots(bands.rightSpacing, xResolution) : 0;
  bandLevel_ = bands.level;

  // ReadLayoutFile reports its own failures and may replace both resolutions with the layout's.
  if (!ReadLayoutFile(path, rename)) return 0;

  // Example: 5.5 mm of bottom space at 300 dpi gives 64 lines, and the tail is min(5 + 1, 64) = 6
  // blank lines.
  bottomLines_ = truncateDots(bottomSpace_ * yResolution_ / 25.4);
  // The bands run on into the bottom space; only its last lines, as many as it has
  // millimetres and one more, stay blank, and never more than the bottom space itself.
  bottomTail_ = bottomSpace_ > 0 ? static_cast<int>(std::min<double>(std::trunc(bottomSpace_) + 1, bottomLines_)) : 0;
  // The sums are 64-bit so that a huge layout cannot overflow int before the size checks.
  const std::int64_t width = pageRight_ + leftBand_ + leftSpacing_ + rightBand_ + rightSpacing_;
  const std::int64_t height = pageBottom_ + topBand_ + topSpacing_ + bottomLines_;
  if (width <= 0 || height <= 0) {
    Report(kNoPrintableAreaText);
    // Source images are kept before Unload destroys the objects, so a refused layout leaves them
    // as they were.
    KeepSourceImages();
    Unload();
    return 0;
  }
  if (width > kMaxPageWidth || height > kMaxPageHeight) {
    Report(kPageTooLargeText);
    KeepSourceImages();
    Unload();
    return 0;
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  // A band lies at the page edge, so the origin on that side moves to 0.
  if (leftBand_ > 0) minX_ = 0;
  if (topBand_ > 0) minY_ = 0;

  // The band inks: one stripe per ink channel at the band level.
  std::array<std::uint8_t, 2 * kMaxPixelBytes> map{};
  // The map holds pairs per ink, with the ink's highest level at 2i+1. The clamp keeps the count
  // within the channels the map and bandPixels_ were sized for.
  bandInks_ = std::clamp(
      calibration.GetInkChannelMap(std::span<std::uint8_t>(map.data(), 2 * static_cast<std::size_t>(channels))), 0,
      channels);
  const auto pixelBytes = static_cast<std::size_t>(context_.bytesPerPixel);
  bandPixels_.assign(static_cast<std::size_t>(bandInks_) * pixelBytes, 0);
  for (int i = 0; i < bandInks_; ++i) {
    PixelValue inks{};
    inks[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(map[2 * static_cast<std::size_t>(i) + 1] * bandLevel_ / 100);
    std::uint8_t* pixel = bandPixels_.data() + static_cast<std::size_t>(i) * pixelBytes;
    if (preview) {
      std::array<std::uint8_t, 3> rgb{};
      // A preview stores the RGB the calibration gives for that single ink.
      calibration.InksToPreviewRgb(std::span<const std::uint8_t>(inks.data(), static_cast<std::size_t>(channels)), rgb);
      std::memcpy(pixel, rgb.data(), 3);
    } else {
      std::memcpy(pixel, inks.data(), pixelBytes);
    }
  }
  if (bandInks_ > 0) {
    // Example: a 40-pixel left band with 3 inks gives 13-pixel stripes from x 0, and the leftover
    // pixel next to the spacing stays background. The right stripes are placed against the page
    // edge.
    leftStripe_ = leftBand_ / bandInks_;
    rightStripe_ = rightBand_ / bandInks_;
    // At 300 dpi this gives 23 pixels per top stripe, and never less than 1.
    topStripe_ = std::max(1, truncateDots(yResolution_ * 2 / 25.4));  // 2 mm
  }

  byTop_.resize(objects_.size());
  std::iota(byTop_.begin(), byTop_.end(), 0u);
  // The sort is stable, so objects that share a top row keep their list order. SelectObjects walks
  // this index row by row.
  std::stable_sort(byTop_.begin(), byTop_.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return objects_[a]->y < objects_[b]->y; });
  // The capacity for every object means inserts while composing never allocate.
  active_.reserve(objects_.size());
  const std::size_t lineBytes = static_cast<std::size_t>(width_) * pixelBytes;
  if (mirror_) scratch_.assign(lineBytes, 0);
  line0_.assign(lineBytes, 0);
  const auto ringLines = static_cast<std::int64_t>(kRingBudget / lineBytes);
  // The ring holds as many lines as fit kRingBudget minus one, but never fewer than 2, even when
  // one line alone exceeds the budget.
  const int lookAhead = static_cast<int>(std::clamp<std::int64_t>(ringLines - 1, 2, kLookAhead));
  ring_ = std::make_unique<LookAheadRing>(
      lineBytes, lookAhead, [this](std::int64_t row, std::span<std::uint8_t> line) { ComposeLine(row, line); });
  try {
    // Start throws system_error when the worker cannot run, and the load is then undone like any
    // other refusal.
    ring_->Start(0);
  } catch (const std::system_error& error) {
    LogPrintf("Composer worker: %s\r\n", error.what());
    Report(composer::kNoWorkerText);
    KeepSourceImages();
    Unload();
    return 0;
  }
  expectedRow_ = 0;
  return 1;
}

int CLayout::ReadLayoutFile(std::string_view path, bool rename) {
  composer::LayoutReadOptions options;
  options.xResolution = xResolution_;
  options.yResolution = yResolution_;
  options.context = context_;
  options.rename = rename;
  platform::Result<composer::LayoutPage> read = composer::ReadLayoutPage(path, options);
  if (!read) {
    Report(read.error());
    return 0;
  }
  composer::LayoutPage& page = *read;
  objects_ = std::move(page.objects);
  minX_ = page.minX;
  minY_ = page.minY;
  objectsMinX_ = page.minX;
  pageRight_ = page.right;
  pageBottom_ = page.bottom;
  bottomSpace_ = page.bottomSpace;
  jobType_ = page.jobType;
  jobLength_ = page.jobLength;
  xResolution_ = page.xResolution;
  yResolution_ = page.yResolution;
  proofingProfile_ = std::move(page.proofingProfile);
  return 1;
}

void CLayout::GetResolution(double& x, double& y) const {
  x = xResolution_;
  y = yResolution_;
}

void CLayout::GetBoundingBox(int& ox, int& oy, int& width, int& height) const {
  ox = minX_;
  oy = minY_;
  width = width_;
  height = height_;
}

void CLayout::KeepSourceImages() {
  for (const std::unique_ptr<D_LayoutObj>& object : objects_) object->KeepSourceFile();
}

bool CLayout::IsSimpleLayout(int& width, int& height) const {
  if (objects_.size() != 1) return false;
  std::tie(width, height) = objects_.front()->RepeatSize();
  return true;
}

const std::uint8_t* CLayout::GetLine(int row) {
  if (!ring_) return nullptr;
  if (row == 0 && line0Kept_) return line0_.data();
  // Load started the ring at row 0. Any row other than the one after the last returned restarts it
  // at that row.
  if (row != expectedRow_) {
    try {
      ring_->Start(row);
    } catch (const std::system_error& error) {
      LogPrintf("Composer worker: %s\r\n", error.what());
      return nullptr;
    }
  }
  std::span<const std::uint8_t> line = ring_->Take(row);
  expectedRow_ = static_cast<std::int64_t>(row) + 1;
  {
    // The worker noted a failure before it handed over the line it failed on.
    std::lock_guard lock(failureMutex_);
    // failedRow_ is cleared only by Unload, so the failed row and every later one give null. Rows
    // before it, asked for after a restart, still come back.
    if (failedRow_ >= 0 && row >= failedRow_) return nullptr;
  }
  if (row == 0) {
    // This copy is what lets a later request for row 0 be answered without restarting the worker.
    std::memcpy(line0_.data(), line.data(), line.size());
    line0Kept_ = true;
  }
  return line.data();
}

const std::uint8_t* CLayout::BandPixel(int ink) const {
  return bandPixels_.data() + static_cast<std::size_t>(ink) * static_cast<std::size_t>(context_.bytesPerPixel);
}

void CLayout::ComposeLine(std::int64_t row, std::span<std::uint8_t> line) {
  const auto pixelBytes = static_cast<std::size_t>(context_.bytesPerPixel);
  auto pixels = [&](std::int64_t first, std::int64_t count) {
    return line.subspan(static_cast<std::size_t>(first) * pixelBytes, static_cast<std::size_t>(count) * pixelBytes);
  };
  auto band = [&](int ink) { return std::span<const std::uint8_t>(BandPixel(ink), pixelBytes); };

  // Rows wrap onto the page, negative ones too. Example: row -1 with height 1000 gives ((-1 %
  // 1000) + 1000) % 1000 = 999.
  const std::int64_t y = ((row % height_) + height_) % height_;
  const std::int64_t objectTop = topBand_ + topSpacing_;
  // These are the same conditions under which the line reaches DrawObjects. When one object spans
  // the whole object area, only the margins beside that area are cleared.
  if (y >= minY_ && y >= objectTop && y < height_ - bottomTail_ && ObjectAreaCovered(y - objectTop)) {
    // A picture over the whole object area is the common page: clearing the area first
    // would only double the line's memory traffic.
    const std::int64_t inner = InnerWidth();
    std::memset(line.data(), context_.background(), static_cast<std::size_t>(LeftBase()) * pixelBytes);
    const std::span<std::uint8_t> right = pixels(LeftBase() + inner, width_ - LeftBase() - inner);
    std::memset(right.data(), context_.background(), right.size());
  } else {
    std::memset(line.data(), context_.background(), line.size());
  }
  // Rows above the page origin stay background.
  if (y < minY_) return;
  if (y < topBand_) {
    if (bandInks_ == 0) return;
    // The inks alternate every topStripe_ pixels across the whole width. Example: stripe 23, 3
    // inks: x 0–22 ink 0, 23–45 ink 1, 46–68 ink 2, and 69 ink 0 again.
    for (std::int64_t x = 0; x < width_; x += topStripe_) {
      fillPixels(pixels(x, std::min<std::int64_t>(topStripe_, width_ - x)),
                 band(static_cast<int>((x / topStripe_) % bandInks_)));
    }
    return;
  }
  if (y >= height_ - bottomTail_) {
    // The page's last line carries an end mark.
    if (y == height_ - 1) std::memset(line.data(), 128, std::min<std::size_t>(100, line.size()));
    return;
  }
  // The side bands also run beside the top spacing and the bottom space above its tail.
  if (leftBand_ > 0) {
    for (int i = 0; i < bandInks_; ++i) fillPixels(pixels(std::int64_t{i} * leftStripe_, leftStripe_), band(i));
  }
  if (rightBand_ > 0) {
    const std::int64_t start = width_ - std::int64_t{bandInks_} * rightStripe_;
    for (int i = 0; i < bandInks_; ++i)
      fillPixels(pixels(start + std::int64_t{i} * rightStripe_, rightStripe_), band(i));
  }
  // Top spacing rows carry only the side bands.
  if (y < topBand_ + topSpacing_) return;
  // The failure is cleared per line. Only the first failing row keeps its reason, because a later
  // failure finds failedRow_ already set.
  drawFailure_ = {};
  DrawObjects(y - topBand_ - topSpacing_, line);
  if (!drawFailure_.empty()) {
    std::lock_guard lock(failureMutex_);
    if (failedRow_ < 0) {
      failedRow_ = row;
      failure_ = drawFailure_;
    }
  }
}

std::string CLayout::LineFailure() const {
  std::lock_guard lock(failureMutex_);
  return failure_;
}

void CLayout::SelectObjects(std::int64_t objectRow) {
  // Rows go backwards after a restart or when the page repeats, so the active list is rebuilt from
  // the first object.
  if (objectRow < lastObjectRow_) {
    active_.clear();
    nextByTop_ = 0;
  }
  lastObjectRow_ = objectRow;
  // byTop_ is sorted by top row, so this adds every object whose top has been reached. upper_bound
  // keeps active_ in list order, and later objects therefore draw over earlier ones.
  while (nextByTop_ < byTop_.size() && objects_[byTop_[nextByTop_]]->y <= objectRow) {
    const std::uint32_t index = byTop_[nextByTop_++];
    active_.insert(std::upper_bound(active_.begin(), active_.end(), index), index);
  }
  std::erase_if(active_, [&](std::uint32_t index) {
    const D_LayoutObj& object = *objects_[index];
    // An object covers rows y to y + h - 1. Example: y 10 and h 5 drop out at row 15.
    return static_cast<std::int64_t>(object.y) + object.h <= objectRow;
  });
}

std::int64_t CLayout::LeftBase() const { return std::int64_t{leftBand_} + leftSpacing_; }

std::int64_t CLayout::InnerWidth() const { return width_ - LeftBase() - rightBand_ - rightSpacing_; }

bool CLayout::ObjectAreaCovered(std::int64_t objectRow) {
  SelectObjects(objectRow);
  if (InnerWidth() <= 0) return false;
  // Mirrored positions are measured from the objects' smallest x, unmirrored ones from the object
  // area's left edge.
  const std::int64_t axis = mirror_ ? objectsMinX_ : 0;
  // Every object writes each pixel of the columns it is asked for, masked or not.
  return std::any_of(active_.begin(), active_.end(), [&](std::uint32_t index) {
    const D_LayoutObj& object = *objects_[index];
    const std::int64_t ox = object.x - axis;
    return ox <= 0 && ox + object.w >= InnerWidth();
  });
}

void CLayout::NoteFailure(const D_LayoutObj& object) {
  // The reason from the first failing object on the line is kept; later ones do not replace it.
  if (drawFailure_.empty()) drawFailure_ = object.LineFailure();
}

void CLayout::DrawObjects(std::int64_t objectRow, std::span<std::uint8_t> line) {
  SelectObjects(objectRow);
  const auto pixelBytes = static_cast<std::size_t>(context_.bytesPerPixel);
  const std::int64_t leftBase = LeftBase();
  const std::int64_t innerWidth = InnerWidth();
  const std::int64_t axis = mirror_ ? objectsMinX_ : 0;
  for (std::uint32_t index : active_) {
    D_LayoutObj& object = *objects_[index];
    // The row within the object.
    const auto row = static_cast<int>(objectRow - object.y);
    // Only the columns inside the object area are drawn.
    const std::int64_t ox = object.x - axis;
    // Clips the object to the object area. Example: ox -5, w 20, inner width 10 gives first 5 and
    // last min(19, 14) = 14, so 10 columns.
    const std::int64_t first = std::max<std::int64_t>(0, -ox);
    const std::int64_t last = std::min<std::int64_t>(object.w - 1, innerWidth - 1 - ox);
    if (first > last) continue;
    const auto count = static_cast<std::size_t>(last - first + 1);
    if (!mirror_) {
      std::uint8_t* target = line.data() + static_cast<std::size_t>(leftBase + ox + first) * pixelBytes;
      // The object may compose straight into `target` and return it, in which case no copy is
      // needed. Any other pointer is copied or masked into place.
      const std::uint8_t* source = object.GetLine(row, static_cast<int>(first), static_cast<int>(last),
                                                  std::span<std::uint8_t>(target, count * pixelBytes));
      NoteFailure(object);
      if (const std::uint8_t* mask = object.GetMask()) {
        for (std::size_t k = 0; k < count; ++k) {
          // The mask holds one byte per requested column, indexed from `first`.
          maskPixel(target + k * pixelBytes, source + k * pixelBytes, mask[k], pixelBytes, context_.preview);
        }
      } else if (source != target) {
        std::memcpy(target, source, count * pixelBytes);
      }
      continue;
    }
    // Mirrored: object column c lands at innerWidth - 1 - (ox + c), masked or not.
    const std::uint8_t* source = object.GetLine(row, static_cast<int>(first), static_cast<int>(last),
                                                std::span<std::uint8_t>(scratch_.data(), count * pixelBytes));
    NoteFailure(object);
    const std::uint8_t* mask = object.GetMask();
    for (std::size_t k = 0; k < count; ++k) {
      const std::int64_t column = innerWidth - 1 - (ox + first + static_cast<std::int64_t>(k));
      std::uint8_t* target = line.data() + static_cast<std::size_t>(leftBase + column) * pixelBytes;
      if (mask) {
        maskPixel(target, source + k * pixelBytes, mask[k], pixelBytes, context_.preview);
      } else {
        std::memcpy(target, source + k * pixelBytes, pixelBytes);
      }
    }
  }
}
