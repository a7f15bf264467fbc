#include "calibration/object/klt_variants.h"

namespace {

// A calibration made from a job's settings record reads no file: it counts as loaded,
// with the record's head and one channel per device ink.
void adoptJobSettings(KLT_CLASS& calibration, const SettingsHead& jobSettings) {
  calibration.folder.clear();
  calibration.name.clear();
  calibration.settingsHead = jobSettings;
  calibration.channelCount = ConstDevmodeView(std::span<const std::uint8_t>(jobSettings)).channelCount();
  calibration.loaded = true;
}

}  // namespace

KLT_CLASS_V600_SPOT::KLT_CLASS_V600_SPOT(const SettingsHead& jobSettings) { adoptJobSettings(*this, jobSettings); }
KLT_CLASS_V600_SPOT::~KLT_CLASS_V600_SPOT() = default;

KLT_CLASS_V600_ENGRAVE::~KLT_CLASS_V600_ENGRAVE() = default;

KLT_CLASS_V630_CHANNEL::KLT_CLASS_V630_CHANNEL(const SettingsHead& jobSettings) {
  adoptJobSettings(*this, jobSettings);
}
KLT_CLASS_V630_CHANNEL::~KLT_CLASS_V630_CHANNEL() = default;
