// The sample print job's calibration: its density test, measured from the sample's own
// printing model, must read as the engine reads every spectrum, so the paper is white
// and every colour ink shows its colour.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/factory/calibration_factory.h"
#include "foundation/inks/ink_table.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tools/print_sample/sample_calibration.h"

namespace {

using SampleCalibrationTest = calibration_test::CalibrationFolderTest;

int HueDistance(int first, int second) {
  const int d = std::abs(first - second) % 360;
  return std::min(d, 360 - d);
}

TEST_F(SampleCalibrationTest, ThePaperIsLightAndEveryColourInkHasItsHue) {
  calibration_test::SyntheticCalibration::Options options;
  options.name = "Sample";
  options.version = 681;
  options.inks = {"Black", "Cyan", "Magenta", "Yellow"};
  options.state = 0;
  options.writeDensityTest = false;
  const std::string name = calibration_test::SyntheticCalibration::Write(options);
  {
    std::unique_ptr<KLT_CLASS> made = OpenCalibration(name, 4);
    ASSERT_NE(made, nullptr) << GetCalibrationError();
    const platform::Status measured = sample::WriteMeasuredDensityTest(*made);
    CloseCalibration(std::move(made));
    ASSERT_TRUE(measured) << measured.error();
  }

  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(name, 4);
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  const PatchRecord* paper = calibration->densityTest.record(0, 0);
  ASSERT_NE(paper, nullptr);
  float L = 0, a = 0, b = 0;
  PatchSpectrumToLab(paper->spectrum(), L, a, b);
  EXPECT_GT(L, 80.0f);

  ASSERT_EQ(calibration->channelCount, 4);
  for (int c = 0; c < calibration->channelCount; ++c) {
    const InkChannel& channel = calibration->channels[static_cast<std::size_t>(c)];
    if (channel.group == kHueAchromatic) {
      EXPECT_EQ(channel.hue, -1) << "channel " << c;
    } else {
      // The measured hue lies near the ink table's hue of the ink.
      EXPECT_NE(channel.hue, -1) << "channel " << c << " of hue group " << channel.group;
      EXPECT_LT(HueDistance(channel.hue, channel.group), 45) << "channel " << c << " measured at " << channel.hue;
    }
  }
  CloseCalibration(std::move(calibration));
}

}  // namespace
