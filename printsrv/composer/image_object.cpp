#include "printsrv/composer/image_object.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include "foundation/log/debug_log.h"
#include "platform/paths.h"
#include "printsrv/composer/composer_calibration.h"

namespace {

// Guards every image row read and conversion of the process.
std::mutex& imageRowMutex() {
  static std::mutex mutex;
  return mutex;
}

// Conversion mode 1 of the colour flags: through the calibration's own cache.
constexpr int kConversionCached = 1;

// Only a file that is not there is "not found"; one that exists but cannot be opened (no
// permission, a folder) is a file that cannot be read.
bool isMissing(std::string_view path) {
  struct stat status {};
  if (::stat(std::string(path).c_str(), &status) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

// The image layer's reasons begin with the path, which the status text, 80 bytes in the
// queue record, has no room for: the file name stands before the reason already.
std::string reasonWithoutPath(const std::string& reason, std::string_view path) {
  const std::string prefix = std::string(path) + ": ";
  return reason.compare(0, prefix.size(), prefix) == 0 ? reason.substr(prefix.size()) : reason;
}

std::uint8_t clampToByte(double value) {
  if (!(value > 0)) return 0;  // also NaN
  return value >= 255 ? 255 : static_cast<std::uint8_t>(value);
}

}  // namespace

D_LayoutObj_IMAGE::D_LayoutObj_IMAGE(const ObjectContext& context, int left, int top, int width, int height)
    : D_LayoutObj(left, top, width, height),
      calibration_(context.calibration),
      bytesPerPixel_(context.bytesPerPixel),
      preview_(context.preview),
      progress_(context.progress) {}

D_LayoutObj_IMAGE::~D_LayoutObj_IMAGE() { PXF_Close(image_); }

std::array<std::uint8_t, 256> D_LayoutObj_IMAGE::ToneTable(double gamma, int contrast, int brightness) {
  // An S-curve around the middle for the contrast, then the gamma and the brightness.
  const double v = 1 + 0.1 * contrast;
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double t =
        i < 128 ? std::trunc(std::pow(i / 128.0, v) * 128) : 255 - std::trunc(std::pow((255 - i) / 128.0, v) * 128);
    const double shaped = std::pow(std::clamp(t, 0.0, 255.0) / 255, 1 / gamma) * 255 + 5.0 * brightness;
    table[static_cast<std::size_t>(i)] = clampToByte(std::trunc(shaped));
  }
  return table;
}

platform::Status D_LayoutObj_IMAGE::Load(std::string_view path, int colourway, double gamma, int contrast,
                                         int brightness, int cropX, int cropY, int cropWidth, int cropHeight) {
  const std::string fileName(platform::fileNameOf(path));
  tone_ = ToneTable(gamma, contrast, brightness);

  std::string whyNot;
  image_ = PXF_Open(path, "r", &whyNot);
  if (!image_) {
    LogPrintf("Image %s: %s\r\n", std::string(path).c_str(), whyNot.c_str());
    if (isMissing(path)) return platform::Error{fileName + " not found"};
    return platform::Error{fileName + " cannot be read: " + reasonWithoutPath(whyNot, path)};
  }
  // A crop box that holds no pixel of the image is refused by the image layer, which then
  // reads the whole image.
  PXF_Crop(image_, cropX, cropY, cropWidth, cropHeight);
  PxfImageInfo& info = PXF_GetInfo(image_);
  std::string loading = "Loading " + fileName;
  if (colourway >= 0 && static_cast<std::size_t>(colourway) < info.colorways.size()) {
    PXF_SetColorways(image_, colourway);
    loading += " [" + info.colorways[static_cast<std::size_t>(colourway)].name + "]";
  }
  if (progress_) progress_(loading, 0);

  imageWidth_ = info.width;
  imageHeight_ = info.height;
  rgba_ = !preview_ && info.imageType == kPxfTypeRgba;
  const std::size_t pixelBytes = static_cast<std::size_t>(bytesPerPixel_);
  readBuffer_.assign(static_cast<std::size_t>(imageWidth_) * (rgba_ ? 4 : 3), 0);
  line_.assign(static_cast<std::size_t>(w) * pixelBytes, 0);
  if (rgba_) mask_.assign(static_cast<std::size_t>(w), 255);
  SetRepeat(w, h, 0, 0);
  return {};
}

void D_LayoutObj_IMAGE::SetRepeat(int tileWidth, int tileHeight, int, int) {
  tileWidth_ = std::max(tileWidth, 1);
  tileHeight_ = std::max(tileHeight, 1);
  xScale_ = static_cast<double>(imageWidth_) / tileWidth_;
  yScale_ = static_cast<double>(imageHeight_) / tileHeight_;
  cachedRow_ = -1;
}

void D_LayoutObj_IMAGE::ConvertPixels(int firstColumn, int lastColumn) {
  const std::size_t sourceBytes = rgba_ ? 4 : 3;
  const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel_);
  const bool cached = ((colourFlags_ >> 4) & 0x0F) == kConversionCached;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    const int sourceColumn = std::min(imageWidth_ - 1, static_cast<int>((column % tileWidth_) * xScale_));
    const std::uint8_t* source = readBuffer_.data() + static_cast<std::size_t>(sourceColumn) * sourceBytes;
    std::uint8_t* out = line_.data() + static_cast<std::size_t>(column) * pixelBytes;
    if (preview_) {
      std::memcpy(out, source, 3);
      continue;
    }
    if (rgba_) mask_[static_cast<std::size_t>(column)] = source[3];
    const int red = tone_[source[0]], green = tone_[source[1]], blue = tone_[source[2]];
    const int rgb = (red << 16) | (green << 8) | blue;
    if (rgb != lastRgb_) {
      std::span<std::uint8_t> inks(lastInks_.data(), pixelBytes);
      if (cached) {
        calibration_->RgbToInksB(red, green, blue, inks);
      } else {
        calibration_->RgbToInks(red, green, blue, inks);
      }
      lastRgb_ = rgb;
    }
    std::memcpy(out, lastInks_.data(), pixelBytes);
  }
}

const std::uint8_t* D_LayoutObj_IMAGE::GetLine(int row, int firstColumn, int lastColumn, std::span<std::uint8_t>) {
  const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel_);
  std::uint8_t* const first = line_.data() + static_cast<std::size_t>(firstColumn) * pixelBytes;
  lineFirst_ = firstColumn;
  const int imageRow = std::min(imageHeight_ - 1, static_cast<int>((row % tileHeight_) * yScale_));
  // Consecutive rows of an enlarged image often show the same image row.
  if (imageRow == cachedRow_ && firstColumn == cachedFirst_ && lastColumn == cachedLast_) return first;

  std::lock_guard lock(imageRowMutex());
  if (imageRow != rowRead_) {
    const int read =
        rgba_ ? PXF_ReadRGBALine(image_, imageRow, readBuffer_) : PXF_ReadRGBLine(image_, imageRow, readBuffer_);
    if (read != 0) {
      // A damaged row prints as nothing; the log says so once per image.
      if (!reportedReadFailure_) LogPrintf("Image row %d: %s\r\n", imageRow, PXF_LastError(image_).c_str());
      reportedReadFailure_ = true;
      rowRead_ = -1;
      cachedRow_ = -1;
      std::fill(first, first + static_cast<std::size_t>(lastColumn - firstColumn + 1) * pixelBytes, preview_ ? 255 : 0);
      if (rgba_) std::fill(mask_.begin() + firstColumn, mask_.begin() + lastColumn + 1, 0);
      return first;
    }
    rowRead_ = imageRow;
  }
  ConvertPixels(firstColumn, lastColumn);
  cachedRow_ = imageRow;
  cachedFirst_ = firstColumn;
  cachedLast_ = lastColumn;
  return first;
}

const std::uint8_t* D_LayoutObj_IMAGE::GetMask() { return rgba_ ? mask_.data() + lineFirst_ : nullptr; }
