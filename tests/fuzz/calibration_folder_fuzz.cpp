// Loading a calibration folder: the first input byte chooses one of three synthetic
// calibrations (versions 681, 700 and 600), one of the folder's files and the mode the
// calibration is opened in; the rest of the input replaces that file. Whatever the file
// holds, the calibration opens or is refused with a text, converts a few colours when it
// opened, and closes.

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "calibration/factory/calibration_factory.h"
#include "calibration/folder/calibration_files.h"
#include "calibration/folder/settings_head.h"
#include "calibration/store/calibration_store.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace {

namespace files = calibration_files;
namespace ct = calibration_test;
using Snapshot = std::map<std::string, std::vector<std::uint8_t>>;

constexpr std::string_view kFiles[] = {
    files::kCfg,           files::kHeads,        files::kParms,          files::kDensityTest,
    files::kCalibrationPage, files::kTransparent, files::kTransparentInfo, files::kProfile,
    files::kChart,         files::kSpotChartList, files::kManualSettings, files::kMixParms,
    files::kGamut,         files::kHybridGamut,  files::kCurves,         files::kSpotCurves,
};
constexpr int kModes[] = {4, 5, 6, -1};  // normal, engraving, channels, spot colours

struct Base {
  std::string name;
  Snapshot files;
};

ct::SyntheticCalibration::Options baseOptions(int index) {
  ct::SyntheticCalibration::Options o;
  o.name = "Base" + std::to_string(index);
  o.state = 5;
  o.calibrationPageGrid = 3;
  switch (index) {
    case 0:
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
const std::vector<Base>& bases() {
  static const std::vector<Base> made = [] {
    fuzz::privateFolder();  // before anything resolves the calibration root
    std::vector<Base> list;
    for (int index = 0; index < 3; ++index) {
      const std::string name = ct::SyntheticCalibration::Write(baseOptions(index));
      list.push_back({name, ct::SnapshotFolder(ct::CalibrationFolder(name))});
    }
    return list;
  }();
  return made;
}

void restore(const Base& base) {
  const std::filesystem::path folder = ct::CalibrationFolder(base.name);
  std::filesystem::remove_all(folder);
  for (const auto& [file, bytes] : base.files) ct::WriteBytes(folder / file, bytes);
}

// Calibrations below version 600 have no loader yet: they are refused without a text.
bool isLegacy(const Base& base, int mode) {
  platform::Result<SettingsHead> head = ReadSettingsHead(ct::CalibrationFolder(base.name).string());
  if (!head) return false;
  platform::Result<CalibrationClass> chosen = ChooseCalibrationClass(*head, mode);
  return chosen && (*chosen == CalibrationClass::V100 || *chosen == CalibrationClass::V100_SPOT);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::size_t kFileCount = std::size(kFiles);
  const std::size_t choice = data[0];
  const Base& base = bases()[(choice / kFileCount) % bases().size()];
  const std::string_view file = kFiles[choice % kFileCount];
  const int mode = kModes[(choice / (kFileCount * bases().size())) % std::size(kModes)];

  restore(base);
  ct::WriteBytes(ct::CalibrationFolder(base.name) / file, std::vector<std::uint8_t>(data + 1, data + size));
  ClearCalibrationError();
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(base.name, mode);
  if (!calibration) {
    fuzz::expect(!GetCalibrationError().empty() || isLegacy(base, mode), "a calibration was refused without a text");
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
