// What a reading grid's swatch shows: the fill, the text and its colour, the frame, and the
// information text of a double-clicked patch.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "caltools/swatch/swatch_appearance.h"

namespace caltools_test {
namespace {

using namespace caltools;

PatchRecord MeasuredPatch() {
  PatchRecord patch;
  // Ink amounts 255, 0, 0, 10, which PatchInformationText prints as C=255, M=0, Y=0, K=10.
  patch.makePatch(std::vector<std::uint8_t>{255, 0, 0, 10});
  Spectrum spectrum;
  spectrum.fill(50.0f);
  patch.setSpectrum(spectrum);
  patch.setMeasured(true);
  return patch;
}

TEST(SwatchAppearance, FillTextAndTextColourFollowThePatchAndTheView) {
  const PatchRecord measured = MeasuredPatch();
  PatchRecord unread = measured;
  unread.setMeasured(false);
  PatchRecord label;
  label.makeLabel("A");
  struct Case {
    const char* what;
    const PatchRecord* patch;
    std::optional<RgbColour> ownColour;
    RgbColour display;
    bool grey;
    SwatchFill fill;
    RgbColour fillColour;
    std::optional<std::string> text;
    RgbColour textColour;
  };
  const RgbColour black{0, 0, 0}, white{255, 255, 255};
  // 200 grey gets black text, while 100 and 128 get white, so 128 counts as dark. The grey view
  // shows pure red as 76 and drops the text. An unread patch is hatched and shows the content's
  // name "Fabric" in place of its reading. Without a patch, an own colour fills solid and no
  // colour hatches. A label has no fill and shows its own text.
  const Case cases[] = {
      {"light patch", &measured, {}, {200, 200, 200}, false, SwatchFill::kSolid, {200, 200, 200}, "L = 50.0", black},
      {"dark patch", &measured, {}, {100, 100, 100}, false, SwatchFill::kSolid, {100, 100, 100}, "L = 50.0", white},
      {"grey 128 is dark", &measured, {}, {128, 128, 128}, false, SwatchFill::kSolid, {128, 128, 128}, "L = 50.0",
       white},
      {"red in the grey view", &measured, {}, {255, 0, 0}, true, SwatchFill::kSolid, {76, 76, 76}, std::nullopt, black},
      {"unread patch", &unread, {}, {}, false, SwatchFill::kHatch, kSwatchHatchColour, "Fabric", black},
      {"unread patch, grey view", &unread, {}, {}, true, SwatchFill::kHatch, kSwatchHatchColour, std::nullopt, black},
      {"own colour", nullptr, RgbColour{10, 20, 30}, {}, false, SwatchFill::kSolid, {10, 20, 30}, std::nullopt, black},
      {"no colour at all", nullptr, {}, {}, false, SwatchFill::kHatch, kSwatchHatchColour, std::nullopt, black},
      {"row label", &label, {}, {}, false, SwatchFill::kNone, black, "A", black},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int asked = 0;
    // The fields are the patch, its own colour, the name text shown for an unread patch and the
    // reading text shown for a measured one.
    const SwatchContent content{c.patch, c.ownColour, "Fabric", "L = 50.0"};
    // Step 0 is passed, so no case may stripe. The callback counts how often the screen colour is
    // asked for.
    const SwatchLook look = SwatchAppearance(content, c.grey, 0, [&](const PatchRecord&) {
      ++asked;
      return c.display;
    });
    EXPECT_EQ(look.fill, c.fill);
    if (c.fill != SwatchFill::kNone) {
      EXPECT_EQ(look.fillColour, c.fillColour);
    }
    EXPECT_EQ(look.text, c.text);
    if (c.text) {
      EXPECT_EQ(look.textColour, c.textColour);
    }
    // Every swatch is framed except a row label.
    EXPECT_EQ(look.framed, c.patch == nullptr || c.patch->kind() != kPatchLabel);
    EXPECT_FALSE(look.stripePattern);
    EXPECT_EQ(asked, c.patch == &measured ? 1 : 0) << "only a measured patch needs its screen colour";
  }
}

TEST(SwatchAppearance, ASelectedPatchCyclesThroughTheFourStripesAPlainSwatchNever) {
  const PatchRecord patch = MeasuredPatch();
  const auto grey = [](const PatchRecord&) { return RgbColour{90, 90, 90}; };
  const int expected[] = {0, 1, 2, 3, 0, 1};
  for (int step = 1; step <= 6; ++step) {
    // A patch at step s shows stripe pattern (s − 1) mod 4. For example, step 5 gives 0. A swatch
    // without a patch never stripes.
    EXPECT_EQ(SwatchAppearance({&patch}, false, step, grey).stripePattern, expected[step - 1]) << step;
    EXPECT_FALSE(SwatchAppearance({nullptr}, false, step, grey).stripePattern) << step;
  }
}

TEST(SwatchAppearance, StripesAreEightPixelsWideAndMoveByFour) {
  int black = 0;
  for (int y = 0; y < kSwatchStripeSize; ++y)
    for (int x = 0; x < kSwatchStripeSize; ++x) {
      black += SwatchStripeIsBlack(0, x, y);
      // Diagonal: one step right and one up is the same stripe.
      if (x + 1 < kSwatchStripeSize && y > 0) {
        EXPECT_EQ(SwatchStripeIsBlack(0, x, y), SwatchStripeIsBlack(0, x + 1, y - 1));
      }
      // Each pattern is the previous one moved by 4 pixels.
      for (int pattern = 1; pattern < kSwatchStripePatterns; ++pattern)
        EXPECT_EQ(SwatchStripeIsBlack(pattern, x, y), SwatchStripeIsBlack(pattern - 1, (x + 4) % kSwatchStripeSize, y));
    }
  // Exactly half of the pixels in one stripe tile are black.
  EXPECT_EQ(black, kSwatchStripeSize * kSwatchStripeSize / 2);
}

TEST(SwatchInformation, InkValuesOfTheCalibrationThenLabAndPreviewColour) {
  PatchRecord patch = MeasuredPatch();
  Spectrum white;
  white.fill(100.0f);
  patch.setSpectrum(white);
  patch.setRgb(12, 34, 56);
  const std::vector<std::string> inks = {"Cyan", "Magenta", "Yellow", "Black"};
  // The ink part pairs each calibration ink's initial with its amount, then Lab is given with two
  // decimals, then the preview RGB.
  const std::string expected = "C=255, M=0, Y=0, K=10,  - Lab: 100.00  0.02 -0.03 - RGB: 12 34 56";
  EXPECT_EQ(PatchInformationText(patch, inks), expected);
  // Without calibration inks the ink part is empty, and the text starts at " - Lab".
  EXPECT_EQ(PatchInformationText(patch, {}), " - Lab: 100.00  0.02 -0.03 - RGB: 12 34 56") << "no calibration";

  // The desktop's language does not turn the points into commas.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // setlocale returns null when a locale is not installed, so the German check runs only where one
  // of the two spellings exists.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8")) {
    EXPECT_EQ(PatchInformationText(patch, inks), expected);
    // The saved name is kept in a std::string because the pointer setlocale returned may be
    // overwritten by later calls.
    std::setlocale(LC_ALL, previous.c_str());
  }
}

}  // namespace
}  // namespace caltools_test
