// The CGATS exports of a measured calibration page, read back by Little CMS's IT8 parser
// (and by ArgyllCMS's txt2ti3 where it is installed): the sets, their names and values,
// the refusals, and names that must not break the file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_v600.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/calibration_fixture.h"

// Passed to posix_spawnp, so txt2ti3 runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using calibration_test::CalibrationFolder;
using calibration_test::ReadBytes;
using calibration_test::SyntheticCalibration;
using ::testing::HasSubstr;

// Lets a unique_ptr release Little CMS IT8 handles through cmsIT8Free.
struct It8Deleter {
  void operator()(void* handle) const { cmsIT8Free(handle); }
};
using It8 = std::unique_ptr<void, It8Deleter>;

// Yields an empty handle when the file cannot be parsed; tests assert on it before reading cells.
It8 Load(const fs::path& path) { return It8(cmsIT8LoadFromFile(nullptr, path.c_str())); }

// Turns a missing cell into an empty string, so a comparison fails instead of dereferencing null.
std::string Cell(const It8& it8, int row, int column) {
  const char* text = cmsIT8GetDataRowCol(it8.get(), row, column);
  return text ? text : "";
}

void SetExtendedSpectrum(PatchRecord& patch, float value) {
  // Sample i holds value + i as a little-endian float, so every sample of a patch is non-zero and
  // distinct.
  for (std::size_t i = 0; i < PatchRecord::kExtendedSpectrumSamples; ++i)
    platform::storeLE(patch.mutableBytes(), PatchRecord::kExtendedSpectrumOffset + 4 * i, value + float(i));
}

class CgatsExport : public calibration_test::CalibrationFolderTest {
 protected:
  void TearDown() override {
    // Closes the calibration before the export and calibration folders are removed.
    if (calibration) CloseCalibration(std::move(calibration));
    fs::remove_all(out);
    CalibrationFolderTest::TearDown();
  }

  // A version-681 calibration whose measured page holds the 729 colours of a 9-grid.
  KLT_CLASS& OpenMeasured(std::int32_t state = 4) {
    SyntheticCalibration::Options options;
    options.name = "Export";
    options.version = 681;
    options.state = state;
    // A 9-grid gives 9 × 9 × 9 = 729 colour patches.
    options.calibrationPageGrid = 9;
    SyntheticCalibration::Write(options);
    calibration = OpenCalibration("Export", 4);
    // Throws so that a failed open ends the test with the store's error text.
    if (!calibration) throw std::runtime_error(GetCalibrationError());
    fs::create_directories(out);
    return *calibration;
  }

  std::vector<PatchRecord*> Patches() {
    std::vector<PatchRecord*> patches;
    // Labels are skipped, so index i matches data row i of the exports.
    for (PatchRecord& record : calibration->calibrationPage.records)
      if (record.kind() == kPatchColour) patches.push_back(&record);
    return patches;
  }

  fs::path out = CalibrationFolder("exports");
  std::unique_ptr<KLT_CLASS> calibration;
};

TEST_F(CgatsExport, XyzSetsAreNamedByRowAndReadBackWithTheirValues) {
  KLT_CLASS& object = OpenMeasured();
  for (bool instrument : {false, true}) {
    SCOPED_TRACE(instrument ? "instrument" : "xyz");
    fs::path file = out / (instrument ? "instrument.txt" : "xyz.txt");
    ASSERT_EQ(instrument ? object.ExportCgatsInstrument(file) : object.ExportCgatsXYZ(file), 1) << GetCalibrationError();
    It8 it8 = Load(file);
    ASSERT_TRUE(it8);
    // One set per patch; eight fields: number, name, three RGB values and XYZ.
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS"), 729);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_FIELDS"), 8);
    // 27 patches a row: A1 .. Z27, then 2A1 .. 2A27.
    const std::pair<int, const char*> names[] = {{0, "A1"}, {26, "A27"}, {27, "B1"}, {701, "Z27"}, {702, "2A1"}, {728, "2A27"}};
    for (auto [row, name] : names) {
      EXPECT_EQ(Cell(it8, row, 0), std::to_string(row + 1));
      EXPECT_EQ(Cell(it8, row, 1), name);
    }
    std::vector<PatchRecord*> patches = Patches();
    for (int row : {0, 364, 728}) {
      const PatchRecord& patch = *patches[static_cast<std::size_t>(row)];
      float X = 0, Y = 0, Z = 0;
      Spectrum spectrum = patch.spectrum();
      SpectrumToXyzD65(spectrum, X, Y, Z);
      EXPECT_DOUBLE_EQ(cmsIT8GetDataRowColDbl(it8.get(), row, 2), patch.rgb()[0]);
      EXPECT_DOUBLE_EQ(cmsIT8GetDataRowColDbl(it8.get(), row, 4), patch.rgb()[2]);
      // The tolerance covers the rounding of the values written as text.
      EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), row, 5), X, 0.006);
      EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), row, 6), Y, 0.006);
      EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), row, 7), Z, 0.006);
    }
    std::vector<std::uint8_t> bytes = ReadBytes(file);
    std::string text(bytes.begin(), bytes.end());
    // Lines end in CR LF, and no blank line may appear.
    EXPECT_THAT(text, HasSubstr("END_DATA\r\n"));
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
  }
}

TEST_F(CgatsExport, TheSpectralExportNeedsEveryExtendedSpectrum) {
  KLT_CLASS& object = OpenMeasured();
  fs::path file = out / "spectral.txt";
  // The synthetic page measured no extended spectra.
  EXPECT_EQ(object.ExportCgatsSpectral(file, 0), 0);
  EXPECT_EQ(GetCalibrationError(), "Incomplete information: extended spectrum not available");
  EXPECT_FALSE(fs::exists(file));

  std::vector<PatchRecord*> patches = Patches();
  for (PatchRecord* patch : patches) SetExtendedSpectrum(*patch, 20.0F);
  // Four zero samples among the first 35 are tolerated, five are not.
  for (int zeros : {4, 5}) {
    SCOPED_TRACE(zeros);
    for (std::size_t i = 0; i < 5; ++i)
      platform::storeLE(patches[3]->mutableBytes(), PatchRecord::kExtendedSpectrumOffset + 4 * i,
                        static_cast<int>(i) < zeros ? 0.0F : 50.0F);
    // The file loaded below is the one the four-zero pass wrote; the refused five-zero pass left
    // it as it was.
    EXPECT_EQ(object.ExportCgatsSpectral(file, 0), zeros == 4 ? 1 : 0) << GetCalibrationError();
  }

  It8 it8 = Load(file);
  ASSERT_TRUE(it8);
  EXPECT_EQ(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS"), 729);
  EXPECT_EQ(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_FIELDS"), 41);
  EXPECT_EQ(Cell(it8, 5, 1), "A6");
  // Sample i holds 20 + i and is exported divided by 100: sample 0 gives 0.20 in field 5, sample
  // 35 gives 0.55 in field 40.
  EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), 5, 5), 0.20, 1e-9);   // nm380
  EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), 5, 40), 0.55, 1e-9);  // nm730
  EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), 3, 5), 0.0, 1e-9);
}

TEST_F(CgatsExport, NothingIsExportedBeforeThePageIsMeasured) {
  KLT_CLASS& object = OpenMeasured(3);
  // State 3 is refused by all three exports, with the step named in the error and nothing written
  // to the folder.
  EXPECT_EQ(object.ExportCgatsXYZ(out / "a.txt"), 0);
  EXPECT_EQ(object.ExportCgatsInstrument(out / "b.txt"), 0);
  EXPECT_EQ(object.ExportCgatsSpectral(out / "c.txt", 0), 0);
  EXPECT_EQ(GetCalibrationError(), "Calibration not ready (STEP 3)");
  EXPECT_TRUE(fs::is_empty(out));

  // Once the state is 4, a missing target folder is the reason for failure.
  object.parms.state = 4;
  EXPECT_EQ(object.ExportCgatsXYZ((out / "missing folder" / "a.txt").string()), 0);
  EXPECT_THAT(GetCalibrationError(), HasSubstr("Cannot create file"));
}

// A calibration name with a quote, a tab or a line break stays one quoted value.
TEST_F(CgatsExport, TheCalibrationNameCannotBreakTheFile) {
  KLT_CLASS& object = OpenMeasured();
  object.name = "Silk \"matt\"\tlot\r\n7";
  fs::path file = out / "named.txt";
  ASSERT_EQ(object.ExportCgatsInstrument(file), 1);
  It8 it8 = Load(file);
  ASSERT_TRUE(it8);
  // Quotes become apostrophes; the tab and each of CR and LF become a space, hence two spaces
  // before 7.
  EXPECT_STREQ(cmsIT8GetProperty(it8.get(), "DESCRIPTOR"), "Silk 'matt' lot  7");
  EXPECT_EQ(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS"), 729);
}

// Past 52 rows the names start again at 2A.
TEST_F(CgatsExport, NamesOfAHandMadePage) {
  KLT_CLASS_V600 object;
  object.parms.state = 4;
  object.calibrationPage.header.columns = 3;  // a label column and two patches
  object.calibrationPage.header.rows = 54;
  object.calibrationPage.records.resize(3 * 54);
  for (std::size_t i = 0; i < object.calibrationPage.records.size(); ++i) {
    // Column 0 of each row is a label, leaving two patches a row.
    if (i % 3 == 0) object.calibrationPage.records[i].makeLabel("row");
    else object.calibrationPage.records[i].makePatch(std::vector<std::uint8_t>{1});
  }
  fs::create_directories(out);
  ASSERT_EQ(object.ExportCgatsXYZ(out / "names.txt"), 1);
  It8 it8 = Load(out / "names.txt");
  ASSERT_TRUE(it8);
  // Index 2k is row k + 1: index 51 ends row 26 (Z2), 52 starts row 27 (2A1), 103 ends row 52
  // (2Z2), and 104, row 53, begins again at 2A1.
  const std::pair<int, const char*> names[] = {{0, "A1"}, {1, "A2"}, {2, "B1"}, {51, "Z2"}, {52, "2A1"}, {103, "2Z2"}, {104, "2A1"}, {107, "2B2"}};
  for (auto [row, name] : names) EXPECT_EQ(Cell(it8, row, 1), name) << row;
}

// Where ArgyllCMS is installed, its converter reads every export.
TEST_F(CgatsExport, ArgyllReadsTheExports) {
  const char* path = std::getenv("PATH");
  bool found = false;
  // Looks for txt2ti3 in each PATH entry without running it.
  for (std::string folders = path ? path : ""; !folders.empty();) {
    std::size_t colon = folders.find(':');
    if (fs::exists(fs::path(folders.substr(0, colon)) / "txt2ti3")) found = true;
    folders = colon == std::string::npos ? "" : folders.substr(colon + 1);
  }
  if (!found) GTEST_SKIP() << "ArgyllCMS (txt2ti3) is not installed";

  KLT_CLASS& object = OpenMeasured();
  for (PatchRecord* patch : Patches()) SetExtendedSpectrum(*patch, 20.0F);
  ASSERT_EQ(object.ExportCgatsXYZ(out / "xyz.txt"), 1);
  ASSERT_EQ(object.ExportCgatsSpectral(out / "spectral.txt", 0), 1);
  ASSERT_EQ(object.ExportCgatsInstrument(out / "instrument.txt"), 1);
  for (const char* name : {"xyz", "spectral", "instrument"}) {
    SCOPED_TRACE(name);
    std::string input = (out / (std::string(name) + ".txt")).string();
    std::string output = (out / name).string();
    // posix_spawnp takes non-const argument strings, hence the cast on the literal.
    std::vector<char*> argv = {const_cast<char*>("txt2ti3"), input.data(), output.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawnp(&child, "txt2ti3", nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // txt2ti3 must exit with 0 and write its output with the .ti3 ending.
    EXPECT_TRUE(fs::exists(output + ".ti3"));
  }
}

}  // namespace
