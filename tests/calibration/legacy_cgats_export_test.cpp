// The measured chart of a legacy calibration exported as CGATS RGB with XYZ and read back
// by Little CMS's IT8 parser: the fields, the number of sets, the row names, the paper
// and the black ramp, each ink's blocks with its neighbour; and the exports refused
// without writing anything.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <filesystem>
#include <memory>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/object/klt_variants.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/legacy_calibration.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using calibration_test::LegacyFolder;

struct It8Deleter {
  // Lets the unique_ptr free the IT8 handle with cmsIT8Free on every exit path, including the
  // early returns of a failed ASSERT.
  void operator()(void* handle) const { cmsIT8Free(handle); }
};
using It8 = std::unique_ptr<void, It8Deleter>;

// A recognisable spectrum for each number of the chart.
Spectrum ChartSpectrum(std::size_t number) {
  Spectrum s;
  // Sample i of chart number n is 5 + (7n + 3i) mod 90, always between 5 and 94; for n = 0 and i =
  // 1 that gives 8.
  for (int i = 0; i < kSpectrumSamples; ++i) s[i] = float(5 + (number * 7 + std::size_t(i) * 3) % 90);
  return s;
}

std::vector<std::uint8_t> ChartFile(std::size_t spectra) {
  // Each spectrum takes a 64-byte block of data2, with its samples stored as little-endian floats
  // four bytes apart.
  std::vector<std::uint8_t> bytes(spectra * 64);
  for (std::size_t n = 0; n < spectra; ++n) {
    const Spectrum s = ChartSpectrum(n);
    for (int i = 0; i < kSpectrumSamples; ++i) platform::storeLE<float>(bytes, n * 64 + 4 * std::size_t(i), s[i]);
  }
  return bytes;
}

std::array<float, 3> XyzOf(const Spectrum& s) {
  std::array<float, 3> xyz{};
  // The expected XYZ fields are the spectrum's XYZ under D65.
  SpectrumToXyzD65(s, xyz[0], xyz[1], xyz[2]);
  return xyz;
}

class LegacyCgatsExport : public calibration_test::CalibrationFolderTest {
 protected:
  // Writes a legacy folder with the given inks, then adds data2 with `spectra` blocks only when
  // there are any, plus an empty marker file when one is named.
  std::unique_ptr<KLT_CLASS_V100> Open(std::vector<std::string> inks, std::size_t spectra, const char* marker) {
    LegacyFolder::Options o;
    o.inks = std::move(inks);
    auto calibration = calibration_test::WriteAndOpenLegacy(o);
    const fs::path folder = calibration_test::CalibrationFolder(o.name);
    if (spectra > 0) calibration_test::WriteBytes(folder / "data2", ChartFile(spectra));
    if (marker != nullptr) calibration_test::WriteText(folder / marker, "");
    return calibration;
  }

  Spectrum Paper() {
    // The paper is read back from the first samples of data1, the file that one failure case
    // removes.
    const auto data1 = calibration_test::ReadBytes(calibration_test::CalibrationFolder("Legacy") / "data1");
    Spectrum paper;
    for (int i = 0; i < kSpectrumSamples; ++i) paper[i] = platform::loadLE<float>(data1, 4 * std::size_t(i));
    return paper;
  }

  // Each test exports into a scratch folder, so a refused export can be checked by the absence of
  // the file.
  test_support::ScratchFolder out;
};

TEST_F(LegacyCgatsExport, LittleCmsReadsTheChartWithItsPaperAndBlackRamp) {
  // Four inks: three process colours with 80 sets each, the paper and four blacks.
  auto calibration = Open({"Black", "Cyan", "Magenta", "Yellow"}, 304, "ver4");
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  const fs::path path = out.path() / "chart.txt";
  ASSERT_EQ(calibration->ExportCgatsXYZ(path.string()), 1);

  It8 it8(cmsIT8LoadFromFile(nullptr, path.c_str()));
  ASSERT_NE(it8, nullptr);
  // 245 sets: three inks with 80 patches each, one paper row and four black patches.
  EXPECT_EQ(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS"), 245);
  EXPECT_EQ(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_FIELDS"), 8);
  char** names = nullptr;
  ASSERT_EQ(cmsIT8EnumDataFormat(it8.get(), &names), 8);
  // The field names come back in file order, so the comparison also checks their order.
  const std::vector<std::string> fields(names, names + 8);
  EXPECT_EQ(fields, (std::vector<std::string>{"SampleID", "SAMPLE_NAME", "RGB_R", "RGB_G", "RGB_B", "XYZ_X", "XYZ_Y",
                                              "XYZ_Z"}));

  struct Row {
    int index;
    const char* name;
    std::array<std::uint8_t, 4> inks;  // black, then channels 1..3
    int spectrum;                      // -1: the paper
  };
  // Ink 1 with ink 2 at black 191 (j = 1), amounts 255 - 64 (k div 5) and 255 - 64 (k mod 5);
  // ink 3's neighbour is ink 1.
  for (const Row& r : {Row{0, "A1", {191, 255, 255, 0}, 24}, Row{6, "A7", {191, 191, 191, 0}, 30},
                       Row{19, "A20", {191, 63, 0, 0}, 43}, Row{20, "B1", {127, 255, 255, 0}, 44},
                       Row{167, "I8", {191, 127, 0, 191}, 231}, Row{240, "M1", {0, 0, 0, 0}, -1},
                       Row{241, "M2", {255, 0, 0, 0}, 0}, Row{244, "M5", {63, 0, 0, 0}, 3}}) {
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(cmsIT8GetDataRowCol(it8.get(), r.index, 1), r.name);
    const std::array<float, 3> xyz = XyzOf(r.spectrum < 0 ? Paper() : ChartSpectrum(std::size_t(r.spectrum)));
    // Columns 5 to 7 are XYZ, compared against the spectrum's XYZ within 0.006.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), r.index, 5 + c), xyz[c], 0.006);
    // The paper row must print white at 255; every other row takes its RGB from InksToDevice, with
    // the four inks at the front of a zero-padded 16-slot array.
    int R = 255, G = 255, B = 255;
    if (r.spectrum >= 0) {
      std::array<std::uint8_t, 16> inks{};
      std::copy(r.inks.begin(), r.inks.end(), inks.begin());
      calibration->InksToDevice(inks, R, G, B);
    }
    EXPECT_EQ(cmsIT8GetDataRowColDbl(it8.get(), r.index, 2), R);
    EXPECT_EQ(cmsIT8GetDataRowColDbl(it8.get(), r.index, 3), G);
    EXPECT_EQ(cmsIT8GetDataRowColDbl(it8.get(), r.index, 4), B);
  }
}

TEST_F(LegacyCgatsExport, WithTwoProcessInksTheNeighbourOfInkOneIsItself) {
  auto calibration = Open({"Black", "Cyan"}, 104, "ver3");
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  const fs::path path = out.path() / "chart.txt";
  ASSERT_EQ(calibration->ExportCgatsXYZ(path.string()), 1);
  It8 it8(cmsIT8LoadFromFile(nullptr, path.c_str()));
  ASSERT_NE(it8, nullptr);
  // 85 sets: one ink with 80 patches, the paper and four blacks.
  EXPECT_EQ(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS"), 85);
  // Patch k = 7 prints ink 1 at 255 - 64 (7 mod 5) = 127, the second amount, not 191.
  for (const auto& [amount, matches] : {std::pair{127, true}, std::pair{191, false}}) {
    // Black at 191 with ink 1 at each candidate amount; only the device colour for 127 should
    // match row 7's R and B.
    std::array<std::uint8_t, 16> inks{191, std::uint8_t(amount)};
    int R, G, B;
    calibration->InksToDevice(inks, R, G, B);
    EXPECT_EQ(cmsIT8GetDataRowColDbl(it8.get(), 7, 2) == R && cmsIT8GetDataRowColDbl(it8.get(), 7, 4) == B, matches)
        << amount;
  }
}

TEST_F(LegacyCgatsExport, MissingMeasurementsWriteNothing) {
  struct Case {
    const char* name;
    std::size_t spectra;
    const char* marker;
    bool removeData1;
  };
  for (const Case& c : {Case{"no chart marker", 304, nullptr, false}, Case{"no data2", 0, "ver4", false},
                        Case{"data2 short of the last block", 303, "ver4", false},
                        Case{"no paper", 304, "ver4", true}}) {
    SCOPED_TRACE(c.name);
    auto calibration = Open({"Black", "Cyan", "Magenta", "Yellow"}, c.spectra, c.marker);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    // data1 is removed after opening, so the paper goes missing only when the export runs.
    if (c.removeData1) fs::remove(calibration_test::CalibrationFolder("Legacy") / "data1");
    const fs::path path = out.path() / "chart.txt";
    EXPECT_EQ(calibration->ExportCgatsXYZ(path.string()), 0);
    // Every refusal must leave no file behind, not even a partial one.
    EXPECT_FALSE(fs::exists(path));
  }
  auto calibration = Open({"Black", "Cyan", "Magenta", "Yellow"}, 304, "ver4");
  ASSERT_NE(calibration, nullptr);
  // A path inside a folder that does not exist cannot be written, so the export returns 0.
  EXPECT_EQ(calibration->ExportCgatsXYZ((out.path() / "no such folder" / "chart.txt").string()), 0);
}

}  // namespace
