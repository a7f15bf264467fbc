#pragma once
// Legacy calibration folders for tests and benchmarks, made from the printing model: the
// model image `klt` of versions 300 to 584 (12- or 16-byte head, L* or hue planes), its
// grid filled by printing ink combinations through the model and setting the cell each
// one's Lab falls in (sparse, as a measured grid), or the measured files of the spectral
// form; and the optional files a legacy folder may hold.
//
//   calibration_test::LegacyFolder::Options options;
//   options.version = 420;
//   std::string name = calibration_test::LegacyFolder::Write(options);
//   auto calibration = OpenCalibration(name, 4);

#include <cstdint>
#include <string>
#include <vector>

namespace calibration_test {

class LegacyFolder {
 public:
  struct Options {
    std::string name = "Legacy";
    // The model image's version (and the `cfg` head's, unless cfgVersion is set).
    std::int32_t version = 420;
    std::int32_t cfgVersion = 0;
    // Ink-table names, one per channel; the black first. The colour records follow the
    // black in ascending hue.
    std::vector<std::string> inks = {"Black", "Cyan", "Magenta", "Yellow"};
    std::uint8_t spots = 0;  // the last inks are spot colours
    int planes = 21;      // L* planes
    int huePlanes = 360;  // hue planes of the layouts of versions 330 to 350
    int columns = 16;
    int rows = 16;
    bool spectral = false;     // no `klt`: `density`, `itab` and measured `data1` instead
    bool cellList = false;     // `klt_pos`
    bool labTable = false;     // `labtab`, sparse, at its full size
    bool altBlack = false;     // `ablack`
    bool photoProfile = false; // `photomode`, an sRGB profile
    // Appended to each colour record's name (an old builder left line ends there).
    std::string nameSuffix;
  };

  // Writes the folder (replacing one of that name); returns the calibration's name.
  static std::string Write(const Options& options);

  // The model image alone.
  static std::vector<std::uint8_t> ModelImage(const Options& options);

  // An `ablack` table: every row's first candidate adds `amount` to channel 1, the
  // second `amount` to channel 2, then the end marker.
  static std::vector<std::uint8_t> AltBlackTable(std::uint8_t amount);
};

}  // namespace calibration_test
