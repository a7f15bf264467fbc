// `Tessaro <archive>.cds` as the operator starts it: the calibration of the archive
// joins the calibration list and the program ends with 0; a damaged archive ends with
// the import's failure code and leaves nothing in the calibration folder; an archive
// whose calibration the operator keeps is no failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/startup/add_job.h"
#include "calibration/archive/calibration_archive.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/synthetic_calibration.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace calibration_import_end_to_end {
namespace {

namespace fs = std::filesystem;

using test_driver::kPrinter;
constexpr const char* kCalibration = "E2E Archive";

std::map<std::string, std::string> FilesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

bool Listed(const std::string& name) {
  const std::vector<CalibrationListEntry> list = ListCalibrations();
  return std::any_of(list.begin(), list.end(), [&](const CalibrationListEntry& entry) {
    return ConstDevmodeView(std::span<const std::uint8_t>(entry.settings)).calibrationName() == name;
  });
}

class CalibrationImport : public e2e::ProgramFolderTest {
 protected:
  CalibrationImport()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    calibration_test::SyntheticCalibration::Options options;
    options.name = kCalibration;
    options.state = 5;
    options.calibrationPageGrid = 3;
    calibration_test::SyntheticCalibration::Write(options);
    folder = data() / "Klt" / kCalibration;
    original = FilesOf(folder);
    archive = root.path() / "E2E Archive.cds";
    EXPECT_TRUE(calibration_archive::WriteCalibrationArchive(folder.string(), kCalibration, archive.string()).ok());
    fs::remove_all(folder);
  }

  std::string DebugLogs() const {
    std::string text;
    if (!fs::exists(data() / "VXSdebug")) return text;
    for (const auto& file : fs::directory_iterator(data() / "VXSdebug")) {
      std::ifstream in(file.path());
      std::stringstream log;
      log << in.rdbuf();
      text += log.str();
    }
    return text;
  }

  fs::path folder, archive;
  std::map<std::string, std::string> original;
};

TEST_F(CalibrationImport, ArchiveOnTheCommandLineJoinsTheCalibrationList) {
  test_driver::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  ASSERT_FALSE(Listed(kCalibration));
  EXPECT_EQ(Run("Tessaro", {archive.string()}), kExitQueued);
  EXPECT_TRUE(Listed(kCalibration));
  EXPECT_EQ(FilesOf(folder), original);
  // No unpacking folder is left beside the calibration.
  EXPECT_EQ(FilesOf(data() / "Klt").size(), 1u);
}

TEST_F(CalibrationImport, DamagedArchiveLeavesNothingBehind) {
  test_driver::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  const std::uintmax_t size = fs::file_size(archive);
  fs::resize_file(archive, size * 2 / 3);
  EXPECT_EQ(Run("Tessaro", {archive.string()}), kExitImportFailed);
  EXPECT_FALSE(Listed(kCalibration));
  EXPECT_TRUE(fs::is_empty(data() / "Klt"));
}

// Without a desktop the overwrite question is answered No, as an operator keeping the
// calibration would answer it.
TEST_F(CalibrationImport, DeclinedOverwriteKeepsTheCalibrationAndIsNoFailure) {
  test_driver::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  ASSERT_EQ(Run("Tessaro", {archive.string()}), kExitQueued);
  const auto imported = FilesOf(folder);
  std::ofstream(folder / "kept.txt") << "the operator's own file";

  EXPECT_EQ(Run("Tessaro", {archive.string()}), kExitQueued);
  auto kept = imported;
  kept["kept.txt"] = "the operator's own file";
  EXPECT_EQ(FilesOf(folder), kept);
  EXPECT_NE(DebugLogs().find("was kept: the archive " + archive.string() + " was not imported"), std::string::npos);
}

}  // namespace
}  // namespace calibration_import_end_to_end
