#pragma once
// What the raster composer asks of the job's calibration, and nothing more: the channel
// count, the white-management value the layout sets, the band inks, and the colour
// conversions of colour patches, texts and images. The print server hands the composer a
// KltComposerCalibration over its open KLT_CLASS; tests hand it a small fake.
//
// Ink values are one byte per channel (0 no ink, 255 full ink). A preview composer asks for
// display RGB instead, through the three *PreviewRgb operations.

#include <lcms2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pxf/pxf_image_info.h"

class KLT_CLASS;

// The Little CMS side of a calibration that image objects convert through. The handles
// belong to the calibration and stay valid while it is open.
struct CalibrationImageProfiles {
  cmsHPROFILE output = nullptr;        // the calibration's output profile; null: none
  cmsHPROFILE defaultInput = nullptr;  // the input profile of images without their own
  // Nonzero when the output profile has device channels (4 to 8): the Little CMS format
  // of those channels, 8 bits each.
  cmsUInt32Number deviceFormat = 0;
  int deviceChannels = 0;
  int intent = 0;
  bool blackPointCompensation = true;
};

class ComposerCalibration {
 public:
  virtual ~ComposerCalibration() = default;

  // Ink channels of a composed pixel (1 to 16).
  virtual int ChannelCount() const = 0;
  virtual int Version() const = 0;
  // The calibration's name, as the operator chose it; empty for a job's own settings.
  virtual std::string Name() const { return {}; }
  // False while the calibration lacks the measurements its colour separation is made
  // from: every RGB or Lab colour and image colour map it separates is then no ink, or
  // one colour for all.
  virtual bool ColourCalibrationFinished() const { return true; }
  // The layout's WHITE_MANAGEMENT value (0 off).
  virtual void SetWhiteManagement(int value) = 0;
  virtual int WhiteManagement() const = 0;

  // Two bytes per ink channel in channel order (channel id, highest level used); the
  // number of entries written, at most map.size() / 2.
  virtual int GetInkChannelMap(std::span<std::uint8_t> map) = 0;

  // `inks` holds ChannelCount() bytes.
  virtual void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) = 0;
  // The same conversion through the calibration's own cache (images in direct mode 1).
  virtual void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) = 0;
  // A line of RGB pixels (three bytes each) into pixels of `inksPerPixel` ink bytes each,
  // as RgbToInks converts each pixel (RgbToInksB with `secondCache`); as many pixels as both
  // spans hold. By default pixel by pixel; a calibration with a line conversion of its own
  // overrides it, so that a long line costs one call.
  virtual void RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                             std::size_t inksPerPixel, bool secondCache);
  // The same through the calibration's ICC transform.
  virtual void RgbToInksProfile(int red, int green, int blue, std::span<std::uint8_t> inks) = 0;
  // Nonzero when the colour lay outside the gamut and was mapped into it.
  virtual int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) = 0;
  // The kind of the named spot colour (0 not found, 1 RGB, 2 Lab, 5 twelve ink values).
  virtual int GetSpotColor(std::string_view name, std::array<float, 12>& values) = 0;

  // Image colour maps: one row of ChannelCount() ink values per palette entry of `image`
  // (colourway -1 for the image's own colours, `tone` applied to R, G, B, `transform`
  // null or an 8-bit RGB transform); the one design channel `channel` sent to the first
  // ink of kind `inkKind` (4 white, 8 glossy). Nothing when the calibration cannot make
  // one; LastColourMapError() then says why. A calibration without image maps makes none.
  virtual std::optional<std::vector<std::uint8_t>> CreateImageColormap(PxfImageInfo&, int /*colourway*/,
                                                                       std::span<const std::uint8_t, 256> /*tone*/,
                                                                       int /*layered*/, int /*colourFlags*/,
                                                                       cmsHTRANSFORM /*transform*/) {
    return std::nullopt;
  }
  virtual std::optional<std::vector<std::uint8_t>> ExtractChannel(const PxfImageInfo&, int /*inkKind*/,
                                                                  int /*channel*/) {
    return std::nullopt;
  }
  virtual std::string LastColourMapError() const { return {}; }
  // The calibration's profiles for ICC conversion of images; no output profile by default.
  virtual CalibrationImageProfiles ImageProfiles() const { return {}; }
  // The calibration mode byte of its settings (255 spot colours, 4 normal, 5 engraving, 6
  // channels): spot and channel calibrations take an image's channels as their inks.
  virtual int CalibrationModeByte() const { return 4; }
  // The Lab lookup table of a legacy calibration: for each 24-bit packed L, a, b a flag
  // byte (0 not yet computed) and ChannelCount() ink values; empty when there is none. It
  // is filled as images use it, by the one composer that converts with this calibration.
  virtual std::span<std::uint8_t> LabLookupTable() { return {}; }

  // Display colours for previews.
  virtual void InksToPreviewRgb(std::span<const std::uint8_t> inks, std::array<std::uint8_t, 3>& rgb) = 0;
  virtual void RgbToPreviewRgb(int red, int green, int blue, std::array<std::uint8_t, 3>& rgb) = 0;
  // Nonzero when the colour lay outside the gamut.
  virtual int LabToPreviewRgb(float L, float a, float b, std::array<std::uint8_t, 3>& rgb) = 0;
};

// The composer's view of an open calibration object, which must outlive it.
class KltComposerCalibration final : public ComposerCalibration {
 public:
  explicit KltComposerCalibration(KLT_CLASS& calibration) : calibration_(calibration) {}

  int ChannelCount() const override;
  int Version() const override;
  std::string Name() const override;
  bool ColourCalibrationFinished() const override;
  void SetWhiteManagement(int value) override;
  int WhiteManagement() const override;
  int GetInkChannelMap(std::span<std::uint8_t> map) override;
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  // The calibration's own line conversion, through either cache.
  void RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks, std::size_t inksPerPixel,
                     bool secondCache) override;
  void RgbToInksProfile(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override;
  int GetSpotColor(std::string_view name, std::array<float, 12>& values) override;
  void InksToPreviewRgb(std::span<const std::uint8_t> inks, std::array<std::uint8_t, 3>& rgb) override;
  void RgbToPreviewRgb(int red, int green, int blue, std::array<std::uint8_t, 3>& rgb) override;
  int LabToPreviewRgb(float L, float a, float b, std::array<std::uint8_t, 3>& rgb) override;
  std::optional<std::vector<std::uint8_t>> CreateImageColormap(PxfImageInfo& image, int colourway,
                                                               std::span<const std::uint8_t, 256> tone, int layered,
                                                               int colourFlags, cmsHTRANSFORM transform) override;
  std::optional<std::vector<std::uint8_t>> ExtractChannel(const PxfImageInfo& image, int inkKind,
                                                          int channel) override;
  std::string LastColourMapError() const override;
  CalibrationImageProfiles ImageProfiles() const override;
  int CalibrationModeByte() const override;
  std::span<std::uint8_t> LabLookupTable() override;

 private:
  KLT_CLASS& calibration_;
};
