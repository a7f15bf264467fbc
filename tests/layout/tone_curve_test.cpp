/*
 * Checks the 256-entry table that BuildToneCurve returns for gamma, contrast and brightness
 * settings. Neutral settings must give the identity, and a table of cases pins three sample tones
 * for each setting, including values far past the slider range.
 */
#include "layout/tone_curve.h"

#include <gtest/gtest.h>

namespace {

TEST(ToneCurve, NeutralSettingsLeaveEveryTone) {
  const ToneCurve table = BuildToneCurve(0, 0, 0);
  // Every index must map to itself, so a single shifted tone fails the test.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(table[static_cast<std::size_t>(i)], i);
}

TEST(ToneCurve, ShapesOfTheSettings) {
  struct Case {
    const char* name;
    int gamma, contrast, brightness;
    int at64, at192, at255;
  } cases[] = {
      {"brightness 51 turns every tone white", 0, 0, 51, 255, 255, 255},
      {"brightness -51 turns every tone black", 0, 0, -51, 0, 0, 0},
      {"contrast steepens around the middle", 0, 10, 0, 32, 224, 255},
      {"positive gamma brightens", 5, 0, 0, 127, 221, 255},
      // Beyond the sliders: contrast -10 and lower is flat, gamma -20 and lower keeps a
      // finite exponent.
      {"contrast -10 is flat", 0, -10, 0, 128, 127, 127},
      {"contrast -1000 is flat too", 0, -1000, 0, 128, 127, 127},
      {"gamma -20 keeps a curve", -20, 0, 0, 0, 0, 255},
      {"gamma -1000 keeps the same curve", -1000, 0, 0, 0, 0, 255},
  };
  for (const Case& c : cases) {
    // The trace labels any failure below with the case's name, since every case shares the same
    // three checks.
    SCOPED_TRACE(c.name);
    const ToneCurve table = BuildToneCurve(c.gamma, c.contrast, c.brightness);
    // Indexes 64, 192 and 255 show whether a case lifts, lowers, flattens or clips the curve.
    EXPECT_EQ(table[64], c.at64);
    EXPECT_EQ(table[192], c.at192);
    EXPECT_EQ(table[255], c.at255);
  }
}

}  // namespace
