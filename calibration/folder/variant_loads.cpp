// Loading the calibrations beside the version-600 line: spot calibrations (one channel
// per device ink with its spot curve), engraving calibrations (one channel) and the
// channel mode of versions 630 to 681.

#include <algorithm>

#include "calibration/folder/calibration_files.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_variants.h"
#include "calibration/store/calibration_store.h"

namespace {

namespace files = calibration_files;

}  // namespace

int KLT_CLASS_V600_SPOT::Load() {
  if (loaded) return 1;
  if (!ReadCheckedSettingsHead()) return 0;
  DevmodeView head(settingsHead);
  // Each device ink counts as its own channel here, and the spot-colour mode is set in the
  // object's copy of the head.
  channelCount = head.channelCount();
  head.setCalibrationMode(devmode::kModeSpotColours);

  platform::Result<std::optional<std::vector<std::uint8_t>>> spotCurves =
      files::ReadFolderFile(folder, files::kSpotCurves);
  if (!spotCurves) {
    SetCalibrationError(spotCurves.error());
    return 0;
  }
  // A file with fewer records than device inks leaves the others at the identity.
  for (int ink = 0; ink < channelCount; ++ink) {
    // Every curve starts at the identity, so a missing file or a missing record leaves it there.
    // The record's state byte is read and then ignored.
    CurveValues& curve = spotInkCurves[static_cast<std::size_t>(ink)];
    SetIdentityCurve(curve);
    std::uint8_t unused = 0;
    if (*spotCurves) ReadCurveRecord(**spotCurves, static_cast<std::size_t>(ink), unused, curve);
  }
  loaded = true;
  return 1;
}

void KLT_CLASS_V600_SPOT::ReadChannelCurves() {
  // A folder read error is handled like a missing file: no error text is set and every channel
  // keeps the identity curve with state 1. State 2 marks a curve read from its record.
  platform::Result<std::optional<std::vector<std::uint8_t>>> curves = files::ReadFolderFile(folder, files::kCurves);
  for (int c = 0; c < channelCount; ++c) {
    InkChannel& channel = channels[static_cast<std::size_t>(c)];
    SetIdentityCurve(channel.curve);
    channel.curveState = 1;
    std::uint8_t unused = 0;
    if (curves && *curves && ReadCurveRecord(**curves, static_cast<std::size_t>(c), unused, channel.curve))
      channel.curveState = 2;
  }
}

int KLT_CLASS_V600_ENGRAVE::Load() {
  if (loaded) return 1;
  if (!ReadCheckedSettingsHead()) return 0;
  DevmodeView head(settingsHead);
  // Every engraving position is added to channel 0 whatever its ink name, and channelCount becomes
  // 1 even when the head has no engraving ink.
  InkChannel& channel = channels[0];
  for (int position = 0; position < head.channelCount(); ++position) {
    const InkTableRow& ink = *FindInk(head.inkId(static_cast<std::size_t>(position)));
    if (ink.kind != InkKind::Engraving) continue;
    channel.kind = InkKind::Engraving;
    channel.group = 0;
    channel.SetName(ink.name);
    channel.AddHead(static_cast<std::uint8_t>(position));
    ++engravingInkCount;
  }
  channelCount = 1;
  loaded = true;
  head.setCalibrationMode(devmode::kModeEngraving);
  return 1;
}

int KLT_CLASS_V630_CHANNEL::Load() {
  int result = KLT_CLASS_V630::Load();
  // On success the head's calibration mode is switched to spot colours, replacing any mode left
  // there by the V630 load.
  if (result) DevmodeView(settingsHead).setCalibrationMode(devmode::kModeSpotColours);
  return result;
}
