#pragma once
// The calibration classes beside the version-600 line: legacy calibrations (below version
// 600), spot-colour calibrations, engraving calibrations and the channel mode of versions
// 630 to 681.

#include "calibration/legacy/klt_v100.h"
#include "calibration/object/klt_v600.h"

// Spot calibrations of versions 600 to 700, and job records that name no calibration:
// every device ink is a channel of its own, printed through its spot curve.
class KLT_CLASS_V600_SPOT : public KLT_CLASS {
 public:
  KLT_CLASS_V600_SPOT() = default;
  // From a job's settings record: loaded at once, no folder and no name; one channel per
  // device ink. The head's inks must have passed CheckSettingsHeadInks.
  explicit KLT_CLASS_V600_SPOT(const SettingsHead& jobSettings);
  ~KLT_CLASS_V600_SPOT() override;

  int Load() override;
  // Pixels carry device ink values: colours give no ink, black only a marker.
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override;
  // Every device ink is its own channel, screened through its spot curve.
  ColorSepData* GetColorSepData(std::int32_t flags) override;
  int GetInkChannelMap(std::span<std::uint8_t> map) override;
  // The direct map: design channel j + 1 prints with ink j.
  ColourMap CreateImageColormap(PxfImageInfo& info, int colorway, ToneTable tone, int layered, int renderWord,
                                cmsHTRANSFORM transform) override;

  // Every channel gets the identity curve, or its curve from the folder's `curves` when
  // that file holds the channel's record.
  void ReadChannelCurves();
};

// Engraving calibrations: the engraving inks make one channel.
class KLT_CLASS_V600_ENGRAVE : public KLT_CLASS {
 public:
  ~KLT_CLASS_V600_ENGRAVE() override;
  int Load() override;
  // Step 1 writes `heads` and marks the density test done; every step saves `parms`.
  int RunStep(int step, std::uint8_t force) override;
  // Linear drop levels for every engraving ink.
  ColorSepData* GetColorSepData(std::int32_t flags) override;
  int GetInkChannelMap(std::span<std::uint8_t> map) override;
};

// Channel mode of versions 630 to 681: the pixels carry the device channels themselves.
class KLT_CLASS_V630_CHANNEL : public KLT_CLASS_V630 {
 public:
  KLT_CLASS_V630_CHANNEL() = default;
  // From a job's settings record, as KLT_CLASS_V600_SPOT.
  explicit KLT_CLASS_V630_CHANNEL(const SettingsHead& jobSettings);
  ~KLT_CLASS_V630_CHANNEL() override;

  int Load() override;
  // Pixels carry device channel values: colours give no ink, black only a marker.
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  // Pixel by pixel through the marker above, not the separation this class derives.
  void RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                     std::size_t inksPerPixel) override;
  void RgbLineToInksB(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                      std::size_t inksPerPixel) override;
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override;
  // The version-600 record with the device inks on a fixed channel order.
  ColorSepData* GetColorSepData(std::int32_t flags) override;
  int GetInkChannelMap(std::span<std::uint8_t> map) override;
  // The direct map: design channel j + 1 prints with ink j.
  ColourMap CreateImageColormap(PxfImageInfo& info, int colorway, ToneTable tone, int layered, int renderWord,
                                cmsHTRANSFORM transform) override;
};
