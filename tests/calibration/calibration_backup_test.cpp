// Version-700 backups: what a loaded calibration backs up is its working files byte for
// byte; restoring brings them back (also a file that did not exist) and discarding
// leaves the working files alone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_v600.h"
#include "tests/support/calibration/calibration_fixture.h"

namespace {

namespace fs = std::filesystem;
using calibration_test::CalibrationFolder;
using calibration_test::ReadBytes;
using calibration_test::SnapshotFolder;
using calibration_test::SyntheticCalibration;
using calibration_test::WriteBytes;
using ::testing::HasSubstr;

// The five working files a backup covers; each is copied to the same name with a b_ prefix.
constexpr const char* kWorkingFiles[] = {"density_test", "calibration_page", "mix_parms", "parms", "curves"};

class CalibrationBackup : public calibration_test::CalibrationFolderTest {
 protected:
  // Each test starts with a version-700 calibration named Wizard with five inks, a calibration
  // page grid of 3, mix_parms and a curves file, opened here and closed in TearDown.
  void SetUp() override {
    CalibrationFolderTest::SetUp();
    SyntheticCalibration::Options options;
    options.name = "Wizard";
    options.version = 700;
    options.inks = {"Black", "Cyan", "Magenta", "Yellow", "Light Cyan"};
    options.state = 4;
    options.calibrationPageGrid = 3;
    options.writeMixParms = true;
    SyntheticCalibration::Write(options);
    // Curve records of the process inks, as the version-700 writer stores them.
    std::vector<std::uint8_t> curves(4 * 1280);
    // Bytes run 0 to 250 and repeat, so a copy that shifts or drops bytes does not compare equal.
    for (std::size_t i = 0; i < curves.size(); ++i) curves[i] = static_cast<std::uint8_t>(i % 251);
    WriteBytes(folder() / "curves", curves);
    calibration = OpenCalibration("Wizard", 4);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  }
  void TearDown() override {
    // The calibration is closed before the base fixture's own TearDown runs.
    CloseCalibration(std::move(calibration));
    CalibrationFolderTest::TearDown();
  }

  static fs::path folder() { return CalibrationFolder("Wizard"); }

  // The working files as the wizard leaves them when the user cancels.
  static void changeWorkingFiles() {
    // Four files are overwritten with three bytes each and curves is removed, so every working
    // file differs from its backup.
    for (const char* file : {"density_test", "calibration_page", "mix_parms", "parms"})
      WriteBytes(folder() / file, {1, 2, 3});
    fs::remove(folder() / "curves");
  }

  std::unique_ptr<KLT_CLASS> calibration;
};

TEST_F(CalibrationBackup, BacksUpTheWorkingFilesByteForByte) {
  // BackupFiles gives 1 on success and 0 on failure, with the reason in GetCalibrationError.
  ASSERT_EQ(calibration->BackupFiles(), 1) << GetCalibrationError();
  for (const char* file : kWorkingFiles)
    EXPECT_EQ(ReadBytes(folder() / (std::string("b_") + file)), ReadBytes(folder() / file)) << file;
}

TEST_F(CalibrationBackup, RestoreBringsBackTheBackedUpStateAndDropsTheBackup) {
  // The snapshot is taken before any b_ file exists, so equality after the restore also shows that
  // the backup files were removed.
  auto working = SnapshotFolder(folder());
  ASSERT_EQ(calibration->BackupFiles(), 1);
  changeWorkingFiles();
  ASSERT_EQ(calibration->RestoreBackup(), 1) << GetCalibrationError();
  EXPECT_EQ(SnapshotFolder(folder()), working);

  // Opened again, the calibration is the one backed up.
  std::unique_ptr<KLT_CLASS> reopened = OpenCalibration("Wizard", 4);
  ASSERT_NE(reopened, nullptr) << GetCalibrationError();
  EXPECT_EQ(reopened->densityTest, calibration->densityTest);
  EXPECT_EQ(reopened->parms, calibration->parms);
  EXPECT_EQ(reopened->mixParms, calibration->mixParms);
  CloseCalibration(std::move(reopened));

  // Nothing is left to restore.
  EXPECT_EQ(calibration->RestoreBackup(), 0);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("no complete backup"));
}

TEST_F(CalibrationBackup, AFileThatDidNotExistIsAbsentAgainAfterTheRestore) {
  // curves is missing when the backup is made, so no b_curves is written; a curves created
  // afterwards must be gone after the restore.
  fs::remove(folder() / "curves");
  ASSERT_EQ(calibration->BackupFiles(), 1);
  EXPECT_FALSE(fs::exists(folder() / "b_curves"));
  WriteBytes(folder() / "curves", std::vector<std::uint8_t>(1280, 9));
  ASSERT_EQ(calibration->RestoreBackup(), 1);
  EXPECT_FALSE(fs::exists(folder() / "curves"));
}

TEST_F(CalibrationBackup, DiscardDeletesOnlyTheBackups) {
  ASSERT_EQ(calibration->BackupFiles(), 1);
  changeWorkingFiles();
  auto working = SnapshotFolder(folder());
  // The expected folder is the changed working files without their b_ copies.
  for (const char* file : kWorkingFiles) working.erase(std::string("b_") + file);
  ASSERT_EQ(calibration->DiscardBackup(), 1);
  EXPECT_EQ(SnapshotFolder(folder()), working);
}

TEST_F(CalibrationBackup, AFailedBackupIsReported) {
  // A folder in the place of b_mix_parms makes the backup return 0.
  fs::create_directory(folder() / "b_mix_parms");  // cannot be replaced by a file
  EXPECT_EQ(calibration->BackupFiles(), 0);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("Cannot back up the calibration"));
  // Without its marker the half-made backup is not restored.
  EXPECT_FALSE(fs::exists(folder() / "b_parms"));
  EXPECT_EQ(calibration->RestoreBackup(), 0);
  // The failed restore leaves parms at its full length.
  EXPECT_EQ(ReadBytes(folder() / "parms").size(), CalibrationParms::kLength);
}

TEST_F(CalibrationBackup, OtherClassesHaveNoBackups) {
  // A calibration written with default options only: its backup calls return 0 and leave its
  // folder unchanged.
  SyntheticCalibration::Options options;
  options.name = "Older";
  SyntheticCalibration::Write(options);
  std::unique_ptr<KLT_CLASS> older = OpenCalibration("Older", 4);
  ASSERT_NE(older, nullptr);
  auto before = SnapshotFolder(CalibrationFolder("Older"));
  EXPECT_EQ(older->BackupFiles(), 0);
  EXPECT_EQ(older->RestoreBackup(), 0);
  EXPECT_EQ(SnapshotFolder(CalibrationFolder("Older")), before);
  CloseCalibration(std::move(older));
}

}  // namespace
