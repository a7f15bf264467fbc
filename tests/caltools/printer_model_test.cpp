// The simulated printer's physics and its parameter files: paper where nothing is printed,
// prints that darken with every drop, dot gain that grows with the drop, inks that do not
// add as Kubelka-Munk would have them, bounded and reproducible measurement noise, the
// shipped printers' plausibility and the file errors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "caltools/simulation/printer_model.h"
#include "caltools/simulation/printer_model_file.h"
#include "caltools/simulation/stacked_coverage.h"
#include "foundation/colour/kubelka_munk.h"
#include "tests/support/scratch_folder.h"

namespace simulation {
namespace {

// Folder holding the shipped printer parameter files; its path comes from a build-time definition
// rather than being looked up at run time.
const std::filesystem::path kPrinters = TESSARO_SIMULATED_PRINTERS_DIR;

// Builds the value list of a parameter line: count copies of value, each with a leading space, so
// "paper" + Values(90) is a complete paper line. std::to_string writes six decimals, so Values(2,
// 2) gives " 2.000000 2.000000". The default count is one value per spectrum sample.
std::string Values(double value, int count = kSpectrumSamples) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " " + std::to_string(value);
  return text;
}

// Records a read failure without stopping the test, and then returns default parameters instead of
// dereferencing the error.
PrinterModelParameters Shipped(const char* file) {
  platform::Result<PrinterModelParameters> read = ReadPrinterModelFile(kPrinters / file);
  EXPECT_TRUE(read) << read.error();
  return read ? *read : PrinterModelParameters{};
}

// levels chooses which print mode, counted in drop levels, the model uses. seed drives the noise
// that Print adds; Printed leaves that noise out.
PrinterModel ModelOf(PrinterModelParameters parameters, int levels = 1, std::uint64_t seed = 1) {
  platform::Result<PrinterModel> model = PrinterModel::Make(parameters, levels, seed);
  EXPECT_TRUE(model) << model.error();
  return *model;
}

// The offscreen printer with only the named inks, without noise.
PrinterModel Quiet(std::vector<std::string> inks, int levels = 1) {
  // The noise is set to zero before the inks are selected, so every selected model prints the
  // exact noiseless spectrum.
  PrinterModelParameters parameters = Shipped("offscreen-printer.txt");
  parameters.noiseSigma = 0;
  // SelectInks keeps the inks in the order they are requested, as the last test checks, so ink
  // positions in a coverage follow this list.
  platform::Result<PrinterModelParameters> selected = SelectInks(parameters, inks);
  EXPECT_TRUE(selected) << selected.error();
  return ModelOf(*selected, levels);
}

// Builds one InkCoverage per outer entry, by ink position. Each pair sets the share of a drop
// level, and levels count from 1. For example, Levels({{}, {{2, 0.5}}}) leaves ink 0 with all
// shares zero and gives ink 1 half the patch in level-2 drops.
PatchCoverage Levels(std::vector<std::vector<std::pair<int, double>>> perInk) {
  PatchCoverage coverage;
  for (const auto& shares : perInk) {
    InkCoverage& ink = coverage.inks.emplace_back();
    for (auto [level, share] : shares) ink.dropShare[static_cast<std::size_t>(level)] = share;
  }
  return coverage;
}

// Only CIELAB lightness is kept; a and b are computed and then discarded.
float LightnessOf(const Spectrum& spectrum) {
  float L = 0, a = 0, b = 0;
  SpectrumToLab(spectrum, L, a, b);
  return L;
}

// EXPECT rather than ASSERT, so every sample outside the absolute tolerance is reported, each one
// tagged with its label and index.
void ExpectSpectraNear(const Spectrum& actual, const Spectrum& expected, double tolerance, const std::string& what) {
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " sample " << i;
}

TEST(PrinterModel, PrintsThePaperWhereNoDropLands) {
  const PrinterModel model = Quiet({"Black", "Cyan", "Magenta"}, 3);
  // The model has three inks, so this coverage names a fourth position it cannot print. That ink
  // must be ignored rather than cause a failure.
  PatchCoverage beyond = Levels({{}, {}, {}, {{3, 1.0}}});  // a fourth position the printer has not
  const std::vector<std::pair<const char*, PatchCoverage>> blanks = {
      {"no inks", PatchCoverage{}},
      {"every share zero", Levels({{}, {}, {}})},
      {"ink beyond the printer's", beyond},
  };
  // All three coverages put no drop on the patch, so each must read back as the bare paper within
  // 1e-4.
  for (const auto& [what, coverage] : blanks) ExpectSpectraNear(model.Printed(coverage), model.Paper(), 1e-4, what);
}

TEST(PrinterModel, EveryInkDarkensWithEveryAmountAndItsFullAmountIsItsSolid) {
  const PrinterModelParameters parameters = Shipped("offscreen-printer.txt");
  // Runs both the one-size mode and the three-level stacked mode, because each maps an amount to
  // drops differently.
  for (int levels : {1, 3}) {
    for (std::size_t ink = 0; ink < parameters.inks.size(); ++ink) {
      const std::string what = parameters.inks[ink].name + " with " + std::to_string(levels) + " levels";
      const PrinterModel model = Quiet({parameters.inks[ink].name}, levels);
      Spectrum before = model.Paper();
      // Fifty-one steps of 5, from 5 to 255. Each step is compared with the one before, and the
      // first step is compared with the paper.
      for (int amount = 5; amount <= 255; amount += 5) {
        const std::uint8_t amounts[] = {static_cast<std::uint8_t>(amount)};
        const Spectrum now = model.Printed(StackedCoverage(amounts, levels));
        // No sample may rise by more than 1e-5 from one step to the next, which allows only
        // rounding.
        for (std::size_t i = 0; i < now.size(); ++i) ASSERT_LE(now[i], before[i] + 1e-5) << what << " at " << amount;
        // Lightness must fall strictly at every step, so a plateau anywhere in the ramp fails the
        // test.
        ASSERT_LT(LightnessOf(now), LightnessOf(before)) << what << " at " << amount;
        before = now;
      }
      // When the loop ends, before holds amount 255, and in either mode this must reproduce the
      // ink's measured solid within 1e-3.
      ExpectSpectraNear(before, parameters.inks[ink].solid, 1e-3, what);
    }
  }
}

// The area an ink seems to cover at a sample (Murray-Davies): 0 paper, 1 the full share of
// the same drop.
double ApparentArea(const PrinterModel& model, int level, double share, std::size_t sample) {
  const double paper = model.Paper()[sample];
  const double half = model.Printed(Levels({{{level, share}}}))[sample];
  const double full = model.Printed(Levels({{{level, 1.0}}}))[sample];
  // Murray-Davies from a single sample. If paper is 80, the full share reads 20 and the half share
  // reads 40, then (80-40)/(80-20) = 0.667, which is an apparent gain of 0.167 over the nominal
  // 0.5.
  return (paper - half) / (paper - full);
}

TEST(PrinterModel, DotGainPeaksAtMidCoverageAndGrowsWithTheDrop) {
  PrinterModelParameters parameters = Shipped("offscreen-printer.txt");
  parameters.noiseSigma = 0;
  // Three drop sizes given as a single mode, so ModelOf(parameters, 3) finds a three-level mode to
  // use.
  parameters.dropSizes = {{0.125, 0.5, 1.0}};
  constexpr std::size_t kRed = 11;  // 620 nm, where cyan absorbs most
  double previousLargest = 0;
  // Gains from zero up to 0.3, all inside the 0.45 limit the file reader accepts.
  for (const double gain : {0.0, 0.1, 0.2, 0.3}) {
    // The ink list is reset on every pass to cyan alone, which is index 1 of the shipped file
    // (checked just below), with only its gain changed.
    parameters.inks = {Shipped("offscreen-printer.txt").inks[1]};
    ASSERT_EQ(parameters.inks[0].name, "Cyan");
    parameters.inks[0].gain = gain;
    const PrinterModel model = ModelOf(parameters, 3);
    const std::string what = "gain " + std::to_string(gain);
    // Bigger drops gain more at mid coverage: their films spread further.
    for (int level = 2; level <= 3 && gain > 0; ++level)
      EXPECT_GT(ApparentArea(model, level, 0.5, kRed), ApparentArea(model, level - 1, 0.5, kRed) + 0.01)
          << what << " level " << level;
    const double largest = ApparentArea(model, 3, 0.5, kRed);
    // Every 0.1 of gain must add more than 0.05 of apparent area. At gain 0, previousLargest is 0,
    // so only the plain half share (about 0.5) has to clear it.
    EXPECT_GT(largest, previousLargest + 0.05) << what;
    previousLargest = largest;
    // The gain is largest in the mid-tones and fades towards paper and solid.
    EXPECT_GT(largest - 0.5, ApparentArea(model, 3, 0.1, kRed) - 0.1) << what;
    EXPECT_GT(largest - 0.5, ApparentArea(model, 3, 0.9, kRed) - 0.9) << what;
  }
}

TEST(PrinterModel, InksOverprintAsFilmsAndMixAsAreasInYuleNielsenSpace) {
  // Two inks without spread: the paper, each ink alone and both together each take their
  // Demichel share of the patch; the second ink by position keeps the trapping share of
  // its film where it lands on the first.
  PrinterModelParameters parameters;
  // Flat spectra make every sample identical, so checking sample 7 alone covers the whole
  // calculation.
  parameters.paper.fill(80.0f);
  parameters.inks = {{"Cyan", {}, 0.0}, {"Yellow", {}, 0.0}};
  parameters.inks[0].solid.fill(20.0f);
  parameters.inks[1].solid.fill(40.0f);
  struct Case {
    double yuleNielsen, trapping, cyan, yellow, expected;
  };
  // The cyan film passes 20/80 = 0.25 of the light. Yellow's film passes 40/80 = 0.5, raised to
  // the 0.8 trapping, which gives 80 x 0.25 x 0.574, about 11.5.
  const double both = 80 * 0.25 * std::pow(0.5, 0.8);  // yellow's film at 0.8 over cyan
  // With n = 2, each of the four Demichel colours (paper 80, cyan 20, yellow 40 and both 10) takes
  // a quarter of the patch. The square roots 8.94, 4.47, 6.32 and 3.16 average to 5.73, and
  // squaring that gives about 32.8, against the linear 37.5.
  const double root = 0.25 * (std::sqrt(80.0) + std::sqrt(20.0) + std::sqrt(40.0) + std::sqrt(10.0));
  // With both inks full, only the overprint remains, so n = 3 gives the same value as n = 1. With
  // cyan at zero, yellow lands on paper and shows its plain solid of 40, whatever the trapping.
  const Case cases[] = {
      {1.0, 1.0, 1.0, 1.0, 10.0},
      {1.0, 0.8, 1.0, 1.0, both},
      {3.0, 0.8, 1.0, 1.0, both},
      {1.0, 0.8, 0.0, 1.0, 40.0},
      {1.0, 1.0, 0.5, 0.5, 0.25 * (80 + 20 + 40 + 10)},
      {2.0, 1.0, 0.5, 0.5, root * root},
  };
  for (const Case& c : cases) {
    parameters.yuleNielsen = c.yuleNielsen;
    parameters.trapping = c.trapping;
    const PrinterModel model = ModelOf(parameters);
    // Sample 7 must match the hand-derived value within 1e-3 for every combination of n, trapping
    // and shares.
    const Spectrum printed = model.Printed(Levels({{{1, c.cyan}}, {{1, c.yellow}}}));
    EXPECT_NEAR(printed[7], c.expected, 1e-3) << "n " << c.yuleNielsen << " trapping " << c.trapping << " cyan "
                                              << c.cyan << " yellow " << c.yellow;
  }
}

TEST(PrinterModel, InksPrintedTogetherDoNotAddTheirKubelkaMunkRatios) {
  const PrinterModel model = Quiet({"Cyan", "Magenta", "Yellow", "Black"});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> amounts;
  };
  const Case cases[] = {
      {"cyan and magenta solids", {255, 255, 0, 0}},
      {"half cyan and half yellow", {128, 0, 128, 0}},
      {"light magenta and yellow", {64, 0, 64, 0}},
      {"a quarter black over half cyan", {128, 0, 0, 64}},
  };
  for (const Case& c : cases) {
    // The K/S sum: the paper's ratio plus what each ink alone adds to it.
    kubelka_munk::Ratios sum{};
    // The sum starts from the paper's K/S ratio, and each ink then adds only its own increase over
    // the paper.
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] = kubelka_munk::RatioOfReflectance(model.Paper()[i]);
    for (std::size_t ink = 0; ink < c.amounts.size(); ++ink) {
      // Each ink is printed alone at its amount from the case, with every other ink at zero.
      std::vector<std::uint8_t> alone(c.amounts.size());
      alone[ink] = c.amounts[ink];
      const Spectrum printed = model.Printed(StackedCoverage(alone, 1));
      for (std::size_t i = 0; i < sum.size(); ++i)
        sum[i] += kubelka_munk::RatioOfReflectance(printed[i]) - kubelka_munk::RatioOfReflectance(model.Paper()[i]);
    }
    const Spectrum together = model.Printed(StackedCoverage(c.amounts, 1));
    double largest = 0;
    for (std::size_t i = 0; i < sum.size(); ++i)
      largest = std::max(largest, std::abs(together[i] - kubelka_munk::ReflectanceOfRatio(sum[i])));
    // At least one sample must miss the K/S sum by more than 1.5 reflectance percent.
    EXPECT_GT(largest, 1.5) << c.what << ": the print is the K/S sum within " << largest << " %";
  }
}

TEST(PrinterModel, NoiseIsBoundedReproducibleAndAsLargeAsItsSigma) {
  PrinterModelParameters parameters = *SelectInks(Shipped("offscreen-printer.txt"), std::vector<std::string>{"Cyan", "Yellow"});
  parameters.noiseSigma = 0.5;
  // Two models share seed 7 and a third uses seed 8, which tests reproducibility and dependence on
  // the seed separately.
  const PrinterModel model = ModelOf(parameters, 1, 7);
  const PrinterModel again = ModelOf(parameters, 1, 7);
  const PrinterModel otherSeed = ModelOf(parameters, 1, 8);
  double squares = 0;
  int samples = 0, differentFromOtherSeed = 0;
  // The grid steps 0, 15, ..., 255 for each ink, which gives 18 x 18 = 324 patches.
  for (int c = 0; c <= 255; c += 15) {
    for (int y = 0; y <= 255; y += 15) {
      const std::uint8_t amounts[] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(y)};
      const PatchCoverage coverage = StackedCoverage(amounts, 1);
      const Spectrum printed = model.Printed(coverage);
      // Printed is the noiseless spectrum and Print is the noisy reading, so their difference is
      // the noise alone.
      const Spectrum read = model.Print(coverage);
      // Reading the same patch again must give the same values, so the noise may depend only on
      // the seed and the coverage, not on how many calls came before.
      ASSERT_EQ(read, model.Print(coverage)) << "a patch read twice";
      ASSERT_EQ(read, again.Print(coverage)) << "the same seed";
      if (otherSeed.Print(coverage) != read) ++differentFromOtherSeed;
      for (std::size_t i = 0; i < read.size(); ++i) {
        const double deviation = read[i] - printed[i];
        // Each deviation must stay within three sigma (1.5 here), plus 1e-4 for rounding.
        ASSERT_LE(std::abs(deviation), 3 * parameters.noiseSigma + 1e-4);
        ASSERT_GE(read[i], 0.0f);
        squares += deviation * deviation;
        ++samples;
      }
    }
  }
  // More than 250 of the 324 patches must read differently under seed 8.
  EXPECT_GT(differentFromOtherSeed, 250) << "another seed reads other values";
  // The root mean square of all deviations must land within 20 % of sigma, which is between 0.4
  // and 0.6 here.
  const double sigma = std::sqrt(squares / samples);
  EXPECT_GT(sigma, 0.8 * parameters.noiseSigma);
  EXPECT_LT(sigma, 1.2 * parameters.noiseSigma);
}

TEST(StackedCoverage, SplitsAnAmountBetweenTheTwoLevelsItLiesBetween) {
  struct Case {
    int levels;
    std::uint8_t amount;
    std::vector<std::pair<int, double>> shares;
  };
  // An amount is scaled onto 0..levels. With 3 levels, 102 becomes 102/255 x 3 = 1.2, so level 1
  // covers 0.8 and level 2 covers 0.2. The value 51 becomes 0.6 of level 1, leaving the rest as
  // paper, and 170 becomes exactly level 2.
  const Case cases[] = {
      {1, 0, {}},
      {1, 51, {{1, 0.2}}},
      {1, 255, {{1, 1.0}}},
      {3, 51, {{1, 0.6}}},
      {3, 102, {{1, 0.8}, {2, 0.2}}},
      {3, 170, {{2, 1.0}}},
      {3, 255, {{3, 1.0}}},
      {0, 255, {{1, 1.0}}},  // no levels prints as one
  };
  for (const Case& c : cases) {
    const std::uint8_t amounts[] = {c.amount};
    const PatchCoverage coverage = StackedCoverage(amounts, c.levels);
    ASSERT_EQ(coverage.inks.size(), 1u);
    InkCoverage expected;
    for (auto [level, share] : c.shares) expected.dropShare[static_cast<std::size_t>(level)] = share;
    // Every level index is checked, so any share the case does not name must be zero.
    for (std::size_t level = 0; level < expected.dropShare.size(); ++level)
      EXPECT_NEAR(coverage.inks[0].dropShare[level], expected.dropShare[level], 1e-9)
          << "amount " << int{c.amount} << " of " << c.levels << " levels, level " << level;
  }
}

TEST(ShippedPrinters, HaveABrightPaperColourfulSolidsAndRealisticDotGain) {
  for (const char* file :
       {"offscreen-printer.txt", "pigment-satin-printer.txt", "mimaki-jv5-4c.txt", "mimaki-jv5-8c.txt"}) {
    const PrinterModelParameters parameters = Shipped(file);
    ASSERT_FALSE(parameters.inks.empty()) << file;
    // Every shipped printer must add some noise, so its prints differ from reading to reading.
    EXPECT_GT(parameters.noiseSigma, 0.0) << file;
    float L = 0, a = 0, b = 0;
    SpectrumToLab(parameters.paper, L, a, b);
    // Paper must have lightness above 92 and a chroma (hypot of a and b) below 3.
    EXPECT_GT(L, 92.0f) << file;
    EXPECT_LT(std::hypot(a, b), 3.0f) << file;
    for (int levels : {1, 3}) {
      const PrinterModel model = ModelOf(parameters, levels);
      for (std::size_t ink = 0; ink < parameters.inks.size(); ++ink) {
        const std::string what = std::string(file) + " " + parameters.inks[ink].name;
        SpectrumToLab(parameters.inks[ink].solid, L, a, b);
        // Inks count as neutral only by name, when the name contains "Black" or "Grey". All the
        // others must have a chroma above 25.
        const bool neutral = parameters.inks[ink].name.find("Black") != std::string::npos ||
                             parameters.inks[ink].name.find("Grey") != std::string::npos;
        if (neutral) {
          EXPECT_LT(std::hypot(a, b), 4.0f) << what;
        } else {
          EXPECT_GT(std::hypot(a, b), 25.0f) << what;
        }
        // Half the amount of the one-size mode looks like 10 to 25 % more than half its
        // solid (Murray-Davies, in luminance); stacked modes print it with thinner films.
        if (levels != 1) continue;
        std::vector<std::uint8_t> amounts(parameters.inks.size());
        amounts[ink] = 128;
        float X, Y, Z, paperY, solidY;
        SpectrumToXYZ(model.Printed(StackedCoverage(amounts, levels)), X, Y, Z);
        // X and Z serve only as scratch here; the luminance Y of the print, the paper and the
        // solid is what gets compared.
        SpectrumToXYZ(parameters.paper, X, paperY, Z);
        SpectrumToXYZ(parameters.inks[ink].solid, X, solidY, Z);
        // Murray-Davies in luminance, minus the nominal share 128/255 of about 0.502, which leaves
        // the gain to be bounded between 0.10 and 0.25.
        const double apparent = (paperY - Y) / (paperY - solidY) - 128 / 255.0;
        EXPECT_GT(apparent, 0.10) << what << " " << levels << " levels";
        EXPECT_LT(apparent, 0.25) << what << " " << levels << " levels";
      }
    }
  }
}

// Deliberately mixes CRLF and LF line ends, leading spaces, a tab and trailing blanks, a comment,
// a blank line and an ink name with a space. It also has two drop modes, of two sizes and one
// size, and a second ink that has no gain line.
constexpr char kSmallPrinter[] =
    "# two inks\r\n"
    "paper 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90\r\n"
    "  yule-nielsen\t1.5  \r\n"
    "trapping 0.9\n"
    "noise 0.2\n"
    "drops 0.5 1\n"
    "drops 1\n"
    "\n"
    "ink Light Cyan\n"
    "solid 80 80 80 80 80 80 70 60 50 40 40 40 40 40 40 40\n"
    "gain 0.1\n"
    "ink Black\n"
    "solid 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2\n";

TEST(PrinterModelFile, ReadsEveryKeywordWithEitherLineEnd) {
  test_support::ScratchFolder scratch;
  // writeFile returns the path of the file it created, which is then read back through the file
  // reader rather than through the text parser.
  platform::Result<PrinterModelParameters> read = ReadPrinterModelFile(scratch.writeFile("small.txt", kSmallPrinter));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->paper[0], 90.0f);
  EXPECT_EQ(read->yuleNielsen, 1.5);
  EXPECT_EQ(read->trapping, 0.9);
  EXPECT_EQ(read->noiseSigma, 0.2);
  EXPECT_EQ(read->dropSizes, (std::vector<std::vector<double>>{{0.5, 1.0}, {1.0}}));
  ASSERT_EQ(read->inks.size(), 2u);
  EXPECT_EQ(read->inks[0].name, "Light Cyan");
  EXPECT_EQ(read->inks[0].solid[15], 40.0f);
  EXPECT_EQ(read->inks[0].gain, 0.1);
  // An ink without a gain line reads with a gain of zero.
  EXPECT_EQ(read->inks[1].gain, 0.0);
  // Defaults where a line is missing.
  read = ParsePrinterModel("paper" + Values(90) + "\nink Black\nsolid" + Values(2) + "\n", "defaults");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->yuleNielsen, 2.0);
  EXPECT_EQ(read->trapping, 1.0);
  EXPECT_EQ(read->noiseSigma, 0.0);
  EXPECT_TRUE(read->dropSizes.empty());
}

TEST(PrinterModelFile, AFileThatIsNoPrinterIsRefusedWithTheLineAndTheReason) {
  const std::string paper = "paper" + Values(90) + "\n";
  const std::string black = "ink Black\nsolid" + Values(2) + "\n";
  // One ink more than the limit of 16 the reader enforces.
  std::string seventeenInks;
  for (int i = 0; i < 17; ++i) seventeenInks += "ink Ink" + std::to_string(i) + "\nsolid" + Values(2) + "\n";
  // One drop size more than the limit of 15 per mode.
  std::string sixteenDrops = "drops";
  for (int i = 0; i < 16; ++i) sixteenDrops += " 1";
  struct Case {
    const char* what;
    std::string text;
    std::string mentions;
  };
  const Case cases[] = {
      {"empty", "", "printer.txt has no paper line"},
      {"no ink", paper, "has no ink"},
      {"an ink without solid", paper + "ink Black\ngain 0.1\n", "the ink \"Black\" has no solid"},
      {"an earlier ink without solid", paper + "ink Cyan\n" + black, "line 3: the ink \"Cyan\" has no solid"},
      {"unknown keyword", paper + black + "shine 3\n", "line 4: unknown keyword \"shine\""},
      {"too few values", "paper 90 90\n" + black, "line 1: 16 values expected, 2 found"},
      {"a negative reflectance", paper + "ink Black\nsolid -1" + Values(2, 15) + "\n",
       "line 3: \"-1\" is not a reflectance from 0 to 200"},
      {"a decimal comma", "paper 90,5" + Values(90, 15) + "\n" + black, "\"90,5\" is not a reflectance"},
      {"not a number", paper + black + "gain nan\n", "line 4: \"nan\" is not a number from 0 to 0.45"},
      {"too much gain", paper + black + "gain 0.5\n", "\"0.5\" is not a number from 0 to 0.45"},
      {"yule-nielsen below 1", paper + "yule-nielsen 0.5\n" + black, "line 2: \"0.5\" is not a number from 1 to 10"},
      {"no trapping", paper + "trapping 0\n" + black, "\"0\" is not a number above 0 to 1"},
      {"too much noise", paper + "noise 6\n" + black, "\"6\" is not a number from 0 to 5"},
      {"a drop of no size", paper + "drops 0 1\n" + black, "\"0\" is not a number above 0 to 1"},
      {"no drops", paper + "drops\n" + black, "1 to 15 drop sizes expected, 0 found"},
      {"sixteen drops", paper + sixteenDrops + "\n" + black, "1 to 15 drop sizes expected, 16 found"},
      {"two modes of one length", paper + "drops 0.5 1\ndrops 0.3 1\n" + black, "line 3: a second print mode of 2 drops"},
      {"two inks of one name", paper + black + black, "line 4: a second ink \"Black\""},
      {"a solid before any ink", paper + "solid" + Values(2) + "\n", "\"solid\" before the first ink"},
      {"two solids", paper + black + "solid" + Values(2) + "\n", "a second solid for \"Black\""},
      {"two papers", paper + paper + black, "line 2: a second paper line"},
      {"a nameless ink", paper + "ink  \n", "an ink name of 1 to 63 bytes expected"},
      {"a long name", paper + "ink " + std::string(64, 'x') + "\n", "an ink name of 1 to 63 bytes expected"},
      {"seventeen inks", paper + seventeenInks, "more than 16 inks"},
      {"a line of 2 MiB", paper + black + "#" + std::string(2 << 20, 'x') + "\n", "a line too long for a printer"},
  };
  for (const Case& c : cases) {
    const platform::Result<PrinterModelParameters> read = ParsePrinterModel(c.text, "printer.txt");
    ASSERT_FALSE(read) << c.what;
    EXPECT_NE(read.error().find(c.mentions), std::string::npos) << c.what << ": " << read.error();
    // rfind with position 0 works as a starts-with test: every error must begin with the name that
    // was handed to the parser.
    EXPECT_EQ(read.error().rfind("printer.txt", 0), 0u) << c.what << ": " << read.error();
  }
}

TEST(PrinterModelFile, OnlyARegularFileOfBoundedSizeIsRead) {
  test_support::ScratchFolder scratch;
  const std::filesystem::path fifo = scratch.path() / "fifo.txt";
  // A named pipe, which the reader must refuse just as it refuses the directory itself.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path large =
      scratch.writeFile("large.txt", std::string(kSmallPrinter) + "#" + std::string(kMaxPrinterModelFileBytes, 'x'));
  const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
      {fifo, "not a regular file"},
      {scratch.path(), "not a regular file"},
      {scratch.path() / "missing.txt", "cannot open"},
      {large, "is larger than 65536 bytes"},
  };
  for (const auto& [path, mentions] : cases) {
    const platform::Result<PrinterModelParameters> read = ReadPrinterModelFile(path);
    ASSERT_FALSE(read) << path;
    EXPECT_NE(read.error().find(mentions), std::string::npos) << read.error();
  }
}

TEST(PrinterModelFile, APrinterGivesOnlyTheInksAndModesItHas) {
  const platform::Result<PrinterModelParameters> read = ParsePrinterModel(kSmallPrinter, "small");
  ASSERT_TRUE(read) << read.error();
  const platform::Result<PrinterModelParameters> missing =
      SelectInks(*read, std::vector<std::string>{"Black", "Magenta"});
  ASSERT_FALSE(missing);
  // Any name the printer lacks fails the whole selection, and the message gives the name exactly.
  EXPECT_EQ(missing.error(), "the printer has no ink \"Magenta\"");
  const platform::Result<PrinterModelParameters> swapped =
      SelectInks(*read, std::vector<std::string>{"Black", "Light Cyan"});
  ASSERT_TRUE(swapped) << swapped.error();
  // The order comes from the request: Black moves ahead of Light Cyan even though the file lists
  // it second.
  EXPECT_EQ(swapped->inks[0].name, "Black");
  EXPECT_EQ(swapped->inks[1].name, "Light Cyan");

  const platform::Result<PrinterModel> three = PrinterModel::Make(*read, 3);
  ASSERT_FALSE(three);
  // The error lists the modes the printer does have, as drop counts in the order of the file.
  EXPECT_EQ(three.error(), "the printer prints no mode of 3 drop levels (it has 2, 1)");
  EXPECT_TRUE(PrinterModel::Make(*read, 2));
  // A printer without drop lines prints one level, the solid's drop.
  PrinterModelParameters single = *read;
  // Without drop lines, the printer has only a one-level mode that prints with the solid's drop.
  single.dropSizes.clear();
  platform::Result<PrinterModel> one = PrinterModel::Make(single, 1);
  ASSERT_TRUE(one) << one.error();
  // The first position (Light Cyan) is left empty and Black covers the patch fully, so the print
  // must equal Black's solid.
  ExpectSpectraNear(one->Printed(Levels({{}, {{1, 1.0}}})), read->inks[1].solid, 1e-3, "the black solid");
  // Two levels are now refused, because clearing the drop lines also removed the two-drop mode.
  EXPECT_FALSE(PrinterModel::Make(single, 2));
}

}  // namespace
}  // namespace simulation
