// Which curve each ink channel prints through, decided at every load: a curve the
// operator stored in the folder's `curves` wins; else the curve measured from a complete
// density test; else the identity. Spot calibrations' device inks take their curves from
// `spot_curves`.

#include <algorithm>

#include "calibration/folder/calibration_files.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_v600.h"

namespace {

// The folder's file; a missing or unreadable one holds no records.
std::vector<std::uint8_t> curveFile(const std::string& folder, std::string_view name) {
  platform::Result<std::optional<std::vector<std::uint8_t>>> file = calibration_files::ReadFolderFile(folder, name);
  return file && *file ? std::move(**file) : std::vector<std::uint8_t>{};
}

}  // namespace

void KLT_CLASS_V600::ApplyCurves() {
  const int n = std::clamp(channelCount, 0, kMaxCalibrationChannels);
  const std::vector<std::uint8_t> curves = curveFile(folder, calibration_files::kCurves);
  for (int k = 0; k < n; ++k) {
    InkChannel& channel = channels[static_cast<std::size_t>(k)];
    channel.curveState = 1;
    SetIdentityCurve(channel.curve);
    std::uint8_t stored = 0;
    CurveValues curve{};
    const bool hasRecord = ReadCurveRecord(curves, static_cast<std::size_t>(k), stored, curve);
    if (hasRecord && stored != 0) {
      // The measured curve is still computed for the level spectra it leaves behind.
      if (channel.measured) {
        CurveValues measured{};
        GetInkLabCurve(k, measured);
      }
      channel.curveState = 2;
      channel.curve = curve;
    } else if (channel.measured) {
      channel.curveState = 0;
      GetInkLabCurve(k, channel.curve);
    }
    if (const PatchRecord* header = densityTest.record(k + 1, 0)) channel.inkLimit = header->inkLimit();
    for (float& value : channel.curve) value = std::min(value, 100.0F);
  }

  const int deviceInks = std::clamp<int>(ConstDevmodeView(std::span<const std::uint8_t>(settingsHead)).channelCount(),
                                         0, kMaxCalibrationChannels);
  const std::vector<std::uint8_t> spotCurves = curveFile(folder, calibration_files::kSpotCurves);
  for (int j = 0; j < deviceInks; ++j) {
    CurveValues& curve = spotInkCurves[static_cast<std::size_t>(j)];
    SetIdentityCurve(curve);
    std::uint8_t unused = 0;
    ReadCurveRecord(spotCurves, static_cast<std::size_t>(j), unused, curve);
  }
}

void KLT_CLASS_V700::SetInkCurve(int c, int type, std::span<const float> curve) {
  if (c < 0 || c >= channelCount) return;
  InkChannel& channel = channels[static_cast<std::size_t>(c)];
  auto identity = [&] {
    SetIdentityCurve(channel.curve);
    channel.curveState = 1;
  };
  if (type == 0) {
    if (channel.measured) {
      SetIdentityCurve(channel.curve);  // for levels the measured curve may not reach
      GetInkLabCurve(c, channel.curve);
      channel.curveState = 0;
    } else {
      identity();
    }
  } else if (type == 2) {
    if (curve.size() >= channel.curve.size()) {
      // The measured curve is computed for the level spectra it leaves behind.
      std::array<float, kCurveLevels> measured{};
      if (channel.measured) GetInkLabCurve(c, measured);
      std::copy_n(curve.begin(), channel.curve.size(), channel.curve.begin());
      channel.curveState = 2;
    }
  } else {
    identity();
  }
  if (const PatchRecord* header = densityTest.record(c + 1, 0)) channel.inkLimit = header->inkLimit();
}
