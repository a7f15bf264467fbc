/*
 * Builds the named colour sets for the accuracy measurement, each a list of target colours with a
 * name and a Lab value. The checker and neutral sets are fixed Lab values. The sRGB grid carries
 * each pixel and the Lab it should print on the given paper. The tint set gets its Lab by printing
 * single-ink amounts through the printer model.
 */
#include "bench/accuracy/colour_sets.h"

#include "caltools/simulation/reachable_colour.h"
#include "tests/support/calibration/patch_colours.h"

namespace accuracy {
namespace {

struct CheckerPatch {
  const char* name;
  float L, a, b;
};

// The colour checker's published Lab values under D50.
constexpr std::array<CheckerPatch, 24> kChecker = {{
    {"dark skin", 37.986f, 13.555f, 14.059f},
    {"light skin", 65.711f, 18.130f, 17.810f},
    {"blue sky", 49.927f, -4.880f, -21.925f},
    {"foliage", 43.139f, -13.095f, 21.905f},
    {"blue flower", 55.112f, 8.844f, -25.399f},
    {"bluish green", 70.719f, -33.397f, -0.199f},
    {"orange", 62.661f, 36.067f, 57.096f},
    {"purplish blue", 40.020f, 10.410f, -45.964f},
    {"moderate red", 51.124f, 48.239f, 16.248f},
    {"purple", 30.325f, 22.976f, -21.587f},
    {"yellow green", 72.532f, -23.709f, 57.255f},
    {"orange yellow", 71.941f, 19.363f, 67.857f},
    {"blue", 28.778f, 14.179f, -50.297f},
    {"green", 55.261f, -38.342f, 31.370f},
    {"red", 42.101f, 53.378f, 28.190f},
    {"yellow", 81.733f, 4.039f, 79.819f},
    {"magenta", 51.935f, 49.986f, -14.574f},
    {"cyan", 51.038f, -28.631f, -28.638f},
    {"white", 96.539f, -0.425f, 1.186f},
    {"neutral 8", 81.257f, -0.638f, -0.335f},
    {"neutral 6.5", 66.766f, -0.734f, -0.504f},
    {"neutral 5", 50.867f, -0.153f, -0.270f},
    {"neutral 3.5", 35.656f, -0.421f, -1.231f},
    {"black", 20.461f, -0.079f, -0.973f},
}};


}  // namespace

ColourSet CheckerSet() {
  ColourSet set{"checker", {}};
  // No rgb is set, so each checker colour reaches the calibration as Lab numbers.
  for (const CheckerPatch& patch : kChecker) set.colours.push_back({patch.name, {patch.L, patch.a, patch.b}, {}});
  return set;
}

ColourSet SrgbGridSet(const std::array<float, 3>& paperXyz) {
  constexpr std::array<int, 5> kLevels = {0, 64, 128, 191, 255};
  ColourSet set{"srgb", {}};
  // Blue changes fastest: the 125 colours run RGB 0 0 0, RGB 0 0 64, and so on up to RGB 255 255
  // 255.
  for (int red : kLevels)
    for (int green : kLevels)
      for (int blue : kLevels) {
        TargetColour colour;
        colour.name = "RGB " + std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue);
        colour.rgb = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue)};
        colour.lab = calibration_test::SrgbOnPaperLab(*colour.rgb, paperXyz);
        set.colours.push_back(colour);
      }
  return set;
}

ColourSet InkTintSet(const simulation::PrinterModel& model, const std::vector<std::string>& inkNames) {
  constexpr std::array<std::uint8_t, 5> kAmounts = {8, 16, 32, 48, 64};
  ColourSet set{"tints", {}};
  // Each ink gives five colours in kAmounts order, so a list of 4 inks yields 20; every other
  // ink's amount stays 0.
  for (std::size_t position = 0; position < inkNames.size(); ++position)
    for (std::uint8_t amount : kAmounts) {
      std::vector<std::uint8_t> amounts(inkNames.size(), 0);
      amounts[position] = amount;
      set.colours.push_back({inkNames[position] + " " + std::to_string(amount), calibration_test::LabOf(PrintOfAmounts(model, amounts)), {}});
    }
  return set;
}

ColourSet NeutralSet() {
  constexpr std::array<float, 11> kLightness = {20, 30, 40, 50, 60, 70, 75, 80, 84, 88, 91};
  ColourSet set{"neutrals", {}};
  // The name takes the integer part of L ("L 75" for 75), and a and b are 0 for every grey.
  for (float L : kLightness) set.colours.push_back({"L " + std::to_string(static_cast<int>(L)), {L, 0, 0}, {}});
  return set;
}

}  // namespace accuracy
