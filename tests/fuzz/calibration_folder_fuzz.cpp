// Loading a calibration folder: the first input byte chooses one of three synthetic
// calibrations (versions 681, 700 and 600) and the mode the calibration is opened in; the
// rest is laid over the folder's files (folder_overlay.h). Whatever the files hold, the
// calibration opens or is refused with a text (calibration_fuzzing.h), converts a few
// colours when it opened, and closes. A head of a version below 600 opens the folder
// through the legacy loader, which legacy_calibration_folder_fuzz exercises further.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "tests/fuzz/calibration_fuzzing.h"
#include "tests/fuzz/folder_overlay.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace {

namespace ct = calibration_test;

constexpr int kModes[] = {4, 5, 6, -1};  // normal, engraving, channels, spot colours

ct::SyntheticCalibration::Options baseOptions(int index) {
  ct::SyntheticCalibration::Options o;
  o.name = "Base" + std::to_string(index);
  o.state = 5;
  o.calibrationPageGrid = 3;
  switch (index) {
    case 0:
      // The one base with a transparent ink: only its loader reads a `transparent` rule.
      o.version = 681;
      o.inks = {"Black", "Cyan", "Magenta", "Yellow", "Light Cyan", "Spot1", "Transparent", "White"};
      o.spotNames = {"Pantone 300"};
      o.profile = ct::ProfileKind::kRgb;
      break;
    case 1:
      o.version = 700;
      o.inks = {"Cyan", "Magenta", "Yellow", "Black", "Light Magenta"};
      o.writeMixParms = true;
      o.profile = ct::ProfileKind::kCmyk;
      break;
    default:
      o.version = 600;
      o.state = 2;
      o.calibrationPageGrid = 0;
      break;
  }
  return o;
}

// The folders are written once; each input starts again from their files.
const std::vector<fuzz::CalibrationBase>& bases() {
  static const std::vector<fuzz::CalibrationBase> made = [] {
    fuzz::privateFolder();  // before anything resolves the calibration root
    std::vector<fuzz::CalibrationBase> list;
    for (int index = 0; index < 3; ++index) {
      const std::string name = ct::SyntheticCalibration::Write(baseOptions(index));
      list.push_back(fuzz::keepCalibrationBase(name));
    }
    return list;
  }();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::CalibrationBase& base = bases()[data[0] % bases().size()];
  const int mode = kModes[(data[0] / bases().size()) % std::size(kModes)];
  const std::filesystem::path folder = fuzz::restoreCalibrationBase(base);
  fuzz::LayOverFolder(folder, {data + 1, size - 1});
  ClearCalibrationError();
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(base.name, mode);
  if (!calibration) {
    fuzz::expectRefusalExplained(folder);
    return 0;
  }
  fuzz::expect(calibration->channelCount >= 0 && calibration->channelCount <= kMaxCalibrationChannels,
               "a calibration opened with a channel count outside 0..16");
  std::array<std::uint8_t, kMaxCalibrationChannels> inks{};
  const auto channels = std::span(inks).first(static_cast<std::size_t>(calibration->channelCount));
  calibration->RgbToInks(200, 120, 40, channels);
  calibration->LabToInks(50.0f, 20.0f, -30.0f, channels);
  float L = 0, a = 0, b = 0;
  calibration->InksToLab(channels, L, a, b);
  CloseCalibration(std::move(calibration));
  return 0;
}
