/*
 * Adapts an open KLT_CLASS calibration to the composer's ComposerCalibration interface. Nearly
 * every operation forwards to the calibration object unchanged. The preview conversions start
 * their outputs at white, or at the given colour, and clamp what comes back into bytes. The base
 * class's pixel-by-pixel line conversion is defined here, and the KLT adapter overrides it with
 * the calibration's own line calls. The image colour-map calls clear the calibration error first,
 * so LastColourMapError reports the reason for that call's failure and not an earlier one.
 */
#include "printsrv/composer/composer_calibration.h"

#include <algorithm>

#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"

namespace {

// Clamps before narrowing, so 300 becomes 255 and -4 becomes 0 instead of wrapping (a plain cast
// would turn 300 into 44).
std::uint8_t toByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

void storeRgb(int red, int green, int blue, std::array<std::uint8_t, 3>& rgb) {
  rgb = {toByte(red), toByte(green), toByte(blue)};
}

}  // namespace

void ComposerCalibration::RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                                        std::size_t inksPerPixel, bool secondCache) {
  // A zero pixel width would divide by zero below, and there would be no ink bytes to write
  // anyway.
  if (inksPerPixel == 0) return;
  // Converts only as many pixels as both spans hold: 10 RGB bytes and 7 ink bytes at 3 inks per
  // pixel give min(3, 2) = 2 pixels, and any bytes left over in either span stay untouched.
  const std::size_t pixels = std::min(rgb.size() / 3, inks.size() / inksPerPixel);
  for (std::size_t x = 0; x < pixels; ++x) {
    // Each pixel's inks are a window into the output line, so the per-pixel conversion writes
    // straight into place.
    const std::span<std::uint8_t> pixel = inks.subspan(x * inksPerPixel, inksPerPixel);
    if (secondCache) {
      RgbToInksB(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], pixel);
    } else {
      RgbToInks(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], pixel);
    }
  }
}

int KltComposerCalibration::ChannelCount() const { return calibration_.channelCount; }

int KltComposerCalibration::Version() const { return calibration_.version; }

std::string KltComposerCalibration::Name() const { return calibration_.name; }

bool KltComposerCalibration::ColourCalibrationFinished() const { return calibration_.colourCalibrationFinished; }

void KltComposerCalibration::SetWhiteManagement(int value) { calibration_.whiteMode = value; }

int KltComposerCalibration::WhiteManagement() const { return calibration_.whiteMode; }

int KltComposerCalibration::GetInkChannelMap(std::span<std::uint8_t> map) { return calibration_.GetInkChannelMap(map); }

void KltComposerCalibration::RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) {
  calibration_.RgbToInks(red, green, blue, inks);
}

void KltComposerCalibration::RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) {
  calibration_.RgbToInksB(red, green, blue, inks);
}

void KltComposerCalibration::RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                                           std::size_t inksPerPixel, bool secondCache) {
  // The secondCache flag chooses the calibration's B line conversion, which matches RgbToInksB
  // pixel by pixel.
  if (secondCache) {
    calibration_.RgbLineToInksB(rgb, inks, inksPerPixel);
  } else {
    calibration_.RgbLineToInks(rgb, inks, inksPerPixel);
  }
}

void KltComposerCalibration::RgbToInksProfile(int red, int green, int blue, std::span<std::uint8_t> inks) {
  calibration_.RgbToInksProfile(red, green, blue, inks);
}

int KltComposerCalibration::LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) {
  return calibration_.LabToInks(L, a, b, inks);
}

int KltComposerCalibration::GetSpotColor(std::string_view name, std::array<float, 12>& values) {
  return calibration_.GetSpotColor(name, values);
}

void KltComposerCalibration::InksToPreviewRgb(std::span<const std::uint8_t> inks, std::array<std::uint8_t, 3>& rgb) {
  // The outputs start at white, and storeRgb clamps whatever InksToDevice leaves in them to
  // 0..255.
  int red = 255, green = 255, blue = 255;
  calibration_.InksToDevice(inks, red, green, blue);
  storeRgb(red, green, blue, rgb);
}

void KltComposerCalibration::RgbToPreviewRgb(int red, int green, int blue, std::array<std::uint8_t, 3>& rgb) {
  // Without a transform the calibration leaves its outputs alone: the colour shows as given.
  rgb = {toByte(red), toByte(green), toByte(blue)};
  calibration_.RgbToPreviewRgb(red, green, blue, rgb[0], rgb[1], rgb[2]);
}

int KltComposerCalibration::LabToPreviewRgb(float L, float a, float b, std::array<std::uint8_t, 3>& rgb) {
  // The outputs start at white as in InksToPreviewRgb, and the colour is stored even when it lay
  // outside the gamut.
  int red = 255, green = 255, blue = 255;
  const int outside = calibration_.LabToDevice(L, a, b, red, green, blue);
  storeRgb(red, green, blue, rgb);
  // The calibration's out-of-gamut flag is passed back unchanged.
  return outside;
}

std::optional<std::vector<std::uint8_t>> KltComposerCalibration::CreateImageColormap(
    PxfImageInfo& image, int colourway, std::span<const std::uint8_t, 256> tone, int layered, int colourFlags,
    cmsHTRANSFORM transform) {
  // Clears any earlier error so that a nullopt result leaves this call's reason for
  // LastColourMapError.
  ClearCalibrationError();
  return calibration_.CreateImageColormap(image, colourway, tone, layered, colourFlags, transform);
}

std::optional<std::vector<std::uint8_t>> KltComposerCalibration::ExtractChannel(const PxfImageInfo& image,
                                                                                int inkKind, int channel) {
  ClearCalibrationError();
  return calibration_.ExtractChannel(image, inkKind, channel);
}

std::string KltComposerCalibration::LastColourMapError() const { return GetCalibrationError(); }

// Hands out the calibration's own profile handles, which stay owned by it. The device format and
// channel count are copied only when the profile reports device channels, and otherwise stay 0.
// blackPointCompensation keeps its default of true.
CalibrationImageProfiles KltComposerCalibration::ImageProfiles() const {
  const CalibrationProfiles& profiles = calibration_.profiles;
  CalibrationImageProfiles result;
  result.output = profiles.calibrationProfile.get();
  result.defaultInput = profiles.srgbProfile.get();
  if (profiles.deviceChannelCount > 0) {
    result.deviceFormat = profiles.outputFormat;
    result.deviceChannels = profiles.deviceChannelCount;
  }
  result.intent = calibration_.parms.renderingIntent;
  return result;
}

int KltComposerCalibration::CalibrationModeByte() const {
  // Keeps only the low byte of the mode, so the result always lies in 0..255; for example, -1
  // comes back as 255.
  return static_cast<std::uint8_t>(ConstDevmodeView(calibration_.settingsHead).calibrationMode());
}

// A view of the calibration's own table, so entries filled through it stay in the calibration for
// later images.
std::span<std::uint8_t> KltComposerCalibration::LabLookupTable() { return calibration_.labTable; }
