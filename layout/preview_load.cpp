/*
 * Reads an image object's preview tile on a loader thread, from a copy of what the load needs.
 * SnapshotForLoad fills a PreviewJob from the object and the page under the object's mutex.
 * LoadPreview opens the image and builds the tone curve and band colours. It then reads one source
 * row per preview row through a RowSampler into the bitmap at its rotated place, and hands the
 * bitmap to FinishPreview. InstallPreview puts the result into the object under its mutex.
 */
#include "layout/preview_load.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "layout/image_band_colours.h"
#include "platform/pxf/pxf.h"

namespace {

using platform::Error;

// Lets the handle close the image with PXF_Close on every return path of LoadPreview.
struct ImageCloser {
  void operator()(PxfImage* image) const { PXF_Close(image); }
};
using ImageHandle = std::unique_ptr<PxfImage, ImageCloser>;

// How the rows of an image become preview pixels.
enum class RowKind {
  kRgba,           // the image's colours through the tone curve, with its alpha
  kInkScreen,      // channels mode: the ink amounts as the calibration shows them
  kEngraveChannel, // engraving: one channel's amount as a tint of the paper
  kEngraveIndex,   // engraving: the entry of the layer white, the rest paper
  kEngraveGrey,    // engraving: the lightness as a tint of the paper
};

bool hasChannels(const PxfImageInfo& info) {
  return (info.imageType == kPxfTypeMultiChannel || info.imageType == kPxfTypeInks) && !info.channels.empty();
}

// Engraving mode decides first, by image type. Otherwise channels mode needs driver mode 6, a
// channel image and an ink-screen function; anything else reads as RGBA.
RowKind rowKindOf(const PreviewJob& job, const PxfImageInfo& info) {
  if (job.engravingMode) {
    if (hasChannels(info)) return RowKind::kEngraveChannel;
    if (info.imageType == kPxfTypeIndexed) return RowKind::kEngraveIndex;
    return RowKind::kEngraveGrey;
  }
  constexpr int kChannelsMode = 6;
  if (job.environment.driverMode == kChannelsMode && hasChannels(info) && job.environment.inkScreenColour)
    return RowKind::kInkScreen;
  return RowKind::kRgba;
}

// The source positions of the preview's columns or rows: the step image size / preview
// size added up as a double, as nearest-neighbour sampling reads them.
std::vector<int> sourcePositions(int previewSize, int imageSize, bool wrap) {
  std::vector<int> positions(static_cast<std::size_t>(previewSize));
  // Example: 4 preview positions over 10 image pixels step by 2.5, giving 0, 2.5, 5, 7.5 and so
  // sources 0, 2, 5, 7. With 4 positions over 3 pixels the step is 0.75, giving sources 0, 0, 1,
  // 2. Both sizes are positive when LoadPreview calls this.
  const double step = static_cast<double>(imageSize) / previewSize;
  double position = 0;
  for (int& p : positions) {
    const int whole = static_cast<int>(position);
    // A position that reaches the image size through added-up rounding wraps to the first column,
    // but a row stays on the last.
    p = wrap ? whole % imageSize : std::min(whole, imageSize - 1);
    position += step;
  }
  return positions;
}

// Amount 0 gives the paper value and 255 gives 255. Amount 128 over paper 200 gives 128 * 55 / 255
// = 27, plus 200, so 227.
std::uint8_t tint(int amount, std::uint8_t paper) { return static_cast<std::uint8_t>(amount * (255 - paper) / 255 + paper); }

void put(std::uint8_t* p, int red, int green, int blue, int alpha) {
  p[PreviewBitmap::kRed] = static_cast<std::uint8_t>(red);
  p[PreviewBitmap::kGreen] = static_cast<std::uint8_t>(green);
  p[PreviewBitmap::kBlue] = static_cast<std::uint8_t>(blue);
  p[PreviewBitmap::kAlpha] = static_cast<std::uint8_t>(alpha);
}

class RowSampler {
 public:
  RowSampler(const PreviewJob& job, PxfHandle image, const ToneCurve& tone)
      : job_(job), image_(image), info_(PXF_GetInfo(image)), tone_(tone), kind_(rowKindOf(job, info_)) {
    const std::size_t width = static_cast<std::size_t>(info_.width);
    const std::size_t channels = info_.channels.size();
    switch (kind_) {
      case RowKind::kRgba:
      case RowKind::kEngraveGrey: rgba_.resize(width * 4); break;
      case RowKind::kEngraveIndex: indexes_.resize(width); break;
      case RowKind::kInkScreen:
      case RowKind::kEngraveChannel: multi_.resize(width * (channels + 1)); break;
    }
    // The engraving channel, held to the image's channels: layer 7 of a 4-channel image reads
    // channel 3, and an image with no channels reads 0.
    layer_ = std::clamp(job.layer, 0, std::max(0, static_cast<int>(channels) - 1));
  }

  // Reads image row `row` and writes the preview pixels at `out[0]`, `out[step]`, ...
  // for the source columns `columns`.
  bool fill(int row, const std::vector<int>& columns, std::uint8_t* out, std::ptrdiff_t step) {
    const PaperRgb paper = job_.finish.paper;
    // Bytes per column in the multichannel buffer, matching the channels + 1 the constructor sized
    // it with.
    const std::size_t stride = info_.channels.size() + 1;
    // at(j) is the j-th preview pixel of the row, step pixels apart, so a negative step walks the
    // bitmap backwards.
    auto at = [&](std::size_t j) { return out + static_cast<std::ptrdiff_t>(j) * step * PreviewBitmap::kBytesPerPixel; };
    switch (kind_) {
      case RowKind::kRgba:
        if (PXF_ReadRGBALine(image_, row, rgba_) != 0) return false;
        for (std::size_t j = 0; j < columns.size(); ++j) {
          const std::uint8_t* s = &rgba_[static_cast<std::size_t>(columns[j]) * 4];
          // Colour bytes go through the tone curve; alpha is kept as read for the clip-mask
          // finish.
          put(at(j), tone_[s[0]], tone_[s[1]], tone_[s[2]], s[3]);
        }
        return true;
      case RowKind::kInkScreen:
        if (PXF_ReadMultiChannel(image_, row, multi_) != 0) return false;
        for (std::size_t j = 0; j < columns.size(); ++j) {
          // Design channel k + 1 prints with ink k: the ground (channel 0) is no ink.
          const std::span<const std::uint8_t> inks(&multi_[static_cast<std::size_t>(columns[j]) * stride + 2], stride - 2);
          const std::array<int, 3> rgb = job_.environment.inkScreenColour(inks);
          // Values the calibration returns outside 0..255 are clamped before they index the tone
          // curve.
          auto toned = [&](int v) { return tone_[static_cast<std::size_t>(std::clamp(v, 0, 255))]; };
          put(at(j), toned(rgb[0]), toned(rgb[1]), toned(rgb[2]), 255);
        }
        return true;
      case RowKind::kEngraveChannel:
        if (PXF_ReadMultiChannel(image_, row, multi_) != 0) return false;
        for (std::size_t j = 0; j < columns.size(); ++j) {
          // One byte past the column start plus the clamped layer picks the engraved channel; its
          // amount tints the paper.
          const int v = multi_[static_cast<std::size_t>(columns[j]) * stride + 1 + static_cast<std::size_t>(layer_)];
          put(at(j), tint(v, paper.red), tint(v, paper.green), tint(v, paper.blue), 255);
        }
        return true;
      case RowKind::kEngraveIndex:
        if (PXF_ReadIndexLine(image_, row, indexes_) != 0) return false;
        for (std::size_t j = 0; j < columns.size(); ++j) {
          // Compares with the job's own layer, not the clamped layer_, so a layer that matches no
          // index leaves the whole row paper.
          const bool white = indexes_[static_cast<std::size_t>(columns[j])] == static_cast<std::uint32_t>(job_.layer);
          if (white) put(at(j), 255, 255, 255, 255);
          else put(at(j), paper.red, paper.green, paper.blue, 255);
        }
        return true;
      case RowKind::kEngraveGrey:
        if (PXF_ReadRGBALine(image_, row, rgba_) != 0) return false;
        for (std::size_t j = 0; j < columns.size(); ++j) {
          const std::uint8_t* s = &rgba_[static_cast<std::size_t>(columns[j]) * 4];
          // Weighted lightness: white 255, 255, 255 gives 255 and shows white, while black gives 0
          // and shows the paper.
          const int lightness = static_cast<int>(s[0] * 0.299001 + s[1] * 0.586601 + s[2] * 0.114401) % 256;
          put(at(j), (255 - paper.red) * lightness / 255 + paper.red, (255 - paper.green) * lightness / 255 + paper.green,
              (255 - paper.blue) * lightness / 255 + paper.blue, 255);
        }
        return true;
    }
    return false;
  }

 private:
  const PreviewJob& job_;
  PxfHandle image_;
  const PxfImageInfo& info_;
  const ToneCurve& tone_;
  RowKind kind_;
  int layer_ = 0;
  std::vector<std::uint8_t> rgba_, multi_;
  std::vector<std::uint32_t> indexes_;
};

// Where preview row i of the rotated image starts and how its pixels step through the
// bitmap (in pixels).
struct RowPlacement {
  std::ptrdiff_t start = 0;
  std::ptrdiff_t step = 1;
};

// Example for a 3 x 2 bitmap: at 90 degrees row 0 starts at pixel 2 and steps 3, filling column 2
// top-down. At 180 degrees it starts at 5 and steps -1, filling the last row right to left.
RowPlacement placeRow(int rotation, int i, int width, int height) {
  const std::ptrdiff_t w = width, h = height;
  switch (rotation) {
    case 90: return {w - 1 - i, w};                  // column W-1-i from the top
    case 180: return {(h - 1 - i) * w + w - 1, -1};  // row H-1-i from the right
    case 270: return {(h - 1) * w + i, -w};          // column i from the bottom
    default: return {static_cast<std::ptrdiff_t>(i) * w, 1};
  }
}

}  // namespace

PreviewJob SnapshotForLoad(LayoutObject& object, const LayoutView& page, const PreviewEnvironment& environment) {
  std::lock_guard lock(object.mutex);
  PreviewJob job;
  job.imagePath = object.imagePath;
  // An image smaller than a screen pixel at this zoom still gets a one-pixel preview, so
  // it shows and loads instead of failing for want of a size.
  job.tileWidth = std::max(object.pxTileWidth, 1);
  job.tileHeight = std::max(object.pxTileHeight, 1);
  job.cropEnabled = object.cropEnabled;
  job.cropX = object.cropX;
  job.cropY = object.cropY;
  job.cropWidth = object.cropWidth;
  job.cropHeight = object.cropHeight;
  job.colorway = object.colorway;
  job.layer = object.layer;
  job.rotation = object.rotation;
  job.gamma = object.gamma;
  job.contrast = object.contrast;
  job.brightness = object.brightness;
  job.options = object.options;
  job.engravingMode = page.EngravingMode;
  job.finish = {page.WhiteManagement, object.clipMask, object.erosion, page.PaperColour()};
  job.environment = environment;
  return job;
}

platform::Result<LoadedPreview> LoadPreview(const PreviewJob& job, const PreviewLoadControl& control) {
  // The size checks come before any file is opened. The product is taken in long long so it cannot
  // overflow int, and 16384 x 16384 still passes.
  if (job.tileWidth <= 0 || job.tileHeight <= 0) return Error{"the preview has no size"};
  if (static_cast<long long>(job.tileWidth) * job.tileHeight > kMaxPreviewPixels)
    return Error{"the preview is larger than 16384 x 16384 pixels"};

  std::string whyNot;
  ImageHandle image(PXF_Open(job.imagePath, "i", &whyNot));
  if (!image) return Error{"cannot open " + job.imagePath + ": " + whyNot};
  if (job.cropEnabled && PXF_Crop(image.get(), job.cropX, job.cropY, job.cropWidth, job.cropHeight) != 0)
    return Error{"the crop box lies outside " + job.imagePath};

  LoadedPreview result;
  result.tone = BuildToneCurve(job.gamma, job.contrast, job.brightness);
  const PxfImageInfo& info = PXF_GetInfo(image.get());
  result.bandColours =
      ReadBandColorsFromImage(info, result.tone, {job.colorway, job.options, job.environment.inkChannelCount});

  // At 90 or 270 degrees each source row fills a bitmap column: a 200 x 100 tile reads 200 rows of
  // 100 columns.
  const bool turned = job.rotation == 90 || job.rotation == 270;
  const int columns = turned ? job.tileHeight : job.tileWidth;
  const int rows = turned ? job.tileWidth : job.tileHeight;
  // A negative colourway selects colourway 0.
  if (PXF_SetColorways(image.get(), std::max(0, static_cast<int>(job.colorway))) != 0)
    return Error{"the colourway cannot be selected: " + PXF_LastError(image.get())};
  // Checked before sourcePositions, which divides by the image's size.
  if (info.width <= 0 || info.height <= 0) return Error{"the image has no pixels"};

  // The bitmap keeps the tile's own orientation; placeRow maps each read row onto it.
  result.bitmap = PreviewBitmap(job.tileWidth, job.tileHeight);
  const std::vector<int> sourceColumns = sourcePositions(columns, info.width, true);
  const std::vector<int> sourceRows = sourcePositions(rows, info.height, false);
  RowSampler sampler(job, image.get(), result.tone);
  for (int i = 0; i < rows; ++i) {
    // Cancellation is asked before each row, so a cancelled load stops within one row and returns
    // no bitmap.
    if (control.cancelled && control.cancelled()) return Error{"the load was cancelled"};
    const RowPlacement place = placeRow(job.rotation, i, job.tileWidth, job.tileHeight);
    std::uint8_t* out = result.bitmap.pixels.data() + place.start * PreviewBitmap::kBytesPerPixel;
    if (!sampler.fill(sourceRows[static_cast<std::size_t>(i)], sourceColumns, out, place.step))
      return Error{"row " + std::to_string(sourceRows[static_cast<std::size_t>(i)]) + " of " + job.imagePath +
                   " cannot be read: " + PXF_LastError(image.get())};
    // Reports the rows done up to the next report: with 100 rows, i = 0 reports 40, i = 40 reports
    // 80, and i = 80 reports 100 after the clamp.
    if (i % kProgressRows == 0 && control.progress)
      control.progress(static_cast<int>(std::min<long long>(100, (i + kProgressRows) * 100LL / rows)));
  }
  // The image is closed before the finish, which works only on the bitmap.
  image.reset();

  // A fresh workspace per load, so loader threads share no mask buffers.
  ClipMaskWorkspace maskWork;
  FinishPreview(result.bitmap, job.finish, maskWork);
  return result;
}

void InstallPreview(LayoutObject& object, LoadedPreview&& preview) {
  std::lock_guard lock(object.mutex);
  // A new shared bitmap replaces the old one; a holder of the previous pointer keeps that one
  // alive.
  object.preview = std::make_shared<const PreviewBitmap>(std::move(preview.bitmap));
  object.toneTable = preview.tone;
  if (preview.bandColours) object.bandColors = std::move(*preview.bandColours);
  object.loaded = true;
}
