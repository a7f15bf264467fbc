#pragma once
// What the calibration folder targets share: the folders they start each input from, and
// what they accept of a refused calibration.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "calibration/legacy/folder_texts.h"
#include "calibration/store/calibration_store.h"
#include "platform/byte_order.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace fuzz {

// A calibration folder as written once, to start every input from.
struct CalibrationBase {
  std::string name;
  std::map<std::string, std::vector<std::uint8_t>> files;
};

inline CalibrationBase keepCalibrationBase(const std::string& name) {
  return {name, calibration_test::SnapshotFolder(calibration_test::CalibrationFolder(name))};
}

// The folder as it was written, whatever the last input left there; returns its path.
inline std::filesystem::path restoreCalibrationBase(const CalibrationBase& base) {
  const std::filesystem::path folder = calibration_test::CalibrationFolder(base.name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const auto& [file, bytes] : base.files) calibration_test::WriteBytes(folder / file, bytes);
  return folder;
}

// A refused calibration says why, with one exception kept from the older versions: a model
// image of version 350 on whose hue map has three equal edges in a row is refused without
// a text.
inline void expectRefusalExplained(const std::filesystem::path& folder) {
  if (!GetCalibrationError().empty()) return;
  constexpr std::int32_t kFirstRefusingHueMapVersion = 350;
  const std::vector<std::uint8_t> image = readFile(folder / std::string(legacy::file::kKlt));
  const bool hueMapMayRefuse =
      image.size() >= 4 && platform::loadLE<std::int32_t>(image, 0) >= kFirstRefusingHueMapVersion;
  expect(hueMapMayRefuse, "a calibration was refused without a text");
}

}  // namespace fuzz
