#pragma once
// Synthetic calibration folders for tests, made from a printing model (caltools/simulation/printing_model.h)
// under the calibration root of the test process (<data>/Klt, which test_main points into
// the process's own scratch folder).
//
//   calibration_test::SyntheticCalibration::Options options;
//   options.name = "Silk";
//   options.inks = {"Black", "Cyan", "Magenta", "Yellow", "Light Cyan"};
//   options.state = 5;
//   options.calibrationPageGrid = 5;
//   std::string name = calibration_test::SyntheticCalibration::Write(options);
//   auto calibration = OpenCalibration(name, 4);
//
// A folder holds `cfg` (a driver-like settings record: the common head with the ink ids
// and a recognisable driver tail), `heads`, and as the options ask `parms`, a density
// test measured through the model, a measured calibration page (the RGB grid of versions
// 600 to 681, the mixing chart of version 700), `mix_parms` and an ICC profile. The
// channel plan says which channel each ink prints, in the order the calibration builds
// its channels, so tests can check the loaded channels against it.
//
// Helpers for the files of a folder (bytes, snapshots to tell that nothing changed) and
// ICC profiles made with Little CMS complete the library.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/folder/calibration_parms.h"
#include "calibration/folder/patch_tables.h"
#include "caltools/simulation/printing_model.h"

namespace calibration_test {

// ---- Channels -------------------------------------------------------------------------

struct PlannedChannel {
  std::string name;               // ink name ("Transparent", "White", ... for those kinds)
  std::vector<int> inkPositions;  // the dark ink first, then its light inks
  std::int32_t group = 0;         // hue of the ink table
};

// The channels a calibration of these ink ids has, in channel order: black and colour inks
// by hue (light inks joined to their dark ink), then spot inks, transparent, white and
// glossy.
std::vector<PlannedChannel> PlanChannels(const std::vector<std::uint8_t>& inkIds);

// ---- Folders --------------------------------------------------------------------------

enum class ProfileKind { kNone, kRgb, kCmyk };

class SyntheticCalibration {
 public:
  struct Options {
    std::string name = "Synthetic";
    std::int32_t version = 681;
    // Ink-table names, one per ink position (4 to 8 make a typical calibration; at most 16).
    std::vector<std::string> inks = {"Black", "Cyan", "Magenta", "Yellow"};
    std::int8_t mode = 4;  // mode byte of the record
    std::uint8_t dotSetting = 1;
    std::size_t recordLength = 252;  // driver record length, 158 to 668
    // The `parms` state (highest step completed); 0 writes no `parms` file.
    std::int32_t state = 2;
    bool writeDensityTest = true;  // measured when state >= 2
    // Measured names of the spot inks, in spot-channel order ("Spot<n>" when missing).
    std::vector<std::string> spotNames;
    // Side of the calibration page's grid, 2 to 9 (0: no page); version 700 writes its
    // mixing chart of side^3 x (channels - 1) patches. Measured when state >= 4.
    int calibrationPageGrid = 0;
    bool writeMixParms = false;  // version 700: non-default mixing parameters
    ProfileKind profile = ProfileKind::kNone;
  };

  // Writes the folder (replacing one of that name) and returns the calibration's name.
  static std::string Write(const Options& options);

  // The pieces Write uses, for tests that build a folder by hand.
  static std::vector<std::uint8_t> SettingsRecord(const Options& options);
  static CalibrationParms Parms(const Options& options);
  static DensityTest MeasuredDensityTest(const Options& options);
  static CalibrationPage MeasuredCalibrationPage(const Options& options);
};

std::vector<std::uint8_t> InkIdsOf(const std::vector<std::string>& inkNames);

// <data>/Klt and one calibration's folder in it.
std::filesystem::path CalibrationRoot();
std::filesystem::path CalibrationFolder(std::string_view name);
// Deletes every calibration folder (tests call it in SetUp and TearDown).
void RemoveAllCalibrations();

// ---- Files ----------------------------------------------------------------------------

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::filesystem::path& path, std::string_view text);

// Every file below a folder with its bytes, to tell that nothing changed.
std::map<std::string, std::vector<std::uint8_t>> SnapshotFolder(const std::filesystem::path& folder);

// ---- ICC profiles ---------------------------------------------------------------------

// The sRGB profile of Little CMS.
void WriteRgbProfile(const std::filesystem::path& path);
// An output profile of 4 (CMYK) to 8 device channels with simple lookup tables both ways.
void WriteDeviceProfile(const std::filesystem::path& path, int channels);

}  // namespace calibration_test
