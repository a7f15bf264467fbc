#pragma once
// The calibration classes beside the version-600 line: legacy calibrations (below version
// 600), spot-colour calibrations, engraving calibrations and the channel mode of versions
// 630 to 681.

#include "calibration/object/klt_v600.h"

// Legacy calibrations (version below 600, normal mode).
class KLT_CLASS_V100 : public KLT_CLASS {
 public:
  ~KLT_CLASS_V100() override;
};

// Legacy spot calibrations (mode -1).
class KLT_CLASS_V100_SPOT : public KLT_CLASS {
 public:
  ~KLT_CLASS_V100_SPOT() override;
};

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

  // Every channel gets the identity curve, or its curve from the folder's `curves` when
  // that file holds the channel's record.
  void ReadChannelCurves();
};

// Engraving calibrations: the engraving inks make one channel.
class KLT_CLASS_V600_ENGRAVE : public KLT_CLASS {
 public:
  ~KLT_CLASS_V600_ENGRAVE() override;
  int Load() override;
};

// Channel mode of versions 630 to 681: the pixels carry the device channels themselves.
class KLT_CLASS_V630_CHANNEL : public KLT_CLASS_V630 {
 public:
  KLT_CLASS_V630_CHANNEL() = default;
  // From a job's settings record, as KLT_CLASS_V600_SPOT.
  explicit KLT_CLASS_V630_CHANNEL(const SettingsHead& jobSettings);
  ~KLT_CLASS_V630_CHANNEL() override;

  int Load() override;
};
