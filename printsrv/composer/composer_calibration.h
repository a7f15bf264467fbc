#pragma once
// What the raster composer asks of the job's calibration, and nothing more: the channel
// count, the white-management value the layout sets, the band inks, and the colour
// conversions of colour patches, texts and images. The print server hands the composer a
// KltComposerCalibration over its open KLT_CLASS; tests hand it a small fake.
//
// Ink values are one byte per channel (0 no ink, 255 full ink). A preview composer asks for
// display RGB instead, through the three *PreviewRgb operations.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

class KLT_CLASS;

class ComposerCalibration {
 public:
  virtual ~ComposerCalibration() = default;

  // Ink channels of a composed pixel (1 to 16).
  virtual int ChannelCount() const = 0;
  virtual int Version() const = 0;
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
  // The same through the calibration's ICC transform.
  virtual void RgbToInksProfile(int red, int green, int blue, std::span<std::uint8_t> inks) = 0;
  // Nonzero when the colour lay outside the gamut and was mapped into it.
  virtual int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) = 0;
  // The kind of the named spot colour (0 not found, 1 RGB, 2 Lab, 5 twelve ink values).
  virtual int GetSpotColor(std::string_view name, std::array<float, 12>& values) = 0;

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
  void SetWhiteManagement(int value) override;
  int WhiteManagement() const override;
  int GetInkChannelMap(std::span<std::uint8_t> map) override;
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  void RgbToInksProfile(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override;
  int GetSpotColor(std::string_view name, std::array<float, 12>& values) override;
  void InksToPreviewRgb(std::span<const std::uint8_t> inks, std::array<std::uint8_t, 3>& rgb) override;
  void RgbToPreviewRgb(int red, int green, int blue, std::array<std::uint8_t, 3>& rgb) override;
  int LabToPreviewRgb(float L, float a, float b, std::array<std::uint8_t, 3>& rgb) override;

 private:
  KLT_CLASS& calibration_;
};
